/*
 * Draws the season rankings page and sends what the user picks on it. Picking a boss or party size
 * stores the choice in rank_state, goes back to the first page, requests the list and rebuilds at
 * once; a loading line stands in until got_rank_list has stored a list that matches the choice.
 * Moving between pages only rebuilds, since the whole list is already held. The pager, bubble,
 * colour and step picture calculations come first and feed the widgets after them. Click callbacks
 * hold App through a QPointer and do nothing once it is gone.
 */
#include "fights/rankings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "fights/rank_state.h"
#include "hub/app.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/child_window.h"
#include "ui/click.h"
#include "ui/glow.h"
#include "ui/image_ops.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/medals.h"
#include "ui/tab_bar.h"
#include "ui/texts.h"
#include "ui/tips.h"
#include "ui/widgets.h"

namespace dorzan {

const std::array<const char*, 3> RANK_COLORS = {"#e6c86e", "#c8d0dc", "#d8905a"};  // GOLD first

QString rank_color(int place) {
    // Places count from 1 and the table from 0; any place outside 1 to 3 is SILVER.
    if (place >= 1 && place <= 3) return T(RANK_COLORS[std::size_t(place - 1)]);
    return SILVER;
}

namespace {

QStringList names_of(const QJsonObject& row) {
    QStringList out;
    for (const QJsonValue& v : list(row, "mates")) out << v.toString();
    return out;
}

// An admin passes outright, a mod only with the "rank" permission; rank_row uses this to decide on
// its fix button.
bool is_staff_for_rank(const App& app) {
    return app.me.role == "admin" || (app.me.role == "mod" && app.me.perm_list().contains("rank"));
}

QString month_number(const QString& month) {
    if (month.size() < 7) return {};
    // The two characters from index 5 go through an int to lose a leading zero: "YYYY-03" gives
    // "3". Text shorter than 7 characters has already given an empty result.
    return QString::number(month.mid(5, 2).toInt());
}

void rankings_rebuild(App& app) {
    app.show_page("rank", true);
}

// The look of one podium place: fill is the top of the step's gradient, colour its edge and the
// first choice of ink, step its height and medal the size asked of the icon.
struct Place {
    const char* fill;
    QColor colour;
    int step, medal;
};
const Place PLACES[3] = {
    {"#3a3016", QColor(0xf5, 0xcf, 0x55), 96, 58},
    {"#262b36", QColor(0xd4, 0xda, 0xe4), 70, 46},
    {"#33241a", QColor(0xe3, 0x9a, 0x5e), 52, 46},
};

}  // namespace

// ---- pure parts

std::vector<PagerItem> rank_pager(int pages, int page, std::optional<int> mine) {
    // An empty list still has one page, which keeps the clamp's upper bound from falling below 0.
    pages = std::max(1, pages);
    page = std::clamp(page, 0, pages - 1);
    std::set<int> shown;
    if (pages <= 9) {
        for (int i = 0; i < pages; ++i) shown.insert(i);
    } else {
        // Past nine pages both ends, two pages on either side of the current one and the user's
        // own page stay. With pages = 20, page = 10 and mine = 3 the indices are 0, 3, 8 to 12 and
        // 19, printed as 1 … 4 … 9 10 11 12 13 … 20. The set sorts them and merges duplicates,
        // which the gap test below relies on.
        shown = {0, pages - 1};
        for (int i = page - 2; i <= page + 2; ++i) shown.insert(i);
        if (mine) shown.insert(*mine);
    }
    std::vector<PagerItem> out;
    // On the first page the arrow is dim and its target stays 0; the last arrow is held to the
    // final page in the same way.
    out.push_back({"‹", std::max(0, page - 1), false, page == 0, false});
    int last = -1;
    for (int i : shown) {
        // Neighbours that fall off an end are dropped here: page 0 put -2 and -1 into the set.
        if (i < 0 || i >= pages) continue;
        // A single missing page is enough for the dots. Their target of -1 tells pager_widget to
        // give them no click.
        if (last >= 0 && i > last + 1) out.push_back({"…", -1, false, true, false});
        out.push_back({QString::number(i + 1), i, i == page, false, mine && *mine == i});
        last = i;
    }
    out.push_back({"›", std::min(pages - 1, page + 1), false, page == pages - 1, false});
    return out;
}

QString rank_date(const QJsonValue& at) {
    const QString w = when_text(at);
    // Text starting with today or yesterday keeps just that word. Other text loses what follows
    // its last space, so "a b c" becomes "a b", and text without a space stays whole.
    if (w.startsWith("오늘") || w.startsWith("어제")) return w.section(' ', 0, 0);
    const int cut = w.lastIndexOf(' ');
    return cut < 0 ? w : w.left(cut);
}

std::optional<int> rank_mine(const App& app, const QJsonArray& rows) {
    const QString me = app.main_nick();
    if (me.isEmpty()) return std::nullopt;
    // Rows past RANK_SHOWN are not listed, so a match there would lead to a page that does not
    // exist.
    const int n = std::min(int(rows.size()), RANK_SHOWN);
    for (int i = 0; i < n; ++i)
        if (list(rows[i].toObject(), "mates").contains(QJsonValue(me))) return i / RANK_PER;
    return std::nullopt;
}

BubbleLayout bubble_layout(const QString& word, const QString& by,
                           const std::function<int(const QString&)>& text_width) {
    BubbleLayout b;
    const QString s = word.isEmpty() ? QString("한마디가 아직 없습니다") : word;
    QString line;
    for (const QChar* it = s.constBegin(); it != s.constEnd();) {
        // One character, surrogate pairs kept whole.
        QString ch(*it++);
        if (ch[0].isHighSurrogate() && it != s.constEnd()) ch += *it++;
        // Breaks at the character that would take the line past 172, wherever it falls in a word.
        // The empty test lets a single character wider than that have its own line instead of
        // storing an empty one.
        if (!line.isEmpty() && text_width(line + ch) > 172) {
            b.lines << line;
            line.clear();
        }
        line += ch;
    }
    if (!line.isEmpty()) b.lines << line;
    while (b.lines.size() > 3) b.lines.removeLast();
    // The placeholder text has no author, even when a name was passed.
    if (!word.isEmpty() && !by.isEmpty()) b.author = "— " + bare(by);
    // Ten for padding, 15 a line and 13 for the author: two lines with an author make 53. Bubble
    // paints with the same spacing, so change both together.
    b.height = 10 + 15 * int(b.lines.size()) + (b.author.isEmpty() ? 0 : 13);
    int widest = 0;
    for (const QString& l : b.lines) widest = std::max(widest, text_width(l));
    if (!b.author.isEmpty()) widest = std::max(widest, text_width(b.author));
    // A full line of 172 comes to 194. The author is not wrapped, so a long one can reach the cap
    // of 196.
    b.width = std::min(widest + 22, 196);
    return b;
}

int podium_mix(int a, int b, int y, int span) {
    // Rounded down as for a rising channel, also when the channel falls.
    const int num = (b - a) * y;
    // Integer division cuts toward zero, so a falling channel needs its own rounding. For a = 10,
    // b = 5, y = 1, span = 2 the product is -5 and the result 10 - 3 = 7, where plain division
    // would give 8. span must be above 0; the callers make sure with max(1, …).
    return a + (num >= 0 ? num / span : -((-num + span - 1) / span));
}

// Each channel is made linear before weighting, as the sRGB curve would distort the sum. The
// lighter colour always goes on top, so the argument order does not matter: equal colours give 1,
// black and white 21.
double contrast_ratio(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        auto lin = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor podium_ink(int place) {
    const Place& pl = PLACES[std::size_t(std::clamp(place, 1, 3) - 1)];
    // The number and the time cover the step's upper 46 rows; the gradient there is what they sit on.
    const QColor top(T(pl.fill)), foot(T("#12151f"));
    // span and the mixing repeat those of podium_block, which draws at three times the size; the
    // two must stay in step or the wrong colours get tested.
    const int span = std::max(1, 3 * pl.step - 1), rows = std::min(pl.step, 46);
    std::vector<QColor> under;
    for (int r = 0; r < rows; ++r) {
        // The middle of the three drawn rows that shrink into row r: row 0 is sampled at y = 1 and
        // row 45 at y = 136.
        const int y = 3 * r + 1;
        under.emplace_back(podium_mix(top.red(), foot.red(), y, span),
                           podium_mix(top.green(), foot.green(), y, span),
                           podium_mix(top.blue(), foot.blue(), y, span));
    }
    auto worst = [&](const QColor& c) {
        // Starts at the highest ratio there is, so the minimum over the rows always replaces or
        // equals it.
        double w = 21.0;
        for (const QColor& u : under) w = std::min(w, contrast_ratio(c, u));
        return w;
    };
    QColor ink = pl.colour;
    // The place's own colour stays if it reaches 3.0 against every sampled row, the worst one
    // deciding.
    if (worst(ink) >= 3.0) return ink;
    // Away from the step's lightness: darker on a pale step, lighter on a dark one.
    const bool pale = top.lightnessF() > 0.5;
    float h, s, l, a;
    ink.getHslF(&h, &s, &l, &a);
    // A hundred steps of 0.01 span the whole lightness range, so the search ends even if no
    // lightness reaches 3.0 and then returns the last one tried. Hue and saturation stay as they
    // were.
    for (int i = 0; i < 100 && worst(ink) < 3.0; ++i) {
        l = std::clamp(l + (pale ? -0.01f : 0.01f), 0.0f, 1.0f);
        ink = QColor::fromHslF(h, s, l);
    }
    return ink;
}

QImage podium_block(const QColor& dark, const QColor& color, int w, int h) {
    // Everything is drawn at three times the size and shrunk at the end, which smooths the curves:
    // the corner radius of 36 ends up as 12 and the edge of 3 as 1.
    const int W = 3 * w, H = 3 * h;
    const QColor page(T("#0c0e16")), foot(T("#12151f"));
    QImage big(W, H, QImage::Format_RGB32);
    big.fill(page);
    QImage grad(W, H, QImage::Format_RGB32);
    const int span = std::max(1, H - 1);
    for (int y = 0; y < H; ++y) {
        auto mix = [&](int a, int b) { return podium_mix(a, b, y, span); };
        const QRgb c =
            qRgb(mix(dark.red(), foot.red()), mix(dark.green(), foot.green()), mix(dark.blue(), foot.blue()));
        // Writing whole QRgb values into the row works because the image is RGB32, four bytes a
        // pixel.
        std::fill_n(reinterpret_cast<QRgb*>(grad.scanLine(y)), W, c);
    }
    // The edge is 45% place colour over 55% page colour, mixed beforehand so that it can be drawn
    // opaque.
    const QColor edge(int(0.45 * color.red() + 0.55 * page.red()),
                      int(0.45 * color.green() + 0.55 * page.green()),
                      int(0.45 * color.blue() + 0.55 * page.blue()));
    {
        QPainter p(&big);
        QPainterPath mask;
        // The shape runs 121 rows past the image, so its lower corners fall outside: only the top
        // is rounded and the sides reach the bottom straight.
        mask.addRoundedRect(QRectF(0, 0, W, H + 121), 36, 36);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipPath(mask);
        p.drawImage(0, 0, grad);
        p.setClipping(false);
        QPen pen(edge, 3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A 3-wide line inside the rectangle from (1, 1): its centre runs 1.5 further in.
        p.drawRoundedRect(QRectF(2.5, 2.5, W - 5, H + 120), 34.5, 34.5);
    }
    return resize_aa(big.convertToFormat(QImage::Format_RGB888), QSize(w, h));
}

// ---- widgets

QWidget* party_line(App& app, QWidget* parent, const QStringList& names, const QString& bg, int size,
                    const QString& fg, bool tag) {
    auto* f = new QWidget(parent);
    set_bg(f, bg);
    QHBoxLayout* l = hrow(f);
    // One tag, taken from the first name, stands for the whole party; the names themselves are
    // then shown bare.
    if (tag && !names.isEmpty()) {
        l->addWidget(srv_tag(f, names.first()));
        l->addSpacing(4);
    }
    for (int i = 0; i < names.size(); ++i) {
        const QString& n = names[i];
        if (i > 0) l->addWidget(label(f, " · ", FAINT, size, false, bg));
        if (QLabel* c = crown_label(app.medal_state(), f, n, bg)) {
            l->addWidget(c);
            l->addSpacing(3);
        }
        // The full nick goes to the medal lookup and the tip, the bare one is displayed. The
        // user's own nick is blue whatever fg says, and an empty fg means SILVER.
        QLabel* nl = name_label(app.medal_state(), f, n, bare(n), size, false, bg,
                                app.is_me(n) ? T("#96beff") : (fg.isEmpty() ? SILVER : fg));
        nick_tip(nl, n);
        l->addWidget(nl);
    }
    l->addStretch(1);
    return f;
}

namespace {

class Bubble : public QWidget {
  public:
    Bubble(QWidget* parent, const QString& word, const QString& by)
        : QWidget(parent), has_word_(!word.isEmpty()) {
        // Measured in the font paintEvent uses for the lines; a different one there would make the
        // wrapping and the width wrong.
        const QFontMetrics fm(FONT(8));
        b_ = bubble_layout(word, by, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
        // The 7 extra rows hold the tail, which hangs below the height the layout gives.
        setFixedSize(b_.width, b_.height + 7);
    }
    const BubbleLayout& layout_of() const { return b_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const int w = b_.width, h = b_.height;
        const QString edge = has_word_ ? T("#3c4260") : T("#2e344a");
        // Without a word the body is only a dashed outline, and the tail takes the background
        // colour so that it can still hide the outline where it joins.
        const QString fill = has_word_ ? T("#1a1f30") : bg_of(this);
        QPainterPath body = round_rect_path(1, 1, w - 1, h, 9);
        QPolygonF tail;
        tail << QPointF(w / 2.0 - 5, h - 0.5) << QPointF(w / 2.0 + 5, h - 0.5) << QPointF(w / 2.0, h + 7);
        QPen pen{QColor(edge), 1};
        if (!has_word_) pen.setDashPattern({3, 2});
        if (has_word_) p.fillPath(body, QColor(fill));
        p.setPen(pen);
        p.drawPath(body);
        // The tail is filled without a pen to cover the body's lower edge between its two upper
        // points. Only its slanted sides are drawn afterwards, so body and tail read as one
        // outline.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(fill));
        p.drawPolygon(tail);
        p.setPen(pen);
        p.drawLine(tail[0], tail[2]);
        p.drawLine(tail[1], tail[2]);
        p.setFont(FONT(8));
        p.setPen(QColor(has_word_ ? T("#dfe5f5") : FAINT));
        const QFontMetrics fm(FONT(8));
        for (int i = 0; i < b_.lines.size(); ++i) {
            // Centres lie 15 apart, the layout's line height, starting at 12. The author below
            // uses the next centre less one: 41 after two lines.
            const int cy = 12 + 15 * i;
            p.drawText(QRect(0, cy - fm.height() / 2, w, fm.height()), Qt::AlignCenter, b_.lines[i]);
        }
        if (!b_.author.isEmpty()) {
            p.setFont(FONT(7));
            p.setPen(QColor(T("#96beff")));
            const QFontMetrics fa(FONT(7));
            const int cy = 12 + 15 * int(b_.lines.size()) - 1;
            p.drawText(QRect(0, cy - fa.height() / 2, w, fa.height()), Qt::AlignCenter, b_.author);
        }
    }

  private:
    BubbleLayout b_;
    bool has_word_;
};

class Step : public QWidget {
  public:
    Step(QWidget* parent, const QPixmap& pic, int place, const QString& secs, const QColor& colour)
        : QWidget(parent), pic_(pic), place_(place), secs_(secs), colour_(colour) {
        setFixedSize(pic.width(), pic.height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, pic_);
        p.setPen(colour_);
        p.setFont(FONT(16, true));
        const QFontMetrics f1(p.font());
        // The number is centred on row 16 and the time on row 36, within the 46 rows podium_ink
        // tested. Text moved lower would sit on colours the ink was not chosen for.
        p.drawText(QRect(0, 16 - f1.height() / 2, width(), f1.height()), Qt::AlignCenter,
                   QString::number(place_));
        p.setFont(FONT(9));
        const QFontMetrics f2(p.font());
        p.drawText(QRect(0, 36 - f2.height() / 2, width(), f2.height()), Qt::AlignCenter, secs_);
    }

  private:
    QPixmap pic_;
    int place_;
    QString secs_;
    QColor colour_;
};

QWidget* podium_column(App& app, QWidget* parent, const QJsonObject& row, int place) {
    // Indexes without a clamp, so place must be 1 to 3; podium passes nothing else.
    const Place& pl = PLACES[place - 1];
    auto* col = new QWidget(parent);
    col->setFixedWidth(200);
    QVBoxLayout* l = vcol(col);
    l->addStretch(1);
    const QString word = str(row, "word");
    l->addWidget(word_bubble(col, word, str(row, "word_by"), place), 0, Qt::AlignHCenter);
    l->addSpacing(6);
    // The podium shows the previous season, so that month and not the current one chooses the
    // medal style. The months are compared as text.
    const QString style = prev_month_of(kst_month_now()) >= QLatin1String(MEDAL_FLAG_FROM) ? "flag" : "old";
    if (const auto pm = rank_icon(app.medal_state(), app.rank_state().rank_size, app.rank_state().rank_boss,
                                  place, pl.medal, style)) {
        auto* m = new QLabel(col);
        m->setPixmap(*pm);
        l->addWidget(m, 0, Qt::AlignHCenter);
    }
    const QStringList names = names_of(row);
    if (!names.isEmpty()) l->addWidget(srv_tag(col, names.first()), 0, Qt::AlignHCenter);
    const QString fg = place == 1 ? T("#fff4c0") : SILVER;
    const QString bg = bg_of(parent);
    // Up to two names share a line; a larger party is split after the second, so three become two
    // and one.
    if (names.size() <= 2) {
        l->addWidget(party_line(app, col, names, bg, 9, fg, false), 0, Qt::AlignHCenter);
    } else {
        l->addWidget(party_line(app, col, names.mid(0, 2), bg, 9, fg, false), 0, Qt::AlignHCenter);
        l->addWidget(party_line(app, col, names.mid(2), bg, 9, fg, false), 0, Qt::AlignHCenter);
    }
    // Any member of the party gets the pill, not just the first. The click keeps a copy of the
    // word, which the dialog then opens with.
    if (std::any_of(names.begin(), names.end(), [&](const QString& n) { return app.is_me(n); })) {
        auto* pill =
            new Pill(col, QString("✎ 한마디 ") + (word.isEmpty() ? "남기기" : "고치기"), T("#96beff"),
                     T("#1e2640"), T("#3c4a70"), 8, false, 8, 2, {}, Qt::PointingHandCursor);
        pill->setObjectName("word_pill");
        on_click(pill, [ap = QPointer<App>(&app), place, word] {
            if (ap) rank_word_open(*ap, place, word);
        });
        l->addSpacing(3);
        l->addWidget(pill, 0, Qt::AlignHCenter);
    }
    l->addSpacing(4);
    const QPixmap pic = QPixmap::fromImage(podium_block(QColor(T(pl.fill)), pl.colour, 200, pl.step));
    app.rank_state().podium_pics[std::size_t(place - 1)] = pic;
    l->addWidget(new Step(col, pic, place, fmt_secs(row.value("secs")), podium_ink(place)));
    return col;
}

}  // namespace

QWidget* word_bubble(QWidget* parent, const QString& word, const QString& by, int place) {
    auto* b = new Bubble(parent, word, by);
    b->setObjectName(QString("bubble_%1").arg(place));
    return b;
}

QWidget* podium(App& app, QWidget* parent, const QJsonArray& rows) {
    auto* f = new QWidget(parent);
    f->setObjectName("podium");
    QHBoxLayout* l = hrow(f, 0, 0, 0, 0, 6);
    // Left to right this is second, first, third, which puts the winner in the middle. A missing
    // place leaves a gap as wide as a column, 200, so the others keep their positions.
    for (int place : {2, 1, 3}) {
        if (place - 1 < rows.size()) {
            QWidget* c = podium_column(app, f, rows[place - 1].toObject(), place);
            c->setObjectName(QString("podium_%1").arg(place));
            l->addWidget(c, 0, Qt::AlignBottom);
        } else {
            auto* gap = new QWidget(f);
            gap->setObjectName(QString("podium_gap_%1").arg(place));
            gap->setFixedSize(200, 10);
            l->addWidget(gap, 0, Qt::AlignBottom);
        }
    }
    return f;
}

// ---- the page

namespace {

QWidget* pager_widget(App& app, QWidget* parent, const std::vector<PagerItem>& items) {
    auto* f = new QWidget(parent);
    f->setObjectName("pager");
    QHBoxLayout* l = hrow(f, 0, 0, 0, 0, 2);
    const QString bg = bg_of(parent);
    for (const PagerItem& it : items) {
        auto* cell = new QWidget(f);
        QVBoxLayout* cl = vcol(cell, 0, 0, 0, 0, 1);
        QWidget* w;
        if (it.current) {
            w = new Pill(cell, it.text, T("#ffffff"), BTN_ON, {}, 9, true, 10, 2);
        } else {
            QLabel* lb = label(cell, it.text, it.dim ? FAINT : DIM, 9);
            lb->setAlignment(Qt::AlignCenter);
            width_chars(lb, 3);
            w = lb;
        }
        w->setObjectName("pager_item");
        w->setProperty("text", it.text);
        w->setProperty("mine", it.mine);
        cl->addWidget(w, 0, Qt::AlignHCenter);
        // Each cell has the strip, painted in the background colour unless it is the user's page,
        // so that all cells keep the same structure and height.
        auto* strip = new QFrame(cell);
        strip->setFixedSize(6, 3);
        set_bg(strip, it.mine ? BLUE : bg);
        cl->addWidget(strip, 0, Qt::AlignHCenter);
        // The dots, with target -1, and the current page get no click.
        if (it.target >= 0 && !it.current)
            on_click(w, [ap = QPointer<App>(&app), t = it.target] {
                if (ap) rank_goto(*ap, t);
            });
        l->addWidget(cell);
    }
    return f;
}

void rank_row(App& app, QWidget* parent, QVBoxLayout* into, const QJsonObject& row, int place,
              const QJsonObject& data) {
    const QStringList names = names_of(row);
    // The second test matters when the user has no nick: an empty entry in the row would otherwise
    // mark it as theirs.
    const bool mine = names.contains(app.main_nick()) && !app.main_nick().isEmpty();
    const QString bg = mine ? T("#161d2c") : MAIN_BG;
    auto* r = new QWidget(parent);
    r->setObjectName(mine ? "rank_row_mine" : "rank_row");
    r->setFixedHeight(34);
    set_bg(r, bg);
    QHBoxLayout* l = hrow(r, 20, 0, 20, 0, 6);
    QLabel* pl = label(r, QString::number(place), rank_color(place), 10, true, bg);
    // The place, date and time have set widths and the party line takes the rest, which lines the
    // columns up from row to row.
    width_chars(pl, 4);
    l->addWidget(pl);
    l->addWidget(party_line(app, r, names, bg), 1);
    QLabel* dl = label(r, rank_date(row.value("at")), DIM, 8, false, bg);
    width_chars(dl, 10);
    l->addWidget(dl);
    // The fix request names its record by id, so a row without one gets no button.
    if (row.contains("id") && is_staff_for_rank(app)) {
        l->addWidget(new Btn(
            r, "고치기",
            [ap = QPointer<App>(&app), row, data] {
                if (ap && ap->hooks.rank_fix_open) ap->hooks.rank_fix_open(*ap, row, data);
            },
            false, 8, 0, 22, bg, GOLD));
    }
    QLabel* tl = label(r, fmt_secs(row.value("secs")), place == 1 ? GOLD : SILVER, 10, place == 1, bg);
    tl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    width_chars(tl, 9);
    l->addWidget(tl);
    into->addWidget(r);
    into->addWidget(hline(parent, T("#1c2030")));
}

}  // namespace

void build_rank(App& app, QWidget* page) {
    QVBoxLayout* col = vcol(page);
    QPointer<App> ap(&app);
    // A reference into rank_state, not a copy: nothing called during the build may replace
    // rank_data.
    const std::optional<QJsonObject>& data = app.rank_state().rank_data;

    auto* head = new QWidget(page);
    QHBoxLayout* hl = hrow(head, 24, 16, 24, 6, 10);
    hl->addWidget(label(head, "전투순위", SILVER, 13, true));
    if (data && !str(*data, "month").isEmpty())
        hl->addWidget(tag_label(head,
                                month_number(str(*data, "month")) + "월 시즌 · " +
                                    QString::number(inum(*data, "days_left")) + "일 남음",
                                T("#c8aaff"), T("#2a2238")));
    hl->addStretch(1);
    hl->addWidget(label(head, "전 서버 · 파티는 같은 서버끼리 · 매달 1일 새로 시작", DIM, 8));
    col->addWidget(head);

    TabBar::Items bosses;
    for (const char* b : FIGHT_BOSSES) bosses.append({QString::fromUtf8(b), QString::fromUtf8(b)});
    auto* tabs_wrap = new QWidget(page);
    QHBoxLayout* tw = hrow(tabs_wrap, 20, 0, 20, 0, 0);
    auto* tabs = new TabBar(
        tabs_wrap, bosses, app.rank_state().rank_boss,
        [ap](const QString& k) {
            if (ap) rank_pick_boss(*ap, k);
        },
        app.rank_state().rank_boss_prev);
    tw->addWidget(tabs);
    tw->addStretch(1);
    col->addWidget(tabs_wrap);
    // Set only after the tab bar was given the old value; any earlier and it would receive the
    // same boss as both current and previous.
    app.rank_state().rank_boss_prev = app.rank_state().rank_boss;
    col->addWidget(hline(page, LINE));

    auto* sizes = new QWidget(page);
    QHBoxLayout* sl = hrow(sizes, 20, 8, 20, 6, 4);
    for (int n = 1; n <= 4; ++n) {
        const bool on = n == app.rank_state().rank_size;
        auto pick = [ap, n] {
            if (ap) rank_pick_size(*ap, n);
        };
        // The leading spaces leave room for the medal laid over the button. That label covers part
        // of it, so it gets the same click handler.
        auto* b = new Btn(sizes, "   " + QString::number(n) + "인", pick, on, 9, 0, 24);
        b->setObjectName(QString("size_%1").arg(n));
        if (const auto pm = rank_icon(app.medal_state(), n, app.rank_state().rank_boss, 1, 16, "flag")) {
            auto* m = new QLabel(b);
            m->setObjectName("size_medal");
            m->setPixmap(*pm);
            set_bg(m, on ? BTN_ON : BTN);
            m->move(9, 10);
            on_click(m, pick);
        }
        sl->addWidget(b);
    }
    sl->addStretch(1);
    col->addWidget(sizes);

    auto* sc = new Scroller(page);
    col->addWidget(sc, 1);
    QVBoxLayout* box = sc->box();
    // A held list for another boss or size belongs to an earlier pick. The tabs and sizes above
    // are already built, so the user can go on choosing while the loading line shows.
    if (!data || str(*data, "boss") != app.rank_state().rank_boss ||
        inum(*data, "size") != app.rank_state().rank_size) {
        QLabel* l = label(sc->inner(), "불러오는 중…", FAINT, 9);
        l->setObjectName("rank_loading");
        l->setContentsMargins(24, 14, 0, 0);
        box->addWidget(l);
        box->addStretch(1);
        return;
    }
    const QJsonArray all = list(*data, "rows");
    const int n = std::min(int(all.size()), RANK_SHOWN);
    // Rounds up: 21 rows at 10 a page would give (21 + 9) / 10 = 3. No rows still make one page.
    const int pages = std::max(1, (n + RANK_PER - 1) / RANK_PER);
    // rank_goto stores its page unchecked and a new list may be shorter, so the number is brought
    // into range here before any row is picked by it.
    app.rank_state().rank_page = std::clamp(app.rank_state().rank_page, 0, pages - 1);
    if (n == 0) {
        QLabel* l = label(sc->inner(), "이번 시즌에 인정된 기록이 아직 없습니다", FAINT, 9);
        l->setContentsMargins(24, 14, 0, 10);
        box->addWidget(l);
    } else {
        for (int i = app.rank_state().rank_page * RANK_PER;
             i < std::min(n, (app.rank_state().rank_page + 1) * RANK_PER); ++i)
            rank_row(app, sc->inner(), box, all[i].toObject(), i + 1, *data);
        const std::optional<int> mine = rank_mine(app, all);
        auto* foot = new QWidget(sc->inner());
        QHBoxLayout* fl = hrow(foot, 20, 8, 20, 8, 6);
        if (mine)
            fl->addWidget(new Btn(
                foot, "내 순위로",
                [ap, p = *mine] {
                    if (ap) rank_goto(*ap, p);
                },
                false, 8, 0, 22));
        fl->addStretch(1);
        fl->addWidget(pager_widget(app, foot, rank_pager(pages, app.rank_state().rank_page, mine)));
        fl->addStretch(1);
        // Counted from 1 for the reader: the second page at 10 a page with n = 15 would read
        // 11~15.
        const int first = app.rank_state().rank_page * RANK_PER + 1,
                  last = std::min(n, (app.rank_state().rank_page + 1) * RANK_PER);
        QLabel* range = label(foot, QString("%1~%2위 · 모두 %3").arg(first).arg(last).arg(n), DIM, 8);
        range->setObjectName("rank_range");
        fl->addWidget(range);
        box->addWidget(foot);
    }

    // From here on it is the previous season, shown even when the current one has no rows yet.
    box->addWidget(hline(sc->inner(), LINE));
    QLabel* title =
        label(sc->inner(),
              "🏆 지난 시즌 (" + month_number(str(*data, "prev_month")) + "월) · " +
                  app.rank_state().rank_boss + " · " + QString::number(app.rank_state().rank_size) + "인",
              T("#e8c870"), 9);
    title->setObjectName("podium_title");
    title->setContentsMargins(20, 6, 20, 6);
    box->addWidget(title);
    box->addWidget(hline(sc->inner(), LINE));
    QLabel* sub = label(sc->inner(), "1~3위는 이번 달 동안 닉네임 옆에 아이콘을 답니다", FAINT, 8);
    sub->setContentsMargins(20, 6, 20, 6);
    box->addWidget(sub);
    const QJsonArray prev = list(*data, "prev");
    if (prev.isEmpty()) {
        QLabel* l = label(sc->inner(), "지난 시즌 기록이 없습니다", FAINT, 8);
        l->setContentsMargins(20, 6, 20, 12);
        box->addWidget(l);
    } else {
        auto* wrap = new QWidget(sc->inner());
        QHBoxLayout* wl = hrow(wrap, 20, 6, 20, 16, 0);
        QJsonArray three;
        // Takes at most the three places the podium has; with fewer, podium fills in the gaps.
        for (int i = 0; i < prev.size() && i < 3; ++i) three.append(prev[i]);
        wl->addWidget(podium(app, wrap, three), 0, Qt::AlignLeft);
        wl->addStretch(1);
        box->addWidget(wrap);
    }
    box->addStretch(1);
}

void rank_pick_boss(App& app, const QString& boss) {
    // A page number of the old list means nothing in the new one. The choice is stored before the
    // rebuild, so the tab changes at once and the old rows give way to the loading line.
    app.rank_state().rank_page = 0;
    app.rank_state().rank_boss = boss;
    app.send({{"do", "rank_list"}, {"boss", boss}, {"size", app.rank_state().rank_size}});
    rankings_rebuild(app);
}

void rank_pick_size(App& app, int size) {
    app.rank_state().rank_page = 0;
    app.rank_state().rank_size = size;
    app.send({{"do", "rank_list"}, {"boss", app.rank_state().rank_boss}, {"size", size}});
    rankings_rebuild(app);
}

void rank_goto(App& app, int page) {
    // Nothing is requested, as the list is held whole; build_rank clamps the page.
    app.rank_state().rank_page = page;
    rankings_rebuild(app);
}

void rank_word_open(App& app, int place, const QString& word) {
    QPointer<App> ap(&app);
    new AskName(
        nullptr, "시상대 한마디", "지난 시즌 자리에 남길 한마디 (40자, 비우면 지움)",
        [ap, place](const QString& answer) {
            if (!ap) return;
            // An empty answer is sent like any other, since the prompt offers it as the way to
            // delete the word.
            ap->send({{"do", "rank_word"},
                      {"boss", ap->rank_state().rank_boss},
                      {"size", ap->rank_state().rank_size},
                      {"place", place},
                      {"word", answer}});
        },
        word, 40, "남기기", true);
}

// ---- router branches

void got_rank_list(App& app, const QJsonObject& ev) {
    // Stored whichever page is up, so the next visit has it. A late reply to an earlier pick lands
    // here too and is held back by the boss and size test in build_rank.
    app.rank_state().rank_data = ev;
    if (shown_page(app) == "rank") rankings_rebuild(app);
}

void rank_crowns(App& app, const QJsonObject&) {
    static const QStringList pages = {"chat", "gchat", "party", "rank", "home"};
    // Rebuilds the page on screen only if it is one of those listed; other pages are left as they
    // are.
    if (pages.contains(shown_page(app))) app.show_page(shown_page(app), true);
}

void got_season_notice(App& app, const QJsonObject& ev) {
    app.notice("🏆 " + str(ev, "title") + " · " + str(ev, "body"), true);
}

// A refusal gets the same text whatever its reason, and neither outcome rebuilds the podium here.
void rank_word_result(App& app, const QJsonObject& r) {
    if (truthy(r, "ok"))
        app.notice("한마디를 남겼습니다.");
    else
        app.notice("지난 시즌 그 자리의 파티원만 남길 수 있습니다.", false);
}

}  // namespace dorzan
