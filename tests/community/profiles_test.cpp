// Profiles and awards: the form's model, the profile event and the save result, the profile window,
// the award rows, the awards window and the medal picker, on a hub whose requests are recorded.
#include "community/profiles.h"

#include <QLabel>
#include <QTest>

#include "community/awards.h"
#include "community/discord_state.h"
#include "community/guild_state.h"
#include "community/profile_draft.h"
#include "community/profile_form.h"
#include "community/profile_state.h"
#include "community/profile_window.h"
#include "people_fixture.h"
#include "shell/home_page.h"
#include "shell/shell_state.h"
#include "ui/btn.h"
#include "ui/json_util.h"
#include "ui/pill.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// findChildren walks the whole tree under w, so text from nested widgets counts too. A label that
// holds only a picture adds an empty string, which matters to tests that count entries or look at
// the one after a heading.
QStringList texts_of(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}
QStringList buttons_of(QWidget* w) {
    QStringList out;
    for (Btn* b : w->findChildren<Btn*>()) out << b->text();
    return out;
}
QStringList pills_of(QWidget* w) {
    QStringList out;
    for (Pill* p : w->findChildren<Pill*>()) out << p->text();
    return out;
}
// The caption must match exactly. A missing button gives nullptr, which click() then reports as a
// failure instead of crashing on it.
Btn* button(QWidget* w, const QString& text) {
    for (Btn* b : w->findChildren<Btn*>())
        if (b->text() == text) return b;
    return nullptr;
}
// ASSERT_TRUE returns from this helper alone: the failure is recorded, but the calling test runs
// on to its next line. The press lands near the top left corner, so the widget must take clicks
// there.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
}

QJsonObject award(const QString& month, const QString& boss, int size, int rank) {
    return {{"month", month}, {"boss", boss}, {"size", size}, {"rank", rank}};
}

// 14 awards, newest season first, three or four a month from 2026-12 back to 2026-09.
QJsonArray fourteen() {
    QJsonArray out;
    const QStringList months{"2026-12", "2026-11", "2026-10", "2026-09"};
    const QStringList bosses{"브리 레흐 3관", "탈라 가흐", "크롬 바스 심연", "브리 레흐 4관"};
    // The month index is i / 4: entries 0 to 3 fall in 2026-12, 4 to 7 in 2026-11, 8 to 11 in
    // 2026-10, and 12 and 13 in 2026-09. Bosses cycle by four, so no month repeats a boss and
    // every award gets its own medal key. Entry 1, for one, is 2026-12, 탈라 가흐, size 2, rank 2.
    for (int i = 0; i < 14; ++i)
        out.append(award(months[std::min(i / 4, 3)], bosses[i % 4], i % 4 + 1, i % 3 + 1));
    return out;
}

