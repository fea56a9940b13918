/*
 * Turns the JSON of one chat item into a row that can be laid out and painted. chat_row gathers
 * facts about the sender and the guild, asks chat_row_plan what to show, then converts the planned
 * parts in order into the FlowParts of one FlowRow. A service notice leaves that path for
 * NoticeRow, whose paint draws from positions stored by layout, so layout has to run first.
 * tag_formats and tag_text cut a message with the same tag_pieces call, one for painted rows, the
 * other for a text box. Click handlers keep copies of the item and a guarded app pointer, because
 * they run after chat_row has returned.
 */
#include "community/chat_row.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLine>

#include "community/chat_model.h"
#include "community/friends.h"
#include "community/guild.h"
#include "community/name_menu.h"
#include "hub/app.h"
#include "hub/hooks.h"
#include "ui/glow.h"
#include "ui/json_util.h"
#include "ui/medals.h"
#include "ui/pill.h"
#include "ui/texts.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace dorzan {

// ally_face picks an entry by index, so the length of 7 is tied to its modulo, and entry 1 also
// serves guilds it cannot find. Editing the fg of entries 0 or 2 changes no pill, since ally_fg
// answers for those two itself.
const std::array<AllyColour, 7> ALLY_COLORS = {{
    {"#96d7aa", "#1c3128", "#2f5744"},
    {"#96beff", "#161d2c", "#3c4a70"},
    {"#e6c86e", "#2a2113", "#6e5e32"},
    {"#ff9ec7", "#2a1522", "#5e2f47"},
    {"#b79cff", "#231a3a", "#3d2f66"},
    {"#7fd3e0", "#13262b", "#2c5560"},
    {"#f0a070", "#2a1a10", "#5e3a22"},
}};

namespace {

// The first and third entries are the palette's own colours, as the palette maps them.
QString ally_fg(int i) {
    if (i == 0) return GUILD_GREEN;
    if (i == 2) return GOLD;
    return T(ALLY_COLORS[size_t(i)].fg);
}

// Fill and outline go through T here but fg is stored as given, so callers pass raw hex for the
// first two and an already mapped colour for the text.
PillFace face(const QString& text, const QString& fg, const QString& fill, const QString& outline,
              int size = 8) {
    PillFace f;
    f.text = text;
    f.fg = fg;
    f.fill = T(fill);
    f.outline = T(outline);
    f.size = size;
    return f;
}

FlowPart pill_part(const PillFace& f, QMargins m) {
    FlowPart p;
    p.kind = FlowPart::pill;
    p.face = f;
    p.margin = m;
    return p;
}

// Left, top, right, bottom: the default place of a pill in the line. The smaller server pill uses
// a top margin of 8 instead.
const QMargins PILL_AT(0, 6, 4, 4);

// Shared by the name menu and the action menu so both open at the same offset: a click at (100,
// 200) gives (104, 190).
QPoint menu_at(QPoint global) {
    return global + QPoint(4, -10);
}

}  // namespace

// Searches the alliance list of the user's own guild and stops at the first match, so a name
// listed twice takes the colour of its earlier place. Size and padding keep the PillFace defaults.
PillFace ally_face(const App& app, const QString& name) {
    int at = -1;
    if (guild_record(app)) {
        const QJsonArray guilds = list(obj(*guild_record(app), "ally"), "guilds");
        for (int i = 0; i < guilds.size(); ++i)
            if (str(guilds.at(i).toObject(), "name") == name) {
                at = i;
                break;
            }
    }
    // Without a guild record or a match `at` is still -1 and index 1 is used. Place 8 also gives 8
    // % 7 = 1, so the ninth guild looks the same as an unlisted one.
    const int i = at < 0 ? 1 : at % 7;
    PillFace f;
    f.text = name;
    f.fg = ally_fg(i);
    f.fill = T(ALLY_COLORS[size_t(i)].fill);
    f.outline = T(ALLY_COLORS[size_t(i)].outline);
    return f;
}

Pill* ally_pill(App& app, QWidget* parent, const QString& name) {
    const PillFace f = ally_face(app, name);
    return new Pill(parent, name, f.fg, f.fill, f.outline, f.size, false, f.padx, f.pady);
}

