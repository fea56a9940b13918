#pragma once
// How many of a map's window pointers still point at a window.

namespace dorzan {

template <class Map>
int live_count(const Map& windows) {
    int n = 0;
    for (const auto& w : windows)
        if (w) ++n;
    return n;
}

}  // namespace dorzan
