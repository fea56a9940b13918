/*
 * Watches the game screen for a boss health bar and times the fight from its first full look to an
 * empty bar or a blackout. run_while() repeats pass(), which sends an idle watcher to idle_step()
 * and a running fight to fight_step(), then waits out the gap it returns. Two full sightings of
 * one boss lead to start(); after that readings go through fight_step() to reading() or
 * no_reading(), and end in clear(), a fail or a dropped run. fight_ holds the running fight and
 * seen_ the sighting before it; end_fight() empties both. Results leave through the sink as log
 * lines, ordered JSON events and notes.
 */
#include "fights/fight_eye.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "ui/medal_colors.h"

namespace dorzan {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Rounds by way of printed text, so the number kept is the one fight_fixed() would show with the
// same decimals.
double round_to(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::strtod(buf, nullptr);
}

// Widens by the margin on all four sides: 200×10 at (100, 50) grown by 4 becomes 208×18 at (96,
// 46).
GameRect grown(const GameRect& r, int by) {
    return {r.left - by, r.top - by, r.width + 2 * by, r.height + 2 * by};
}

}  // namespace

QString fight_fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return QString::fromLatin1(buf);
}

// Two decimals at most and one at least: 12.50 becomes "12.5", and 12.00 stops at "12.0" because
// the loop spares a zero right after the point. No value gives a dash, which is for log lines
// only.
QString fight_num(std::optional<double> v) {
    if (!v) return u("—");
    QString s = fight_fixed(*v, 2);
    while (s.endsWith('0') && !s.endsWith(".0")) s.chop(1);
    return s;
}

// Lets Qt do the quoting and escaping by writing a one-element array, then cuts off its two
// brackets.
QByteArray json_str(const QString& s) {
    QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Handles the missing value itself, since the dash from fight_num() would not be valid JSON.
QByteArray json_num(std::optional<double> v) {
    return v ? fight_num(v).toLatin1() : QByteArray("null");
}

QByteArray json_int(int v) {
    return QByteArray::number(v);
}

// Writes the fields in the order given, which QJsonObject would not keep because it sorts its
// keys. Names are escaped here, but the values go in as they are, so they must already be JSON
// text from json_str(), json_num() and the like.
QByteArray ordered_json(const std::vector<std::pair<QString, QByteArray>>& fields) {
    QByteArray out = "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        out += json_str(fields[i].first) + ": " + fields[i].second;
    }
    return out + "}";
}

FightSeams fight_system_seams() {
    FightSeams s;
    s.wall = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    // Durations are measured on the steady clock, which does not jump when the system time is set;
    // the wall clock only dates logs, events and picture names.
    s.mono = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    s.cpu = [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
    s.locate = [] { return game_rect(); };
    s.grab = [](const GameRect& r) { return grab_rgb(r.left, r.top, r.width, r.height); };
    s.dpi_aware = [] { enable_dpi_awareness(); };
    return s;
}

FightEye::FightEye(QString folder, FightSeams seams, FightSink& sink)
    : FightEye(std::move(folder), std::move(seams), sink, {}) {}

FightEye::FightEye(QString folder, FightSeams seams, FightSink& sink, std::vector<NameTemplate> names)
    : folder_(std::move(folder)), seams_(std::move(seams)), sink_(sink) {
    if (seams_.dpi_aware) seams_.dpi_aware();  // 1: rectangles and grabs in the same pixels
    // 2: the grabber is the platform's, opened on first use with this thread's connection
    names_ = names.empty() ? load_names() : std::move(names);  // 3
    state_ = QStringLiteral("idle");                           // 4
    fight_.reset();
    seen_.reset();
    perf_.since_mono = seams_.mono();
    perf_.since_cpu = seams_.cpu ? seams_.cpu() : 0.0;
    QStringList bosses;
    for (const char* b : FIGHT_BOSSES) bosses << u(b);
    log(u("인식 시작 · 견본 %1장 · 보스 %2")
            .arg(static_cast<int>(names_.size()))
            .arg(bosses.join(u(", "))));  // 5
}

QString FightEye::time_text(double wall) const {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(wall * 1000.0)))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The common prefix of one fight's picture names, in local time. It has no year, so the same
// second of another year gives the same stamp.
QString FightEye::stamp_of(double wall) const {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(wall * 1000.0)))
        .toString(QStringLiteral("MMdd_HHmmss"));
}

