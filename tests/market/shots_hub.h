#pragma once
// The screenshot runs' hub: `LT하늘` signed in, item pictures from the loopback picture server at
// `url`, `before` applied before the main window opens at 1280 × 800.
#include <QJsonObject>
#include <QUrl>
#include <functional>
#include <memory>

#include "hub/app.h"
#include "market/auc_state.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"

namespace dorzan::test {

inline std::unique_ptr<App> shots_hub(const QUrl& url, const std::function<void(App&)>& before = {}) {
    AppOptions opt;
    opt.autostart = false;
    opt.link.url = url;
    opt.send_hook = [](const QJsonObject&) { return true; };
    auto app = std::make_unique<App>(opt, [](App& a) { return std::make_unique<MainShell>(a); });
    app->me.nick = app->me.main = "LT하늘";
    app->auc_state().metal_max = QJsonObject{{"솜씨", 6}, {"체력", 6}};
    if (before) before(*app);
    open_main(*app);
    app->root->resize(1280, 800);
    return app;
}

}  // namespace dorzan::test
