/*
 * Fetches price history and shows it, together with the current listings of the same item.
 * ask_hist sends a request only for a key that is neither answered nor pending, got_hist files the
 * answer under that key and refreshes the pinned detail windows that show it. The maps in
 * item_state carry this state: hist holds answers and hist_asked the requests under way. The two
 * windows read their data once while being built and do not follow later changes.
 */
#include "market/price_windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "hub/app.h"
#include "hub/show_error.h"
#include "market/auction_page.h"
#include "market/detail_window.h"
#include "market/item_state.h"
#include "market/item_texts.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Rebuilds the price key from the fields echoed in an answer, for example "Sword|weapon" for name
// Sword, no disp and kind weapon. It has to equal hist_key of the listing that asked, or the
// stored answer would never be found.
QString echo_key(const QJsonObject& ev) {
    const QString disp = str(ev, "disp");
    return (disp.isEmpty() ? str(ev, "name") : disp) + "|" + str(ev, "kind");
}

// Sends auc_hist; the key counts as asked only when the request left.
void send_hist(App& app, const QString& name, const QString& disp, const QString& kind, const QString& key) {
    if (app.send({{"do", "auc_hist"}, {"name", name}, {"disp", disp}, {"kind", kind}}))
        app.item_state().hist_asked.insert(key);
}

QString shown_name(const QJsonObject& it) {
    const QString disp = str(it, "disp");
    return disp.isEmpty() ? str(it, "name") : disp;
}

// "{money} Gold" in the money colour, as two labels in a row.
void money_cell(QWidget* parent, QHBoxLayout* row, qint64 amount, int size) {
    const Money m = money_text(amount);
    row->addWidget(label(parent, m.text + " Gold", m.colour, size));
}

}  // namespace

void ask_hist(App& app, const QJsonObject& it) {
    const QString name = str(it, "name");
    const QString key = hist_key(it);
    // Listings that share a key cost one request. Failed answers are stored as well, so they are
    // not asked for again either.
    if (name.isEmpty() || app.item_state().hist.contains(key) || app.item_state().hist_asked.contains(key))
        return;
    send_hist(app, name, str(it, "disp"), item_kind(it), key);
}

void got_hist(App& app, const QJsonObject& ev) {
    const QString key = echo_key(ev);
    // Any answer ends the pending state, a refusal included. The retry below marks the key again,
    // but only if its request is sent.
    app.item_state().hist_asked.remove(key);
    const QString why = str(ev, "why");
    if (why == "too_fast") {
        const QString name = str(ev, "name"), disp = str(ev, "disp"), kind = str(ev, "kind");
        // The strings are copied because the event is gone when the timer fires, and tying the
        // timer to app cancels it if app is destroyed. At a scale of 1.0 the wait is 1200 ms, at
        // 0.01 it is 12; a negative result is raised to 0.
        QTimer::singleShot(std::max(0, int(std::lround(HIST_RETRY_MS * hist_retry_scale))), &app,
                           [&app, name, disp, kind, key] { send_hist(app, name, disp, kind, key); });
        return;
    }
    if (!why.isEmpty()) {
        // Any other failure is stored as a history of zeros with no steps. It has the same fields
        // as a real answer, so readers need no special case.
        app.item_state().hist.insert(
            key, QJsonObject{{"count", 0}, {"avg", 0}, {"low", 0}, {"high", 0}, {"steps", QJsonArray()}});
    } else {
        app.item_state().hist.insert(key, QJsonObject{{"count", ev.value("count")},
                                                      {"avg", ev.value("avg")},
                                                      {"low", ev.value("low")},
                                                      {"high", ev.value("high")},
                                                      {"steps", list(ev, "steps")}});
    }
    // Walks a copy of the order, so a refresh that changes the pins cannot upset the loop. Pins
    // that are already deleted or are not detail windows fail the cast and are skipped.
    for (const QString& k : QStringList(app.item_state().pin_order))
        if (auto* w = qobject_cast<DetailWindow*>(app.item_state().pins.value(k).data());
            w && hist_key(w->listing()) == key)
            w->refresh();
}

void hist_after_greet(App& app) {
    // Must come before the loop: ask_hist skips pending keys, so requests lost with the old link
    // would otherwise block their own repeat. Answers already stored stay and are not fetched
    // again.
    app.item_state().hist_asked.clear();
    for (const QString& k : QStringList(app.item_state().pin_order))
        if (auto* w = qobject_cast<DetailWindow*>(app.item_state().pins.value(k).data()))
            ask_hist(app, w->listing());
}

// Works on the results at hand and sends nothing. Listings match by price key, not by name alone.
QList<std::pair<qint64, qint64>> same_name_prices(const App& app, const QJsonObject& it) {
    QList<std::pair<qint64, qint64>> out;
    const QString key = hist_key(it);
    for (const QJsonValue& v : auc_listings(app)) {
        const QJsonObject o = v.toObject();
        if (hist_key(o) != key) continue;
        const QJsonValue c = o.value("count");
        // A listing without a numeric count is taken as a single piece.
        out.append({money_of(o.value("price")), c.isDouble() ? money_of(c) : 1});
    }
    // Pairs sort by price, then by quantity: (500, 3), (500, 1), (450, 10) becomes (450, 10),
    // (500, 1), (500, 3).
    std::sort(out.begin(), out.end());
    return out;
}

