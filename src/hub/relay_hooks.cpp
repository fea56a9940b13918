/*
 * One function-local static, built on the first call, serves every caller.
 */
#include "hub/relay_hooks.h"

namespace dorzan {

RelayHooks& relay_hooks() {
    static RelayHooks h;
    return h;
}

}  // namespace dorzan
