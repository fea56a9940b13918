/*
 * Handles the traffic of profiles between the hub and the screen, and draws the parts that the
 * profile window and the home card have in common. Opening a window sends a request; the answer
 * comes in through got_profile, which fills the matching window and, for the user's own nickname,
 * also stores the profile and refreshes the home page if it is showing. Editing is a flag plus a
 * draft in the hub's profile state: beginning resets the draft, and a successful save clears the
 * flag and asks for the profile again. The drawing functions take the profile as JSON and hand
 * back widgets owned by the parent they were given.
 */
#include "community/profiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "community/awards.h"
#include "community/profile_draft.h"
#include "community/profile_form.h"
#include "community/profile_state.h"
#include "community/profile_window.h"
#include "fights/size_table.h"
#include "hub/app.h"
#include "shell/own_chars.h"
#include "shell/page_routing.h"
#include "ui/btn.h"
#include "ui/glow.h"
#include "ui/json_util.h"
#include "ui/layout.h"
#include "ui/medals.h"
#include "ui/texts.h"
#include "ui/widgets.h"

namespace dorzan {

namespace {

// A fixed square holding a filled circle with one letter in its middle. An empty letter leaves
// just the circle.
class Avatar : public QWidget {
  public:
    Avatar(QWidget* parent, const QString& letter, int side, int font_size)
        : QWidget(parent), letter_(letter), font_size_(font_size) {
        setFixedSize(side, side);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(T("#2a3350")));
        // Inset by one pixel on each side so the smoothed edge is not cut off by the widget's
        // border: a side of 46 gives a circle 44 wide starting at 1.
        p.drawEllipse(QRectF(1, 1, width() - 2, height() - 2));
        // The circle was drawn without a pen to avoid an outline, but text is drawn with the pen,
        // so one has to be set before drawText.
        p.setPen(QColor(T("#96beff")));
        p.setFont(FONT(font_size_, true));
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

  private:
    QString letter_;
    int font_size_;
};

// Both conditions must hold. The callers use it to avoid switching the user to the home page when
// something else is on screen.
bool home_shown(const App& app) {
    return shown_page(app) == QLatin1String("home") && main_view(app);
}

}  // namespace

namespace profile_parts {

// The letter is the first character of the bare nickname. The empty check is needed because at(0)
// must not be called on an empty string.
QWidget* avatar(QWidget* parent, const QString& nick, int side, int font_size) {
    const QString b = bare(nick);
    return new Avatar(parent, b.isEmpty() ? QString() : QString(b.at(0)), side, font_size);
}

// Keeps the order of the array and drops entries that are not strings or are empty, so ["a", "",
// 3, "b"] gives a and b. Callers can therefore join the result without stray separators.
QStringList texts_of(const QJsonObject& info, const char* key) {
    QStringList out;
    for (const QJsonValue& v : list(info, key))
        if (v.isString() && !v.toString().isEmpty()) out << v.toString();
    return out;
}

// Both rows are always added; one without values shows a dash, so the layout does not change from
// profile to profile.
void info_rows(QVBoxLayout* into, QWidget* parent, const QJsonObject& info) {
    const QList<QPair<QString, QStringList>> rows{{QStringLiteral("주 활동 시간"), texts_of(info, "times")},
                                                  {QStringLiteral("자주 가는 곳"), texts_of(info, "places")}};
    for (const auto& [title, values] : rows) {
        auto* r = new QWidget(parent);
        QHBoxLayout* rl = bare_row(r);
        rl->setContentsMargins(0, 2, 0, 2);
        QLabel* t = label(r, title, DIM, 9);
        // Both titles get the same fixed width, eleven zeros of the label's font plus 4, so the
        // values line up. With a zero 7 pixels wide that is 7 * 11 + 4 = 81.
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11 + 4);
        rl->addWidget(t);
        QLabel* v = values.isEmpty() ? label(r, QStringLiteral("—"), FAINT, 9)
                                     : label(r, values.join(QStringLiteral(" · ")), SILVER, 9);
        v->setWordWrap(true);
        rl->addWidget(v, 1);
        into->addWidget(r);
    }
}

void arcana_chips(QWidget* parent, QHBoxLayout* row, const QJsonObject& info) {
    if (!str(info, "main").isEmpty())
        row->addWidget(
            chip(parent, QStringLiteral("주 ") + str(info, "main"), T("#2a2238"), T("#c8aaff"), T("#5a4a80")),
            0, Qt::AlignVCenter);
    if (!str(info, "sub").isEmpty())
        row->addWidget(chip(parent, QStringLiteral("부 ") + str(info, "sub"), T("#1a1f2e"), T("#9aa2bd")), 0,
                       Qt::AlignVCenter);
}

// Returns the finished widget along with its row layout, so the caller can place the first and
// append to the second. Without a medal its gap is left out too, and the name starts at the left
// edge.
std::pair<QWidget*, QHBoxLayout*> name_line(App& app, QWidget* parent, const QString& nick, int size,
                                            const QString& bg, const QString& dot_colour) {
    auto* name = new QWidget(parent);
    QHBoxLayout* nl = bare_row(name);
    if (QLabel* medal = crown_label(app.medal_state(), name, nick, bg, 18)) {
        nl->addWidget(medal);
        nl->addSpacing(4);
    }
    nl->addWidget(name_label(app.medal_state(), name, nick, bare(nick), size, true, bg));
    nl->addSpacing(6);
    nl->addWidget(srv_tag(name, nick, 8), 0, Qt::AlignVCenter);
    nl->addSpacing(6);
    nl->addWidget(dot(name, dot_colour, {}, 7), 0, Qt::AlignVCenter);
    return {name, nl};
}

}  // namespace profile_parts