PriceStepWindow::PriceStepWindow(App& app, const QJsonObject& it)
    : ChildWindow(&app.kit(), shown_name(it) + " · 시세", 520, 560) {
    setObjectName("price_steps");
    // Without a stored history this is an empty object, and the window opens with the "no records"
    // line instead of rows.
    const QJsonObject h = app.item_state().hist.value(hist_key(it));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    QLabel* name = label(this, shown_name(it), SILVER, 12, true);
    name->setAlignment(Qt::AlignCenter);
    col->addWidget(name);
    QLabel* sum =
        label(this,
              QString("최근 평균가 %1 Gold · 최저 %2 · 최고 %3")
                  .arg(money_text(money_of(h.value("avg"))).text, money_text(money_of(h.value("low"))).text,
                       money_text(money_of(h.value("high"))).text),
              GOLD, 9);
    sum->setObjectName("steps_sum");
    sum->setAlignment(Qt::AlignCenter);
    col->addWidget(sum);
    auto* head = new QWidget(this);
    head->setFixedHeight(24);
    set_bg(head, T("#1c2030"));
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(10, 0, 10, 0);
    hl->setSpacing(30);
    hl->addWidget(label(head, "구간", SILVER, 9, true));
    hl->addStretch(1);
    hl->addWidget(label(head, "평균 거래 가격", SILVER, 9, true));
    hl->addWidget(label(head, "거래량", SILVER, 9, true));
    col->addWidget(head);
    auto* area = new Scroller(this, T("#0e1018"));
    area->setObjectName("steps_list");
    const QJsonArray steps = list(h, "steps");
    for (const QJsonValue& v : steps) {
        const QJsonObject s = v.toObject();
        auto* row = new QWidget(area->inner());
        row->setObjectName("step_row");
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(10, 5, 10, 5);
        rl->setSpacing(12);
        const auto at = to_local(str(s, "at"));
        // A time that cannot be read leaves the part before the tilde blank; the row still shows
        // its price and volume.
        rl->addWidget(label(row, (at ? at->toString("MM-dd HH:mm") : QString()) + " ~ ", SILVER, 9));
        rl->addStretch(1);
        money_cell(row, rl, money_of(s.value("avg")), 9);
        rl->addWidget(label(row, QString("%1 건").arg(money_of(s.value("count"))), DIM, 9));
        area->box()->addWidget(row);
        area->box()->addWidget(hline(area->inner()));
    }
    if (steps.isEmpty()) {
        QLabel* none = label(area->inner(), "최근 거래 기록이 없습니다", FAINT, 9);
        none->setObjectName("steps_none");
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 24);
        area->box()->addWidget(none);
    }
    area->box()->addStretch(1);
    col->addWidget(area, 1);
    show();
}

LowestWindow::LowestWindow(App& app, const QJsonObject& it)
    : ChildWindow(&app.kit(), shown_name(it) + " · 등록 최저가", 420, 560) {
    setObjectName("lowest");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(4);
    col->addWidget(label(this, "개당 최저 판매 가격 목록", SILVER, 11, true));
    col->addWidget(label(this, shown_name(it), DIM, 9));
    col->addSpacing(6);
    auto* area = new Scroller(this, T("#0e1018"));
    area->setObjectName("lowest_list");
    const auto pairs = same_name_prices(app, it);
    // The pairs are sorted, so the limit keeps the cheapest: of 75 listings the first 60 are
    // shown. With no listings the loop does nothing and the message below takes its place.
    for (int i = 0; i < std::min<int>(SHOWN, int(pairs.size())); ++i) {
        auto* row = new QWidget(area->inner());
        row->setObjectName("lowest_row");
        row->setFixedHeight(28);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(10, 0, 10, 0);
        rl->setSpacing(12);
        rl->addStretch(1);
        money_cell(row, rl, pairs[i].first, 10);
        rl->addWidget(label(row, QString("%1 개").arg(pairs[i].second), DIM, 9));
        area->box()->addWidget(row);
        area->box()->addWidget(hline(area->inner()));
    }
    if (pairs.isEmpty()) {
        QLabel* none = label(area->inner(), "지금 올라온 매물이 없습니다", FAINT, 9);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 24);
        area->box()->addWidget(none);
    }
    area->box()->addStretch(1);
    col->addWidget(area, 1);
    show();
}

// The constructor shows the window itself, so the pointer is not needed here. A standard exception
// thrown while building it goes to show_error and does not reach the caller.
void open_price_steps(App& app, const QJsonObject& it) {
    try {
        new PriceStepWindow(app, it);
    } catch (const std::exception& e) {
        show_error(e);
    }
}

void open_lowest(App& app, const QJsonObject& it) {
    try {
        new LowestWindow(app, it);
    } catch (const std::exception& e) {
        show_error(e);
    }
}

}  // namespace dorzan
