/*
 * Keeps the one shared flag set, built on the first call.
 */
#include "platform/engine_flags.h"

namespace kelo {

EngineFlags& engineFlags() {
    static EngineFlags flags;
    return flags;
}

}  // namespace kelo