// An empty name stays empty, so a picture that failed to save gives no path instead of the path of
// the folder.
QString FightEye::shot_path(const QString& name) const {
    if (name.isEmpty()) return {};
    return QDir(QDir(folder_).filePath(u(FIGHT_SHOT_DIR))).filePath(name);
}

void FightEye::log(const QString& text) {
    sink_.log(time_text(seams_.wall()) + QStringLiteral("  ") + text);
}

// Adds the kind and the time after the caller's fields, so these two come last in the written
// object. The field values must be JSON text already.
void FightEye::event(const QString& kind, std::vector<std::pair<QString, QByteArray>> fields) {
    fields.push_back({QStringLiteral("kind"), json_str(kind)});
    fields.push_back({QStringLiteral("at"), json_str(time_text(seams_.wall()))});
    sink_.event(ordered_json(fields));
}

// Returns the name only when the picture was stored, and an empty string otherwise; a lost picture
// does not stop the fight's record.
QString FightEye::save_png(const QString& name, const std::optional<cv::Mat>& frame) {
    if (!frame || frame->empty()) return {};  // the grab failed and said so already
    QString why;
    if (!sink_.picture(name, *frame, &why)) {
        log(u("그림 저장 실패 : ") + why);
        return {};
    }
    return name;
}

void FightEye::tell(const QJsonObject& note) {
    sink_.note(note);
}

// An empty picture is turned into no picture, so callers have one failure to test. Only the first
// failure of a row is logged; the next good grab, of whatever rectangle, arms the message again.
std::optional<cv::Mat> FightEye::grab(const GameRect& r) {
    std::optional<cv::Mat> m = seams_.grab ? seams_.grab(r) : std::nullopt;
    if (m && m->empty()) m.reset();
    if (!m) {
        if (!grab_failing_)
            log(u("화면을 찍지 못했습니다 : ") +
                u("%1×%2 (%3, %4) 를 잡지 못함").arg(r.width).arg(r.height).arg(r.left).arg(r.top));
        grab_failing_ = true;
    } else {
        grab_failing_ = false;
    }
    return m;
}

std::optional<cv::Mat> FightEye::grab_picture(const GameRect& r) {
    return grab(r);
}

// A failed grab reads as full brightness, so it can't pass for a blackout.
double FightEye::dark(const GameRect& g) {
    const auto m = grab(dark_box(g));
    return m ? mean_brightness(*m) : 255.0;
}

// One look at the screen; returns the seconds from the start of this pass to the start of the
// next. The "now" note goes out at most once a second, and also while the game window is missing,
// so the receiver learns of that too.
double FightEye::pass() {
    const double mono = seams_.mono();
    if (mono - perf_.since_mono >= FIGHT_REPORT_EVERY) report_perf();
    const std::optional<GameRect> g = seams_.locate ? seams_.locate() : std::nullopt;
    if (!last_now_ || mono - *last_now_ >= 1.0) {
        last_now_ = mono;
        QJsonObject n{{"kind", "now"}, {"game", g.has_value()}};
        if (fight_) {
            n["boss"] = fight_->boss;
            n["secs"] = mono - fight_->t0m;
            n["hp"] = fight_->hp;
            n["gone"] = fight_->gone.has_value();
        } else {
            n["boss"] = QJsonValue::Null;
            n["secs"] = 0.0;
            n["hp"] = QJsonValue::Null;
            n["gone"] = false;
        }
        tell(n);
    }
    if (!g) return FIGHT_NOGAME_GAP;
    if (!fight_) {
        idle_step(*g);
        return FIGHT_IDLE_GAP;
    }
    return fight_step(*g);
}

