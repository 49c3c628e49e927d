/*
 * Collects debug lines in one shared list that grows only in development builds; clear empties it
 * but keeps its storage for the next lines.
 */
#include "platform/debug_draw.h"

#include "platform/engine_flags.h"
#include "platform/log.h"

namespace kelo {
namespace {

std::vector<DebugLine>& recorded() {
    static std::vector<DebugLine> lines;
    return lines;
}

}  // namespace

void DebugDraw::line(Vector3 start, Vector3 end, Color color) {
    if (engineFlags().developmentBuild) recorded().push_back({start, end, color});
}

const std::vector<DebugLine>& DebugDraw::lines() { return recorded(); }

void DebugDraw::clear() { recorded().clear(); }

}  // namespace kelo
