#pragma once
// Covered bars of the kit, by kind, and the tallies of reading them as a fight reads (the bar's
// own rectangle); and a replayed kit fight through the real recorder on a clock the caller
// drives, with random covers. Shared by the kit's tests and the fights benchmark.
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bar_kit.h"
#include "fights/bar_reader.h"
#include "fights/fight_eye.h"

namespace barkit {

enum class Cover { none, digits, tooltip, pointer, stb_name };
inline constexpr Cover COVERS[] = {Cover::none, Cover::digits, Cover::tooltip, Cover::pointer,
                                   Cover::stb_name};
const char* cover_name(Cover c);

// A frame of that kind: window size, UI scale, boss, font and health drawn from the seed, the
// health spread evenly over the five bands, the last 5 % and the empty bar.
Spec cover_spec(Cover c, unsigned seed);

struct Tally {
    int frames = 0, hp_ok = 0, named = 0;
    int unread = 0;      // no reading
    int above = 0;       // readings above the truth by more than 0.2
    int false_zero = 0;  // a zero reading of a bar that is not empty
    int wrong_boss = 0;
    void add(const Tally& o);
};
void tally(Tally& t, const Frame& f, const std::vector<dorzan::NameTemplate>& names);

// What the recorder told and logged.
struct FightLog : dorzan::FightSink {
    QStringList lines;
    std::vector<QJsonObject> notes;
    void log(const QString& l) override { lines << l.mid(21); }
    void event(const QByteArray&) override {}
    bool picture(const QString&, const cv::Mat&, QString*) override { return true; }
    void note(const QJsonObject& n) override { notes.push_back(n); }
    std::vector<QJsonObject> of(const char* kind) const;
};

// The real recorder against a kit game of 1280 × 720 whose picture is the script's for each whole
// second; `now` is the fight's time in seconds, which the caller moves (a fake clock) or reads
// off a real one.
struct KitFight {
    std::function<Spec(double)> script;
    std::function<double()> now;
    FightLog sink;
    std::unique_ptr<dorzan::FightEye> eye;
    int W = 1280, H = 720;
    KitFight(std::function<Spec(double)> s, std::function<double()> clock,
             const std::vector<dorzan::NameTemplate>& names);

  private:
    std::optional<std::pair<double, cv::Mat>> shown_;
};

// A seeded kit fight with covers: digits across the bar, tooltips, the pointer (on the name
// too), in random stretches, busier near the start and the end. Its truth: the first second
// whose bar is under 5 % (118) and the first with the empty bar (123), on the script's time.
Spec covered_fight_spec(double t, unsigned seed);
inline constexpr double KIT_NEAR_AT = 118.0, KIT_ZERO_AT = 123.0;

}  // namespace barkit
