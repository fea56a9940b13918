// Public chat's rules without a window: trim, arrival, paging, tags and what a row is made of.
#include "community/chat_model.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/qt_test_util.h"
#include "ui/texts.h"

using namespace dorzan;

namespace {

const QDateTime NOW = QDateTime::fromString("2026-12-15T12:00:00Z", Qt::ISODate);

// Holds the text clock at NOW for one test and releases it when the scope ends, even if a failed
// assert leaves the test early.
struct Clock {
    Clock() {
        set_text_clock([] { return NOW; });
    }
    ~Clock() { set_text_clock(nullptr); }
};

// Counts back from the constant NOW, not from the text clock, so a test that moves the clock does
// not change the stamps it makes.
QString hours_ago(int h) {
    return NOW.addSecs(-qint64(h) * 3600).toString(Qt::ISODate);
}

// The id goes in as a double because a JSON number is one. The default time is worked out on each
// call and lies one hour before NOW.
QJsonObject line(qint64 id, const QString& at = hours_ago(1)) {
    return {{"id", double(id)}, {"ch", "전체"}, {"from", "LT바람"}, {"text", "안녕"}, {"at", at}};
}

}  // namespace

// An arriving line is measured against the last one held: after 5, a 6 is taken, while 5 again or
// a late 4 is not. A line without an id reads as 0, so it gets in only when nothing is held yet.
TEST(ChatModel, ArrivalTakesOnlyRisingIds) {
    struct Case {
        QJsonArray buf;
        QJsonObject ev;
        bool takes;
    } cases[] = {
        {{}, line(5), true},
        {{}, QJsonObject{{"text", "id 없음"}}, true},
        {{line(5)}, line(6), true},
        {{line(5)}, line(5), false},
        {{line(5)}, line(4), false},
        {{line(5)}, QJsonObject{{"text", "id 없음"}}, false},
        {{QJsonObject{{"sys", "notice"}}}, line(1), true},  // an id-less last item reads 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(chat_takes(c.buf, c.ev), c.takes) << QJsonDocument(c.ev).toJson().toStdString();
}

TEST(ChatModel, LiveLineKeepsSevenKeys) {
    QJsonObject ev = line(3);
    ev["ev"] = "chat";
    ev["tags"] = QJsonArray{"*"};
    ev["game"] = true;
    ev["srv"] = "LT";
    ev["guild"] = "류트";
    // The live event's own fields, ev, tags and game, are left out of the stored line. QJsonObject
    // lists keys sorted, so the expected order is alphabetical and not the order of insertion.
    const QJsonObject kept = chat_line(ev);
    EXPECT_EQ(kept.keys(), (QStringList{"at", "ch", "from", "guild", "id", "srv", "text"}));
}

TEST(ChatModel, TrimDropsOldKeepsUnreadableAndNewest) {
    Clock c;
    // The age limit lies between 743 and 745 hours, so id 1 goes and id 3 stays. A time that
    // cannot be read, whether odd text or the number 17, is no proof of age, so ids 2 and 4 stay
    // too.
    QJsonArray items{line(1, hours_ago(745)), line(2, "어제쯤"), line(3, hours_ago(743)),
                     QJsonObject{{"id", 4}, {"at", 17}}, line(5)};
    const QJsonArray kept = chat_fresh(items);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept[0].toObject()["id"].toInt(), 2);
    EXPECT_EQ(kept[3].toObject()["id"].toInt(), 5);

    QJsonArray many;
    // These lines are equally recent, so only the count limit acts: seven too many means ids 0 to
    // 6 drop off the front and 7 becomes the first.
    for (int i = 0; i < CHAT_KEEP + 7; ++i) many.append(line(i));
    const QJsonArray cut = chat_fresh(many);
    ASSERT_EQ(cut.size(), CHAT_KEEP);
    EXPECT_EQ(cut.first().toObject()["id"].toInt(), 7);
    EXPECT_EQ(cut.last().toObject()["id"].toInt(), CHAT_KEEP + 6);
}