class Profiles : public PeopleFixture {
  protected:
    // Shots calls this again for each theme after resetting the app, so it has to work more than
    // once within a test.
    void SetUp() override {
        PeopleFixture::SetUp();
        app->discord_state().discord = QJsonObject{{"linked", false}};  // home redraws ask for nothing else
    }
    // A complete profile event for the current character. Entries of extra replace the default
    // under the same key, so a test names just what differs, including a wrong-typed value or
    // another nick.
    QJsonObject mine(QJsonObject extra = {}) {
        QJsonObject p{{"ev", "profile"},
                      {"nick", "LT하늘"},
                      {"online", true},
                      {"main", "엘나"},
                      {"sub", "세바"},
                      {"word", "안녕"},
                      {"times", QJsonArray{"저녁"}},
                      {"places", QJsonArray{"마그 멜"}},
                      {"medal", "none"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
        return p;
    }
    // qobject_cast passes a null pointer through, so a null result is how the tests see that no
    // form is open.
    ProfileForm* form() { return qobject_cast<ProfileForm*>(app->profile_state().home_form.data()); }
    // value() on a nick without an entry gives a default pointer and adds nothing to the map, so
    // asking for a closed window is harmless and yields null.
    ProfileWindow* win(const QString& nick) {
        return qobject_cast<ProfileWindow*>(app->profile_state().profile_wins.value(nick).data());
    }
};

}  // namespace

// ---- the form's model

TEST(ProfileDraftModel, MainAndSubPicksAndToggles) {
    ProfileDraft d;
    d.pick("sub", "세바");
    d.pick("main", "세바");  // the sub picked as main clears the sub
    EXPECT_EQ(d.main, "세바");
    EXPECT_EQ(d.sub, "");
    // The sub button of the arcana now held as main is greyed. It frees up again below, once the
    // main is cleared.
    EXPECT_TRUE(d.greyed("sub", "세바"));
    d.pick("sub", "세바");  // the main as sub does nothing
    EXPECT_EQ(d.sub, "");
    d.pick("sub", "엘나");
    d.pick("main", "세바");  // picking the main again clears it
    EXPECT_EQ(d.main, "");
    EXPECT_EQ(d.sub, "엘나");
    EXPECT_FALSE(d.greyed("sub", "세바"));
    // Times toggle: 새벽 goes in, 아침 goes in, then the second 새벽 takes the first one out and leaves
    // 아침 alone.
    d.pick("time", "새벽");
    d.pick("time", "아침");
    d.pick("time", "새벽");
    EXPECT_EQ(d.times, QSet<QString>{"아침"});
    EXPECT_TRUE(d.touched);
}

TEST(ProfileDraftModel, AFourthPlaceIsRefusedAndAPickedPlaceLeaves) {
    ProfileDraft d;
    // pick() returns the refusal text to show, or an empty string when the pick was taken.
    for (const char* p : {"마그 멜", "브리 레흐", "테흐 두인"}) EXPECT_EQ(d.pick("place", p), "");
    EXPECT_EQ(d.pick("place", "아발론 정화"), "자주 가는 곳은 3개까지 고를 수 있습니다.");
    EXPECT_EQ(d.places, (QStringList{"마그 멜", "브리 레흐", "테흐 두인"}));
    // With three places held, picking one of them again removes it and makes room. The next new
    // place goes to the end, so the list keeps the order of picking.
    EXPECT_EQ(d.pick("place", "브리 레흐"), "");
    EXPECT_EQ(d.pick("place", "아발론 정화"), "");
    EXPECT_EQ(d.places, (QStringList{"마그 멜", "테흐 두인", "아발론 정화"}));
}

TEST(ProfileDraftModel, FillMapsPlacesAndSkipsWhatItCannotRead) {
    struct Case {
        const char* name;
        QJsonValue places;
        QStringList want;
    };
    const Case cases[] = {
        {"renamed", QJsonArray{"하드모드 콘다 상급"}, {"하드모드 룬다 상급"}},
        {"unknown dropped", QJsonArray{"없는 곳", "마그 멜"}, {"마그 멜"}},
        {"first three",
         QJsonArray{"마그 멜", "테흐 두인", "몽환의 라비", "브리 레흐"},
         {"마그 멜", "테흐 두인", "몽환의 라비"}},
        {"old and new name once",
         QJsonArray{"하드모드 콘다 상급", "하드모드 룬다 상급"},
         {"하드모드 룬다 상급"}},
        {"wrong-typed entries", QJsonArray{3, QJsonObject{}, "마그 멜"}, {"마그 멜"}},
        {"not a list", QJsonValue("마그 멜"), {}},
    };
    for (const Case& c : cases) {
        ProfileDraft d;
        // times is an object here, not an array, and must read as no times at all without spoiling
        // the fields beside it.
        d.fill({{"places", c.places}, {"times", QJsonObject{}}, {"word", "하이"}, {"main", "알스"}});
        EXPECT_EQ(d.places, c.want) << c.name;
        EXPECT_TRUE(d.times.isEmpty()) << c.name;
        EXPECT_EQ(d.word, "하이");
        EXPECT_EQ(d.main, "알스");
        // Filling is not an edit. If it set touched, a second profile from the hub could no longer
        // refresh the form.
        EXPECT_FALSE(d.touched);
    }
    ProfileDraft d;
    // One pick marks the whole draft as touched, so the later fill is ignored entirely: even
    // places, which nobody picked, stays empty instead of taking 마그 멜.
    d.pick("main", "세가");
    d.fill({{"main", "알스"}, {"places", QJsonArray{"마그 멜"}}});
    EXPECT_EQ(d.main, "세가");
    EXPECT_TRUE(d.places.isEmpty());
}

TEST(ProfileDraftModel, SaveCountsCodePointsAndOrdersTimes) {
    // This emoji lies outside the basic plane and takes two QChars. Sixty of them have a size() of
    // 120 and must still pass, which a limit on size() would refuse.
    const QString emoji = QString::fromUtf8("😀");
    struct Case {
        QString word;
        bool ok;
    };
    // The last case is 64 characters long with its spaces and 60 without them, so the word has to
    // be trimmed before it is counted.
    const Case cases[] = {{QString(60, QChar(0xD55C)), true},
                          {QString(61, QChar(0xD55C)), false},
                          {emoji.repeated(60), true},
                          {emoji.repeated(61), false},
                          {"  " + QString(60, QChar(0xD55C)) + "  ", true}};
    for (const Case& c : cases) {
        ProfileDraft d;
        d.word = c.word;
        QString err;
        EXPECT_EQ(d.save(&err).has_value(), c.ok) << c.word.size();
        EXPECT_EQ(err, c.ok ? "" : "한마디는 60자까지 쓸 수 있습니다.");
    }
    ProfileDraft d;
    // Times are held in a QSet, which has no order, so save() must impose one: picked as 새벽, 아침,
    // 저녁, they leave as 아침, 저녁, 새벽. Places are a list and leave as picked.
    for (const char* t : {"새벽", "아침", "저녁"}) d.pick("time", t);
    for (const char* p : {"테흐 두인", "마그 멜"}) d.pick("place", p);
    d.word = " 안녕 ";
    // The error pointer may be left out; the optional result alone tells whether the draft can be
    // saved.
    const auto req = d.save();
    ASSERT_TRUE(req);
    EXPECT_EQ(str(*req, "word"), "안녕");
    EXPECT_EQ(list(*req, "times"), (QJsonArray{"아침", "저녁", "새벽"}));
    EXPECT_EQ(list(*req, "places"), (QJsonArray{"테흐 두인", "마그 멜"}));
}

// ---- award texts

TEST(AwardTexts, SeasonDayAndKey) {
    struct Case {
        QJsonObject award;
        const char *season, *given, *key;
    };
    // An award is given on the first day of the month after its season, so 12 wraps round to 1월. A
    // month without its second part counts as 0, which puts the giving in 1월 as well. A size sent
    // as text and a null rank both become 0 in the key.
    const Case cases[] = {
        {award("2026-12", "탈라 가흐", 2, 1), "12월 시즌", "1월 1일", "2026-12|탈라 가흐|2|1"},
        {award("2026-09", "탈라 가흐", 4, 3), "9월 시즌", "10월 1일", "2026-09|탈라 가흐|4|3"},
        {{{"month", "2026"}, {"boss", "탈라 가흐"}, {"size", "2"}, {"rank", QJsonValue()}},
         "0월 시즌",
         "1월 1일",
         "2026|탈라 가흐|0|0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(award_season(c.award), c.season);
        EXPECT_EQ(award_given(c.award), c.given);
        EXPECT_EQ(medal_key(c.award), c.key);
    }
    // Numbers that went through the JSON parser must print in the key just like those built in
    // code, since medals are matched by this text: 2, with no decimal part.
    const QJsonObject from_text =
        QJsonDocument::fromJson(R"({"month":"2026-10","boss":"탈라 가흐","size":2,"rank":1})").object();
    EXPECT_EQ(medal_key(from_text), "2026-10|탈라 가흐|2|1");
    // A rank below the podium falls back to SILVER.
    EXPECT_EQ(RANK_FG(5), SILVER);
}

// ---- the profile event and the save result

TEST_F(Profiles, OwnProfileIsStoredOnlyForTheCurrentCharacterAndRebuildsHome) {
    ASSERT_EQ(app->shell_state().page, "home");
    ASSERT_TRUE(mv->page()->findChild<QWidget*>("profile_loading"));
    // Neither event may be stored: the first is about an alternate, the second has the right nick
    // but says there is no such profile.
    ev(mine({{"nick", "WF하늘별"}}));
    ev({{"ev", "profile"}, {"nick", "LT하늘"}, {"none", true}});
    EXPECT_FALSE(app->profile_state().my_profile);
    ev(mine());
    ASSERT_TRUE(app->profile_state().my_profile);
    QWidget* view = mv->page()->findChild<QWidget*>("profile_view");
    ASSERT_TRUE(view);
    EXPECT_TRUE(texts_of(view).contains("안녕"));
    EXPECT_TRUE(pills_of(view).contains("주 엘나"));
    // Storing the profile and redrawing home must not send a request. A redraw that asked for the
    // profile again could go round without end.
    EXPECT_EQ(take(), "");
}

// Editing opened with no stored profile asks for it once, from home or from another page.
TEST_F(Profiles, EditingWithoutAProfileAsksForItOnce) {
    for (const char* from : {"home", "friends"}) {
        // No profile event is sent in this test, so my_profile stays unset for both passes. Only
        // the edit flag has to be put back before the second one.
        app->profile_state().home_edit = false;
        app->show_page(from);
        // Drops whatever the page change itself asked for, so the count below covers
        // profile_edit_open alone.
        take();
        profile_edit_open(*app);
        EXPECT_EQ(take().count(R"("do":"profile")"), 1) << from;
        EXPECT_EQ(app->shell_state().page, "home");
    }
}

TEST_F(Profiles, InEditModeAnUntouchedFormIsFilledAndATouchedOneKept) {
    ev(mine());
    profile_edit_open(*app);
    flush();
    ProfileForm* f = form();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->word()->value(), "안녕");
    EXPECT_TRUE(f->btn("main", "엘나")->strong());
    // 엘나 is the stored main, so her button in the sub row carries the dimmed caption colour: the
    // model's greyed rule, seen on the widget.
    EXPECT_EQ(f->btn("sub", "엘나")->caption_colour(), T("#50566c"));

    ev(mine({{"word", "새 말"}, {"main", "알스"}}));
    EXPECT_EQ(form(), f) << "the form is filled, not rebuilt";
    EXPECT_EQ(f->word()->value(), "새 말");
    EXPECT_TRUE(f->btn("main", "알스")->strong());

    // One click on a time is enough to protect the entire form. The next event brings a new word
    // and main, and neither may replace what is shown.
    click(f->btn("time", "아침"));
    ev(mine({{"word", "또 다른 말"}, {"main", "거너"}}));
    EXPECT_EQ(f->word()->value(), "새 말");
    EXPECT_TRUE(f->btn("main", "알스")->strong());
    EXPECT_FALSE(f->btn("main", "거너")->strong());
}

TEST_F(Profiles, TheDraftSurvivesForcedRebuildsAndEditingAnewStartsFresh) {
    ev(mine());
    profile_edit_open(*app);
    flush();
    // This place is clicked while 마그 멜 comes from the stored profile. Both are checked after the
    // rebuilds, so the draft has to carry filled values as well as clicked ones.
    click(form()->btn("place", "테흐 두인"));
    form()->word()->set_value("쓰는 중");
    // End is a real key press that leaves the text as it was set.
    QTest::keyClick(form()->word(), Qt::Key_End);
    // A greeting redraws home, as do the alternates' list and a phone-app countdown.
    app->show_page("home", true);
    flush();
    ev({{"ev", "alts"}, {"list", QJsonArray{"WF하늘별"}}});
    // The form is looked up afresh from here on, as a rebuild may have replaced the widget; a
    // pointer kept from before could dangle.
    ASSERT_TRUE(form());
    EXPECT_EQ(form()->word()->value(), "쓰는 중");
    EXPECT_TRUE(form()->btn("place", "테흐 두인")->strong());
    EXPECT_TRUE(form()->btn("place", "마그 멜")->strong());

    home_edit_cancel(*app);
    flush();
    EXPECT_FALSE(form());
    profile_edit_open(*app);
    flush();
    ASSERT_TRUE(form());
    // Cancelling discards the draft, so the word is the stored 안녕 again and the clicked place is
    // gone.
    EXPECT_EQ(form()->word()->value(), "안녕");
    EXPECT_FALSE(form()->btn("place", "테흐 두인")->strong());
}

TEST_F(Profiles, SavingSendsOrRefusesInTheForm) {
    ev(mine());
    profile_edit_open(*app);
    flush();
    take();
    ProfileForm* f = form();
    // The stored 마그 멜 already takes one of the three places, so these two clicks fill the list and
    // the third click is refused.
    click(f->btn("place", "브리 레흐"));
    click(f->btn("place", "테흐 두인"));
    click(f->btn("place", "아발론 정화"));
    EXPECT_EQ(f->err()->text(), "자주 가는 곳은 3개까지 고를 수 있습니다.");
    // An accepted pick clears the refusal left by the one before.
    click(f->btn("time", "새벽"));
    EXPECT_EQ(f->err()->text(), "");
    f->word()->set_value(QString(61, QChar(0xAC00)));
    QTest::keyClick(f->word(), Qt::Key_End);
    // The word is one character too long, so the save stops in the form: the text appears there
    // and no request goes out.
    click(button(f, "저장"));
    EXPECT_EQ(f->err()->text(), "한마디는 60자까지 쓸 수 있습니다.");
    EXPECT_EQ(take(), "");
    f->word()->set_value("짧게");
    QTest::keyClick(f->word(), Qt::Key_End);
    click(button(f, "저장"));
    // QJsonObject keeps its keys sorted, so the request text is stable whatever order save() fills
    // it in. 새벽 follows 저녁 by the fixed order of times; main and sub are the stored ones, sent
    // along though untouched.
    EXPECT_EQ(
        take(),
        R"({"do":"profile_set","main":"엘나","places":["마그 멜","브리 레흐","테흐 두인"],"sub":"세바",)"
        R"("times":["저녁","새벽"],"word":"짧게"})");
}

TEST_F(Profiles, TheSaveResultBothWays) {
    ev(mine());
    profile_edit_open(*app);
    flush();
    click(form()->btn("main", "거너"));
    take();
    struct Case {
        const char* why;
        const char* text;
    };
    // A known reason has a text of its own, and one the client does not know falls back to the
    // general text. Either way the form stays open with the picked main, so nothing has to be
    // entered twice.
    for (const Case& c : {Case{"same_arcana", "주 아르카나와 부 아르카나가 같습니다."},
                          Case{"odd", "저장하지 못했습니다."}}) {
        ev({{"ev", "done"}, {"what", "profile_set"}, {"ok", false}, {"why", c.why}});
        EXPECT_EQ(red_notice(), c.text);
        ASSERT_TRUE(form());
        EXPECT_TRUE(form()->btn("main", "거너")->strong());
    }
    EXPECT_EQ(take(), "");
    // Success ends editing and asks for the profile again, so the stored copy comes from the hub's
    // answer and not from the draft that was sent.
    ev({{"ev", "done"}, {"what", "profile_set"}, {"ok", true}});
    EXPECT_EQ(mv->notice_text(), "프로필을 저장했습니다.");
    EXPECT_TRUE(mv->notice_ok());
    EXPECT_FALSE(app->profile_state().home_edit);
    EXPECT_FALSE(form());
    EXPECT_TRUE(mv->page()->findChild<QWidget*>("profile_view"));
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"})");
}

