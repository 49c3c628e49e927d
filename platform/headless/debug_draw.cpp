/*
 * Collects debug lines and gizmo shapes in two process-wide lists instead of rendering them. Lines
 * are dropped at each beginFrame, while shapes gather until RecordedGizmos::clear.
 */
#include "platform/headless/recorded_drawing.h"

#include "platform/engine_flags.h"

namespace kelo {
namespace {

std::vector<DebugLine>& recorded() {
    static std::vector<DebugLine> lines;
    return lines;
}

struct GizmoState {
    Color color = Color::white();
    std::vector<GizmoShape> shapes;
};

GizmoState& gizmos() {
    static GizmoState state;
    return state;
}

}  // namespace

void DebugDraw::line(Vector3 start, Vector3 end, Color color) {
    // Outside a development build the line is discarded, so the list stays empty.
    if (engineFlags().developmentBuild) recorded().push_back({start, end, color});
}

void DebugDraw::beginFrame() { recorded().clear(); }

const std::vector<DebugLine>& RecordedDebugLines::lines() { return recorded(); }
void RecordedDebugLines::clear() { recorded().clear(); }

void Gizmos::setColor(Color color) { gizmos().color = color; }

Color Gizmos::color() { return gizmos().color; }

void Gizmos::drawSphere(Vector3 center, float radius) {
    // The current colour is copied into the shape, so a later setColor leaves it unchanged. A
    // sphere stores its radius, not its diameter, on all three axes: radius 2 becomes {2, 2, 2}.
    gizmos().shapes.push_back({GizmoShape::Kind::SolidSphere, center, {radius, radius, radius}, gizmos().color});
}

void Gizmos::drawCube(Vector3 center, Vector3 size) {
    gizmos().shapes.push_back({GizmoShape::Kind::SolidBox, center, size, gizmos().color});
}

const std::vector<GizmoShape>& RecordedGizmos::shapes() { return gizmos().shapes; }

void RecordedGizmos::clear() {
    gizmos().shapes.clear();
    gizmos().color = Color::white();
}

}  // namespace kelo
