// Registers profiles with the hub: router branches, steps, pages and slots.
#include <QPointer>

#include "community/profile_form.h"
#include "community/profile_state.h"
#include "community/profiles.h"
#include "hub/app.h"
#include "hub/features.h"
#include "shell/home_page.h"
#include "shell/page_routing.h"
#include "ui/theme.h"

namespace dorzan {

void register_profiles(App& app) {
    // With the held profile dropped, the profile_view slot below draws nothing until my_profile is
    // filled again.
    app.hooks.switched.add(SwitchStep::profile, [](App& a) { a.profile_state().my_profile.reset(); });
    app.events.on(QStringLiteral("profile"), got_profile);
    app.results.on(QStringLiteral("profile_set"), profile_set_done);
    app.hooks.profile_open.set(open_profile_window);

    Hooks& h = app.hooks;
    h.profile_view.set([](App& a, QWidget* card) {
        // No profile is held yet or a switch has just cleared it, so the card is left as it was.
        if (!a.profile_state().my_profile) return;
        // The edit callback can run long after this slot returns, so it holds a guarded pointer
        // and does nothing once the App is gone.
        QPointer<App> ap(&a);
        profile_view(a, card, *a.profile_state().my_profile, T(HOME_CARD), [ap] {
            if (ap) profile_edit_open(*ap);
        });
    });
    h.profile_form.set([](App& a, QWidget* card) -> QWidget* {
        QPointer<App> ap(&a);
        // my_profile is handed over without a check, so unlike the view above the form is also
        // built when no profile is held.
        return new ProfileForm(
            a, card, a.profile_state().my_profile,
            [ap] {
                if (ap) home_edit_cancel(*ap);
            },
            T(HOME_CARD));
    });
}

ProfileState& App::profile_state() {
    return profile_state_.get();
}

const ProfileState& App::profile_state() const {
    return profile_state_.get();
}

}  // namespace dorzan
