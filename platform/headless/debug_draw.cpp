#include "platform/headless/recorded_debug_lines.h"

#include "platform/engine_flags.h"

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

void DebugDraw::beginFrame() { recorded().clear(); }

const std::vector<DebugLine>& RecordedDebugLines::lines() { return recorded(); }
void RecordedDebugLines::clear() { recorded().clear(); }

}  // namespace kelo
