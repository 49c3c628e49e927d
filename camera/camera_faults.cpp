/*
 * Limits camera warnings to one per problem: a flag covers a run of unsound frames until a sound
 * one clears it, while a remembered handle covers a destroyed target.
 */
#include "camera/camera_faults.h"

#include <string>

#include "platform/log.h"

namespace kelo {

void CameraFaults::unsound(const Component& camera, std::string_view why) {
    if (reportedUnsound_) return;
    reportedUnsound_ = true;
    Log::warning(std::string(camera.typeName()) + " on '" + camera.sceneObject().name() + "': " + std::string(why) +
                 "; the camera keeps its last pose.");
}

bool CameraFaults::targetLost(const Component& camera, const Ref<Transform>& target) {
    // A handle index of 0 means no target was ever set, which is not a loss.
    if (target || target.handle().index == 0) return false;
    if (!(target.handle() == reportedLostTarget_)) {
        reportedLostTarget_ = target.handle();
        Log::warning(std::string(camera.typeName()) + " on '" + camera.sceneObject().name() +
                     "': the target was destroyed; the camera stays where it is.");
    }
    return true;
}

}  // namespace kelo