// Does not check for an empty record itself; the window and the card both ask has_clear first and
// show a line of text instead.
QWidget* clear_box(QWidget* parent, const QJsonObject& info) {
    auto* rb = new RoundBox(parent, T("#12151f"), LINE, 10, 4, true);
    rb->setObjectName(QStringLiteral("clear_box"));
    auto* table = new QWidget(rb->inner());
    set_bg(table, T("#12151f"));
    size_table(table, obj(info, "clear"), T("#12151f"), false);
    rb->box()->addWidget(table);
    return rb;
}

bool has_clear(const QJsonObject& info) {
    return !obj(info, "clear").isEmpty();
}

// The map's key is the full nickname, the same one the window uses to remove itself on closing. An
// open window keeps its present content until the answer to the new request reaches got_profile.
// An empty nickname does nothing.
void open_profile_window(App& app, const QString& nick) {
    if (nick.isEmpty()) return;
    // A missing key and a window already destroyed both give null here, so a dead entry is simply
    // replaced by the new window below.
    if (QWidget* w = app.profile_state().profile_wins.value(nick)) {
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    } else {
        app.profile_state().profile_wins[nick] = new ProfileWindow(app, nick);
    }
    app.send({{"do", "profile"}, {"nick", nick}});
}

// Points into the hub's state and is not a copy: the next own profile to arrive changes what the
// pointer shows.
const QJsonObject* my_profile(const App& app) {
    const auto& p = app.profile_state().my_profile;
    return p ? &*p : nullptr;
}

bool profile_editing(const App& app) {
    return app.profile_state().home_edit;
}

void profile_edit_begin(App& app) {
    // The flag has to be read before it is set. In the reverse order the draft would never be
    // cleared, and a new edit would start with the leftovers of the last one.
    if (!app.profile_state().home_edit) app.profile_state().profile_draft = {};
    app.profile_state().home_edit = true;
}

// Leaves the draft as it is; the next profile_edit_begin clears it.
void profile_edit_end(App& app) {
    app.profile_state().home_edit = false;
}

// Kept as a QPointer, so it turns null by itself when the form is destroyed. got_profile relies on
// that to tell whether a form is still there.
void profile_form_shown(App& app, QWidget* form) {
    app.profile_state().home_form = form;
}

