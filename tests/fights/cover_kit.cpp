/*
 * Turns seeds into specs for covered health bars, scores readings of the rendered frames against
 * their truth, and runs a recorder on a scripted picture. A spec from cover_spec is meant to be
 * rendered to a Frame, which tally reads and counts into a Tally; add merges such counts. KitFight
 * takes another path: its grab asks the script for a spec once a new second begins, renders it and
 * serves cut-outs until the second changes. covered_fight_spec fits such a script, since its
 * result depends on the second and the seed alone.
 */
#include "cover_kit.h"

#include <cmath>

#include "ui/medal_colors.h"

namespace barkit {

const char* cover_name(Cover c) {
    switch (c) {
        case Cover::none:
            return "none";
        case Cover::digits:
            return "digits";
        case Cover::tooltip:
            return "tooltip";
        case Cover::pointer:
            return "pointer";
        case Cover::stb_name:
            return "stb_name";
    }
    return "?";
}

namespace {
const double DIGIT_SIZES[] = {0.8, 1.0, 1.3};
const double TIP_SIZES[] = {0.6, 1.0, 1.4};
const double TIP_ALPHAS[] = {0.7, 0.85, 1.0};
}  // namespace

// The draws before the switch are the same for each kind, so one seed gives the same window, boss
// and health under different covers. A new draw up there shifts all the later ones.
Spec cover_spec(Cover c, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const int sizes[][2] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    const double scales[] = {0.8, 1.0, 1.25, 1.5};
    Spec s;
    const auto& sz = sizes[rng() % 5];
    s.width = sz[0];
    s.height = sz[1];
    s.ui = scales[rng() % 4];
    s.boss = static_cast<int>(rng() % 4);
    s.font = static_cast<int>(rng() % 2);
    const int band = static_cast<int>(rng() % 7);  // five bands, the last 5 %, empty
    // Band 2 with u = 0.5 gives 40 + 0.01 + 9.995 = 50.005. The added 0.01 keeps bands 0 to 5 off
    // their lower edge, so only band 6 is exactly empty.
    s.hp = band < 5 ? 80.0 - 20.0 * band + 0.01 + u(rng) * 19.99 : band == 5 ? 0.01 + u(rng) * 4.99 : 0.0;
    s.seed = static_cast<unsigned>(rng());
    s.damage = 1 + static_cast<int>(rng() % 3);  // always some above the bar
    switch (c) {
        case Cover::none:
            break;
        case Cover::digits:
            s.damage_cross = true;
            s.damage_font = static_cast<int>(rng() % 2);
            s.damage_size = DIGIT_SIZES[rng() % 3];
            break;
        case Cover::tooltip:
            s.tooltip = true;
            s.tooltip_size = TIP_SIZES[rng() % 3];
            s.tooltip_alpha = TIP_ALPHAS[rng() % 3];
            break;
        case Cover::pointer:
            s.cursor = true;
            s.cursor_shape = static_cast<int>(rng() % 4);
            if (rng() % 3 == 0)
                s.cursor_at = cv::Point2d(0.03 + 0.1 * u(rng), 0.2 + 0.5 * u(rng));  // the name
            break;
        case Cover::stb_name:
            s.name_draw = 1;
            break;
    }
    return s;
}

void Tally::add(const Tally& o) {
    frames += o.frames;
    hp_ok += o.hp_ok;
    named += o.named;
    unread += o.unread;
    above += o.above;
    false_zero += o.false_zero;
    wrong_boss += o.wrong_boss;
}

// The frame must carry a true health, which is dereferenced unchecked. Health and name are scored
// apart, so a frame can miss one and still count for the other.
void tally(Tally& t, const Frame& f, const std::vector<dorzan::NameTemplate>& names) {
    using namespace dorzan;
    const cv::Mat bar = f.rgb(f.truth.bar).clone();
    const HpRead r = hp_of(bar, bar.cols);
    const double truth = *f.truth.hp;
    ++t.frames;
    if (!r.hp) ++t.unread;
    // With a truth of 50, a reading of 50.1 is ok and 50.3 is above; 49.7 raises neither and shows
    // only as a gap against frames.
    if (r.hp && std::abs(*r.hp - truth) <= 0.2) ++t.hp_ok;
    if (r.hp && *r.hp > truth + 0.2) ++t.above;
    if (r.hp && *r.hp <= FIGHT_ZERO_HP && truth > FIGHT_ZERO_HP) ++t.false_zero;
    const NameRead n = name_of(bar, {0, bar.cols - 1, 0, bar.rows - 1, bar.cols, bar.rows}, names);
    const QString boss = QString::fromUtf8(FIGHT_BOSSES[static_cast<size_t>(f.truth.boss)]);
    if (n.boss && *n.boss == boss) ++t.named;
    if (n.boss && *n.boss != boss) ++t.wrong_boss;
}

std::vector<QJsonObject> FightLog::of(const char* kind) const {
    std::vector<QJsonObject> out;
    for (const auto& n : notes)
        if (n.value("kind").toString() == QLatin1String(kind)) out.push_back(n);
    return out;
}

// The seams capture this, so the object must stay where it was built for as long as the eye uses
// them.
KitFight::KitFight(std::function<Spec(double)> s, std::function<double()> clock,
                   const std::vector<dorzan::NameTemplate>& names)
    : script(std::move(s)), now(std::move(clock)) {
    using namespace dorzan;
    FightSeams seams;
    seams.wall = [this] { return 1765000000.0 + now(); };
    seams.mono = [this] { return 500.0 + now(); };
    seams.cpu = [] { return 0.0; };
    seams.locate = [this] { return std::optional<GameRect>(GameRect{0, 0, W, H}); };
    seams.grab = [this](const GameRect& r) -> std::optional<cv::Mat> {
        const double second = std::floor(now());
        if (!shown_ || shown_->first != second) shown_ = {second, render(script(second)).rgb};
        const cv::Rect want(r.left, r.top, r.width, r.height);
        // A rectangle reaching past the picture counts as a failed grab; cutting it out of the
        // matrix would throw.
        if ((want & cv::Rect(0, 0, W, H)) != want) return std::nullopt;
        return shown_->second(want).clone();
    };
    eye = std::make_unique<FightEye>("/tmp/kit", seams, sink, names);
}

Spec covered_fight_spec(double t, unsigned seed) {
    Spec s =
        kit_fight_spec(std::floor(t), 1280, 720, static_cast<int>(seed % 4), static_cast<int>(seed / 4 % 2));
    if (t < 0) s.bar = false;  // before the fight: no bar yet
    const int sec = static_cast<int>(std::floor(t));
    // Reseeding for each second makes the cover independent of the order of calls. Seed 1 at
    // second 5 starts from 7924.
    std::mt19937 rng(seed * 7919u + static_cast<unsigned>(sec));
    std::uniform_real_distribution<double> u(0, 1);
    const bool busy = sec < 4 || (sec >= 100 && sec < 137);
    if (!s.bar || u(rng) > (busy ? 0.7 : 0.35)) return s;
    // No damage numbers fly before the boss takes damage.
    const unsigned kind = static_cast<unsigned>(rng() % 3);
    // At full health a draw of 0 is drawn again as 1 or 2, leaving tooltip and pointer equally
    // likely.
    switch (s.hp >= 100.0 && kind == 0 ? 1 + rng() % 2 : kind) {
        case 0:
            s.damage = 1 + static_cast<int>(rng() % 3);
            s.damage_cross = true;
            s.damage_font = static_cast<int>(rng() % 2);
            s.damage_size = 0.8 + 0.5 * u(rng);
            break;
        case 1:
            s.tooltip = true;
            s.tooltip_size = 0.6 + 0.8 * u(rng);
            s.tooltip_alpha = 0.7 + 0.3 * u(rng);
            break;
        default:
            s.cursor = true;
            s.cursor_shape = static_cast<int>(rng() % 4);
            if (rng() % 2) s.cursor_at = cv::Point2d(0.03 + 0.1 * u(rng), 0.2 + 0.5 * u(rng));
            break;
    }
    return s;
}

}  // namespace barkit
