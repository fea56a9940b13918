/*
 * Turns the relay client's state and the guild's relay record into the guild page's relay tab, and
 * checks a hand-made correction of a chat line. The tab is built from a snapshot:
 * relay_status_in() gathers the hub's values, relay_status() picks words and colours from them
 * without touching a widget, and guild_relay_tab() lays out the result. Presses go back to the
 * relay client through functions such as relay_set_cfg() and relay_recal(). Handlers that may
 * rebuild the page are put off to the next event loop turn, because the pressed widget may be
 * deleted by then. While a link runs, the progress widgets are left in the shared RelayState for
 * others to animate.
 */
#include "chatlink/relay_tab.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "chatlink/relay_client.h"
#include "chatlink/relay_files.h"
#include "chatlink/relay_state.h"
#include "community/guild.h"
#include "hub/app.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/kit_host.h"
#include "ui/layout.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

// The lookup gives an empty string for a word outside the table, which relay_status() takes as the
// sign to show the raw word instead.
QString relay_st_text(const QString& st) {
    static const QHash<QString, QString> t{
        {"off", "꺼짐"},
        {"noset", "위에서 내 게임 채팅 설정을 골라 주세요"},
        {"wait", "준비하는 중"},
        {"error", "읽기를 시작하지 못했어요"},
        {"nofont", "글꼴 파일이 없어 쓸 수 없어요"},
        {"nogame", "게임이 꺼져 있어요"},
        {"link", "게임에서 연동 문구를 치면 연동됩니다"},
        {"small", "채팅 글자가 너무 작아요 · 게임 채팅 글자 크기를 한 단계 더 크게"},
        {"linkbad", "연동 문구와 달라요 · 글꼴 · 배율 · 크기 · 색을 확인해 주세요"},
        {"ok", "전해 주는 중"},
    };
    return t.value(st);
}

// A record without the field, or with a JSON null in it, counts as switched on; a stored value has
// to be falsy to switch the relay off.
bool relay_tab_use(const QJsonObject& relay) {
    return !relay.contains("use") || relay.value("use").isNull() || truthy(relay, "use");
}

// The tests run from the widest obstacle to the narrowest: platform, guild switch, this PC's
// switch, then the worker's state. A stale state word therefore can't hide the fact that the relay
// is off. Text and sub-line are chosen separately, so a stored calibration still shows while the
// text says off.
RelayStatus relay_status(const RelayStatusIn& in) {
    RelayStatus s;
    s.border = LINE;
    s.recal = in.cal.has_value();
    // JSON numbers are doubles, so counts are turned into whole numbers before display; a missing
    // or non-numeric value becomes 0.
    auto whole = [](const QJsonValue& v) { return QString::number(sat_int(v.toDouble())); };
    if (!in.capable) {
        s.text = "윈도우에서만 쓸 수 있어요", s.colour = FAINT;
    } else if (!in.use) {
        s.text = "길드에서 꺼 두었어요", s.colour = FAINT;
    } else if (!in.share) {
        s.text = "꺼짐", s.colour = FAINT;
    } else if (in.st == "linkbad") {
        // The reason carries matched and total characters as "hit/n". With "7/10" the slash is at
        // 1, so the part after it, 10, fills the first place and the part before it, 7, the
        // second. Without a slash the whole reason is shown as the matched count.
        const qsizetype at = in.why.indexOf('/');
        s.text = at >= 0 ? QStringLiteral("⚠ 연동 문구와 달라요 (%1자 중 %2자 맞음)")
                               .arg(in.why.mid(at + 1), in.why.left(at))
                         : QStringLiteral("⚠ 연동 문구와 달라요 (%1자 맞음)").arg(in.why);
        s.colour = GOLD, s.border = T("#6b5a2a");
    } else if (in.st == "ok" && in.done) {
        s.text = QStringLiteral("✓ 연동 완료 · 새로 배운 글자 %1자 · 전해 주는 중")
                     .arg(whole(in.done->value("learned")));
        s.colour = GREEN, s.border = T("#2d5a3c");
    } else {
        s.text = relay_st_text(in.st);
        // "linking" has no text in the table and lands here too, but its word stays hidden while
        // the progress box stands in for the text.
        if (s.text.isEmpty()) s.text = in.st;
        s.colour = in.st == "ok"                                                 ? GREEN
                   : in.st == "linking"                                          ? BLUE
                   : (in.st == "small" || in.st == "nofont" || in.st == "error") ? GOLD
                                                                                 : SILVER;
    }
    // Progress needs more than the state word: on a PC that can't relay or has sharing off, a
    // leftover "linking" must not bring up the moving bar.
    s.progress = in.st == "linking" && in.capable && in.share;
    if (s.progress) s.border = T("#3b5ea8");
    if (in.st == "linkbad") {
        s.sub = "글꼴 · 배율 · 크기 · 색이 게임 설정과 같은지 확인한 뒤 문구를 한 번 더 쳐 주세요";
    } else if (in.cal) {
        s.sub =
            QStringLiteral("연동됨 · %1 · 크기 %2").arg(str(*in.cal, "font"), whole(in.cal->value("size")));
        // A link result without a character count would read as "0 of 0", so the match part is
        // added for a non-zero n alone.
        if (in.done && in.done->value("n").toDouble() != 0)
            s.sub += QStringLiteral(" · 문구 %1자 중 %2자 맞음")
                         .arg(whole(in.done->value("n")), whole(in.done->value("hit")));
    } else {
        s.sub = "아직 연동하지 않음";
    }
    return s;
}