bool ai_tag_on(const App& app) {
    // Outside a guild there is no record to dereference below.
    if (!guild_record(app)) return false;
    return truthy(obj(*guild_record(app), "relay"), "ai_tag");
}

// Relies on the pieces joining up to exactly the item's text, because the ranges are applied to
// that whole text and not to the pieces.
QList<QTextLayout::FormatRange> tag_formats(App& app, const QJsonObject& item) {
    QList<QTextLayout::FormatRange> out;
    int at = 0;
    for (const TagPiece& p : tag_pieces(str(item, "text"), list(item, "tags"), bare(app.main_nick()))) {
        if (p.look != TagPiece::plain) {
            QTextLayout::FormatRange r;
            r.start = at;
            r.length = int(p.text.size());
            const bool gold = p.look == TagPiece::gold;
            r.format.setForeground(QColor(gold ? T("#1a1406") : T("#96beff")));
            r.format.setBackground(QColor(gold ? GOLD : T("#1c2a3a")));
            out << r;
        }
        // Plain pieces advance the position too, though they add no range. With "hi " plain and
        // "@Bob" tagged, the one range starts at 3 and is 4 long, in QString units.
        at += int(p.text.size());
    }
    return out;
}

// Uses the same tag colours as tag_formats, written out a second time, so a change to one has to
// be made in both for the two views to match.
QTextEdit* tag_text(App& app, QWidget* parent, const QJsonObject& item, const QString& bg) {
    const QString text = str(item, "text");
    auto* box = new QTextEdit(parent);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setFont(FONT(10));
    // The height set below counts text lines only; the document's default margin would take space
    // from it and cut into the last line.
    box->document()->setDocumentMargin(0);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->viewport()->setCursor(Qt::ArrowCursor);
    box->setStyleSheet(QStringLiteral("QTextEdit{background:%1;color:%2;border:none;}").arg(bg, SILVER));
    const QFontMetrics fm(box->font());
    box->setMinimumWidth(fm.averageCharWidth() * 60);
    // The height is fixed from the line count of tag_lines and both scroll bars are off, so lines
    // beyond that count would be out of sight. The minimum width of 60 average characters limits
    // how early the text wraps.
    box->setFixedHeight(fm.lineSpacing() * tag_lines(text));
    QTextCursor cur(box->document());
    QTextCharFormat plain;
    plain.setForeground(QColor(SILVER));
    for (const TagPiece& p : tag_pieces(text, list(item, "tags"), bare(app.main_nick()))) {
        // Each piece starts again from the plain format, so a tag's background does not run on
        // into the text after it.
        QTextCharFormat f = plain;
        if (p.look != TagPiece::plain) {
            const bool gold = p.look == TagPiece::gold;
            f.setForeground(QColor(gold ? T("#1a1406") : T("#96beff")));
            f.setBackground(QColor(gold ? GOLD : T("#1c2a3a")));
        }
        cur.insertText(p.text, f);
    }
    return box;
}

// ---- the notice card