void FightEye::run(const std::function<void(double)>& sleep) {
    run_while(sleep, [] { return true; });
    for (;;) sleep(FIGHT_IDLE_GAP);
}

void FightEye::run_while(const std::function<void(double)>& sleep, const std::function<bool()>& go_on) {
    while (go_on()) {
        const double begun = seams_.mono();
        const double gap = pass();
        // The time the pass took is part of the gap: a gap of 0.5 s after 0.2 s of work sleeps 0.3
        // s, and a pass that overran is followed at once by the next. go_on is asked between
        // passes only.
        const double wait = begun + gap - seams_.mono();
        if (wait > 0) sleep(wait);
    }
}

// Looks for a boss bar while no fight runs. The first full look arms a mark with its time and
// picture; the next full look at the same boss starts the fight from that mark. A single misread
// therefore starts nothing, and the second look costs no time on the clock. Returns false only
// when the grab failed, which leaves the mark as it was.
bool FightEye::idle_step(const GameRect& g) {
    const double t_begin = seams_.mono(), wall_begin = seams_.wall();  // the grab's moment
    // The search covers the window from this row to its bottom edge. With a fraction of 0.6, a
    // window at top 100 and 1000 high is searched from 700 on, 400 high. Bar boxes found below are
    // relative to this rectangle, not to the screen.
    const int top = g.top + static_cast<int>(std::floor(g.height * FIGHT_IDLE_TOP));
    const GameRect lower{g.left, top, g.width, g.top + g.height - top};
    const auto frame = grab(lower);
    if (!frame) return false;  // counts as a pass without the game window
    const std::vector<BarBox> bars = find_bars(*frame);
    std::optional<BarBox> bar;
    NameRead name;
    // The first bar whose name reads as a boss is taken; name keeps that match after the loop and
    // is used further down.
    for (const BarBox& b : bars) {
        name = name_of(*frame, b, names_);
        if (name.boss) {
            bar = bar_extent(*frame, b);
            break;
        }
    }
    perf_.search_ms.push_back((seams_.mono() - t_begin) * 1000.0);
    if (!bar) {
        // The mark's bar still full where it stood, its name or an end under a tooltip, the pointer
        // or a number: neither a sighting nor the end of one.
        if (!seen_ || !seen_->armed || !full_under_cover(*frame, seen_->box)) seen_.reset();
        return true;
    }
    const cv::Mat crop = (*frame)(cv::Range(bar->top, bar->bottom + 1), cv::Range(bar->left, bar->right + 1));
    HpRead hp = hp_of(crop, bar->w);
    const QString boss = *name.boss, font = *name.font;
    if (hp.covered && hp.band == u(FIGHT_BANDS[0].name)) {
        // A purple bar under a tooltip or the pointer: the loss of no sighting, and a sighting only
        // when what shows of it is full already.
        if (!hp.least || *hp.least < FIGHT_FULL_HP) return true;
        hp.hp = hp.least;
    }
    // An unreadable health counts as not full. The unarmed mark left here keeps the message from
    // repeating on each pass for the same boss, and it also replaces an armed mark, so two new
    // full looks are needed.
    if (!hp.hp || *hp.hp < FIGHT_FULL_HP) {
        if (!seen_ || seen_->boss != boss)
            log(u("%1 (%2) 체력 %3 % — 100 % 가 아니라 기록하지 않습니다").arg(boss, font, fight_num(hp.hp)));
        seen_ = ArmMark{boss, font, false, 0, 0, std::nullopt, *bar};
        return true;
    }
    if (seen_ && seen_->armed && seen_->boss == boss) {
        // Copied because start() resets seen_, which would leave a reference to it dangling.
        const ArmMark mark = *seen_;
        start(mark, *bar, lower, font, name.score);
        return true;
    }
    // The times are those from before the search grab, while the picture is a new grab of the
    // whole window, not just its lower part.
    ArmMark m{boss, font, true, wall_begin, t_begin, grab_picture(g), *bar};
    seen_ = std::move(m);
    return true;
}

