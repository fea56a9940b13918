#pragma once
// The boss-fight recorder: looks for a tracked boss's bar, times the fight, decides a clear from
// empty readings and a fail from a dark screen, keeps pictures and tells the hub through notes.
// Clock, window locator, grabber and the sink of its files and notes are injected, and pass()
// gives back the pause, so tests step it at the speed of a fake clock.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fights/bar_reader.h"

namespace dorzan {

inline constexpr double FIGHT_IDLE_GAP = 1.0;
inline constexpr double FIGHT_READ_GAP = 0.2;
inline constexpr double FIGHT_FAST_GAP = 0.1;
inline constexpr double FIGHT_LAST_GAP = 0.05;
inline constexpr double FIGHT_GONE_GAP = 0.25;
inline constexpr double FIGHT_NOGAME_GAP = 1.0;
inline constexpr double FIGHT_FULL_HP = 99.5;
inline constexpr double FIGHT_ZERO_HP = 0.1;
inline constexpr int FIGHT_ZERO_NEED = 2;
inline constexpr double FIGHT_ZERO_HOLD = 10.0;
inline constexpr double FIGHT_NEAR_HP = 5.0;
inline constexpr double FIGHT_DARK_LEVEL = 30.0;
inline constexpr double FIGHT_DARK_HOLD = 1.0;
inline constexpr double FIGHT_LOST_GIVEUP = 900.0;
inline constexpr double FIGHT_MIN_CLEAR = 120.0;
inline constexpr double FIGHT_CANCEL_HP = 1.0;
inline constexpr double FIGHT_IDLE_TOP = 0.45;
inline constexpr double FIGHT_REPORT_EVERY = 60.0;
// A reading further than this from the last one, up or down, is held back a pass for its
// confirmation: a cover that fools the reader rarely fools it twice in the same way.
inline constexpr double FIGHT_JUMP_HP = 10.0;
inline constexpr double FIGHT_HELD_NOISE = 2.0;
// A reading whose name is hidden still counts when it goes on from the fight's last reading.
inline constexpr double FIGHT_NAMELESS_STEP = 2.0;
inline constexpr const char* FIGHT_DIR = "전투기록";
inline constexpr const char* FIGHT_LOG_FILE = "전투기록_진단.txt";
inline constexpr const char* FIGHT_EVENT_FILE = "전투기록.jsonl";
inline constexpr const char* FIGHT_SHOT_DIR = "확인";

// What the recorder stands on, all replaceable.
struct FightSeams {
    std::function<double()> wall;  // epoch seconds: stamps and line times
    std::function<double()> mono;  // monotonic seconds: every duration
    std::function<double()> cpu;   // the process's processor seconds
    std::function<std::optional<GameRect>()> locate;
    std::function<std::optional<cv::Mat>(const GameRect&)> grab;  // RGB of a screen rectangle
    std::function<void()> dpi_aware;
};
// The real ones: system clocks, game_rect and Platform::grab.
FightSeams fight_system_seams();

// Where lines, events, pictures and notes go.
class FightSink {
  public:
    virtual ~FightSink() = default;
    virtual void log(const QString& line) = 0;       // a whole line with its time, no newline
    virtual void event(const QByteArray& line) = 0;  // one JSON object, no newline
    // Writes the picture under "확인"; false with the reason on failure.
    virtual bool picture(const QString& name, const cv::Mat& rgb, QString* why) = 0;
    virtual void note(const QJsonObject& note) = 0;  // never waits; may drop
};

// The arming mark: the boss last seen in a named bar, and once armed its time and picture.
struct ArmMark {
    QString boss, font;
    bool armed = false;
    double at_wall = 0, at_mono = 0;
    std::optional<cv::Mat> shot;
    BarBox box;  // where its bar stood in the idle frame
};

struct FightCand {
    double at = 0;  // monotonic
    std::optional<cv::Mat> shot;
};

// A reading held back a pass, with the time of its grab.
struct FightHeld {
    double hp = 0, at = 0;
    QString band;
};

struct FightRun {
    QString boss, font;
    double t0 = 0;   // wall-clock time of the arming
    double t0m = 0;  // the same moment on the monotonic clock
    GameRect bar;
    int w = 0;
    double hp = 100.0, hp_min = 100.0;
    QString band = QString::fromUtf8("보라");
    int zero = 0, zero_max = 0, cancel = 0;
    std::optional<FightCand> cand;
    std::optional<double> gone, dark, zero1;
    QString stamp, start_shot, start_path;
    std::vector<std::pair<double, double>> hist;
    std::optional<double> near_at, near_hp;
    QString near_shot;
    std::optional<double> zero_at;
    std::optional<cv::Mat> zero_shot, zero_bar;
    std::optional<FightHeld> held;
};

struct FightPerf {
    std::vector<double> search_ms, read_ms;
    double since_mono = 0, since_cpu = 0;
};

class FightEye {
  public:
    // The five construction steps; throws when the templates cannot be read.
    FightEye(QString folder, FightSeams seams, FightSink& sink, std::vector<NameTemplate> names);
    FightEye(QString folder, FightSeams seams, FightSink& sink);  // the templates built in