namespace {

// Lays text out in lines of `wide` pixels; gives the height taken.
int wrap_lines(QTextLayout& lay, int wide) {
    QTextOption opt;
    // A word wider than the line is broken inside instead of running past the edge, which matters
    // for long unspaced text.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lay.setTextOption(opt);
    const QFontMetrics fm(lay.font());
    int lines = 0;
    lay.beginLayout();
    // createLine is valid only between beginLayout and endLayout, and each line needs its width
    // before the next is created, since the width decides where the next one starts. With a font
    // height of 15, three lines sit at 0, 15 and 30 and the result is 45.
    for (QTextLine l = lay.createLine(); l.isValid(); l = lay.createLine()) {
        l.setLineWidth(wide);
        l.setPosition(QPointF(0, lines * fm.height()));
        ++lines;
    }
    lay.endLayout();
    return lines * fm.height();
}

// layout works out every position and rebuilds the text layouts for the given width; paint only
// reads them. Anything that alters a size belongs in layout, or the returned row height no longer
// fits what is drawn.
class NoticeRow : public ViewRow {
  public:
    NoticeRow(QString title, QString body) : title_(std::move(title)), body_(std::move(body)) {
        tag_ = face(QStringLiteral("공지"), T("#1a1408"), "#e6c86e", "#e6c86e");
    }
    int layout(int width) override {
        const int x0 = 18, pad = 9;
        // The height stays 0 until the texts are measured, so only the left, top and right edges
        // can be used before setHeight. A width of 600 gives a card 564 wide, and a very narrow
        // view still gets 60.
        box_ = QRect(x0, 6, std::max(60, width - 2 * x0), 0);
        const QSize ps = pill_size(tag_);
        pill_at_ = QPoint(box_.x() + pad, box_.y() + pad);
        title_at_ = QPoint(pill_at_.x() + ps.width() + 6, box_.y() + pad);
        // A long title wraps: it is shown whole.
        title_lay_ = std::make_unique<QTextLayout>(title_, FONT(10, true));
        // The title gets the space between the pill and the inner right edge, so the pill has to
        // be measured first. The floor of 10 keeps the line width positive in a narrow card.
        const int title_h = wrap_lines(*title_lay_, std::max(10, box_.right() - pad - title_at_.x()));
        int h = std::max(ps.height(), title_h);
        body_lay_.reset();
        if (!body_.isEmpty()) {
            body_lay_ = std::make_unique<QTextLayout>(body_, FONT(9));
            // The body starts under the title, not under the pill, and is held between 40 and 620
            // pixels however wide the card is.
            const int wide = std::max(40, std::min(620, box_.right() - pad - title_at_.x()));
            const int body_h = wrap_lines(*body_lay_, wide);
            body_at_ = QPoint(title_at_.x(), title_at_.y() + title_h + 2);
            // The pill may be taller than the title and body together, so the larger height wins.
            h = std::max(h, title_h + 2 + body_h);
        }
        box_.setHeight(h + 2 * pad);
        // QRect::bottom() is one less than top plus height, hence the + 1; the 6 matches the gap
        // above the card. With h = 20 the card is 38 high, bottom() is 43 and the row takes 50,
        // the same height that paint fills.
        return box_.bottom() + 1 + 6;
    }
    void paint(QPainter& p, int width) const override {
        // The whole row is filled first so that the view's background shows in the gaps and
        // outside the rounded corners.
        p.fillRect(QRect(0, 0, width, box_.bottom() + 7), QColor(MAIN_BG));
        p.setRenderHint(QPainter::Antialiasing);
        round_rect(p, box_.x(), box_.y(), box_.right(), box_.bottom(), 10, T("#1e1a10"), T("#6e5e32"));
        paint_pill(p, pill_at_.x(), pill_at_.y(), tag_);
        // Null until the first layout call. The body layout also stays null when there is no body
        // text.
        if (title_lay_) {
            p.setPen(QColor(T("#ffe7a0")));
            title_lay_->draw(&p, title_at_);
        }
        if (body_lay_) {
            p.setPen(QColor(T("#f2e3b0")));
            body_lay_->draw(&p, body_at_);
        }
    }
    QString background() const override { return MAIN_BG; }

  private:
    QString title_, body_;
    PillFace tag_;
    QRect box_;
    QPoint pill_at_, title_at_, body_at_;
    std::unique_ptr<QTextLayout> title_lay_, body_lay_;
};

}  // namespace

std::unique_ptr<ViewRow> notice_row(App&, const QJsonObject& item) {
    QString title = str(item, "title");
    // A notice without a title shows its plain text as the heading.
    if (title.isEmpty()) title = str(item, "text");
    return std::make_unique<NoticeRow>(title, str(item, "body"));
}

// ---- the chat line

