/*
 * Builds the page that lists conversations, latest first. build_chats puts a heading and a scroll
 * area on the page, sorts the stored conversations and has chat_row make one row for each.
 * chat_row boils a conversation down to a RowFace, and ChatRow paints that copy without child
 * widgets. A row therefore does not follow later changes in the message state: new messages or
 * presence show only once the rows are built again. A click goes to a room hook or to the message
 * window, depending on the key.
 */
#include "community/chats_page.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "community/conversations.h"
#include "community/msg_state.h"
#include "hub/app.h"
#include "shell/presence.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/json_util.h"
#include "ui/text_cut.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// What a row shows, worked out from the conversation before the row is made.
struct RowFace {
    // The mark also decides what stands beside the title: none draws `side`, any other value draws
    // `tag` if it has text.
    enum class Mark { none, on, off, phone };  // none: a room's "여럿"
    QString key, bg;
    Mark mark = Mark::none;
    QString title, side, preview, preview_fg, time, badge;  // side: a room's head count
    PillFace tag;                                           // a person's server, if known
};

// One conversation, painted whole: presence mark or "여럿", title, server tag or head count,
// preview, time, unread badge and the rule under it. A row of child widgets cost most of the
// page's rebuild; this one lays its texts out at its first paint, so rows out of view lay out none.
// Each text sits where a label of its own would, sized to its text.
class ChatRow : public QWidget {
  public:
    static constexpr int H = 60;  // and the 1-px rule under it, drawn by the row too
    using Mark = RowFace::Mark;

