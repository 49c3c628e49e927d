#pragma once
// A scene-editor aid that marks the area the minimap covers with two corner markers: a sphere
// at each marker, and, while this marker is selected, the flat box between it and the other
// corner, both corners laid in the axis plane nearest to them. Draws only while editing, never
// in a running game.

#include "platform/component.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace kelo {

class PlotviewBoundariesGizmo final : public Component {
    KELO_COMPONENT(PlotviewBoundariesGizmo)
public:
    static constexpr Color kMarkerColor{0.48f, 0.33f, 0.54f, 0.8f};
    static constexpr Color kAreaColor{0.39f, 0.58f, 0.92f, 0.7f};

    float GizmoRadius = 100;      // radius of the marker sphere, world units
    Ref<Transform> OtherResizer;  // the opposite corner marker; set in the scene

protected:
    void onDrawGizmos() override;
    // Moves both markers into their nearest common axis plane and draws the area between them.
    // Throws MissingReferenceError when OtherResizer is not set.
    void onDrawGizmosSelected() override;
};

}  // namespace kelo