// Copies what the decision needs out of the App, which keeps relay_status() a plain function that
// can be called with made-up input.
RelayStatusIn relay_status_in(const App& app) {
    RelayStatusIn in;
    in.st = app.relay_state().relay_st;
    in.why = app.relay_state().relay_why;
    in.done = app.relay_state().relay_done;
    in.cal = app.relay_state().relay_opt.cal;
    in.use = relay_tab_use(relay_guild(app));
    in.share = relay_share(app);
    in.capable = relay_capable();
    return in;
}

// Finds the one stretch that differs by cutting the common start and the common end off both
// lines. For "abcd" and "abxd" the common start is 2 and the common end 1, which leaves c → x.
// Edits in two places show as one stretch reaching from the first to the last.
RelayChange relay_change(const QString& line, const QString& typed) {
    auto squeeze = [](const QString& s) {
        std::u32string out;
        // Going through UCS-4 makes a character outside the basic plane count as one, where
        // QString would count its two surrogates.
        for (uint c : s.toUcs4())
            if (!QChar::isSpace(c)) out.push_back(char32_t(c));
        return out;
    };
    const std::u32string a = squeeze(line), b = squeeze(typed.trimmed());
    // An emptied entry is treated like an unchanged one, and so is an entry that differs in
    // spacing alone; neither can be saved.
    if (a == b || b.empty()) return {"고친 글자가 없어요", DIM, false};
    const long la = long(a.size()), lb = long(b.size());
    // A length difference of up to 4 passes and 5 is refused. The limit looks at length alone, so
    // a rewrite of similar length still gets through.
    if (std::abs(la - lb) > 4) return {"너무 많이 바뀌었어요 · 틀린 글자만 고쳐 주세요", GOLD, false};
    long p = 0;
    while (p < la && p < lb && a[size_t(p)] == b[size_t(p)]) ++p;
    long q = 0;
    // The common end may use just what the common start left over. For "aa" → "aaa" the start
    // takes 2 and room is 0, so the added "a" is shown; without the limit the end would count the
    // same letters again and the change would vanish.
    const long room = std::min(la, lb) - p;
    while (q < room && a[size_t(la - 1 - q)] == b[size_t(lb - 1 - q)]) ++q;
    auto part = [](const std::u32string& s, long from, long to) {
        // An insertion leaves an empty stretch on the old side and a deletion one on the new side;
        // both are shown as "(없음)" so the arrow has something at each end.
        const std::u32string cut = s.substr(size_t(from), size_t(std::max(0L, to - from)));
        return cut.empty() ? QStringLiteral("(없음)") : QString::fromStdU32String(cut);
    };
    return {QStringLiteral("바뀐 부분 : %1 → %2").arg(part(a, p, la - q), part(b, p, lb - q)), BLUE, true};
}

