/*
 * Draws a sphere at the marker and, while it is selected, flattens the two corners into one axis
 * plane, writes both positions back to the scene and draws the box between them.
 */
#include "camera/plotview_boundaries_gizmo.h"

#include "camera/plotview_helpers.h"
#include "platform/debug_draw.h"
#include "platform/engine_flags.h"

namespace kelo {
namespace {

bool editing() { return engineFlags().editor && !engineFlags().runningGame; }

}  // namespace

void PlotviewBoundariesGizmo::onDrawGizmos() {
    if (!editing()) return;
    Gizmos::setColor(kMarkerColor);
    Gizmos::drawSphere(transform().position(), GizmoRadius);
}

void PlotviewBoundariesGizmo::onDrawGizmosSelected() {
    if (!editing()) return;
    Gizmos::setColor(kAreaColor);
    Vector3 topLeft = transform().position();
    Vector3 bottomRight = OtherResizer->position();
    AxisDetails axis1, axis2;
    float closeValue = 0;
    // For corners (0, 5, 0) and (10, 7, 20) the y difference of 2 is least, so the second becomes
    // (10, 5, 20) and the box is flat in y.
    PlotviewHelpers::AlignVectorsOnNearestPlane(topLeft, bottomRight, axis1, axis2, closeValue);
    transform().setPosition(topLeft);
    OtherResizer->setPosition(bottomRight);
    Gizmos::drawCube((topLeft + bottomRight) * 0.5f, PlotviewHelpers::DistanceToScale(bottomRight - topLeft));
}

}  // namespace kelo
