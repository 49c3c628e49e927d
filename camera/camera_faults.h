#pragma once
// How the cameras report bad input: a camera that cannot work out a sound pose keeps its last
// one and says so once, not every frame.

#include <string_view>

#include "platform/object.h"
#include "platform/scene.h"

namespace kelo {

class CameraFaults {
public:
    // Logs a warning naming the camera's component and object, the first frame of a run of
    // frames that give no sound pose.
    void unsound(const Component& camera, std::string_view why);
    // A sound frame ends the run: the next fault is logged again.
    void sound() { reportedUnsound_ = false; }

    // True when `target` was set to an object that has since been destroyed. The first frame
    // that notices a given lost target logs a warning.
    bool targetLost(const Component& camera, const Ref<Transform>& target);

private:
    bool reportedUnsound_ = false;
    Handle reportedLostTarget_;
};

}  // namespace kelo