// Tells whether the armed bar still seems full at its old place. The box comes from an earlier
// frame, and the window may have shrunk since, so it is checked against this frame first: OpenCV
// throws on a crop outside the picture.
bool FightEye::full_under_cover(const cv::Mat& frame, const BarBox& box) const {
    if (box.w <= 0 || box.left < 0 || box.top < 0 || box.right >= frame.cols || box.bottom >= frame.rows)
        return false;
    const HpRead hp =
        hp_of(frame(cv::Range(box.top, box.bottom + 1), cv::Range(box.left, box.right + 1)), box.w);
    // A covered purple bar may be full; the next clear look tells.
    if (hp.covered) return hp.band == u(FIGHT_BANDS[0].name);
    return hp.hp && *hp.hp >= FIGHT_FULL_HP;
}

// Opens the fight with the time and picture of the first sighting, while font, score and box come
// from the second.
void FightEye::start(const ArmMark& mark, const BarBox& box, const GameRect& at, const QString& font,
                     double score) {
    FightRun f;
    f.boss = mark.boss;
    f.font = font;
    f.t0 = mark.at_wall;
    f.t0m = mark.at_mono;
    f.stamp = stamp_of(f.t0);
    f.start_shot = f.stamp + u("_시작_") + f.boss + u(".png");
    const QString saved = save_png(f.start_shot, mark.shot);
    f.start_path = shot_path(saved);
    // From grab coordinates to screen coordinates. fight_step() reads this fixed rectangle until
    // the fight ends and does not search for the bar again.
    f.bar = {at.left + box.left, at.top + box.top, box.w, box.h};
    f.w = box.w;
    fight_ = std::move(f);
    state_ = QStringLiteral("fight");
    seen_.reset();
    log(u("▶ 시작 : %1 (%2, 닮은 정도 %3) · 막대 %4×%5 · 그림 %6")
            .arg(fight_->boss, font, fight_fixed(score, 2))
            .arg(fight_->bar.width)
            .arg(fight_->bar.height)
            .arg(saved));
    event(QStringLiteral("start"),
          {{"boss", json_str(fight_->boss)}, {"font", json_str(font)}, {"shot", json_str(saved)}});
    tell({{"kind", "start"}, {"boss", fight_->boss}, {"font", font}});
}

