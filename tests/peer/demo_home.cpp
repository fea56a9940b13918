// The demo account's first screens: the online count and the profile card.
#include <QJsonArray>

#include "demo.h"

using namespace dorzan::peer;

DORZAN_DEMO_FILE(home) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "online"}, {"n", 12}, {"chan", QJsonObject{{"전체", 12}, {"류트", 5}}}});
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