TEST(ChatModel, AppendingTrimsAsAFullTrimWould) {
    Clock c;
    QJsonArray buf;
    for (int i = 0; i < CHAT_KEEP; ++i) buf.append(line(i, i == 10 ? hours_ago(700) : hours_ago(2)));
    // Holds the oldest time in the buffer and is handed to both appends. It has to take in the 700
    // hour line in the middle, or that line's turn to expire could be missed.
    std::optional<qint64> low = chat_oldest(buf);
    // The buffer is already full, so one more line pushes out id 0, just as a full trim of the
    // longer list does.
    chat_append_fresh(buf, line(CHAT_KEEP, hours_ago(2)), low);
    QJsonArray longer;
    for (int i = 0; i <= CHAT_KEEP; ++i) longer.append(line(i, i == 10 ? hours_ago(700) : hours_ago(2)));
    const QJsonArray want = chat_fresh(longer);
    ASSERT_EQ(buf.size(), want.size());
    EXPECT_EQ(buf.first(), want.first());
    EXPECT_EQ(buf.last(), want.last());
    // The line at 700 h goes stale once the clock moves on 50 hours.
    set_text_clock([] { return NOW.addSecs(50 * 3600); });
    chat_append_fresh(buf, line(CHAT_KEEP + 1), low);
    for (const QJsonValue& v : buf) EXPECT_NE(v.toObject()["id"].toInt(), 10);
}

// This is the id to ask older lines from. Items without a numeric id are passed over, and 0 means
// there is none to go by.
TEST(ChatModel, BeforeIsTheSmallestIdCarried) {
    EXPECT_EQ(chat_before({}), 0);
    EXPECT_EQ(chat_before({QJsonObject{{"sys", "notice"}}, line(40), line(41)}), 40);
    EXPECT_EQ(chat_before({QJsonObject{{"sys", "notice"}}}), 0);
    EXPECT_EQ(chat_before({QJsonObject{{"id", "12"}}, line(50)}), 50);  // a text id is no id
}

TEST(ChatModel, OlderPageGoesInFrontWithoutHeldIds) {
    // The older page overlaps what is held: 10 comes again and is dropped, the bare number 3 is no
    // line, and 8 and 9 go in front, giving 8, 9, 10, 11.
    const QJsonArray merged =
        chat_merge_older({line(10), line(11)}, {line(8), line(10), line(9), QJsonValue(3)});
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0].toObject()["id"].toInt(), 8);
    EXPECT_EQ(merged[1].toObject()["id"].toInt(), 9);
    EXPECT_EQ(merged[2].toObject()["id"].toInt(), 10);
}

