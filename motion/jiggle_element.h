#pragma once
// One bone of a jiggling body region and the state of its spring.

#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace kelo {

// A plain record, one per driven bone; the region controllers fill it and step it. Laid out by
// when the game reads it: the first cache line holds what re-seating the bone after a rebuild
// reads and writes (the bone, its axis, the settings, the size and the dynamic point), the
// second the rest of what a step reads (its hints and its spring's state), the third the label,
// which no frame reads.
struct alignas(64) JiggleElement {
    Ref<Transform> Bone;                    // the bone driven by this element
    Vector3 BoneAxis{0, 0, 1};              // local axis of the target point and of the stretch
    float Stiffness = 0;                    // spring constant
    float Mass = 0;                         // divides the force
    float Damping = 0;                      // velocity gain is scaled by (1 - damping)
    float Gravity = 0;                      // a tenth of it pulls down each step
    float SideStretch = 0;                  // shrink per unit of lag on the side axes
    float FrontStretch = 0;                 // growth per unit of lag on the bone axis
    float AnatomyScaleFactor = 1;           // size factor from DNA; multiplies the whole scale
    Vector3 DynamicPosition;                // the dynamic point, world space
    bool SquashAndStretch = true;           // whether the step sets the bone's scale

    alignas(64) Vector3 UpDirection{-1, 0, 0};  // local up hint when the bone is turned
    Vector3 ExtraRotation{67, 0, -90};          // corrective Euler degrees, in the bone's own axes
    Vector3 Force;                              // last step's force
    Vector3 Velocity;                           // carried from step to step
    Vector3 Acceleration;                       // last step's acceleration

    alignas(64) std::string BoneType;  // "breast" or "butt"; informational
};

}  // namespace kelo
