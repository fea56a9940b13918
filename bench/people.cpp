// The online list's render of a 300-person reply with 60 friends, and a nickname menu from the
// click to its first paint, on a hub with the main window open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>

#include "bench_hub.h"
#include "community/name_menu.h"
#include "community/online_list.h"
#include "community/people_state.h"
#include "hub/app.h"
#include "shell/floating_menus.h"
#include "shell/main_shell.h"
#include "shell/page_routing.h"
#include "shell/shell_state.h"
#include "ui/anim.h"
#include "ui/platform_services.h"

using namespace dorzan;

namespace {

using Hub = bench::DataHub;

void BM_OnlineRender(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    const char* codes[] = {"LT", "WF", "MD", "HP", "TW"};
    QJsonArray list, friends;
    // Friends are the entries with i % 5 == 0, so 300 / 5 = 60 of them, and all get the code LT.
    // They reuse the nickname of the list entry, so both arrays name the same people.
    for (int i = 0; i < 300; ++i) {
        const QString nick = QString::fromUtf8(codes[i % 5]) + QStringLiteral("사람%1").arg(i);
        list.append(QJsonObject{{"nick", nick}, {"mob", i % 7 == 0}});
        if (i % 5 == 0) friends.append(QJsonObject{{"nick", nick}, {"online", true}});
    }
    app.people_state().friends.friends = friends;
    toggle_online(app);
    // toggle_online() leaves the popup in the shell state. show() then hands it the reply once,
    // and the loop only renders it again.
    auto* popup = qobject_cast<OnlinePopup*>(app.shell_state().popup.data());
    popup->show(QJsonObject{{"srv", ""}, {"total", 350}, {"list", list}});
    for (auto _ : state) {
        popup->render();
        // Objects passed to deleteLater() wait for a running event loop, and none runs here, so
        // they are flushed by hand. The cost counts as part of the render.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OnlineRender)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("people.online_render_300", "BM_OnlineRender", 40, "ms", "cpu");

void BM_NameMenuShown(benchmark::State& state) {
    Hub hub;
    App& app = *hub.app;
    for (auto _ : state) {
        auto* menu = new NameMenu(app, "LT바람", 200, 200);
        menu->repaint();
        state.PauseTiming();
        // Closing and freeing stay out of the figure. `menu` must not be used after this, since
        // the flush carries out pending deletions.
        close_menu(app, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NameMenuShown)->Unit(benchmark::kMillisecond);
DORZAN_GOAL("people.name_menu_shown", "BM_NameMenuShown", 15, "ms", "cpu");

}  // namespace

DORZAN_BENCH_MAIN()