    double pass();  // one pass of the loop; gives back the pause before the next
    // The loop: each pass is due its pause after the one before began, so a late pass is caught
    // up on rather than pushing every later one back.
    [[noreturn]] void run(const std::function<void(double)>& sleep);
    void run_while(const std::function<void(double)>& sleep, const std::function<bool()>& go_on);

    // The steps, open for tests.
    bool idle_step(const GameRect& g);
    double fight_step(const GameRect& g);
    bool zero_once();
    void clear();
    // The grounds of a fail, in their order, as JSON texts.
    std::vector<std::pair<QString, QByteArray>> fail_diag(double now) const;
    void end_fight();
    void report_perf();
    double dark(const GameRect& g);

    QString shot_path(const QString& name) const;
    void log(const QString& text);
    void event(const QString& kind, std::vector<std::pair<QString, QByteArray>> fields);
    QString save_png(const QString& name, const std::optional<cv::Mat>& frame);
    void tell(const QJsonObject& note);

    const QString& state() const { return state_; }
    const std::optional<FightRun>& fight() const { return fight_; }
    const std::optional<ArmMark>& seen() const { return seen_; }
    const std::vector<NameTemplate>& names() const { return names_; }

  private:
    void start(const ArmMark& mark, const BarBox& box, const GameRect& frame_at, const QString& font,
               double score);
    // The idle frame still shows a full purple bar at the box, but for what covers it.
    bool full_under_cover(const cv::Mat& frame, const BarBox& box) const;
    std::optional<cv::Mat> grab(const GameRect& r);
    double reading(double v, const QString& band, double at, const GameRect& g);
    double no_reading(double at);
    std::optional<cv::Mat> grab_picture(const GameRect& r);
    QString time_text(double wall) const;
    QString stamp_of(double wall) const;

    QString folder_;
    FightSeams seams_;
    FightSink& sink_;
    std::vector<NameTemplate> names_;
    QString state_ = QStringLiteral("idle");
    std::optional<FightRun> fight_;
    std::optional<ArmMark> seen_;
    FightPerf perf_;
    std::optional<double> last_now_;
    bool grab_failing_ = false;
};

// Numbers as the lines print them: two decimals at most, at least one ("70.0", "12.34"); "—" for none.
QString fight_num(std::optional<double> v);
QString fight_fixed(double v, int decimals);
// A JSON object with its keys in the given order (values are JSON texts), non-ASCII as it is.
QByteArray ordered_json(const std::vector<std::pair<QString, QByteArray>>& fields);
QByteArray json_str(const QString& s);
QByteArray json_num(std::optional<double> v);  // fight_num's digits, or null
QByteArray json_int(int v);

}  // namespace dorzan