// One pass of a running fight: the blackout is judged first, then the bar is read and doubtful
// readings are filtered before reading() acts on them. clear(), end_fight(), reading() and
// no_reading() can destroy the fight, so f must not be touched after a call that ended it.
double FightEye::fight_step(const GameRect& g) {
    FightRun& f = *fight_;
    const double now = seams_.mono();
    const auto dark_grab = grab(dark_box(g));
    if (!dark_grab) return FIGHT_NOGAME_GAP;  // a pass that saw nothing changes nothing
    const double light = mean_brightness(*dark_grab);
    const QString light_text = fight_fixed(light, 0);
    if (light < FIGHT_DARK_LEVEL) {
        // Keeps the moment the dark began. It must last FIGHT_DARK_HOLD before anything is
        // decided, and the bar is not read meanwhile; one bright pass resets it.
        if (!f.dark) f.dark = now;
        if (now - *f.dark < FIGHT_DARK_HOLD) return FIGHT_GONE_GAP;
        if (!f.cand && zero_once())
            log(u("암전 (밝기 %1) — 0 % 를 한 번 본 뒤라 클리어로 봅니다").arg(light_text));
        if (f.cand) {
            log(u("암전 (밝기 %1) — 빈 막대를 본 뒤라 클리어로 확정합니다").arg(light_text));
            clear();
            return FIGHT_IDLE_GAP;
        }
        if (f.hp_min >= FIGHT_FULL_HP) {
            log(u("암전 (밝기 %1) — 체력이 줄기 전이라 '시작 전' 으로 비웁니다").arg(light_text));
        } else {
            // The time runs to the start of the dark, so the hold is not counted in it.
            const double secs = *f.dark - f.t0m;
            auto diag = fail_diag(now);
            diag.push_back({QStringLiteral("light"), json_num(round_to(light, 1))});
            // fail_diag() gives seven fields with tail at index 6, and light was pushed behind it.
            // Rotating from index 6 swaps these two, so a field added there before tail must move
            // this number as well.
            std::rotate(diag.begin() + 6, diag.end() - 1, diag.end());  // light sits before tail
            const QByteArray diag_json = ordered_json(diag);
            log(u("✖ 실패 : %1 · 암전 (밝기 %2) · %3초 · 마지막 체력 %4 %")
                    .arg(f.boss, light_text, fight_fixed(secs, 1), fight_num(f.hp)));
            log(u("   판정 근거 : ") + QString::fromUtf8(diag_json));
            event(QStringLiteral("fail"), {{"boss", json_str(f.boss)},
                                           {"font", json_str(f.font)},
                                           {"secs", json_num(round_to(secs, 2))},
                                           {"hp", json_num(f.hp)}});
            tell({{"kind", "fail"},
                  {"boss", f.boss},
                  {"font", f.font},
                  {"secs", round_to(secs, 2)},
                  {"hp", f.hp},
                  {"diag", QJsonDocument::fromJson(diag_json).object()}});
        }
        end_fight();
        return FIGHT_IDLE_GAP;
    }
    f.dark.reset();

    const double t_read = seams_.mono();  // the reading's moment: its grab's
    const auto frame = grab(f.bar);
    if (!frame) return FIGHT_NOGAME_GAP;  // counts as a pass without the game window
    HpRead hp = hp_of(*frame, f.w);
    if (hp.hp) {
        const NameRead n =
            name_of(*frame, BarBox{0, frame->cols - 1, 0, frame->rows - 1, frame->cols, frame->rows}, names_);
        // Another boss's name is no reading, and so is a bar without letters. Letters that read
        // as no name (the pointer or a number over it) leave the fight's bar when the reading
        // goes on from the last one; a bar gone leaves the background, which reads as anything.
        if (n.boss ? *n.boss != f.boss : !n.text || !(std::abs(*hp.hp - f.hp) <= FIGHT_NAMELESS_STEP))
            hp = HpRead{};
    }
    perf_.read_ms.push_back((seams_.mono() - t_read) * 1000.0);
    // Pairs of seconds since the start and health, with -1 for a pass without a reading. On
    // reaching 121 entries the oldest 41 go, leaving 80, more than the 60 that fail_diag() uses at
    // most.
    f.hist.push_back({round_to(t_read - f.t0m, 2), hp.hp ? round_to(*hp.hp, 1) : -1.0});
    if (f.hist.size() > 120) f.hist.erase(f.hist.begin(), f.hist.end() - 80);

    // Picks the gap by health. reading() ends with the same steps, so change both together.
    auto pace = [](double v) {
        return v < FIGHT_NEAR_HP ? FIGHT_LAST_GAP : v < 20.0 ? FIGHT_FAST_GAP : FIGHT_READ_GAP;
    };
    // Nothing is changed here, so a held reading outlasts the cover and can still be confirmed
    // afterwards.
    if (hp.covered) return pace(f.hp);  // the bar is there, its end hidden: wait for a clear look
    if (!hp.hp) {
        f.held.reset();
        return no_reading(t_read);
    }
    const double v = *hp.hp;
    // A sudden change needs a second look. If 60 % falls to 20 % and that exceeds the jump limit,
    // 20 is held; when 19.8 follows and the difference is within the noise, 20 and then 19.8 go to
    // reading(). A reading that doesn't agree drops the held one and is judged afresh below.
    if (f.held) {
        const FightHeld h = *f.held;
        f.held.reset();
        if (std::abs(v - h.hp) <= FIGHT_HELD_NOISE) {
            // Confirmed: the held reading is acted on at its own moment, then this one.
            const double pause = reading(h.hp, h.band, h.at, g);
            // The held reading may have ended the fight, and the second call would then work on an
            // empty fight_.
            if (!fight_) return pause;
            return reading(v, *hp.band, t_read, g);
        }
    }
    if (v > f.hp + FIGHT_CANCEL_HP || v < f.hp - FIGHT_JUMP_HP) {
        // Against the fall beyond noise: held for the next pass to confirm.
        f.held = FightHeld{v, t_read, *hp.band};
        // Paced by the lower of the two, so a drop towards zero is checked again at the gap of the
        // low value.
        return pace(std::min(f.hp, v));
    }
    return reading(v, *hp.band, t_read, g);
}