namespace {
const QString CARD = QStringLiteral("#12151f");

// A card: fill "#12151f" with a 1-px LINE border, content laid out by the returned column.
RoundBox* card(QWidget* parent, QVBoxLayout* into, QString fill = {}, QString border = {}) {
    // An empty fill or border means the default, so a caller can change one of them and leave the
    // other alone. The given fill is used as passed, already through T().
    auto* b =
        new RoundBox(parent, fill.isEmpty() ? T(CARD) : fill, border.isEmpty() ? LINE : border, 8, 12, true);
    into->addWidget(b);
    return b;
}

QLabel* wrapped(QWidget* parent, const QString& text, const QString& fg, int size, int wrap,
                bool bold = false) {
    QLabel* l = label(parent, text, fg, size, bold);
    l->setWordWrap(true);
    // A maximum rather than a fixed width: the text wraps at this many pixels but still shrinks in
    // a narrower window.
    l->setMaximumWidth(wrap);
    return l;
}

// A switch row: title and sub-text on the left, the switch (or its text) on the right.
void switch_row(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& sub,
                QWidget* right_of) {
    RoundBox* b = card(parent, into);
    auto* h = new QHBoxLayout;
    h->setContentsMargins(4, 2, 4, 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    left->addWidget(label(b->inner(), title, SILVER, 10, true));
    left->addWidget(wrapped(b->inner(), sub, FAINT, 8, 560));
    h->addLayout(left, 1);
    // The caller has to create the switch before this card exists, so it arrives as a child of the
    // page. It is moved into the card here, since a layout manages widgets of its own parent.
    right_of->setParent(b->inner());
    h->addWidget(right_of, 0, Qt::AlignVCenter | Qt::AlignRight);
    b->box()->addLayout(h);
}

// A colour swatch of the game's chat: its own colour, never through the theme.
class Swatch : public QWidget {
  public:
    Swatch(QWidget* parent, QString colour, bool chosen, std::function<void()> pick)
        : QWidget(parent), colour_(std::move(colour)), chosen_(chosen), pick_(std::move(pick)) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setToolTip(colour_);
        setObjectName("swatch:" + colour_);
    }
    bool chosen() const { return chosen_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The 22-pixel square is filled first and the game colour laid over its middle 18 pixels,
        // which leaves a 2-pixel rim: gold for the chosen swatch, card-coloured for the others.
        p.fillRect(rect(), QColor(chosen_ ? GOLD : T(CARD)));
        p.fillRect(QRect(2, 2, 18, 18), QColor(colour_));
        // A hairline keeps the white and the pale swatches visible on a light card.
        p.setPen(QColor(LINE));
        // With a 1-pixel pen drawRect covers one pixel more than the given size, so 17 outlines
        // the 18-pixel colour square exactly.
        p.drawRect(QRect(2, 2, 17, 17));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Releasing outside the swatch cancels the press, as with an ordinary button.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && pick_) {
            // The timer gets its own copy of the callback, because a member read through this
            // would be gone once the swatch is deleted.
            auto pick = pick_;
            // The page is rebuilt by the pick: leave this widget first.
            QTimer::singleShot(0, [pick] { pick(); });
        }
    }

  private:
    QString colour_;
    bool chosen_;
    std::function<void()> pick_;
};

// A press that rebuilds the page runs after the button has finished with its own event.
std::function<void()> later(App& app, std::function<void(App&)> fn) {
    // The App is held weakly. As the timer's context it cancels the call when it is destroyed, and
    // the test inside covers an App that had already gone when the button was pressed.
    QPointer<App> ap(&app);
    return [ap, fn] {
        QTimer::singleShot(0, ap.data(), [ap, fn] {
            if (ap) fn(*ap);
        });
    };
}

}  // namespace

