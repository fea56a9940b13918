#pragma once
// The relay client's state held by the hub, and the reader of its settings file.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "ui/relay_fonts.h"

namespace dorzan {

class FrameQueue;
class WorkerProc;

inline constexpr const char* RELAY_FILE = "이어받기.json";
inline constexpr int RELAY_GLYPH_EVERY = 600;  // seconds between glyph bank checks

// The guild-chat reader's settings: each nothing when missing.
struct RelayOptions {
    std::optional<bool> share;
    std::optional<QJsonObject> cal;  // RelayCalibration
    std::optional<QJsonObject> set;  // RelayChatStyle
    std::optional<QString> phrase;
    bool operator==(const RelayOptions&) const = default;
};

// The relay tab's progress widgets, animated in place by the progress tick.
struct RelayProgWidgets {
    QPointer<QWidget> spin, bar, fill, step, sec;
};

struct RelayState {
    QString relay_program;  // the reader's program; empty: this executable (tests: a stub)
    RelayOptions relay_opt;
    QString relay_st = QStringLiteral("off");
    QString relay_why;
    std::optional<QJsonObject> relay_done;  // {hit, n, learned, at}
    QJsonObject relay_info;                 // {count, people}
    std::optional<std::pair<bool, QString>> relay_told;
    std::unique_ptr<WorkerProc> relay_proc;  // the reader worker while one is held
    std::shared_ptr<FrameQueue> relay_q;     // its notes; made at the first start, kept for the run
    QJsonObject relay_prog;                  // link progress {stage, frac, t0}
    std::optional<RelayProgWidgets> relay_prog_w;
    int relay_spin = 0;
    // The last frame's texts and the sent maps of the running worker, handed to its successor
    // after an unexpected death.
    QJsonObject relay_memo;
    bool relay_resync = false;            // the next start follows an unexpected death
    bool relay_ticking = false;           // the progress tick is scheduled
    bool relay_timers = false;            // the poll, heartbeat and glyph tick run
    std::function<double()> relay_clock;  // epoch seconds; empty: the system clock
};

}  // namespace dorzan
