// The guild-chat relay end to end on an X server: the hub starts the real reader worker, which finds
// the game-window fixture, links on the phrase typed in its chat, then reports each new line once,
// answers a picture and a correction, carries on after a kill -9 without a line twice or lost, and
// ends on its own when told to quit.
#include <signal.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <map>
#include <random>

#include "chatlink/line_find.h"
#include "chatlink/relay_client.h"
#include "chatlink/relay_state.h"
#include "chatlink/relay_worker.h"
#include "community/guild_state.h"
#include "hub/worker_pipe.h"
#include "kit_util.h"
#include "relay_fixture.h"
#include "support/game_window.h"
#include "support/wait_events.h"

using namespace dorzan;
using dorzan::test::wait_events;

namespace {

const QJsonObject STYLE{{"font", "나눔고딕"}, {"color", "#1ec636"}, {"scale", 100}, {"size", 16}};
const QString PHRASE = QStringLiteral("도르잔 연동 하늘바다새벽");
constexpr kit::Colour CHAT{0x1e, 0xc6, 0x36};
constexpr int W = 1280, H = 720;

class RelayX11 : public test::RelayHubTest {
  protected:
    void SetUp() override {
        RelayHubTest::SetUp();
        make();
        look.font_path = kit::gothic();
        look.size = 16;
        look.panel = kit::Colour{18, 20, 26};
        look.panel_w = 560;
    }
    void TearDown() override {
        if (app) relay_stop(*app);
    }
    kit::KitFrame frame() const {
        const size_t from = lines.size() > 7 ? lines.size() - 7 : 0;
        const std::vector<kit::KitLine> last(lines.begin() + std::ptrdiff_t(from), lines.end());
        return kit::make_frame(look, last, W, H, 24);
    }
    void show() {
        shown = frame();
        game.show_frame(shown.frame);
        ASSERT_TRUE(game.wait_painted());
    }
    kit::KitLine add_line() {
        kit::KitLine l = kit::random_line(rng, 12 + int(rng() % 14));
        l.colour = CHAT;
        lines.push_back(l);
        return l;
    }
    // Every line the hub sent up (name, text), in order.
    std::vector<std::pair<QString, QString>> relayed() const {
        std::vector<std::pair<QString, QString>> out;
        for (const QJsonObject& r : sent)
            if (r.value("do").toString() == "relay_lines")
                for (const QJsonValue& v : r.value("lines").toArray())
                    out.emplace_back(v["name"].toString(), v["text"].toString());
        return out;
    }
    int times_relayed(const kit::KitLine& l) const {
        int n = 0;
        for (const auto& [name, text] : relayed()) n += text == l.msg;
        return n;
    }
    std::optional<QJsonObject> request(const QString& kind, const QString& field, const QJsonValue& v) const {
        for (const QJsonObject& r : sent)
            if (r.value("do").toString() == kind && r.value(field) == v) return r;
        return std::nullopt;
    }

    test::GameWindow game{QSize(W, H)};
    kit::Look look;
    std::mt19937 rng{21};
    std::vector<kit::KitLine> lines;
    kit::KitFrame shown;
};

}  // namespace