// When the answer says nothing about more, a count of 200 suggests there is more and 199 does not.
// An explicit answer overrides that, but an empty list or one already at CHAT_KEEP shows no button
// even when more is true.
TEST(ChatModel, MoreButtonRule) {
    struct Case {
        int n;
        std::optional<bool> more;
        bool shown;
    } cases[] = {
        {0, true, false},     {199, std::nullopt, false}, {200, std::nullopt, true},        {10, true, true},
        {4000, false, false}, {CHAT_KEEP, true, false},   {CHAT_KEEP, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(chat_more_button(c.n, c.more), c.shown) << c.n;
}

TEST(ChatModel, RefusalTexts) {
    EXPECT_EQ(chat_why_text("too_fast"), "조금 천천히 보내 주세요 (1.5초에 한 줄)");
    EXPECT_EQ(chat_why_text("muted"), "채팅 금지 중입니다");
    // A reason the table does not know gets the general text.
    EXPECT_EQ(chat_why_text("뭔가"), "보내지 못했습니다");
}

TEST(ChatModel, CutAndTrimCountCodePoints) {
    // This emoji takes two UTF-16 units, so 250 of them make a QString of 500. Cutting by units
    // would keep 100 emoji; cutting by code points keeps 200.
    const QString emoji = QString::fromUcs4(U"😀");
    QString long_text;
    for (int i = 0; i < 250; ++i) long_text += emoji;
    EXPECT_EQ(chat_cut(long_text).toUcs4().size(), 200);
    EXPECT_EQ(chat_trim(QString::fromUtf8("\u3000 안녕\u00a0")), "안녕");
}

TEST(ChatModel, TagSplit) {
    using L = TagPiece::Look;
    // Tags hold full names with the server prefix, while the text has the name without it. The
    // reader's own name is gold and another tagged name blue.
    const QJsonArray tags{"LT하늘", "WF달빛"};
    // A name must match whole, so @달빛님 stays plain beside a blue @달빛. The word for everyone turns
    // gold only if the tags hold the star. A wide space or another @ ends a name, and a tag may
    // start right after a letter.
    struct Case {
        QString text;
        QJsonArray tags;
        QList<TagPiece> pieces;
    } cases[] = {
        {"@하늘 안녕", tags, {{"@하늘", L::gold}, {" 안녕"}}},
        {"@달빛님 @달빛", tags, {{"@달빛님"}, {" "}, {"@달빛", L::blue}}},
        {"@모두 모여", {"*"}, {{"@모두", L::gold}, {" 모여"}}},
        {"@모두 모여", tags, {{"@모두"}, {" 모여"}}},
        {"@아무개 hi", tags, {{"@아무개"}, {" hi"}}},
        {QString::fromUtf8("@하늘\u3000@달빛"),
         tags,
         {{"@하늘", L::gold}, {QString(QChar(0x3000))}, {"@달빛", L::blue}}},
        {"a@하늘@달빛", tags, {{"a"}, {"@하늘", L::gold}, {"@달빛", L::blue}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tag_pieces(c.text, c.tags, "하늘"), c.pieces) << c.text.toStdString();
    // Empty text still takes one line. The 56 letters wrap onto a second line by length alone, and
    // a newline starts one too.
    EXPECT_EQ(tag_lines(""), 1);
    EXPECT_EQ(tag_lines(QString(56, 'a')), 2);
    EXPECT_EQ(tag_lines("a\nb"), 2);
}

// The full name has to match, so the same name on another server is no tag. Tags given as plain
// text instead of a list count as none.
TEST(ChatModel, TaggedMe) {
    EXPECT_TRUE(tagged_me({{"tags", QJsonArray{"*"}}}, "LT하늘"));
    EXPECT_TRUE(tagged_me({{"tags", QJsonArray{"LT하늘"}}}, "LT하늘"));
    EXPECT_FALSE(tagged_me({{"tags", QJsonArray{"WF하늘"}}}, "LT하늘"));
    EXPECT_FALSE(tagged_me({{"tags", "LT하늘"}}, "LT하늘"));
}

TEST(ChatModel, RowDecisions) {
    using A = RowPlan::Action;
    // Deleting needs an own line with an id that is not a game line; a fix is offered even on a
    // game line. The name menu is for other people's lines, and a dc line gets it only when it
    // names a server.
    struct Case {
        const char* name;
        QJsonObject item;
        RowFacts f;
        A action;
        bool menu;
        bool hit;
    } cases[] = {
        {"own line", {{"id", 1}}, {.mine = true, .has_del = true}, A::del, false, false},
        {"own line without id", {}, {.mine = true, .has_del = true}, A::no_action, false, false},
        {"own game line",
         {{"id", 1}, {"game", true}},
         {.mine = true, .has_del = true},
         A::no_action,
         false,
         false},
        {"game line with fix",
         {{"id", 1}, {"game", true}},
         {.mine = true, .has_del = true, .has_fix = true},
         A::fix,
         false,
         false},
        {"other's line", {{"id", 1}}, {.has_del = true}, A::no_action, true, false},
        {"discord without srv", {{"id", 1}, {"dc", true}}, {}, A::no_action, false, false},
        {"discord with srv", {{"id", 1}, {"dc", true}, {"srv", "류트"}}, {}, A::no_action, true, false},
        {"hit", {{"tags", QJsonArray{"*"}}}, {.tagged_me = true}, A::no_action, true, true},
        {"own hit is no hit",
         {{"tags", QJsonArray{"*"}}},
         {.mine = true, .tagged_me = true},
         A::no_action,
         false,
         false},
    };
    for (const Case& c : cases) {
        const RowPlan p = chat_row_plan(c.item, c.f);
        EXPECT_EQ(p.action, c.action) << c.name;
        EXPECT_EQ(p.name_menu, c.menu) << c.name;
        EXPECT_EQ(p.hit, c.hit) << c.name;
        // The bar is the visible mark of a hit, so the two must come and go together.
        EXPECT_EQ(p.parts.contains(RowPart::bar), c.hit) << c.name;
    }
    // The line carries several marks at once to show which one wins when they meet.
    const QJsonObject relayed{{"ai", true}, {"fixed", "1"}, {"to_ally", true}, {"guild", "류트"}};
    RowPlan p = chat_row_plan(relayed, {.ai_tag = true});
    EXPECT_TRUE(p.parts.contains(RowPart::fixed));
    EXPECT_FALSE(p.parts.contains(RowPart::ai));       // fixed beats ai
    EXPECT_FALSE(p.parts.contains(RowPart::to_ally));  // only on the user's own line
    EXPECT_TRUE(p.parts.contains(RowPart::guild));
    // The ai mark in the item is not enough: it is shown only when the ai_tag fact is on as well.
    EXPECT_FALSE(chat_row_plan({{"ai", true}}, {}).parts.contains(RowPart::ai));
    EXPECT_TRUE(chat_row_plan({{"ai", true}}, {.ai_tag = true}).parts.contains(RowPart::ai));
    EXPECT_TRUE(chat_row_plan({}, {}).parts.contains(RowPart::gap));
    EXPECT_EQ(chat_row_plan({}, {.mine = true}).bg, "#161a2a");
    EXPECT_TRUE(chat_row_plan({{"sys", "notice"}}, {}).notice);
}