// ---- the profile window

TEST_F(Profiles, OpeningRaisesTheOneWindowAndAsksEachTime) {
    profile_open(*app, "LT바람");
    ProfileWindow* w = win("LT바람");
    ASSERT_TRUE(w);
    EXPECT_TRUE(texts_of(w).contains("불러오는 중…"));
    // The second call reuses the window but still sends a request, which is why the take() below
    // holds two. It joins the recorded requests with a space.
    profile_open(*app, "LT바람");
    EXPECT_EQ(win("LT바람"), w);
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT바람"} {"do":"profile","nick":"LT바람"})");
    ev({{"ev", "profile"}, {"nick", "LT바람"}, {"none", true}});
    EXPECT_TRUE(texts_of(w).contains("없는 사람입니다"));
    EXPECT_FALSE(app->profile_state().my_profile);

    // Closing must also drop the nick from profile_wins; a late answer then finds no window and is
    // ignored.
    w->close();
    flush();
    EXPECT_FALSE(app->profile_state().profile_wins.contains("LT바람"));
    ev({{"ev", "profile"}, {"nick", "LT바람"}, {"word", "x"}});  // for a closed window: nothing
    // A stored window destroyed without closing is replaced.
    profile_open(*app, "WF달빛");
    // Deleting skips the close path, so the nick may still have an entry whose pointer is null.
    // Opening has to look at the pointer and not merely at whether the nick is in the map.
    delete win("WF달빛");
    profile_open(*app, "WF달빛");
    EXPECT_TRUE(win("WF달빛"));
}

