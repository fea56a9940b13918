// The calendar page: the month grid and the chosen day's panel.
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "community/cal.h"
#include "community/cal_state.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/click.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// Draws today's day number on a filled disc, taking the place of the plain number label in the day
// cell.
class TodayMark : public QWidget {
  public:
    TodayMark(QWidget* parent, int day) : QWidget(parent), day_(day) { setFixedSize(18, 18); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc is filled without an outline; the pen set afterwards is for the number alone,
        // which needs one to be visible.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(CAL_BLUE()));
        p.drawEllipse(rect());
        p.setPen(QColor(MAIN_BG));
        p.setFont(FONT(8, true));
        p.drawText(rect(), Qt::AlignCenter, QString::number(day_));
    }

  private:
    int day_;
};

QWidget* bar(QWidget* parent, const QString& colour, int w) {
    auto* b = new QWidget(parent);
    b->setFixedWidth(w);
    set_bg(b, colour);
    return b;
}

// Turns stored minutes into the panel's text: 30 gives "알림 : 30분 전". The test for m >= 0 keeps the
// -1 entry from reading "알림 : 안 받음"; it falls through to the last line, as does a number the list
// lacks, such as 15.
QString remind_text(int remind) {
    for (const auto& [m, text] : CAL_REMIND)
        if (m == remind && m >= 0) return QStringLiteral("알림 : ") + text;
    return QStringLiteral("알림 안 받음");
}

// Builds one square of the grid. While the month is not loaded it shows only the number, yet it
// can still be clicked to choose the day.
QWidget* day_cell(App& app, QWidget* parent, const QDate& d, bool loaded,
                  const QHash<QString, QList<CalItem>>& by_day) {
    // This text form is the key for everything below: the chosen day, today's date, the lookup in
    // by_day and the argument of cal_pick. Another format would make them all miss without an
    // error.
    const QString day = d.toString(QStringLiteral("yyyy-MM-dd"));
    const bool picked = day == app.cal_state().cal_day;
    auto* cell = new QFrame(parent);
    cell->setObjectName(QStringLiteral("cal_cell"));
    cell->setProperty("day", day);
    cell->setMinimumSize(110, 70);
    const QString bg = picked ? T("#1a2034") : MAIN_BG;
    // The selector names the cell itself, because a bare QFrame rule would also reach the labels
    // inside (QLabel is a QFrame) and give each of them the border.
    cell->setStyleSheet(
        picked ? QStringLiteral("QFrame#cal_cell{background:%1;border:1px solid %2;}").arg(bg, CAL_BLUE())
               : QStringLiteral("QFrame#cal_cell{background:%1;}").arg(bg));
    auto* cl = new QVBoxLayout(cell);
    cl->setContentsMargins(5, 4, 5, 4);
    cl->setSpacing(1);
    const bool today = day == cal_today_text();
    // Qt counts Monday as 1 and Sunday as 7, so the remainder puts Sunday at 0 and leaves Saturday
    // at 6, the same order as WEEK_NAMES.
    const int wd = d.dayOfWeek() % 7;
    if (today)
        cl->addWidget(new TodayMark(cell, d.day()));
    else
        cl->addWidget(label(cell, QString::number(d.day()),
                            wd == 0   ? RED
                            : wd == 6 ? T("#78a0ff")
                                      : SILVER,
                            9, true, bg));
    if (loaded) {
        // A day without items has no entry in the hash, and value() then returns an empty list.
        const QList<CalItem> items = by_day.value(day);
        // At most two items are written out, in the order of the list. With five items the cell
        // shows the first two and then "+3개 더".
        for (int i = 0; i < std::min<int>(2, int(items.size())); ++i) {
            auto* line = new QWidget(cell);
            set_bg(line, bg);
            QHBoxLayout* ll = bare_row(line, 4);
            ll->addWidget(bar(line, items[i].colour, 3));
            const QString text =
                items[i].time.isEmpty() ? items[i].title : items[i].time + ' ' + items[i].title;
            auto* t = label(line, text, SILVER, 8, false, bg);
            t->setObjectName(QStringLiteral("cal_line"));
            ll->addWidget(t, 1);
            cl->addWidget(line);
        }
        if (items.size() > 2) {
            auto* more = label(cell, QStringLiteral("+%1개 더").arg(items.size() - 2), FAINT, 8, false, bg);
            more->setObjectName(QStringLiteral("cal_more"));
            cl->addWidget(more);
        }
    }
    cl->addStretch(1);
    // The click handler holds a guarded pointer and its own copy of the day text, as it runs long
    // after this function and its arguments are gone.
    QPointer<App> ap(&app);
    on_click(cell, [ap, day] {
        if (ap) cal_pick(*ap, day);
    });
    return cell;
}

