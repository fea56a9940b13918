// Registers chat reports with the hub: router branches, the staff page and the report slot.
#include "community/report_state.h"
#include "community/reports.h"
#include "community/staff_tools.h"
#include "hub/app.h"
#include "hub/features.h"

namespace dorzan {

void register_reports(App& app) {
    app.events.on(QStringLiteral("report_count"), got_report_count);
    app.events.on(QStringLiteral("reports"), got_reports);
    app.results.on(QStringLiteral("report"), report_result);
    app.results.on(QStringLiteral("report_act"), report_act_result);
    app.pages.add(QStringLiteral("reports"), QStringLiteral("신고 처리"), PageMenu::staff);
    app.pages.ask(QStringLiteral("reports"), [](App& a, bool force) {
        std::vector<QJsonObject> out;
        if (!force) out.push_back({{"do", "reports"}, {"status", a.report_state().report_tab}});
        return out;
    });
    app.pages.build(QStringLiteral("reports"), build_reports);
    app.hooks.open_report.set(open_report_window);
    // Counts can come before the main window: the badge is set again when it opens (home first).
    app.pages.side(QStringLiteral("home"), [](App& a, bool) {
        if (a.report_state().report_n)
            menu_mark(a, QStringLiteral("reports"), std::nullopt, a.report_state().report_n);
    });
}

ReportState& App::report_state() {
    return report_state_.get();
}

const ReportState& App::report_state() const {
    return report_state_.get();
}

}  // namespace dorzan