// The window comes first and gets every answer for its nickname, including "none", which it shows
// as its own message. Only a real profile of the user goes on to replace the stored one.
void got_profile(App& app, const QJsonObject& ev) {
    const QString nick = str(ev, "nick");
    if (auto* w = qobject_cast<ProfileWindow*>(app.profile_state().profile_wins.value(nick).data()))
        w->fill(ev);
    // The empty test is not redundant: an event without a nickname would otherwise match while
    // me.nick is itself empty.
    if (nick.isEmpty() || nick != app.me.nick || truthy(ev, "none")) return;
    app.profile_state().my_profile = ev;
    if (!home_shown(app)) return;
    // A live form is filled in place, since rebuilding the page would replace the widget the user
    // is typing in. Without one, the page is rebuilt to show the new profile.
    if (auto* form = qobject_cast<ProfileForm*>(app.profile_state().home_form.data()))
        form->fill(ev);
    else
        app.show_page(QStringLiteral("home"), true);
}

// On failure the editing flag and the draft are left alone, so the user can correct the input and
// save again. A reason missing from PROFILE_WHY falls back to the general message.
void profile_set_done(App& app, const QJsonObject& reply) {
    if (!truthy(reply, "ok")) {
        app.notice(PROFILE_WHY.value(str(reply, "why"), QStringLiteral("저장하지 못했습니다.")), false);
        return;
    }
    app.notice(QStringLiteral("프로필을 저장했습니다."), true);
    // Must come before show_page, so that whatever asks profile_editing during the rebuild is told
    // that editing is over.
    app.profile_state().home_edit = false;
    if (home_shown(app)) app.show_page(QStringLiteral("home"), true);
    // The stored profile is from before the save: ask for the saved one.
    app.send({{"do", "profile"}, {"nick", app.me.nick}});
}

// Entries that are not objects are skipped, and null is returned when none remain, so callers must
// test the result before setting margins or adding it.
QWidget* crown_lines(App& app, QWidget* parent, const QJsonObject& info, const QString& bg) {
    QList<Crown> crowns;
    for (const QJsonValue& v : list(info, "crowns"))
        if (v.isObject()) crowns << v.toObject();
    if (crowns.isEmpty()) return nullptr;
    // Compares rank first and size second: (2,1), (1,4), (1,2) come out as (1,2), (1,4), (2,1).
    // Crowns equal in both keep the order in which they arrived.
    std::stable_sort(crowns.begin(), crowns.end(), [](const Crown& a, const Crown& b) {
        return std::pair(inum(a, "rank"), inum(a, "size")) < std::pair(inum(b, "rank"), inum(b, "size"));
    });
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("crown_lines"));
    set_bg(box, bg);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    for (const Crown& c : crowns) {
        auto* row = new QWidget(box);
        QHBoxLayout* rl = bare_row(row);
        const int rank = inum<int>(c, "rank");
        // Icons are asked for only for ranks 1 to 3. With another rank, or when rank_icon gives
        // nothing, the line is still added with its text alone.
        if (rank >= 1 && rank <= 3) {
            if (const auto pm = rank_icon(app.medal_state(), inum<int>(c, "size"), str(c, "boss"), rank, 18,
                                          medal_style(c))) {
                auto* pic = new QLabel(row);
                pic->setPixmap(*pm);
                rl->addWidget(pic);
                rl->addSpacing(6);
            }
        }
        rl->addWidget(label(row, crown_text(c), rank == 1 ? GOLD : SILVER, 9));
        rl->addStretch(1);
        col->addWidget(row);
    }
    return box;
}