// Builds the fixed-width column beside the grid, with a box for each item of the chosen day. An
// unloaded month and an empty day both give an empty list, so the loaded flag is what separates
// "불러오는 중…" from "일정이 없습니다".
QWidget* day_panel(App& app, QWidget* parent, bool loaded) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("cal_panel"));
    panel->setFixedWidth(280);
    const QString bg = T("#12151f");
    panel->setStyleSheet(
        QStringLiteral("QFrame#cal_panel{background:%1;border:1px solid %2;}").arg(bg, LINE));
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(14, 12, 14, 12);
    pl->setSpacing(6);
    auto* title = label(panel, cal_day_title(app.cal_state().cal_day), SILVER, 12, true, bg);
    title->setObjectName(QStringLiteral("cal_panel_title"));
    pl->addWidget(title);
    QPointer<App> ap(&app);
    const QList<CalItem> items = loaded ? cal_items_of(app, app.cal_state().cal_day) : QList<CalItem>{};
    if (!loaded)
        pl->addWidget(label(panel, QStringLiteral("불러오는 중…"), FAINT, 9, false, bg));
    else if (items.isEmpty())
        pl->addWidget(label(panel, QStringLiteral("일정이 없습니다"), FAINT, 9, false, bg));
    for (const CalItem& it : items) {
        const QString box_bg = T("#161a28");
        auto* box = new QWidget(panel);
        box->setObjectName(QStringLiteral("cal_item"));
        set_bg(box, box_bg);
        QHBoxLayout* bl = bare_row(box);
        bl->addWidget(bar(box, it.colour, 4));
        auto* in = new QWidget(box);
        auto* il = new QVBoxLayout(in);
        il->setContentsMargins(8, 6, 8, 6);
        il->setSpacing(2);
        auto* first = new QWidget(in);
        QHBoxLayout* fl = bare_row(first, 6);
        fl->addWidget(
            label(first, it.time.isEmpty() ? QStringLiteral("하루 종일") : it.time, GOLD, 9, true, box_bg));
        auto* t = label(first, it.title, SILVER, 10, true, box_bg);
        t->setWordWrap(true);
        fl->addWidget(t, 1);
        il->addWidget(first);
        QString second;
        if (it.kind == QLatin1String("mine")) {
            // A missing or non-numeric reminder counts as -1 and is shown as off.
            second = remind_text(it.rec.value("remind").isDouble() ? inum<int>(it.rec, "remind") : -1);
            if (!str(it.rec, "memo").isEmpty()) second += QStringLiteral(" · ") + str(it.rec, "memo");
        } else if (it.kind == QLatin1String("guild")) {
            second = QStringLiteral("길드 일정 · 알림 30분 전");
            if (!str(it.rec, "word").isEmpty()) second += QStringLiteral(" · ") + str(it.rec, "word");
        } else {
            second = QStringLiteral("도르잔");
        }
        auto* s = label(in, second, DIM, 8, false, box_bg);
        s->setObjectName(QStringLiteral("cal_item_sub"));
        s->setWordWrap(true);
        // The panel's 280 less its margins (28), the colour bar (4) and the inner margins (16)
        // leaves 232, so a text wrapped at 210 fits without pushing the box wider.
        s->setMaximumWidth(210);
        il->addWidget(s);
        // Edit and delete buttons appear on personal items only, which is why the handlers can
        // rely on the default kind "mine" of cal_edit_open and cal_delete.
        if (it.kind == QLatin1String("mine")) {
            auto* acts = new QWidget(in);
            QHBoxLayout* al = bare_row(acts, 4);
            // The loop variable refers into a list that dies with this function, so the handlers
            // capture a copy of the record.
            const QJsonObject rec = it.rec;
            al->addWidget(new Btn(
                acts, QStringLiteral("고치기"),
                [ap, rec] {
                    if (ap) cal_edit_open(*ap, rec);
                },
                false, 8, 0, 22, box_bg));
            al->addWidget(new Btn(
                acts, QStringLiteral("지우기"),
                [ap, rec] {
                    if (ap) cal_delete(*ap, rec);
                },
                false, 8, 0, 22, box_bg, RED));
            al->addStretch(1);
            il->addWidget(acts);
        } else if (it.kind == QLatin1String("guild")) {
            il->addWidget(
                label(in, QStringLiteral("길드 일정은 길드 화면에서 고칩니다"), FAINT, 8, false, box_bg));
        }
        bl->addWidget(in, 1);
        pl->addWidget(box);
    }
    auto* add = new Btn(
        panel, QStringLiteral("+ 이 날에 일정 넣기"),
        [ap] {
            if (ap) cal_edit_open(*ap);
        },
        true, 9, 0, 28, bg);
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the panel.
    pl->addWidget(add, 0, Qt::AlignLeft);
    pl->addStretch(1);
    pl->addWidget(
        label(panel, QStringLiteral("· 참석한 길드 일정은 저절로 달력에 들어옵니다"), FAINT, 8, false, bg));
    pl->addWidget(
        label(panel, QStringLiteral("· 내 일정은 나만 보입니다 · PC · 휴대폰 같이"), FAINT, 8, false, bg));
    return panel;
}

}  // namespace