TEST_F(Profiles, FooterFollowsWhoseProfileItIs) {
    // The friend list has to arrive before the windows are drawn: it is what keeps 친구 추가 out of
    // the footer for LT바람, while WF달빛, who is not on it, gets the button.
    ev({{"ev", "friends"}, {"friends", QJsonArray{person("LT바람")}}});
    struct Case {
        const char* nick;
        QStringList buttons;
    };
    const Case cases[] = {{"LT하늘", {"내 프로필 고치기"}},
                          {"LT바람", {"메시지", "쪽지"}},
                          {"WF달빛", {"메시지", "쪽지", "친구 추가"}}};
    for (const Case& c : cases) {
        profile_open(*app, c.nick);
        ev({{"ev", "profile"}, {"nick", c.nick}, {"word", ""}});
        QWidget* foot = win(c.nick)->findChild<QWidget*>("profile_foot");
        ASSERT_TRUE(foot) << c.nick;
        EXPECT_EQ(buttons_of(foot), c.buttons) << c.nick;
    }
    EXPECT_TRUE(texts_of(win("LT하늘")).contains("위쪽 내 닉네임을 누르면 프로필을 고칠 수 있습니다"));
    EXPECT_TRUE(texts_of(win("WF달빛")).contains("한마디가 없습니다"));

    QStringList opened;
    app->hooks.open_msg.replace([&](App&, const QString& n) { opened << "msg " + n; });
    app->hooks.open_note.replace([&](App&, const QString& n) { opened << "note " + n; });
    // Drops the profile requests sent by opening the three windows, leaving friend_add as the only
    // one to compare.
    take();
    QWidget* foot = win("WF달빛")->findChild<QWidget*>("profile_foot");
    click(button(foot, "메시지"));
    click(button(foot, "쪽지"));
    click(button(foot, "친구 추가"));
    EXPECT_EQ(opened, (QStringList{"msg WF달빛", "note WF달빛"}));
    EXPECT_EQ(take(), R"({"do":"friend_add","nick":"WF달빛"})");

    // Editing happens on home, so this button closes the profile window and turns edit mode on
    // there.
    click(button(win("LT하늘")->findChild<QWidget*>("profile_foot"), "내 프로필 고치기"));
    flush();
    EXPECT_FALSE(win("LT하늘"));
    EXPECT_TRUE(app->profile_state().home_edit);
}

