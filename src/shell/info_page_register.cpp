// Registers the info page and patch notes with the hub: the page, the notes slots and `links`.
#include "hub/app.h"
#include "hub/features.h"
#include "shell/chars_state.h"
#include "shell/info_page.h"
#include "shell/page_routing.h"
#include "shell/patch_notes.h"
#include "shell/shell_state.h"

namespace dorzan {

void register_info_page(App& app) {
    app.hooks.greet.add(GreetStep::links, [](App& a) { a.send({{"do", "links"}}); });
    app.pages.add(QStringLiteral("info"), QStringLiteral("정보"), PageMenu::bottom);
    app.pages.build("info", build_info);
    app.hooks.notes_show.set(notes_show);
    app.hooks.notes_check.set(notes_check);
    app.events.on("links", [](App& a, const QJsonObject& ev) {
        a.chars_state().links = ev;
        if (a.shell_state().page == QLatin1String("info")) a.show_page("info", true);
    });
}

}  // namespace dorzan