// Handles a pass without a bar. After an empty bar was seen this is the clear, timed at the zero
// and not at this moment; otherwise the fight waits, and is dropped once the bar has been gone
// longer than FIGHT_LOST_GIVEUP. f.gone keeps the first missing pass until reading() sees the bar
// again.
double FightEye::no_reading(double now) {
    FightRun& f = *fight_;
    if (!f.gone) {
        f.gone = now;
        log(u("막대 사라짐 (마지막 %1 %)").arg(fight_num(f.hp)));
    }
    if (!f.cand && zero_once()) log(u("0 % 를 한 번 본 뒤 막대가 사라져 클리어로 봅니다"));
    if (f.cand) {
        clear();
        return FIGHT_IDLE_GAP;
    }
    if (now - *f.gone > FIGHT_LOST_GIVEUP) {
        log(u("막대가 900초 동안 안 보여 이번 판을 버립니다"));
        end_fight();
        return FIGHT_IDLE_GAP;
    }
    return FIGHT_GONE_GAP;
}

// Acts on an accepted reading; now is the moment that reading was taken, which for a held one lies
// a pass or more back. Returns the gap to the next pass, or the idle gap when this reading ended
// the fight.
double FightEye::reading(double v, const QString& band, double now, const GameRect& g) {
    FightRun& f = *fight_;
    if (f.gone) {
        log(u("막대 다시 보임 (%1초 뒤) · %2 %").arg(fight_fixed(now - *f.gone, 1), fight_num(v)));
        f.gone.reset();
    }
    if (band != f.band) {
        const QString name = f.stamp + u("_") + band + u("_") + fight_fixed(v, 1) + u(".png");
        save_png(name, grab_picture(grown(f.bar, 4)));
        log(u("체력 구간 %1 → %2 · %3 %").arg(f.band, band, fight_num(v)));
        f.band = band;
    }
    f.hp = v;
    f.hp_min = std::min(f.hp_min, v);
    // Taken once per fight: a later rise above the limit doesn't clear it, so the time is that of
    // the first reading below.
    if (v < FIGHT_NEAR_HP && !f.near_at) {
        f.near_at = now;
        f.near_hp = v;
        f.near_shot = save_png(f.stamp + u("_5퍼센트_") + f.boss + u(".png"), grab_picture(g));
        log(u("5 % 아래 : %1초 · 체력 %2 % · 그림 %3")
                .arg(fight_fixed(now - f.t0m, 2), fight_num(v), f.near_shot));
    }
    if (v <= FIGHT_ZERO_HP) {
        ++f.zero;
        f.zero_max = std::max(f.zero_max, f.zero);
        // The first zero of a row sets the end time and takes both pictures at once, because the
        // screen may have moved on by the time a second zero confirms it.
        if (f.zero == 1 && !f.cand) {
            if (!f.zero1) f.zero1 = now;
            f.zero_at = now;
            f.zero_shot = grab_picture(g);
            f.zero_bar = grab_picture(grown(f.bar, 4));
        }
        if (f.zero >= FIGHT_ZERO_NEED && !f.cand) {
            // The candidate's time is the first zero, not the confirming one: zeros at 300.0 and
            // 300.2 end the fight at 300.0.
            f.cand = FightCand{*f.zero_at, f.zero_shot};
            save_png(f.stamp + u("_0퍼센트.png"), f.zero_bar);
            log(u("막대가 빔 (두 번) → 클리어 후보 (%1초)").arg(fight_fixed(*f.zero_at - f.t0m, 2)));
        }
        if (f.cand && now - f.cand->at >= FIGHT_ZERO_HOLD) {
            log(u("빈 막대가 10초 넘게 이어져 클리어로 확정합니다"));
            clear();
            return FIGHT_IDLE_GAP;
        }
    } else if (v > FIGHT_CANCEL_HP) {
        if (f.cand) {
            log(u("클리어 후보 취소 : 체력이 다시 %1 %").arg(fight_num(v)));
            ++f.cancel;
        }
        f.cand.reset();
        f.zero = 0;
        f.zero1.reset();
    } else if (!f.cand) {
        f.zero = 0;
    }
    if (v < FIGHT_NEAR_HP) return FIGHT_LAST_GAP;
    if (v < 20.0) return FIGHT_FAST_GAP;
    return FIGHT_READ_GAP;
}

