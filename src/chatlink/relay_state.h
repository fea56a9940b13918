#pragma once
// The relay client's state held by the hub, and the reader of its settings file.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "hub/worker_pipe.h"

namespace dorzan {

inline constexpr const char* RELAY_FILE = "이어받기.json";
// The reader's two font files, shipped with the program.
inline constexpr const char* RELAY_FONT_FILES[] = {"NanumGothicBold.ttf", "Kernoa_Classic_TTF.ttf"};

// The guild-chat reader's settings: each nothing when missing.
struct RelayOptions {
    std::optional<bool> share;
    std::optional<QJsonObject> cal;  // RelayCalibration
    std::optional<QJsonObject> set;  // RelayChatStyle
    std::optional<QString> phrase;
    bool operator==(const RelayOptions&) const = default;
};

// Reads "이어받기.json" once; a missing, unreadable or malformed file gives all four as nothing.
RelayOptions relay_load();

struct RelayState {
    RelayOptions relay_opt;
    std::unique_ptr<WorkerProc> relay_proc;  // the reader worker while one is held
    std::shared_ptr<FrameQueue> relay_q;     // its notes; made at the first start, kept for the run
    QJsonObject relay_prog;                  // link progress {stage, frac, t0}
};

}  // namespace dorzan
