// The demo account's first screens: the online count, friends and badges, the profile card.
#include <QJsonArray>

#include "demo.h"

using namespace dorzan::peer;

namespace {
QJsonArray friends_list() {
    return {
        QJsonObject{{"nick", "LT바람"}, {"online", true}, {"mob", false}, {"seen", "2026-12-15T08:00:00Z"}},
        QJsonObject{{"nick", "WF달빛"}, {"online", true}, {"mob", true}, {"seen", "2026-12-15T07:30:00Z"}},
        QJsonObject{{"nick", "MD새벽"}, {"online", false}, {"mob", false}, {"seen", "2026-12-14T21:10:00Z"}}};
}
}  // namespace

DORZAN_DEMO_FILE(home) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "online"}, {"n", 12}, {"chan", QJsonObject{{"전체", 12}, {"류트", 5}}}});
    });
    demo_on("friends", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "friends"},
                {"friends", friends_list()},
                {"incoming", QJsonArray{}},
                {"outgoing", QJsonArray{}},
                {"blocked", QJsonArray{}}});
        c.send({{"ev", "counts"}, {"requests", 0}, {"notes", 1}});
    });
    demo_on("horn_words", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "horn_words"}, {"set", false}, {"words", QJsonArray{}}, {"srv", QJsonArray{}}});
    });
    demo_on("horn_hides", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "horn_hides"}, {"list", QJsonArray{}}});
    });
    // The home page's own requests: the user's profile card and the Discord link.
    demo_on("profile", [](Conn& c, const Frame& f, DemoCtx&) {
        c.send({{"ev", "profile"},
                {"nick", f.obj.value("nick").toString()},
                {"online", true},
                {"main", "엘나"},
                {"sub", "세바"},
                {"guild", ""},
                {"word", "저녁마다 보스 돕니다"},
                {"times", QJsonArray{"저녁", "새벽"}},
                {"places", QJsonArray{}},
                {"awards", QJsonArray{}},
                {"medal", "none"},
                {"crowns", QJsonArray{}},
                {"clear", QJsonObject{}}});
    });
    demo_on("discord_me", [](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "discord"}, {"linked", false}, {"name", ""}, {"ready", true}, {"just", false}});
    });
}