// Makes a candidate out of one unconfirmed zero when the bar or the light goes before a second.
// Callers check first that there is no candidate yet. The time is zero_at, the start of the latest
// row of zeros, which may be later than zero1.
bool FightEye::zero_once() {
    FightRun& f = *fight_;
    // A zero grab was taken (its picture may have failed): the single zero stands for the end.
    if (!f.zero1 || !f.zero_at) return false;
    f.cand = FightCand{*f.zero_at, f.zero_shot};
    save_png(f.stamp + u("_0퍼센트.png"), f.zero_bar);
    return true;
}

// Collects the grounds of a fail as JSON fields. Times count back from the start of the dark when
// there is one, and a missing moment becomes null.
std::vector<std::pair<QString, QByteArray>> FightEye::fail_diag(double now) const {
    const FightRun& f = *fight_;
    const double ref = f.dark ? *f.dark : now;
    QByteArray tail = "[";
    std::vector<std::pair<double, double>> keep;
    // Keeps the last 8 seconds before the reference: with a start at 100 and dark from 160,
    // entries from second 52 on.
    for (const auto& h : f.hist)
        if (h.first >= ref - f.t0m - 8.0) keep.push_back(h);
    if (keep.size() > 60) keep.erase(keep.begin(), keep.end() - 60);
    for (size_t i = 0; i < keep.size(); ++i) {
        if (i) tail += ", ";
        tail +=
            "[" + json_num(round_to(keep[i].first, 1)) + ", " + json_num(round_to(keep[i].second, 1)) + "]";
    }
    tail += "]";
    auto opt1 = [](std::optional<double> v) { return v ? json_num(round_to(*v, 1)) : QByteArray("null"); };
    return {{"last", json_num(round_to(f.hp, 1))},
            {"min", json_num(round_to(f.hp_min, 1))},
            {"near", opt1(f.near_at ? std::optional<double>(ref - *f.near_at) : std::nullopt)},
            {"zero_max", json_int(f.zero_max)},
            {"cancel", json_int(f.cancel)},
            {"gone", opt1(f.gone ? std::optional<double>(ref - *f.gone) : std::nullopt)},
            {"tail", tail}};
}