// Appends one view to the card and removes nothing, so a second call on the same card would put
// another view below the first. The nickname comes from app.me and the presence dot is always
// green, because this card is only for the user; info supplies the rest.
void profile_view(App& app, QWidget* card, const QJsonObject& info, const QString& card_colour,
                  std::function<void()> edit) {
    auto* col = qobject_cast<QVBoxLayout*>(card->layout());
    if (!col) {
        col = new QVBoxLayout(card);
        col->setContentsMargins(0, 0, 0, 0);
    }
    col->setSpacing(0);
    const QString nick = app.me.nick;
    auto* view = new QWidget(card);
    view->setObjectName(QStringLiteral("profile_view"));
    set_bg(view, card_colour);
    auto* vl = new QVBoxLayout(view);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);

    auto* head = new QWidget(view);
    QHBoxLayout* hl = bare_row(head);
    hl->addWidget(profile_parts::avatar(head, nick, 44, 15), 0, Qt::AlignTop);
    hl->addSpacing(10);
    auto* side = new QWidget(head);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(3);
    const auto line = profile_parts::name_line(app, side, nick, 12, card_colour, GREEN);
    QWidget* name = line.first;
    QHBoxLayout* nl = line.second;
    // In the card the chips share the name line, unlike in the window. They go in before the
    // stretch, which would otherwise push them to the far right.
    nl->addSpacing(6);
    auto* chips = new QWidget(name);
    QHBoxLayout* cl = bare_row(chips, 4);
    profile_parts::arcana_chips(chips, cl, info);
    nl->addWidget(chips, 0, Qt::AlignVCenter);
    nl->addStretch(1);
    sl->addWidget(name);
    auto* second = new QWidget(side);
    QHBoxLayout* l2 = bare_row(second);
    if (!str(info, "guild").isEmpty())
        l2->addWidget(label(second, str(info, "guild") + QStringLiteral(" · "), GUILD_GREEN, 8));
    l2->addWidget(label(second, QStringLiteral("다른 사람에게 이렇게 보입니다"), DIM, 8));
    l2->addStretch(1);
    sl->addWidget(second);
    hl->addWidget(side, 1);
    QPointer<App> ap(&app);
    // Counted while the card is built, so the button appears or goes only with the next rebuild
    // after the number of alternates changes.
    if (alt_count(app) < ALT_MAX) {
        auto* add = new Btn(
            head, QStringLiteral("+ 부계정 등록"),
            [ap] {
                if (ap) alt_add_open(*ap);
            },
            false, 9, 0, 24, card_colour);
        add->setObjectName(QStringLiteral("card_alt_add"));
        hl->addWidget(add, 0, Qt::AlignTop);
        hl->addSpacing(6);
    }
    // edit is moved into the button and is empty from here on, so it must not be used further
    // down.
    auto* fix = new Btn(head, QStringLiteral("프로필 고치기"), std::move(edit), true, 9, 0, 24, card_colour);
    fix->setObjectName(QStringLiteral("card_edit"));
    hl->addWidget(fix, 0, Qt::AlignTop);
    vl->addWidget(head);

    vl->addSpacing(10);
    const QString word = str(info, "word");
    auto* w = label(view, word.isEmpty() ? QStringLiteral("한마디가 없습니다") : word,
                    word.isEmpty() ? FAINT : SILVER, 9, false, T("#161a28"));
    w->setObjectName(QStringLiteral("profile_word"));
    w->setWordWrap(true);
    // Leaves 560 for the text, as the two side margins of 10 count towards the maximum.
    w->setMaximumWidth(560 + 20);
    w->setContentsMargins(10, 7, 10, 7);
    vl->addWidget(w);
    vl->addSpacing(8);
    profile_parts::info_rows(vl, view, info);

    if (QWidget* awards = awards_block(app, view, info, card_colour, true))
        vl->addWidget(awards);
    else if (QWidget* crowns = crown_lines(app, view, info, card_colour)) {
        crowns->setContentsMargins(0, 8, 0, 0);
        vl->addWidget(crowns);
    }

    auto* fh = label(view, QStringLiteral("전투기록"), T("#e8c870"), 9);
    fh->setContentsMargins(0, 10, 0, 2);
    vl->addWidget(fh);
    if (has_clear(info)) {
        vl->addSpacing(2);
        vl->addWidget(clear_box(view, info));
    } else {
        auto* none = label(view, QStringLiteral("아직 기록이 없습니다"), FAINT, 8);
        none->setObjectName(QStringLiteral("clear_none"));
        vl->addWidget(none);
    }
    col->addWidget(view);
}

}  // namespace dorzan