std::unique_ptr<ViewRow> chat_row(App& app, const QJsonObject& item, LineAction on_del, LineAction on_fix) {
    const QString from = str(item, "from");
    // These facts are all the plan learns besides the item itself, so whatever decides which parts
    // appear has to be settled before chat_row_plan is called.
    RowFacts facts;
    facts.mine = app.is_me(from);
    facts.tagged_me = tagged_me(item, app.main_nick());
    facts.has_del = bool(on_del);
    facts.has_fix = bool(on_fix);
    facts.ai_tag = ai_tag_on(app);
    const std::optional<Crown> crown = crown_of(app.medal_state(), from);
    // Looked up before the plan because having a crown does not guarantee a picture: the plan is
    // told about a medal only when rank_icon returned one.
    std::optional<QPixmap> medal;
    if (crown)
        medal = rank_icon(app.medal_state(), inum<int>(*crown, "size"), str(*crown, "boss"),
                          inum<int>(*crown, "rank"), 16, medal_style(*crown));
    facts.has_medal = medal.has_value();
    const RowPlan plan = chat_row_plan(item, facts);
    // A notice takes neither callback, so on_del and on_fix have no effect on it.
    if (plan.notice) return notice_row(app, item);

    const QString bg = plan.bg.isEmpty() ? MAIN_BG : T(plan.bg);
    // Becomes null when the app is destroyed. The handlers below capture this pointer, not the
    // reference, and test it on every run.
    QPointer<App> ap(&app);
    std::vector<FlowPart> parts;
    for (RowPart part : plan.parts) {
        switch (part) {
            case RowPart::bar: {
                FlowPart p;
                p.kind = FlowPart::bar;
                p.w = 3;
                p.fg = GOLD;
                parts.push_back(p);
                break;
            }
            case RowPart::clock: {
                FlowPart p;
                p.kind = FlowPart::line;
                p.text = clock(str(item, "at"));
                p.fg = FAINT;
                p.size = 8;
                // As wide as eight zeros whatever the time text is, so what follows starts at the
                // same place in each row.
                p.w = QFontMetrics(FONT(8)).horizontalAdvance(QLatin1Char('0')) * 8;
                // A highlighted row gives up 3 pixels of left margin for the bar in front: 3 + 21
                // matches the 24 of an ordinary row, which keeps the clocks in line.
                p.margin = QMargins(plan.hit ? 21 : 24, 8, 4, 7);
                parts.push_back(p);
                break;
            }
            case RowPart::srv: {
                // A sender whose world is not in SERVER_TAG gets no pill here.
                const QString w = world_of(from);
                for (const auto& t : SERVER_TAG)
                    if (QString::fromUtf8(t.server) == w) {
                        PillFace f;
                        f.text = w;
                        f.fg = T(t.fg);
                        f.fill = T(t.bg);
                        f.outline = f.fill;
                        f.size = 7;
                        f.padx = 6;
                        f.pady = 1;
                        parts.push_back(pill_part(f, QMargins(0, 8, 4, 4)));
                    }
                break;
            }
            case RowPart::medal: {
                FlowPart p;
                p.kind = FlowPart::image;
                // Dereferencing both medal and crown relies on the plan listing this part only
                // when has_medal was set; a medal is in turn created only from a crown.
                p.picture = *medal;
                p.margin = QMargins(0, 7, 3, 4);
                p.hit = RowHit{{}, Qt::ArrowCursor, QStringLiteral("대표 훈장 · ") + crown_text(*crown), {}};
                parts.push_back(p);
                break;
            }
            case RowPart::ally:
                parts.push_back(pill_part(ally_face(app, str(item, "ally")), PILL_AT));
                break;
            case RowPart::dc:
                parts.push_back(
                    pill_part(face(QStringLiteral("디스코드"), T("#a8b2ff"), "#20233a", "#454c8a"), PILL_AT));
                break;
            case RowPart::game:
                parts.push_back(
                    pill_part(face(QStringLiteral("인게임"), GUILD_GREEN, "#1c3128", "#2f5744"), PILL_AT));
                break;
            case RowPart::name: {
                FlowPart p;
                const QString name = bare(from);
                const QString fg = plan.mine ? T("#96beff") : SILVER;
                // Stays empty when the sender has no glow colour or when glow_text gives no
                // picture; both cases fall back to plain text of the same size and weight. The
                // row's background is passed in so that the picture matches it.
                std::optional<QPixmap> glow;
                if (const std::optional<QString> colour = glow_color(app.medal_state(), from))
                    glow = glow_text(app.medal_state(), name, 11, true, *colour, bg);
                if (glow) {
                    p.kind = FlowPart::image;
                    p.picture = *glow;
                } else {
                    p.kind = FlowPart::line;
                    p.text = name;
                    p.fg = fg;
                    p.size = 11;
                    p.bold = true;
                }
                p.margin = QMargins(0, 4, 4, 4);
                RowHit hit{{}, plan.mine ? Qt::ArrowCursor : Qt::PointingHandCursor, from, {}};
                // The menu is put together at click time. Its actions use the full sender name,
                // not the shortened one on display, and the report takes the whole item so that it
                // concerns this line.
                if (plan.name_menu)
                    hit.on_click = [ap, from, item](QPoint at) {
                        if (!ap) return;
                        App& a = *ap;
                        QList<MenuItem> rows;
                        // Labels are matched to actions by position, so chat_name_rows must return
                        // at least five, in the order used here.
                        const QStringList t = chat_name_rows();
                        // Each entry tests the app again, because it may have gone between opening
                        // the menu and choosing.
                        rows << MenuItem{t[0], SILVER, [ap, from] {
                                             if (ap) friend_add(*ap, from);
                                         }};
                        rows << MenuItem{t[1], SILVER, [ap, from] {
                                             if (ap) open_msg(*ap, from);
                                         }};
                        rows << MenuItem{t[2], SILVER, [ap, from] {
                                             if (ap) open_note(*ap, from);
                                         }};
                        rows << MenuItem{t[3], GOLD, [ap, item] {
                                             if (ap) open_report(*ap, item);
                                         }};
                        rows << MenuItem{t[4], RED, [ap, from] {
                                             if (ap) block(*ap, from);
                                         }};
                        const QPoint m = menu_at(at);
                        new NameMenu(a, from, m.x(), m.y(), rows, true);
                    };
                p.hit = hit;
                parts.push_back(p);
                break;
            }
            case RowPart::guild:
                parts.push_back(
                    pill_part(face(str(item, "guild"), GUILD_GREEN, "#1c3128", "#2f5744"), PILL_AT));
                break;
            case RowPart::gap: {
                FlowPart p;
                p.w = 4;
                parts.push_back(p);
                break;
            }
            case RowPart::text:
            case RowPart::tags: {
                FlowPart p;
                p.kind = FlowPart::wrap;
                p.text = str(item, "text");
                p.fg = SILVER;
                p.size = 10;
                p.margin = QMargins(0, 6, 8, 6);
                if (part == RowPart::tags) {
                    // The ranges count characters of p.text, so both must come from the same item
                    // text. Tagged text also gets its line count as a minimum, while plain text
                    // gets a wrap limit of 500 instead.
                    p.formats = tag_formats(app, item);
                    p.min_lines = tag_lines(p.text);
                } else {
                    p.wrap_at = 500;
                }
                parts.push_back(p);
                break;
            }
            case RowPart::to_ally:
                parts.push_back(
                    pill_part(face(QStringLiteral("동맹으로"), GUILD_GREEN, "#1c3128", "#2f5744"), PILL_AT));
                break;
            case RowPart::fixed:
                parts.push_back(
                    pill_part(face(QStringLiteral("바로잡음"), T("#6aa8ff"), "#16213a", "#2b3f66"), PILL_AT));
                break;
            case RowPart::ai: {
                FlowPart p =
                    pill_part(face(QStringLiteral("AI 보정"), T("#b79cff"), "#231a3a", "#3d2f66"), PILL_AT);
                p.hit = RowHit{
                    {},
                    Qt::ArrowCursor,
                    QStringLiteral("AI가 이 줄 그림을 보고 읽었어요 · 틀렸으면 바로잡기로 고칠 수 있어요"),
                    {}};
                parts.push_back(p);
                break;
            }
        }
    }

    std::optional<RowAction> action;
    std::function<void(QPoint)> context;
    // With no planned action both action and context stay empty. Any planned action other than fix
    // is handled as a delete.
    if (plan.action != RowPlan::no_action) {
        const bool fix = plan.action == RowPlan::fix;
        const LineAction act = fix ? on_fix : on_del;
        const QString text = fix ? QStringLiteral("바로잡기") : QStringLiteral("지우기");
        const QString colour = fix ? BLUE : RED;
        // One closure serves the row's action and the entry in the context menu, so both do the
        // same thing. It also tests the callback, which is empty when the caller passed none.
        auto run = [ap, act, item] {
            if (ap && act) act(*ap, item);
        };
        action = RowAction{text, colour, run};
        context = [ap, text, colour, run](QPoint at) {
            if (!ap) return;
            const QPoint m = menu_at(at);
            new NameMenu(*ap, {}, m.x(), m.y(), {MenuItem{text, colour, run}}, false);
        };
    }
    return std::make_unique<FlowRow>(bg, std::move(parts), action, context);
}

}  // namespace dorzan
