#pragma once
// The game overlay's state held by the hub: the overlay itself, made on first use, and its open
// settings window.
#include <QPointer>
#include <QWidget>
#include <memory>

namespace dorzan {

class App;
class GameChatOverlay;

struct OverlayState {
    OverlayState();
    ~OverlayState();  // the overlay goes first: its hotkey thread is joined there
    OverlayState(const OverlayState&) = delete;
    OverlayState& operator=(const OverlayState&) = delete;

    std::unique_ptr<GameChatOverlay> ovl;  // empty until first used
    QPointer<QWidget> ovl_win;             // the open settings window
};

// Raises the open settings window, or opens one (the guild chat page's "게임 위 채팅창").
void overlay_open(App& app);

}  // namespace dorzan