TEST_F(Profiles, AnAlternateNamesItsMainAndOpensIt) {
    profile_open(*app, "WF하늘별");
    // clear is a string where an object belongs. The window must treat it as no records and show
    // clear_none under the heading.
    ev({{"ev", "profile"}, {"nick", "WF하늘별"}, {"alt_of", "LT하늘"}, {"main", "알스"}, {"clear", "bad"}});
    ProfileWindow* w = win("WF하늘별");
    EXPECT_TRUE(pills_of(w).contains("하늘 의 부계정"));
    // The heading names the main in its own style.
    auto* head = w->findChild<QLabel*>("clear_head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->text(), "전투기록  · 본캐 하늘 의 기록");
    EXPECT_EQ(head->palette().color(QPalette::WindowText), QColor(T("#e8c870")));
    // The expected size is read from a label made by the same helper, so the check holds even if
    // that helper scales its sizes.
    EXPECT_EQ(head->font().pointSize(), label(w, "x", FAINT, 9)->font().pointSize());
    EXPECT_TRUE(w->findChild<QLabel*>("clear_none"));
    take();
    for (Pill* p : w->findChildren<Pill*>())
        if (p->objectName() == "alt_chip") click(p);
    EXPECT_TRUE(win("LT하늘"));
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"})");
}