TEST_F(RelayX11, LinksReadsEachLineOnceAnswersAndSurvivesAKill) {
    ASSERT_FALSE(kit::gothic().isEmpty());
    for (int i = 0; i < 4; ++i) add_line();
    lines.push_back(kit::link_line(QStringLiteral("하늘"), PHRASE, CHAT));
    game.show();
    game.move_client({30, 30});
    show();

    app->guild_state().guild =
        QJsonObject{{"name", "별빛"}, {"relay", QJsonObject{{"on", true}, {"use", true}, {"share", true}}}};
    app->relay_state().relay_opt.set = STYLE;
    app->relay_state().relay_opt.phrase = PHRASE;
    relay_sync(*app);
    ASSERT_TRUE(app->relay_state().relay_proc) << "the reader did not start";
    // A link under the sanitizers on a shared machine takes a while.
    ASSERT_TRUE(wait_events(
        [&] { return app->relay_state().relay_opt.cal.has_value() && app->relay_state().relay_st == "ok"; },
        600000))
        << "not linked; state " << app->relay_state().relay_st.toStdString();
    EXPECT_EQ(app->relay_state().relay_opt.cal->value("key").toString(), "나눔고딕|100|16");
    EXPECT_EQ(app->relay_state().relay_opt.cal->value("size").toInt(), 16);

    // New lines one at a time: each reaches the service once; what was on screen at the link does not.
    std::vector<kit::KitLine> fresh;
    for (int i = 0; i < 5; ++i) {
        fresh.push_back(add_line());
        show();
        ASSERT_TRUE(wait_events([&] { return times_relayed(fresh.back()) > 0; }, 120000))
            << "line " << i << " not relayed: " << fresh.back().text().toStdString();
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(times_relayed(lines[i]), 0) << lines[i].text().toStdString();

    // The service asks for a line's picture: a PNG of the line's crop.
    const auto [name, text] = relayed().back();
    app->on_event({{"ev", "relay_img"}, {"tok", "t1"}, {"name", name}, {"text", text}});
    ASSERT_TRUE(wait_events([&] { return request("relay_img", "tok", "t1").has_value(); }, 60000));
    const QImage png = QImage::fromData(
        QByteArray::fromBase64(request("relay_img", "tok", "t1")->value("png").toString().toLatin1()), "PNG");
    ASSERT_FALSE(png.isNull()) << "no picture";
    {
        const GameRect grab = relay_grab_rect({0, 0, W, H});
        const cv::Mat lower = shown.frame.rowRange(grab.top, H);
        const int top = shown.lines.back().top - grab.top;
        std::optional<LineBox> box;
        for (const LineBox& b : find_lines(lower, Rgb{CHAT[0], CHAT[1], CHAT[2]}, 90))
            if (b.y0 >= top - 2 && b.y0 <= top + shown.pitch) box = b;
        ASSERT_TRUE(box);
        EXPECT_EQ(png.height(), std::min(lower.rows - 1, box->y1 + 3) - std::max(0, box->y0 - 3) + 1);
        EXPECT_EQ(png.width(), std::min(lower.cols - 1, box->x1 + 9) - std::max(0, box->x0 - 8) + 1);
    }

    // A correction of that line: the worker learns from it and answers.
    QString fixed = text;
    fixed[fixed.size() - 1] = fixed.back() == QChar(u'가') ? QChar(u'나') : QChar(u'가');
    app->on_event({{"ev", "relay_fix"}, {"id", 77}, {"name", name}, {"text", text}, {"fixed", fixed}});
    ASSERT_TRUE(wait_events([&] { return request("relay_fix_done", "id", 77).has_value(); }, 120000));

    // kill -9 mid-chat: the successor carries on from the last frame; two lines came in the gap.
    const qint64 first = app->relay_state().relay_proc->pid();
    ::kill(pid_t(first), SIGKILL);
    fresh.push_back(add_line());
    fresh.push_back(add_line());
    show();
    ASSERT_TRUE(wait_events(
        [&] { return app->relay_state().relay_proc && app->relay_state().relay_proc->pid() != first; },
        60000))
        << "no successor";
    for (int i = 0; i < 2; ++i) {
        fresh.push_back(add_line());
        show();
        ASSERT_TRUE(wait_events([&] { return times_relayed(fresh.back()) > 0; }, 120000))
            << "line after the kill not relayed: " << fresh.back().text().toStdString();
    }
    ASSERT_TRUE(
        wait_events([&] { return times_relayed(fresh[5]) > 0 && times_relayed(fresh[6]) > 0; }, 60000));
    for (const kit::KitLine& l : fresh) EXPECT_EQ(times_relayed(l), 1) << l.text().toStdString();

    // Told to quit, the worker ends by itself, before any kill (taken from the hub, which would
    // otherwise restart it).
    std::unique_ptr<WorkerProc> proc = std::move(app->relay_state().relay_proc);
    ASSERT_TRUE(proc->send({{"cmd", "quit"}}));
    ASSERT_TRUE(wait_events([&] { return !proc->alive(); }, 30000)) << "the worker did not end on quit";
    EXPECT_EQ(proc->exit_code().value_or(-1), 0);
    proc->stop(std::nullopt, 0, 500);
}
