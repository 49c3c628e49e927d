#pragma once
// Vector and axis routines of the minimap's editor aids: sizing an object by its rendered
// size, and laying two corner points in the nearest axis plane.

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace kelo {

enum class Axis : int { X = 0, Y = 1, Z = 2, Null = 3 };
enum class AxisDirection : int { POSITIVE = 0, NEGATIVE = 1, Null = 2 };

// An axis and which way along it one point lies from another.
struct AxisDetails {
    Axis axis = Axis::X;
    AxisDirection axisDirection = AxisDirection::POSITIVE;
    friend constexpr bool operator==(AxisDetails, AxisDetails) = default;
};

// The height span found under the minimap (kept with the minimap's types; nothing fills it).
struct CameraHeightInfo {
    float topmost = 0;
    float lowermost = 0;
    float delta = 0;
    bool foundAHit = false;
};

class PlotviewHelpers {
public:
    // newSize scaled component-wise by (1, 1, 1): newSize unchanged.
    static Vector3 DistanceToScale(Vector3 newSize);
    // Rescales the object so that its renderer's world box becomes newSize. An axis on which
    // the box has no size keeps its scale (no size can be reached by scaling it). Throws
    // ConfigurationError when the object has no renderer.
    static void DistanceToScale(Transform& transform, Vector3 newSize);
    // The component named by axis; 0 for Null.
    static float GetAxisValue(Vector3 vector3, Axis axis);
    // Moves bottomRight into the axis plane through topLeft that lies nearest to both points:
    // the axis along which they differ least (ties go to x, then y). closeValue is topLeft's
    // coordinate on that axis; axis1 and axis2 are the other two axes in x, y, z order, each
    // POSITIVE when bottomRight lies further along it than topLeft, else NEGATIVE. When no
    // difference is the least (a NaN coordinate), both axes are (Null, Null), closeValue is 0
    // and the points are left as they are.
    static void AlignVectorsOnNearestPlane(Vector3& topLeft, Vector3& bottomRight, AxisDetails& axis1,
                                           AxisDetails& axis2, float& closeValue);
    // A vector with axis1Value on axis1, axis2Value on axis2 and axis3Value on the first of x,
    // y, z left over. When axis1 and axis2 are the same, the second value wins there.
    static Vector3 CreateVectorBasedOnAxis(Axis axis1, float axis1Value, Axis axis2, float axis2Value,
                                           float axis3Value);
    // Sets vec's component on axis to value and takes axis out of axises; Null changes nothing.
    static void AssignValueToAxis(Vector3& vec, Axis axis, float value, std::vector<Axis>& axises);
};

}  // namespace kelo