// ---- awards

TEST_F(Profiles, AwardsBlockPickerAndRepresentativeRow) {
    const QJsonArray awards = fourteen();
    const QString medal = medal_key(awards[1].toObject());
    const QJsonObject p = mine({{"awards", awards}, {"medal", medal}});
    QWidget host;
    QWidget* block = awards_block(*app, &host, p, MAIN_BG, true);
    ASSERT_TRUE(block);
    const auto rows = block->findChildren<QWidget*>("award_row");
    // The block shows three rows however many awards there are; the link carries the full count,
    // 14.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(texts_of(block).contains("수상기록 전체 보기 (14) ›"));
    EXPECT_TRUE(texts_of(block).contains("받은 훈장 14개"));
    // On one's own block each row has one chip: the current medal is marked 대표, and another row
    // offers 대표로 to take its place.
    EXPECT_EQ(pills_of(rows[0]), QStringList{"대표로"});
    EXPECT_EQ(pills_of(rows[1]), QStringList{"대표"});
    take();
    // The chip sends the key of its own row's award, so rows and awards must stay in step.
    click(rows[2]->findChild<Pill*>("medal_make"));
    EXPECT_EQ(take(), R"({"do":"medal_pick","pick":")" + medal_key(awards[2].toObject()) + R"("})");

    // Another player's block offers no chip but the representative one.
    QWidget* theirs = awards_block(
        *app, &host, mine({{"nick", "LT바람"}, {"awards", awards}, {"medal", medal}}), MAIN_BG, false);
    EXPECT_EQ(pills_of(theirs), QStringList{"대표"});
    // awards of the wrong type gives no block at all, and the caller gets null.
    EXPECT_FALSE(awards_block(*app, &host, mine({{"awards", QJsonObject{}}}), MAIN_BG, true));

    auto* picker = new MedalPicker(*app, p);
    // The chosen cell is named cell_on and escapes the search for cell, hence the + 1. The 12
    // cells are the none cell and 11 awards, which leaves 14 - 11 = 3 for the note about older
    // medals.
    EXPECT_EQ(picker->body()->findChildren<QWidget*>("cell").size() + 1, 12);
    EXPECT_EQ(picker->body()->findChild<QWidget*>("cell_on")->property("key").toString(), medal);
    EXPECT_EQ(picker->body()->findChild<QLabel*>("older_note")->text(),
              "예전 훈장 3개는 [수상기록 전체 보기] 에서 [대표로] 를 눌러 고를 수 있어요");
    EXPECT_TRUE(picker->body()->findChild<QLabel*>("preview_pic"));
    QWidget* none_cell = nullptr;
    for (QWidget* c : picker->body()->findChildren<QWidget*>("cell"))
        if (c->property("key") == "none") none_cell = c;
    // Choosing none must also take the preview picture away, and nothing is sent until save().
    click(none_cell);
    flush();
    EXPECT_EQ(picker->pick(), "none");
    EXPECT_FALSE(picker->body()->findChild<QLabel*>("preview_pic"));
    picker->save();
    EXPECT_EQ(take(), R"({"do":"medal_pick","pick":"none"})");
}

