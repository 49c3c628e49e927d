/*
 * Fits boxes to sizes and points to axis planes. AlignVectorsOnNearestPlane finds the axis on
 * which two points differ least, moves the second point into the first one's plane and reports the
 * other two axes with their directions. CreateVectorBasedOnAxis builds a vector from axis and
 * value pairs, using AssignValueToAxis to strike each used axis off a list so that a leftover one
 * can take the third value.
 */
#include "camera/plotview_helpers.h"

#include <algorithm>
#include <cmath>

#include "platform/rendering.h"

namespace kelo {
namespace {

// Equal coordinates count as NEGATIVE.
AxisDirection direction(float from, float to) { return to > from ? AxisDirection::POSITIVE : AxisDirection::NEGATIVE; }

}  // namespace

Vector3 PlotviewHelpers::DistanceToScale(Vector3 newSize) { return scale(newSize, Vector3::one()); }

void PlotviewHelpers::DistanceToScale(Transform& transform, Vector3 newSize) {
    const Renderer* renderer = transform.sceneObject().getComponent<Renderer>();
    if (!renderer)
        throw ConfigurationError("PlotviewHelpers.DistanceToScale: '" + transform.sceneObject().name() +
                                 "' has no renderer to measure.");
    const Vector3 s = renderer->bounds().size;
    Vector3 l = transform.localScale();
    // Treats the box's size as proportional to the local scale on the same axis: a box 4 wide at
    // scale 2 gets scale 10 * 2 / 4 = 5 to become 10 wide.
    for (int axis = 0; axis < 3; ++axis)
        if (s[axis] != 0) l[axis] = newSize[axis] * l[axis] / s[axis];
    transform.setLocalScale(l);
}

float PlotviewHelpers::GetAxisValue(Vector3 vector3, Axis axis) {
    switch (axis) {
        case Axis::X: return vector3.x;
        case Axis::Y: return vector3.y;
        case Axis::Z: return vector3.z;
        default: return 0;
    }
}

void PlotviewHelpers::AlignVectorsOnNearestPlane(Vector3& topLeft, Vector3& bottomRight, AxisDetails& axis1,
                                                 AxisDetails& axis2, float& closeValue) {
    const float differences[3] = {std::fabs(topLeft.x - bottomRight.x), std::fabs(topLeft.y - bottomRight.y),
                                  std::fabs(topLeft.z - bottomRight.z)};
    // The first value is the start, as a NaN there makes every later test fail.
    float least = differences[0];
    if (differences[1] < least) least = differences[1];
    if (differences[2] < least) least = differences[2];

    axis1 = {Axis::Null, AxisDirection::Null};
    axis2 = {Axis::Null, AxisDirection::Null};
    closeValue = 0;
    // A NaN equals nothing, itself included, so a NaN in the x difference ends at -1, while one in
    // y or z alone just loses to the other axes.
    const int plane = differences[0] == least ? 0 : differences[1] == least ? 1 : differences[2] == least ? 2 : -1;
    if (plane < 0) return;

    closeValue = topLeft[plane];
    bottomRight[plane] = closeValue;
    // Plane 0 leaves axes 1 and 2, plane 1 leaves 0 and 2, plane 2 leaves 0 and 1; the casts below
    // need Axis to keep the numbering of the vector's components.
    const int first = plane == 0 ? 1 : 0;
    const int second = plane == 2 ? 1 : 2;
    axis1 = {Axis(first), direction(topLeft[first], bottomRight[first])};
    axis2 = {Axis(second), direction(topLeft[second], bottomRight[second])};
}

Vector3 PlotviewHelpers::CreateVectorBasedOnAxis(Axis axis1, float axis1Value, Axis axis2, float axis2Value,
                                                 float axis3Value) {
    Vector3 v;
    std::vector<Axis> axises = {Axis::X, Axis::Y, Axis::Z};
    AssignValueToAxis(v, axis1, axis1Value, axises);
    AssignValueToAxis(v, axis2, axis2Value, axises);
    // With X and Z given, Y is left and takes axis3Value; with X given twice, Y takes it and z
    // keeps its initial value.
    if (!axises.empty()) AssignValueToAxis(v, axises.front(), axis3Value, axises);
    return v;
}

void PlotviewHelpers::AssignValueToAxis(Vector3& vec, Axis axis, float value, std::vector<Axis>& axises) {
    if (axis != Axis::X && axis != Axis::Y && axis != Axis::Z) return;
    vec[int(axis)] = value;
    auto it = std::find(axises.begin(), axises.end(), axis);
    if (it != axises.end()) axises.erase(it);
}

}  // namespace kelo
