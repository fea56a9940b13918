// Members and moderators: the member query and its footer, the row actions and their questions,
// the appoint form.
#include "community/members.h"

#include <QCheckBox>

#include "community/member_state.h"
#include "staff_fixture.h"
#include "ui/widgets.h"

using namespace dorzan;
using namespace dorzan::test;

namespace {

// The defaults describe an ordinary member: no role, not blocked, no memo.
QJsonObject member(const QString& nick, const QString& role = {}, bool blocked = false,
                   const QString& memo = {}) {
    return {{"nick", nick}, {"srv", "류트"}, {"role", role}, {"blocked", blocked}, {"memo", memo}};
}

// Finds a row through the label that shows the nickname without its server letters and returns
// that label's parent. The text must match in full, so "막힌" does not hit the "막힘 운영자" label. Null
// when no such label exists.
QWidget* row_of(QWidget* page, const QString& bare_nick) {
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == bare_nick) return l->parentWidget();
    return nullptr;
}

}  // namespace

TEST(Members, FooterRange) {
    struct Row {
        qint64 total;
        int page;
        const char* text;
    };
    // Pages count from 0 and hold 200 people. Page 2 of 450 starts at 2 × 200 + 1 = 401 and is cut
    // at the total, 450. An empty result reads 0~0 rather than 1~0, and a total of exactly 200
    // ends at 200.
    const Row rows[] = {{0, 0, "0명 중 0~0"},
                        {450, 2, "450명 중 401~450"},
                        {450, 0, "450명 중 1~200"},
                        {1234, 1, "1,234명 중 201~400"},
                        {200, 0, "200명 중 1~200"}};
    for (const Row& r : rows) EXPECT_EQ(members_range(r.total, r.page), QString::fromUtf8(r.text));
}

TEST_F(StaffTest, MemberFiltersGoBackToTheFirstPageAndPagingKeepsThem) {
    // A page number left in the state is used for the first request, so coming back to the page
    // continues where it was.
    app->member_state().mem_opt["page"] = 3;
    app->show_page("members");
    // Requests are compared as JSON text. QJsonObject keeps its keys sorted, so the order here is
    // alphabetical, whatever order the code fills them in.
    EXPECT_EQ(take(), R"({"do":"members","only":"","page":3,"q":"","sort":"seen","srv":""})");
    EXPECT_TRUE(shows(page(), "불러오는 중…"));
    ev({{"ev", "members"}, {"list", QJsonArray{}}, {"total", 0}, {"page", 0}});
    EXPECT_TRUE(shows(page(), "해당하는 가입자가 없습니다."));
    EXPECT_TRUE(page()->findChild<QLabel*>("members_range")->text().startsWith("0명 중 0~0 · "));
    EXPECT_FALSE(btn(page(), "‹ 이전") || btn(page(), "다음 200명 ›"));

    click(btn(page(), "울프"));
    EXPECT_EQ(take(), R"({"do":"members","only":"","page":0,"q":"","sort":"seen","srv":"울프"})");
    // Puts the state on a later page again; otherwise the 0 in the next request would not show
    // that the filter reset it.
    app->member_state().mem_opt["page"] = 2;
    click(btn(page(), "막힘만"));
    EXPECT_EQ(take(), R"({"do":"members","only":"blocked","page":0,"q":"","sort":"seen","srv":"울프"})");
    page()->findChild<Entry*>()->setText("  하늘 ");
    click(btn(page(), "찾기"));
    // The word is trimmed, and both the server and the blocked filter from the earlier clicks
    // still go along.
    EXPECT_EQ(take(), R"({"do":"members","only":"blocked","page":0,"q":"하늘","sort":"seen","srv":"울프"})");

    // Page 2 is the last of 450, so there is a way back but no next button. Going back asks for
    // page 1 with all three filters unchanged.
    ev({{"ev", "members"},
        {"stats", QJsonObject{{"all", 12345}}},
        {"list", QJsonArray{member("LT가")}},
        {"total", 450},
        {"page", 2},
        {"more", false}});
    EXPECT_TRUE(shows(page(), "12,345"));
    EXPECT_TRUE(btn(page(), "막힘만")->strong());
    EXPECT_TRUE(page()->findChild<QLabel*>("members_range")->text().startsWith("450명 중 401~450 · "));
    EXPECT_FALSE(btn(page(), "다음 200명 ›"));
    click(btn(page(), "‹ 이전"));
    EXPECT_EQ(take(), R"({"do":"members","only":"blocked","page":1,"q":"하늘","sort":"seen","srv":"울프"})");
}