TEST_F(Profiles, PickerStartsOnNoMedal) {
    // A null medal has to mean the same as the text none: that cell is marked and no preview is
    // shown.
    for (const QJsonValue medal : {QJsonValue("none"), QJsonValue()}) {
        auto* picker = new MedalPicker(*app, mine({{"awards", fourteen()}, {"medal", medal}}));
        EXPECT_EQ(picker->pick(), "none");
        EXPECT_EQ(picker->body()->findChild<QWidget*>("cell_on")->property("key").toString(), "none");
        EXPECT_FALSE(picker->body()->findChild<QLabel*>("preview_pic"));
        picker->close();
    }
}

TEST_F(Profiles, AwardsWindowBySeasonNewestFirst) {
    // The seasons arrive oldest first with a junk entry between them. The window has to sort them
    // itself and skip the junk, which leaves three rows.
    const QJsonArray awards{award("2026-09", "탈라 가흐", 2, 1), award("2026-10", "탈라 가흐", 4, 7),
                            QJsonValue("junk"), award("2026-10", "크롬 바스 심연", 1, 2)};
    auto* w = new AwardsWindow(*app, mine({{"awards", awards}}));
    const QStringList t = texts_of(w);
    // Labels come back in the order they were added, so comparing indexes shows which season
    // stands first, and the label after each heading is that season's medal name.
    const qsizetype oct = t.indexOf("10월 시즌"), sep = t.indexOf("9월 시즌");
    ASSERT_GE(oct, 0);
    ASSERT_GT(sep, oct);
    EXPECT_EQ(t[oct + 1], "깃발 문장");
    EXPECT_EQ(t[sep + 1], "첫 시즌 훈장");
    EXPECT_EQ(w->findChildren<QWidget*>("award_row").size(), 3);
    EXPECT_TRUE(w->findChild<Btn*>("medal_picker_open"));
    // A rank off the podium: no picture, the rank in SILVER.
    int off_podium = 0;
    for (QWidget* r : w->findChildren<QWidget*>("award_row")) {
        if (!texts_of(r).contains("7위")) continue;
        ++off_podium;
        for (QLabel* l : r->findChildren<QLabel*>()) {
            EXPECT_TRUE(l->pixmap().isNull());
            if (l->text() == "7위") EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(SILVER));
        }
    }
    // Without this count the loop would pass even if no row showed 7위.
    EXPECT_EQ(off_podium, 1);
    // The same awards under another nick: the window tells from the nick whose they are, and
    // offers neither the picker nor a chip.
    auto* theirs = new AwardsWindow(*app, mine({{"nick", "LT바람"}, {"awards", awards}}));
    EXPECT_FALSE(theirs->findChild<Btn*>("medal_picker_open"));
    EXPECT_TRUE(pills_of(theirs).isEmpty());
}

TEST_F(Profiles, MedalResultBothWays) {
    // A refusal shows its text and sends nothing; success below asks for the profile again, so
    // that the new medal gets drawn.
    ev({{"ev", "done"}, {"what", "medal_pick"}, {"ok", false}, {"why", "bad"}});
    EXPECT_EQ(red_notice(), "그 훈장은 고를 수 없어요.");
    EXPECT_EQ(take(), "");
    ev({{"ev", "done"}, {"what", "medal_pick"}, {"ok", true}});
    EXPECT_EQ(mv->notice_text(), "대표 훈장을 바꿨어요.");
    EXPECT_EQ(take(), R"({"do":"profile","nick":"LT하늘"})");
}

