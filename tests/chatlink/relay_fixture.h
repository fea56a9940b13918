#pragma once
// The hub with a recording shell and every request kept, for the relay client's and the relay tab's
// tests: a private data folder, a fake platform that can find the game, and the scripted reader.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "chatlink/relay_state.h"
#include "hub/app.h"
#include "hub/rec_shell.h"
#include "platform/fake/fake_platform.h"
#include "ui/platform_services.h"

namespace dorzan::test {

class RelayHubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_base_dir(dir.path());
        fake->windows = true;
    }
    void make() {
        AppOptions o;
        o.autostart = false;
        o.send_hook = [this](const QJsonObject& r) {
            sent.push_back(r);
            return link_up;
        };
        app = std::make_unique<App>(o, [this](App&) {
            auto s = std::make_unique<RecShell>();
            s->main_on = true;
            shell = s.get();
            return s;
        });
        app->relay_state().relay_program = qEnvironmentVariable("DORZAN_TEST_BIN") + "/relay_stub";
        app->me.nick = app->me.main = "LT하늘";
    }

    QTemporaryDir dir;
    FakePlatformScope fake;
    std::unique_ptr<App> app;
    RecShell* shell = nullptr;
    std::vector<QJsonObject> sent;
    bool link_up = true;
};

}  // namespace dorzan::test