TEST_F(StaffTest, MemberRowActionsAskWhereTheyShould) {
    app->show_page("members");
    ev({{"ev", "members"},
        {"list", QJsonArray{member("LT관리", "admin"), member("LT막힌", "mod", true),
                            member("LT보통", "", false, "메모")}},
        {"total", 3},
        {"page", 0}});
    // Drops the request made by opening the page, so that what follows comes from the row buttons.
    sent.clear();
    EXPECT_FALSE(btn(row_of(page(), "관리"), "삭제"));  // none on an admin row
    EXPECT_TRUE(shows(row_of(page(), "막힌"), "막힘 운영자"));
    EXPECT_TRUE(shows(row_of(page(), "관리"), "관리자"));

    click(btn(row_of(page(), "막힌"), "풀기"));  // unblocking does not ask
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(take(), R"({"do":"member_block","nick":"LT막힌","on":false})");
    // A refused question sends nothing; the same click with a yes then sends the block.
    yes = false;
    click(btn(row_of(page(), "보통"), "막기"));
    EXPECT_EQ(asked.last(),
              "막기|보통 님을 막을까요?\n접속 중이면 PC · 휴대폰 모두 바로 끊기고 다시 들어올 수 없습니다.");
    EXPECT_EQ(take(), "");
    yes = true;
    click(btn(row_of(page(), "보통"), "막기"));
    EXPECT_EQ(take(), R"({"do":"member_block","nick":"LT보통","on":true})");

    // A memo of spaces is sent as an empty one, replacing the stored text. An answer of nullopt is
    // different: nothing is sent.
    answer_card(QString("   "));
    click(btn(row_of(page(), "보통"), "메모"));
    EXPECT_EQ(take(), R"({"do":"member_memo","memo":"","nick":"LT보통"})");
    answer_card(std::nullopt);
    click(btn(row_of(page(), "보통"), "메모"));
    EXPECT_EQ(take(), "");

    click(btn(row_of(page(), "보통"), "삭제"));
    EXPECT_EQ(asked.last(), "계정 삭제 · 보통|보통 님의 계정을 지울까요? 되돌릴 수 없습니다.");
    EXPECT_EQ(take(), R"({"do":"member_delete","nick":"LT보통"})");

    // Every result, success or not, asks for the page again.
    done({{"what", "member_delete"}, {"ok", false}, {"why", "guild_master"}, {"nick", "LT보통"}});
    // The reason "guild_master" is turned into a sentence that tells what to do first.
    EXPECT_EQ(notice(), "red:보통 님은 길드장입니다. 길드를 넘기거나 지운 뒤에 지울 수 있습니다.");
    EXPECT_EQ(kinds(), QStringList{"members"});
    done({{"what", "member_block"}, {"ok", true}, {"nick", "LT보통"}, {"on", false}});
    EXPECT_EQ(notice(), "ok:보통 님을 풀어 주었습니다.");
    EXPECT_EQ(kinds(), QStringList{"members"});
}

TEST_F(StaffTest, AppointFormSendsWordsInTableOrderAndEditPrefills) {
    app->show_page("mods");
    EXPECT_EQ(take(), R"({"do":"mods"})");
    ev({{"ev", "mods"},
        {"list", QJsonArray{QJsonObject{{"nick", "WF달빛"}, {"perms", QJsonArray{"gset", "report"}}}}}});
    auto* nick = page()->findChild<Entry*>("mod_nick");
    ASSERT_TRUE(nick);
    // The form checks the nickname first and the permissions second. Both refusals are notices,
    // and nothing has been sent after the two clicks.
    click(btn(page(), "지정하기"));
    EXPECT_EQ(notice(), "red:닉네임을 넣어 주세요.");
    nick->setText("  LT새싹 ");
    click(btn(page(), "지정하기"));
    EXPECT_EQ(notice(), "red:할 수 있는 일을 하나 이상 골라 주세요. (해제는 목록의 [해제])");
    EXPECT_EQ(take(), "");
    // Ticked as gset, report, ask, but sent as report, ask, gset: the order is the form's own, not
    // that of the clicks.
    page()->findChild<QCheckBox*>("perm_gset")->setChecked(true);
    page()->findChild<QCheckBox*>("perm_report")->setChecked(true);
    page()->findChild<QCheckBox*>("perm_ask")->setChecked(true);
    click(btn(page(), "지정하기"));
    EXPECT_EQ(take(), R"({"do":"mod_set","nick":"LT새싹","perms":["report","ask","gset"]})");

    click(btn(page(), "권한 고치기"));
    // The field is looked up again instead of using nick, so the check holds even if the form was
    // rebuilt for the edit.
    EXPECT_EQ(page()->findChild<Entry*>("mod_nick")->text(), "WF달빛");
    EXPECT_TRUE(page()->findChild<QCheckBox*>("perm_gset")->isChecked());
    EXPECT_TRUE(page()->findChild<QCheckBox*>("perm_report")->isChecked());
    EXPECT_FALSE(page()->findChild<QCheckBox*>("perm_rank")->isChecked());
    click(btn(page(), "지정하기"));
    // Sending drops the picked person, so the edit does not carry over into the next appointment.
    EXPECT_TRUE(app->member_state().mod_pick_nick.isEmpty() && app->member_state().mod_pick_perms.isEmpty());
    EXPECT_EQ(take(), R"({"do":"mod_set","nick":"WF달빛","perms":["report","gset"]})");

    yes = false;
    click(btn(page(), "해제"));
    EXPECT_EQ(asked.last(), "운영자 해제|달빛 님을 운영자에서 해제할까요?");
    EXPECT_EQ(take(), "");
    yes = true;
    // Removing a moderator is the same mod_set request with an empty list. That is why the form
    // itself refuses an empty choice and points to this button.
    click(btn(page(), "해제"));
    EXPECT_EQ(take(), R"({"do":"mod_set","nick":"WF달빛","perms":[]})");
    // Both results are successes of mod_set; "off" or "set" in why decides which of the two
    // sentences is shown.
    done({{"what", "mod_set"}, {"ok", true}, {"nick", "WF달빛"}, {"why", "off"}});
    EXPECT_EQ(notice(), "ok:달빛 님을 운영자에서 해제했습니다.");
    done({{"what", "mod_set"}, {"ok", true}, {"nick", "WF달빛"}, {"why", "set"}});
    EXPECT_EQ(notice(), "ok:달빛 님을 운영자로 정했습니다.");
    done({{"what", "mod_set"}, {"ok", false}, {"why", "is_admin"}});
    EXPECT_EQ(notice(), "red:관리자는 운영자로 바꿀 수 없습니다.");
}
