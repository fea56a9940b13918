// The demo account's first screen: the online count.
#include "demo.h"

using namespace dorzan::peer;

DORZAN_DEMO_FILE(home) {
    demo_on_hello([](Conn& c, const Frame&, DemoCtx&) {
        c.send({{"ev", "online"}, {"n", 12}, {"chan", QJsonObject{{"전체", 12}, {"류트", 5}}}});
    });
}