// Builds the card for the four chat settings and, while a link is still needed, the card with the
// phrase to type. The stored style is read once; a press changes it through relay_set_cfg() and
// the cards show the new choice when they are built again.
void relay_link_cards(App& app, QWidget* parent) {
    QVBoxLayout* col = column_of(parent, -1);
    // Before anything has been chosen an empty object stands in, so the rows are built in the same
    // way with no stored value behind them.
    const QJsonObject style = app.relay_state().relay_opt.set.value_or(QJsonObject{});
    RoundBox* c1 = card(parent, col);
    c1->setObjectName("relay_card1");
    auto* head = new QHBoxLayout;
    head->addWidget(label(c1->inner(), "1. 내 게임 채팅 설정", SILVER, 10, true));
    head->addStretch(1);
    head->addWidget(label(c1->inner(), "게임 옵션과 똑같이 골라 주세요", FAINT, 8));
    c1->box()->addLayout(head);
    c1->box()->addSpacing(6);
    auto row = [&](const QString& title) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        QLabel* t = label(c1->inner(), title, DIM, 9);
        // Each title gets the width of ten zeros in its own font, so the choices of the four rows
        // start at the same x and follow a change of font size.
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10);
        h->addWidget(t);
        c1->box()->addLayout(h);
        c1->box()->addSpacing(4);
        return h;
    };
    QHBoxLayout* fonts = row("채팅 글꼴");
    for (const auto& [name, renderer] : RELAY_FONT_OF) {
        // The press handler lives longer than this loop, so it captures a string of its own.
        const QString n = name;
        auto* b = new Btn(c1->inner(), n, later(app, [n](App& a) { relay_set_cfg(a, "font", n); }),
                          str(style, "font") == n, 9, 0, 26, T(CARD));
        b->setObjectName("font:" + n);
        fonts->addWidget(b);
    }
    fonts->addStretch(1);
    QHBoxLayout* colours = row("길드 채팅 색");
    colours->setSpacing(1);
    for (const QString& c : RELAY_COLORS) {
        // Swatch already puts its pick off to the next turn, so this handler needs the weak App
        // pointer but not later().
        QPointer<App> ap(&app);
        colours->addWidget(new Swatch(c1->inner(), c, str(style, "color") == c, [ap, c] {
            if (ap) relay_set_cfg(*ap, "color", c);
        }));
    }
    colours->addStretch(1);
    QHBoxLayout* scales = row("UI 배율");
    for (int sc : RELAY_SCALES) {
        auto* b = new Btn(c1->inner(), QString::number(sc) + "%",
                          later(app, [sc](App& a) { relay_set_cfg(a, "scale", sc); }),
                          style.value("scale").toInt() == sc, 9, 0, 26, T(CARD));
        b->setObjectName("scale:" + QString::number(sc));
        scales->addWidget(b);
    }
    scales->addStretch(1);
    QHBoxLayout* sizes = row("글자 크기");
    for (int sz : RELAY_SIZES) {
        auto* b = new Btn(c1->inner(), QString::number(sz),
                          later(app, [sz](App& a) { relay_set_cfg(a, "size", sz); }),
                          style.value("size").toInt() == sz, 9, 0, 26, T(CARD), {}, 9);
        b->setObjectName("size:" + QString::number(sz));
        sizes->addWidget(b);
    }
    sizes->addStretch(1);
    // The key stands for the complete set of choices. While it is empty the line below asks for
    // the missing ones instead of giving counts, and the function stops before the phrase card.
    const QString key = relay_key(style);
    QLabel* counts =
        label(c1->inner(),
              key.isEmpty() ? QStringLiteral("네 가지를 모두 고르면 연동 문구가 나옵니다")
                            : QStringLiteral("이 설정으로 모인 글자 : %1자 · 함께 가르친 길드원 %2명")
                                  .arg(inum(app.relay_state().relay_info, "count"))
                                  .arg(inum(app.relay_state().relay_info, "people")),
              FAINT, 8);
    counts->setObjectName("relay_counts");
    c1->box()->addWidget(counts);

    // A phrase is of use just between choosing the settings and having a calibration. Linking
    // again has to drop the stored calibration for this card to return.
    if (key.isEmpty() || app.relay_state().relay_opt.cal) return;
    RoundBox* c2 = card(parent, col);
    c2->setObjectName("relay_card2");
    c2->box()->addWidget(label(c2->inner(), "2. 게임에서 연동 문구 치기", SILVER, 10, true));
    c2->box()->addSpacing(6);
    // The phrase may not have arrived yet. The card then shows a waiting text and leaves out the
    // copy and change buttons, which would have nothing to act on.
    const QString phrase = app.relay_state().relay_opt.phrase.value_or(QString());
    auto* prow = new QHBoxLayout;
    QLabel* ph = label(c2->inner(), phrase.isEmpty() ? QStringLiteral("문구를 받는 중…") : "%" + phrase,
                       SILVER, 11, true, T("#0d0f17"));
    ph->setObjectName("relay_phrase");
    ph->setContentsMargins(10, 6, 10, 6);
    ph->setMinimumHeight(ph->fontMetrics().height() + 14);
    // Lets the user select the phrase by hand as well as with the copy button.
    ph->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prow->addWidget(ph, 1);
    if (!phrase.isEmpty()) {
        QPointer<App> ap(&app);
        auto* copy = new Btn(
            c2->inner(), "복사",
            [ap] {
                if (ap) relay_copy_phrase(*ap);
            },
            true, 9, 0, 28, T(CARD));
        copy->setObjectName("relay_copy");
        prow->addWidget(copy);
        // Asking for another phrase is the same action as linking again. It goes through later(),
        // while the copy above runs within the press itself.
        auto* other = new Btn(c2->inner(), "다른 문구", later(app, relay_recal), false, 9, 0, 28, T(CARD));
        other->setObjectName("relay_other");
        prow->addWidget(other);
    }
    c2->box()->addLayout(prow);
    c2->box()->addSpacing(4);
    c2->box()->addWidget(
        wrapped(c2->inner(),
                "복사해서 게임 채팅 창에 붙여 넣고 Enter · 문구는 사람마다 달라요 (아직 안 모인 글자 위주) · "
                "이 줄은 도르잔 길드 채팅에 올라가지 않아요",
                FAINT, 8, 600));
}