// Ends the fight as a clear; f.cand must be set. Runs shorter than FIGHT_MIN_CLEAR are dropped
// with a log line only, without an event or a note.
void FightEye::clear() {
    FightRun& f = *fight_;
    const double secs = f.cand->at - f.t0m;
    if (secs < FIGHT_MIN_CLEAR) {
        log(u("버림 : %1 %2초 — 120초보다 짧아 보스가 아닌 것으로 봄 (중간 보스 등)")
                .arg(f.boss, fight_fixed(secs, 2)));
        end_fight();
        return;
    }
    const QString end_shot = save_png(f.stamp + u("_끝_") + f.boss + u(".png"), f.cand->shot);
    // Rounded before it is split into minutes and seconds: 179.996 becomes 180.00 and shows as 3
    // and "00.00", where splitting first would give 2 and "60.00".
    const double total = round_to(secs, 2);
    const int m = static_cast<int>(std::floor(total / 60.0));
    QString near;
    std::optional<double> near_secs;
    if (f.near_at) {
        near_secs = round_to(*f.near_at - f.t0m, 2);
        near = u(" · 5 % → 0 % %1초 (5 % 아래 %2초)")
                   .arg(fight_fixed(f.cand->at - *f.near_at, 2), fight_fixed(*f.near_at - f.t0m, 2));
    }
    char ss[32];
    std::snprintf(ss, sizeof ss, "%05.2f", total - 60.0 * m);
    log(u("★ 클리어 : %1 (%2) · %3분 %4초%5 · 끝 그림 %6")
            .arg(f.boss, f.font)
            .arg(m)
            .arg(QString::fromLatin1(ss), near, end_shot));
    event(QStringLiteral("clear"), {{"boss", json_str(f.boss)},
                                    {"font", json_str(f.font)},
                                    {"secs", json_num(total)},
                                    {"start_shot", json_str(f.start_shot)},
                                    {"end_shot", json_str(end_shot)},
                                    {"near_secs", json_num(near_secs)},
                                    {"near_hp", json_num(f.near_hp)},
                                    {"near_shot", json_str(f.near_shot)}});
    tell({{"kind", "clear"},
          {"boss", f.boss},
          {"font", f.font},
          {"secs", total},
          {"near_secs", near_secs ? QJsonValue(*near_secs) : QJsonValue()},
          {"shots",
           QJsonObject{
               {"start", f.start_path}, {"near", shot_path(f.near_shot)}, {"end", shot_path(end_shot)}}}});
    // Must come last, as f refers to the fight destroyed here.
    end_fight();
}

// Clearing the sighting too means the next fight needs two new full looks.
void FightEye::end_fight() {
    fight_.reset();
    state_ = QStringLiteral("idle");
    seen_.reset();
}

// Reports the work since the last report and starts a new interval, which also keeps the two lists
// from growing without end.
void FightEye::report_perf() {
    const double mono = seams_.mono();
    const double cpu = seams_.cpu ? seams_.cpu() : 0.0;
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0.0 : s / static_cast<double>(v.size());
    };
    const double max_search =
        perf_.search_ms.empty() ? 0.0 : *std::max_element(perf_.search_ms.begin(), perf_.search_ms.end());
    // Processor seconds over elapsed seconds: 3 in 60 is 5 %. The lower bound prevents a division
    // by zero.
    const double use = (cpu - perf_.since_cpu) / std::max(0.001, mono - perf_.since_mono) * 100.0;
    log(u("성능 (1분) : 찾기 %1번 평균 %2ms 최대 %3ms · 읽기 %4번 평균 %5ms · CPU %6% (한 코어 기준) · 상태 "
          "%7")
            .arg(static_cast<int>(perf_.search_ms.size()))
            .arg(fight_fixed(mean(perf_.search_ms), 0), fight_fixed(max_search, 0))
            .arg(static_cast<int>(perf_.read_ms.size()))
            .arg(fight_fixed(mean(perf_.read_ms), 1), fight_fixed(use, 1), state_));
    perf_ = FightPerf{{}, {}, mono, cpu};
}

}  // namespace dorzan