TEST_F(Profiles, CrownLinesWhenThereAreNoAwards) {
    // The third-rank crown comes first and a bare number sits in the middle. The lines must be
    // ordered by rank, putting 1위 on top, and the number skipped.
    const QJsonArray crowns{
        QJsonObject{{"rank", 3}, {"size", 2}, {"boss", "탈라 가흐"}, {"month", "2026-12"}}, QJsonValue(5),
        QJsonObject{{"rank", 1}, {"size", 4}, {"boss", "탈라 가흐"}, {"month", "2026-12"}}};
    profile_open(*app, "LT바람");
    // awards is a string, so there is no awards block and the crown lines take its place. times is
    // a number and must not break the window either.
    ev({{"ev", "profile"}, {"nick", "LT바람"}, {"crowns", crowns}, {"awards", "bad"}, {"times", 3}});
    QWidget* lines = win("LT바람")->findChild<QWidget*>("crown_lines");
    ASSERT_TRUE(lines);
    QStringList t = texts_of(lines);
    t.removeAll(QString());  // the pictures
    ASSERT_EQ(t.size(), 2);
    EXPECT_TRUE(t[0].startsWith("12월 시즌 1위"));
    EXPECT_FALSE(win("LT바람")->findChild<QWidget*>("awards_block"));
    EXPECT_TRUE(texts_of(win("LT바람")).contains("—"));
}

// DORZAN_SHOT_DIR=/tmp/x ./test_profiles --gtest_filter=*Shots* saves the home card in both modes,
// profile windows (own, another's, an alternate, nobody), the awards window and the picker.
TEST_F(Profiles, Shots) {
    // With the variable unset, everything is still built, grabbed and checked for an empty image;
    // just the writing of files is left out.
    const QString dir = qEnvironmentVariable("DORZAN_SHOT_DIR");
    QJsonArray awards = fourteen();
    QJsonObject a0 = awards[0].toObject();
    a0["secs"] = 301;
    awards[0] = a0;
    const QJsonArray crowns{
        QJsonObject{{"rank", 1}, {"size", 4}, {"boss", "브리 레흐 3관"}, {"month", "2026-12"}}};
    const QJsonObject clear{{"탈라 가흐", QJsonObject{{"n", 3}}}};
    for (const QString& theme : test::shot_themes()) {
        theme_set_current(theme);
        palette_init();
        // The app is built anew after the palette changes, so each theme's pictures come from
        // widgets created under that theme.
        app.reset();
        SetUp();
        app->shell_state().alts = {"WF하늘별"};
        app->guild_state().guild = QJsonObject{{"name", "달빛"}};
        auto save = [&](QWidget* w, const QString& name) {
            ASSERT_TRUE(w) << name.toStdString();
            w->show();
            spin(120);
            const QImage shot = w->grab().toImage();
            EXPECT_FALSE(shot.isNull());
            if (!dir.isEmpty()) shot.save(dir + "/" + name + "_" + theme + ".png");
        };
        ev(mine({{"guild", "달빛"},
                 {"awards", awards},
                 {"medal", medal_key(awards[1].toObject())},
                 {"places", QJsonArray{"마그 멜", "하드모드 콘다 상급"}},
                 {"clear", clear}}));
        app->root->resize(1100, 900);
        save(app->root, "home_view");
        profile_edit_open(*app);
        flush();
        // Two places are stored, so this click makes three and the next is refused. The home_edit
        // picture therefore shows the form with its refusal text.
        click(form()->btn("place", "테흐 두인"));
        click(form()->btn("place", "브리 레흐"));
        save(app->root, "home_edit");

        profile_open(*app, "LT하늘");
        // The stored profile is sent back in as an event, so the own window is drawn from the same
        // data as the home card.
        ev(*app->profile_state().my_profile);
        save(win("LT하늘"), "win_own");
        profile_open(*app, "WF달빛");
        ev({{"ev", "profile"},
            {"nick", "WF달빛"},
            {"online", true},
            {"main", "블랜"},
            {"guild", "별빛"},
            {"word", "아침형 인간 · 탈라 가흐 솔로 연습 중"},
            {"times", QJsonArray{"아침", "낮"}},
            {"places", QJsonArray{"아발론 정화"}},
            {"awards", QJsonArray{awards[2], awards[5]}},
            {"medal", "none"},
            {"clear", clear}});
        save(win("WF달빛"), "win_other");
        profile_open(*app, "WF하늘별");
        ev({{"ev", "profile"},
            {"nick", "WF하늘별"},
            {"alt_of", "LT하늘"},
            {"main", "알스"},
            {"crowns", crowns}});
        save(win("WF하늘별"), "win_alt");
        profile_open(*app, "LT누구");
        ev({{"ev", "profile"}, {"nick", "LT누구"}, {"none", true}});
        save(win("LT누구"), "win_none");
        save(new AwardsWindow(*app, *app->profile_state().my_profile), "awards");
        save(new MedalPicker(*app, *app->profile_state().my_profile), "picker");
    }
    // The theme is set through free functions and outlives this test's app, so it is put back for
    // whatever runs next in the same process.
    theme_set_current("night");
    palette_init();
}