// Fills the page from the current calendar state: a header row, then the grid with the day panel.
// An existing layout is reused and keeps its margins, and the new widgets are appended to it, so a
// page being rebuilt has to be emptied beforehand.
void build_cal(App& app, QWidget* page) {
    auto* col = qobject_cast<QVBoxLayout*>(page->layout());
    if (!col) {
        col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
    }
    col->setSpacing(0);
    QPointer<App> ap(&app);
    // cal_ym holds only year and month, so the first day is added to make a full date. If the
    // result is invalid, the header shows the raw text and the grid has no day cells.
    const QDate first =
        QDate::fromString(app.cal_state().cal_ym + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));

    auto* head = new QWidget(page);
    QHBoxLayout* hl = bare_row(head, 6);
    hl->setContentsMargins(24, 16, 24, 10);
    hl->addWidget(label(head, QStringLiteral("달력"), SILVER, 13, true));
    hl->addSpacing(10);
    hl->addWidget(new Btn(
        head, QStringLiteral("‹"),
        [ap] {
            if (ap) cal_move(*ap, -1);
        },
        false, 9, 34));
    auto* ym = label(head,
                     first.isValid() ? QStringLiteral("%1년 %2월").arg(first.year()).arg(first.month())
                                     : app.cal_state().cal_ym,
                     SILVER, 13, true);
    ym->setObjectName(QStringLiteral("cal_ym"));
    hl->addWidget(ym);
    hl->addWidget(new Btn(
        head, QStringLiteral("›"),
        [ap] {
            if (ap) cal_move(*ap, 1);
        },
        false, 9, 34));
    hl->addWidget(new Btn(head, QStringLiteral("오늘"), [ap] {
        if (ap) cal_today(*ap);
    }));
    hl->addStretch(1);
    hl->addWidget(new Btn(
        head, QStringLiteral("+ 일정 넣기"),
        [ap] {
            if (ap) cal_edit_open(*ap);
        },
        true));
    hl->addSpacing(10);
    for (const auto& [colour, text] : {std::pair(CAL_BLUE(), QStringLiteral("내 일정")),
                                       std::pair(CAL_GREEN(), QStringLiteral("길드 일정 (참석)")),
                                       std::pair(GOLD, QStringLiteral("도르잔"))}) {
        hl->addWidget(dot(head, colour, {}, 9), 0, Qt::AlignVCenter);
        hl->addWidget(label(head, text, DIM, 8));
        hl->addSpacing(6);
    }
    col->addWidget(head);

    auto* body = new QWidget(page);
    QHBoxLayout* bl = bare_row(body, 12);
    bl->setContentsMargins(24, 0, 24, 20);
    // The presence of the month's key decides, not its content, so a month that arrived without
    // items counts as loaded.
    const bool loaded = app.cal_state().cal_data.contains(app.cal_state().cal_ym);
    auto* grid_box = new QWidget(body);
    grid_box->setObjectName(QStringLiteral("cal_grid"));
    // The grid lines are this background showing through the 1 pixel margins and spacing; the
    // cells paint over the rest.
    set_bg(grid_box, LINE);
    auto* grid = new QGridLayout(grid_box);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    for (int c = 0; c < 7; ++c) {
        auto* w = label(grid_box, WEEK_NAMES[c],
                        c == 0   ? RED
                        : c == 6 ? T("#78a0ff")
                                 : DIM,
                        9, false, T("#121521"));
        w->setAlignment(Qt::AlignCenter);
        w->setContentsMargins(0, 4, 0, 4);
        grid->addWidget(w, 0, c);
        grid->setColumnStretch(c, 1);
    }
    if (first.isValid()) {
        // The whole month is sorted into days once here and shared by all cells, instead of being
        // searched again for each one.
        const QHash<QString, QList<CalItem>> by_day =
            loaded ? cal_items_by_day(app) : QHash<QString, QList<CalItem>>{};
        // lead is the number of blank squares before the 1st, and adding 6 rounds the weeks up.
        // October 2026 starts on a Thursday, so lead is 4 and (4 + 31 + 6) / 7 gives 5 rows.
        const int lead = first.dayOfWeek() % 7;
        const int weeks = (lead + first.daysInMonth() + 6) / 7;
        for (int i = 0; i < weeks * 7; ++i) {
            // With a lead of 4, square 4 is day 1 and square 27 is day 24, which lands in column
            // 6, Saturday. Results below 1 or past the month's end become blanks.
            const int n = i - lead + 1;
            QWidget* cell;
            if (n < 1 || n > first.daysInMonth()) {
                cell = new QWidget(grid_box);
                cell->setObjectName(QStringLiteral("cal_blank"));
                // The same minimum size as a day cell, so blanks do not let a row or column shrink
                // below the others.
                cell->setMinimumSize(110, 70);
                set_bg(cell, T("#0f111b"));
            } else {
                cell = day_cell(app, grid_box, first.addDays(n - 1), loaded, by_day);
            }
            // Row 0 holds the weekday names, so the weeks start at row 1.
            grid->addWidget(cell, 1 + i / 7, i % 7);
            grid->setRowStretch(1 + i / 7, 1);
        }
    }
    // Only the grid has a stretch factor, so it takes the extra width while the panel keeps its
    // fixed one.
    bl->addWidget(grid_box, 1);
    bl->addWidget(day_panel(app, body, loaded));
    col->addWidget(body, 1);
}

}  // namespace dorzan