    ChatRow(QWidget* parent, RowFace face) : QWidget(parent), f_(std::move(face)) {
        // With no child labels to look at, these properties and the accessible texts are how the
        // row's content can be read from outside. They read f_ because the parameter has already
        // been moved from.
        setObjectName(QStringLiteral("chat_row"));
        setProperty("key", f_.key);
        setProperty("title", f_.title);
        setProperty("preview", f_.preview);
        setProperty("badge", f_.badge);  // what the badge draws, empty without one
        setAccessibleName(f_.title);
        setAccessibleDescription(f_.preview);
        set_bg(this, f_.bg);
        setFixedHeight(H + 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing in lay_out depends on the row's width, so a resize needs no new measuring; parts
        // tied to the right edge are shifted during painting.
        if (!laid_) lay_out();
        const int w = width();
        // Read from the palette at each paint instead of from f_.bg, so the boxes that label_text
        // fills match the background the row has at that moment.
        const QColor bg = palette().color(QPalette::Window);
        QPainter p(this);
        switch (f_.mark) {
            case Mark::none:
                label_text(p, many_, QStringLiteral("여럿"), BLUE, 7, false, bg);
                break;
            case Mark::phone:
                p.drawImage(QPoint(20, 22), phone_pic());
                break;
            case Mark::on:
            case Mark::off:
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(f_.mark == Mark::on ? GREEN : T(QStringLiteral("#464b5f"))));
                p.drawEllipse(QRectF(23, 27, 7, 7));
                p.restore();
                break;
        }
        label_text(p, title_, f_.title, SILVER, 10, true, bg);
        // The title starts at 42, so a title 100 pixels wide puts the head count or server pill at
        // 148.
        const int side_x = 42 + title_.width() + 6;
        if (f_.mark == Mark::none)
            label_text(p, side_.translated(side_x, 0), f_.side, DIM, 8, false, bg);
        else if (!f_.tag.text.isEmpty())
            paint_pill(p, side_x, 15, f_.tag);
        label_text(p, preview_, f_.preview, f_.preview_fg, 9, false, bg);
        // time_ is stored at x = 0 and moved so that it ends 24 pixels from the right edge: in a
        // row 400 wide, a time of 30 starts at 346.
        const QRect t = time_.translated(w - 24 - time_.width(), 0);
        label_text(p, t, f_.time, FAINT, 7, false, bg);
        if (!f_.badge.isEmpty()) {
            // Puts the badge 22 pixels below the top of the time text, or directly under it if the
            // text is taller. A time box at 8 with height 12 gives 8 + 12 + 10 = 30.
            const QRect b(w - 24 - 20, t.bottom() + 1 + std::max(0, 22 - t.height()), 20, 20);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(BADGE));
            p.drawEllipse(QRectF(b));
            p.setPen(Qt::white);
            p.setFont(FONT(7, true));
            p.drawText(b, Qt::AlignCenter, f_.badge);
            p.restore();
        }
        p.fillRect(0, H, w, 1, QColor(LINE));
    }

    void changeEvent(QEvent* e) override {
        // The measured sizes come partly from the widget's font, so they are dropped here and
        // taken again at the next paint.
        if (e->type() == QEvent::FontChange) laid_ = false;
        QWidget::changeEvent(e);
    }

  private:
    // A label's size for a plain text: its font's bounding box of the text.
    QSize text_size(const QString& s, int size, bool bold) const {
        // Whatever FONT leaves unset is taken from the widget's font, as happens when the painter
        // draws; otherwise the boxes could be measured for a different font and clip their text.
        const QFontMetrics fm(FONT(size, bold).resolve(font()));
        return fm.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::TextExpandTabs, s).size();
    }
    void lay_out() {
        laid_ = true;
        // Only rooms use these two boxes, and paintEvent reads them under the same condition. The
        // x of side_ is 0 because it depends on the title's width and is added while painting.
        if (f_.mark == Mark::none) {
            many_ = QRect(QPoint(12, 24), text_size(QStringLiteral("여럿"), 7, false));
            side_ = QRect(QPoint(0, 15), text_size(f_.side, 8, false));
        }
        title_ = QRect(QPoint(42, 6), text_size(f_.title, 10, true));
        preview_ = QRect(QPoint(42, 32), text_size(f_.preview, 9, false));
        time_ = QRect(QPoint(0, 8), text_size(f_.time, 7, false));
    }
    // As a plain label paints: its own background, the text clipped to its box.
    void label_text(QPainter& p, const QRect& r, const QString& s, const QString& fg, int size, bool bold,
                    const QColor& bg) {
        p.fillRect(r, bg);
        // The direction follows the text itself, not the application's layout, so a right-to-left
        // name is drawn from the right side of its own box.
        const bool rtl = s.isRightToLeft();
        p.save();
        p.setClipRect(r);
        p.setFont(FONT(size, bold));
        p.setPen(QColor(fg));
        p.drawText(
            r,
            (rtl ? Qt::AlignRight | Qt::TextForceRightToLeft : Qt::AlignLeft | Qt::TextForceLeftToRight) |
                Qt::AlignVCenter | Qt::TextExpandTabs,
            s);
        p.restore();
    }

    RowFace f_;
    bool laid_ = false;
    QRect many_, side_, title_, preview_, time_;
};

