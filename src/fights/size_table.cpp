/*
 * Lays out clears per boss and party size as a grid. size_table makes the rows and widgets, while
 * size_cell decides the texts and colours of one cell without touching a widget. The flag `mine`
 * runs through both: it keeps bosses without clears in the table and lets a best time appear
 * beside the accepted one.
 */
#include "fights/size_table.h"

#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "ui/json_util.h"
#include "ui/medal_colors.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// Any other type, null included, gives an empty text, for which the table adds no label.
QString size_time(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return fmt_secs(v.toDouble());
    return {};
}

// In the own view, count 3 with best and accepted both 62.5 gives one gold time with a tick. If
// the accepted time is 65.0 instead, the best is shown dim and the accepted one goes on a line of
// its own.
SizeCell size_cell(const QJsonObject& s, bool mine) {
    SizeCell c;
    const QJsonValue ok = s.value("ok");
    // An empty text does not count as an accepted time.
    const bool has_ok = ok.isDouble() || (ok.isString() && !ok.toString().isEmpty());
    const bool has_n = s.value("n").isDouble();
    const int n = inum<int>(s, "n");
    if (!has_n && !has_ok) {
        c.count = "—";
        c.count_colour = FAINT;
        return c;
    }
    // A count of zero reads as "0회" in the own view but as a dash in the public one.
    c.count = mine ? QString::number(n) + "회" : (n == 0 ? QStringLiteral("—") : QString::number(n));
    c.count_colour = n == 0 ? FAINT : SILVER;
    const QJsonValue best = s.value("best");
    if (mine && best.isDouble()) {
        // Times are floating point, so equality means closer than half a hundredth: 62.500 and
        // 62.504 match, 62.500 and 62.510 do not.
        const bool same = ok.isDouble() && std::abs(ok.toDouble() - best.toDouble()) < 0.005;
        c.time = fmt_secs(best.toDouble()) + (same ? " ✓" : "");
        c.time_colour = same ? GOLD : DIM;
        // An accepted time sent as text is shown as it is and never compared.
        if (has_ok && !same) c.accepted = "인정 " + size_time(ok) + " ✓";
    } else if (has_ok) {
        // Reached in the public view, which ignores "best", and in the own view when there is no
        // numeric best.
        c.time = size_time(ok);
        c.time_colour = GOLD;
    }
    return c;
}

// The parent must not have a layout yet, as the grid installs itself as its layout. Each boss
// drawn takes two rows, a line and its cells, after the heading in row 0: with two bosses the
// cells are in rows 2 and 4 and the footnote in row 5.
int size_table(QWidget* parent, const QJsonObject& summary, const QString& bg, bool mine) {
    auto* g = new QGridLayout(parent);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(0);
    const char* heads[] = {"던전", "전체", "1인", "2인", "3인", "4인"};
    for (int c = 0; c < 6; ++c) {
        QLabel* h = label(parent, heads[c], DIM, 8, false, bg);
        h->setAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        g->addWidget(h, 0, c);
    }
    int row = 1;
    for (const char* b : FIGHT_BOSSES) {
        const QString boss = QString::fromUtf8(b);
        // The public view leaves out a boss without an entry; the own view goes on with an empty
        // object and shows dashes.
        if (!mine && !summary.value(boss).isObject()) continue;
        const QJsonObject e =
            summary.value(boss).toObject();  // a Korean key: not through the Latin-1 readers
        auto* line = new QWidget(parent);
        line->setFixedHeight(1);
        set_bg(line, T("#1c2030"));
        g->addWidget(line, row++, 0, 1, 6);
        QString shown = boss;
        if (!mine) shown.replace("브리 레흐", "브리");
        QLabel* name = label(parent, shown, SILVER, 9, false, bg);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        name->setContentsMargins(0, 5, 0, 5);
        g->addWidget(name, row, 0);
        QLabel* total = label(parent, QString::number(inum<int>(e, "n")), SILVER, 10, true, T("#161b2a"));
        total->setAlignment(Qt::AlignCenter);
        g->addWidget(total, row, 1);
        const QJsonObject sizes = obj(e, "sizes");
        for (int s = 1; s <= 4; ++s) {
            const SizeCell c = size_cell(obj(sizes, QByteArray::number(s).constData()), mine);
            auto* cell = new QWidget(parent);
            set_bg(cell, bg);
            auto* v = new QVBoxLayout(cell);
            v->setContentsMargins(0, 3, 0, 3);
            v->setSpacing(0);
            QLabel* cl = label(cell, c.count, c.count_colour, 9, false, bg);
            cl->setAlignment(Qt::AlignCenter);
            v->addWidget(cl);
            if (!c.time.isEmpty()) {
                QLabel* tl = label(cell, c.time, c.time_colour, 8, false, bg);
                tl->setAlignment(Qt::AlignCenter);
                v->addWidget(tl);
            }
            if (!c.accepted.isEmpty()) {
                QLabel* al = label(cell, c.accepted, GOLD, 7, false, bg);
                al->setAlignment(Qt::AlignCenter);
                v->addWidget(al);
            }
            // Column 0 holds the name and column 1 the total, so sizes 1 to 4 land in columns 2 to
            // 5.
            g->addWidget(cell, row, 1 + s);
        }
        ++row;
    }
    QLabel* foot = label(parent,
                         mine ? "전체에는 인원 모르는 판도 들어갑니다 · ✓ 순위 인정 기록"
                              : "숫자 = 클리어 수 · 시간 = 순위 인정 기록",
                         FAINT, 7, false, bg);
    foot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    foot->setContentsMargins(0, 4, 0, 0);
    g->addWidget(foot, row, 0, 1, 6);
    g->setColumnStretch(0, 3);
    // The width of a long time text plus some room is the least width for all number columns, so
    // they stay even when some cells have no time.
    const int uniform = QFontMetrics(foot->font()).horizontalAdvance("00:00.00 ✓") + 12;
    for (int c = 1; c < 6; ++c) {
        g->setColumnStretch(c, 2);
        g->setColumnMinimumWidth(c, uniform);
    }
    return row;
}

}  // namespace dorzan
