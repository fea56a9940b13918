/*
 * Keeps one process-wide hub pointer, null until set and not owned here.
 */
#include "ui/kit_host.h"

namespace dorzan {

namespace {
KitHost* g_host = nullptr;
}

KitHost* kit_host() { return g_host; }
void set_kit_host(KitHost* host) { g_host = host; }

}  // namespace dorzan
