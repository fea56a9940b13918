// Registers item icons with the hub: the download pool, the note `icon`, the slots' pruning and the
// pool's stop before the link closes.
#include "hub/app.h"
#include "hub/features.h"
#include "market/icon_slots.h"
#include "market/icons.h"
#include "market/item_state.h"
#include "shell/page_routing.h"

namespace dorzan {

void register_icons(App& app) {
    IconOptions o;
    o.url = icon_url(app);
    o.q = &app.q;
    o.ssl = app.options().link.ssl;
    const QString host = app.options().link.url.host();
    o.local_only = host.isEmpty() || host == "127.0.0.1" || host == "localhost";
    app.item_state().icons = std::make_shared<Icons>(o);
    app.hooks.icon_soon.set([](App& a, const QString& file) { icon_soon(a, file); });
    app.hooks.icon_wait_prune.set([](App& a) { icon_wait_prune(a); });
    app.hooks.quit.add(QuitStep::features, [](App& a) {
        if (a.item_state().icons) a.item_state().icons->stop();
    });
}

}  // namespace dorzan