// Builds the tab from top to bottom out of the current state and keeps no copy of it, so a change
// shows when the page is built anew. Three conditions shape it: the guild's switch, this PC's
// switch and what the platform can do.
void guild_relay_tab(App& app, QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName("relay_tab");
    // A parent that already has a box layout gets the page appended to it; otherwise column_of()
    // supplies the column.
    if (QBoxLayout* l = qobject_cast<QBoxLayout*>(parent->layout()))
        l->addWidget(body);
    else
        column_of(parent, -1)->addWidget(body);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 14, 22, 14);
    col->setSpacing(10);
    const QJsonObject relay = relay_guild(app);
    const bool use = relay_tab_use(relay);
    const bool share = relay_share(app);

    // 1. What this is.
    col->addWidget(
        wrapped(body,
                "게임 '전체' 탭의 [길드] 채팅을 도르잔 길드 채팅으로 받아 옵니다 · 받기만 하고 게임으로 "
                "보내지 않습니다 · 게임에서 온 줄에는 '인게임' 딱지",
                DIM, 8, 640));

    // 2. The guild master's switch, or the members' line.
    if (guild_role(app) == QLatin1String("master")) {
        // The master sees this row either way, but gets a working switch just when the record's
        // boss field is truthy, and plain text otherwise.
        const bool boss = truthy(relay, "boss");
        QString sub = "끄면 길드원 PC 가 게임 채팅을 읽지 않습니다";
        if (!boss) sub += " · 관리자가 정한 설정이라 보기만 됩니다";
        QWidget* right = nullptr;
        if (boss) {
            QPointer<App> ap(&app);
            auto reverting = std::make_shared<bool>(false);
            // The callback needs the Toggle that is still being constructed from it, so it holds
            // an empty shared pointer that is filled right after construction. The inner QPointer
            // keeps the callback from owning the widget.
            auto self = std::make_shared<QPointer<Toggle>>();
            // The switch flips at once; when the request could not leave it goes back.
            auto* t = new Toggle(body, use, T(CARD), [ap, self, reverting](bool v) {
                // Flipping the switch back calls this function again. Without the flag that second
                // call would send the opposite request, or fail and flip once more.
                if (*reverting || !ap) return;
                if (ap->send({{"do", "relay_use"}, {"use", v}})) return;
                ap->notice("연결이 끊겨 있습니다.", false);
                QPointer<Toggle> tp = *self;
                // The flip back waits until the Toggle has finished handling the press, and is
                // dropped if the page has been rebuilt by then.
                QTimer::singleShot(0, tp.data(), [tp, reverting] {
                    if (!tp) return;
                    *reverting = true;
                    tp->flip();
                    *reverting = false;
                });
            });
            *self = t;
            t->setObjectName("relay_use");
            right = t;
        } else {
            QLabel* l = label(body, use ? "켜짐" : "꺼짐", use ? GREEN : FAINT, 10, true);
            l->setObjectName("relay_use_text");
            right = l;
        }
        switch_row(body, col, "우리 길드에서 쓰기", sub, right);
    } else if (!use) {
        // Members can't change the guild's setting, so they get a line just when it is off and
        // would otherwise wonder why nothing arrives.
        QLabel* off = label(body, "길드장이 이어 받기를 꺼 두었습니다.", GOLD, 9);
        off->setObjectName("relay_use_off");
        col->addWidget(off);
    }

    // 3. This PC's own choice.
    {
        QPointer<App> ap(&app);
        // The change is applied after the Toggle's own event, with v captured by value so the
        // wanted state doesn't depend on the widget still existing.
        auto* t = new Toggle(body, share, T(CARD), [ap](bool v) {
            QTimer::singleShot(0, ap.data(), [ap, v] {
                if (ap) relay_set_share(*ap, v);
            });
        });
        t->setObjectName("relay_share");
        switch_row(
            body, col, "내 PC로 전해 주기",
            "켜 두면 게임을 할 때 내 PC 가 화면의 길드 채팅을 읽어 길드에 전해 줍니다 · 한 명만 켜도 모두가 "
            "봅니다 (여러 명이 켜도 한 번씩만 올라가요)",
            t);
    }

    // 4. The setting cards.
    if (relay_capable() && use && share) {
        // The cards appear when all three conditions hold. When one fails, the status box below
        // names it, testing them in the same order.
        auto* cards = new QWidget(body);
        auto* cl = new QVBoxLayout(cards);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(10);
        relay_link_cards(app, cards);
        col->addWidget(cards);
    }

    // 5. The status box.
    const RelayStatus s = relay_status(relay_status_in(app));
    RoundBox* box = card(body, col, T("#10121c"), s.border);
    box->setObjectName("relay_status");
    box->box()->addWidget(label(box->inner(), "내 PC 상태", FAINT, 8));
    box->box()->addSpacing(4);
    // During a link the box holds moving parts instead of text. They start at zero here and are
    // changed in place afterwards, which avoids rebuilding the page for a progress step.
    if (s.progress) {
        auto* h = new QHBoxLayout;
        QLabel* spin = label(box->inner(), "◐", BLUE, 11, true);
        h->addWidget(spin);
        h->addWidget(label(box->inner(), "연동 진행 중 · 글자 모양을 맞추고 있어요", BLUE, 10, true));
        h->addStretch(1);
        box->box()->addLayout(h);
        box->box()->addSpacing(6);
        auto* bar = new QWidget(box->inner());
        bar->setObjectName("relay_bar");
        bar->setFixedHeight(6);
        set_bg(bar, T("#1d2231"));
        // The fill is a bare child without a layout, so its width can be set directly as a share
        // of the bar's; a layout would stretch it back.
        auto* fill = new QWidget(bar);
        fill->setObjectName("relay_fill");
        set_bg(fill, T("#4f8ef0"));
        fill->setGeometry(0, 0, 0, 6);
        box->box()->addWidget(bar);
        box->box()->addSpacing(4);
        auto* foot = new QHBoxLayout;
        QLabel* step = label(box->inner(), "문구 읽는 중 (1/3)", DIM, 8);
        QLabel* sec = label(box->inner(), "", DIM, 8);
        foot->addWidget(step);
        foot->addStretch(1);
        foot->addWidget(sec);
        box->box()->addLayout(foot);
        // Stored once all five widgets exist. The struct holds QPointers, so a later rebuild of
        // the page turns them null instead of leaving them dangling.
        app.relay_state().relay_prog_w = RelayProgWidgets{spin, bar, fill, step, sec};
    } else {
        QLabel* t = wrapped(box->inner(), s.text, s.colour, 10, 600, true);
        t->setObjectName("relay_state_text");
        box->box()->addWidget(t);
        box->box()->addSpacing(3);
        auto* h = new QHBoxLayout;
        QLabel* sub = label(box->inner(), s.sub, DIM, 8);
        sub->setObjectName("relay_sub");
        h->addWidget(sub, 1);
        // Linking again makes sense with a calibration to replace; before the first link the
        // phrase card above does this job.
        if (s.recal) {
            auto* b = new Btn(box->inner(), "다시 연동", later(app, relay_recal), false, 8, 0, 24,
                              T("#10121c"), {}, 10);
            b->setObjectName("relay_recal");
            h->addWidget(b);
        }
        box->box()->addLayout(h);
    }

    // 6. Who relays now.
    QStringList names;
    // A missing list reads as an empty array, and entries that are not strings or are empty are
    // skipped, so both end in the "nobody" line.
    for (const QJsonValue& v : relay.value("senders").toArray())
        if (!v.toString().isEmpty()) names << bare(v.toString());
    QLabel* senders = names.isEmpty() ? label(body, "지금 게임 채팅을 전해 주는 길드원이 없습니다", FAINT, 9)
                                      : label(body, "지금 전해 주는 길드원 : " + names.join(" · "), GREEN, 9);
    senders->setObjectName("relay_senders");
    col->addWidget(senders);

    // 7. The tip.
    col->addWidget(
        wrapped(body,
                "잘 안 될 때 : 게임 채팅 창을 '전체' 탭으로 · 게임 옵션과 똑같이 설정 · 게임 창이 다른 창에 "
                "가려지지 않게",
                FAINT, 8, 640));
    // The stretch takes the spare height, which keeps the rows packed at the top of a tall page.
    col->addStretch(1);
}

}  // namespace dorzan