QWidget* chat_row(App& app, QWidget* parent, const QString& key, const QJsonObject& c) {
    const qint64 unread = inum(c, "unread");
    const QString bg = unread > 0 ? PANEL : MAIN_BG;
    // A leading # marks a room and the rest of the key is its id; any other key is a person.
    const bool room = key.startsWith('#');
    RowFace f;
    f.key = key;
    f.bg = bg;
    QString name;
    if (room) {
        const QString rid = key.mid(1);
        // The room hooks may be unset; the row then shows the raw key, # included, and a head
        // count of 0.
        name = app.hooks.chat_room_title ? app.hooks.chat_room_title(app, rid) : key;
        const int n = app.hooks.chat_room_size ? app.hooks.chat_room_size(app, rid) : 0;
        f.side = QStringLiteral("%1명").arg(n);
    } else {
        name = bare(key);
        const bool on = app.msg_state().status_online.contains(key);
        // Mobile counts only together with online, so a name found in status_mobile alone is still
        // drawn as offline.
        const bool mob = on && app.msg_state().status_mobile.contains(key);
        f.mark = mob ? RowFace::Mark::phone : on ? RowFace::Mark::on : RowFace::Mark::off;
        f.tag = srv_tag_face(key).value_or(PillFace{});
    }
    f.title = cut_with_dots(name, 30);

    QString last = str(c, "last");
    // The pair goes first: "a\r\nb" becomes "a b", while replacing the single characters first
    // would leave two spaces. The preview stays on one line this way.
    last.replace(QLatin1String("\r\n"), QLatin1String(" "));
    last.replace('\n', ' ');
    last.replace('\r', ' ');
    // The prefix is added before cutting, so it uses up part of the 40.
    f.preview = cut_with_dots((truthy(c, "mine") ? QStringLiteral("나: ") : QString()) + last, 40);
    f.preview_fg = unread > 0 ? SILVER : DIM;
    const QString at = str(c, "at");
    // A conversation without a time shows the moment the row was built, written as UTC ISO text
    // because clock takes a string.
    f.time = clock(at.isEmpty() ? text_now().toUTC().toString(Qt::ISODate) : at);
    // Stops at 99 to fit the 20-pixel circle: 250 unread also shows 99. With none unread the text
    // stays empty and no circle is drawn.
    if (unread > 0) f.badge = QString::number(std::min<qint64>(unread, 99));
    auto* row = new ChatRow(parent, std::move(f));

    // A plain pointer kept by the click handler, so the rows must not outlive the app.
    App* a = &app;
    hoverable({row}, bg, HOV, [a, key, room](QMouseEvent*) {
        if (room) {
            if (a->hooks.chat_open_room) a->hooks.chat_open_room(*a, key.mid(1));
        } else {
            open_msg_window(*a, key);
        }
    });
    return row;
}

}  // namespace

void build_chats(App& app, QWidget* page) {
    // An existing column layout is reused and added to. Nothing here removes earlier widgets, so a
    // page that is built again has to be emptied beforehand.
    auto* col = qobject_cast<QVBoxLayout*>(page->layout());
    if (!col) {
        col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    QLabel* title = label(page, QStringLiteral("메시지"), SILVER, 13, true);
    title->setAlignment(Qt::AlignLeft);
    title->setContentsMargins(24, 16, 0, 2);
    col->addWidget(title);
    QLabel* sub = label(
        page, QStringLiteral("이번에 켠 뒤로 주고받은 대화입니다 · 누르면 대화 창이 열립니다"), FAINT, 8);
    sub->setAlignment(Qt::AlignLeft);
    sub->setContentsMargins(24, 0, 0, 0);
    col->addWidget(sub);
    col->addSpacing(10);
    auto* line = new QFrame(page);
    line->setFixedHeight(1);
    set_bg(line, LINE);
    col->addWidget(line);
    auto* scroll = new Scroller(page, MAIN_BG);
    scroll->setObjectName(QStringLiteral("chats_list"));
    col->addWidget(scroll, 1);

    QList<QString> keys = app.msg_state().chats.keys();
    // The higher `seq` comes first. Conversations with equal values may land in either order,
    // because std::sort is not stable.
    std::sort(keys.begin(), keys.end(), [&](const QString& x, const QString& y) {
        return inum(app.msg_state().chats.value(x), "seq") > inum(app.msg_state().chats.value(y), "seq");
    });
    QWidget* in = scroll->inner();
    if (keys.isEmpty()) {
        QLabel* none =
            label(in, QStringLiteral("아직 주고받은 메시지가 없습니다."), FAINT, 9, false, MAIN_BG);
        none->setObjectName(QStringLiteral("empty"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 30, 0, 30);
        scroll->box()->addWidget(none);
    }
    for (const QString& k : keys) {
        scroll->box()->addWidget(chat_row(app, in, k, app.msg_state().chats.value(k)));
    }
    // Added last so that it takes the spare height and keeps a short list at the top.
    scroll->box()->addStretch(1);
}

}  // namespace dorzan
