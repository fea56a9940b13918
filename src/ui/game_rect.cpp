/*
 * Chooses one game window from a window list and returns its client rectangle. Candidates are
 * filtered by state, title and client size, then ranked. game_rect hands the platform's current
 * list to pick_game_window, which works on whatever list it is given; a failed listing and a list
 * without a match both yield nothing.
 */
#include <algorithm>

#include "ui/platform_services.h"

namespace dorzan {

namespace {
const QString& game_title() {
    static const QString t = QString::fromUtf8("케르노아");
    return t;
}
}  // namespace

std::optional<GameRect> pick_game_window(const QVector<WindowRecord>& windows) {
    struct Candidate {
        GameRect rect;
        bool exact;
        qint64 area;
        int order;
    };
    static const QString own = QString::fromUtf8("도르잔"), tools = QString::fromUtf8("거들개");
    std::vector<Candidate> found;
    for (int i = 0; i < windows.size(); ++i) {
        const WindowRecord& w = windows[i];
        if (w.failed || !w.visible || w.iconic) continue;
        const QString title = w.title.trimmed();
        if (title.isEmpty()) continue;
        if (!title.contains(game_title()) && !title.toLower().contains("kernoa")) continue;
        if (title.contains(own) || title.contains(tools)) continue;
        // Both limits must be exceeded: a client area of 300 by 600 is dropped, one of 301 by 201
        // stays.
        if (w.client_width <= 300 || w.client_height <= 200) continue;
        const bool exact = title == game_title() || title == QLatin1String("Kernoa");
        // The width is widened to 64 bits before the product, so the area cannot overflow an int.
        found.push_back({{w.client_left, w.client_top, w.client_width, w.client_height},
                         exact,
                         static_cast<qint64>(w.client_width) * w.client_height,
                         i});
    }
    if (found.empty()) return std::nullopt;
    // Exact titles first, then the largest client area; ties keep the front-to-back order.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        // An exact title of 400 by 300 therefore beats a partial match of 1920 by 1080.
        if (a.exact != b.exact) return a.exact;
        return a.area > b.area;
    });
    return found.front().rect;
}

std::optional<GameRect> game_rect() {
    const auto windows = platform().list_windows();
    if (!windows) return std::nullopt;
    return pick_game_window(*windows);
}

}  // namespace dorzan
