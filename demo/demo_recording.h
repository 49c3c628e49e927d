#pragma once
// What the demo scene records for its pictures and its replay page. Every per-frame array is
// sized for the whole run before the first frame; a frame writes its slots by index.

#include <string>
#include <vector>

#include "platform/math.h"

namespace kelo {

class Skeleton;
class Transform;
struct Rig;

namespace demo {

// The bones of a skeleton that a drawing shows, each joined by a line to the nearest shown
// ancestor. Helper bones (a bone's "…Adjust" twin, twist helpers), the root and the face are
// left out; the head is drawn as a circle.
struct SkeletonLayout {
    std::vector<std::string> names;
    std::vector<int> parents;  // index of the shown parent, -1 for none
    int head = -1;             // index of the head bone, -1 when not shown

    int size() const { return int(names.size()); }
    // The shown bones of the skeleton, in skeleton order. `rig` tells the body's own bones from
    // those a worn slot brings (shown even on the head); `headBone` names the head.
    static SkeletonLayout of(const Skeleton& skeleton, const Rig& rig, const std::string& headBone);
};

struct SkeletonPose;
// The shown bones' positions in the space of `root` (the avatar's object), with the head's size.
SkeletonPose poseOf(const Skeleton& skeleton, const SkeletonLayout& layout, const Transform& root, std::string label);

// One pose of a shown skeleton. Positions are in metres.
struct SkeletonPose {
    std::string label;
    SkeletonLayout layout;
    std::vector<Vector3> positions;  // one per shown bone
    Color color = Color::black();    // the colour it is drawn in (a crowd member's skin)
    float headRadius = 0.1f;         // metres; the head is drawn as a circle above the head bone
};

// A quantity over the run, one sample per frame.
struct TimeSeries {
    std::string name;
    std::vector<float> values;
};

// A scripted step, shown on the time plots and the replay page.
struct ScriptMark {
    int frame = 0;
    std::string label;
};

struct DemoRecording {
    float fps = 60;
    int frames = 0;  // frames recorded so far

    // The player's shown bones, world positions for every frame: frame × layout.size() + bone.
    SkeletonLayout layout;
    std::vector<Vector3> bonePositions;
    // The main camera and the player's root, every frame.
    std::vector<Vector3> cameraPositions;
    std::vector<Quaternion> cameraRotations;
    float cameraFieldOfView = 60;  // degrees, vertical
    std::vector<Vector3> playerPositions;
    std::vector<Quaternion> playerRotations;
    // The minimap camera's position every frame, when the scene has one.
    std::vector<Vector3> minimapPositions;

    // The player's skeleton before and after the DNA changes, in the avatar's own space.
    SkeletonPose beforeDna, afterDna;
    // Distance of the jiggle bones from where the body alone would put them, and of the sway
    // bones from their rest, in metres.
    std::vector<TimeSeries> jiggle;
    std::vector<TimeSeries> sway;
    // The crowd in its line-up, in world space.
    std::vector<SkeletonPose> crowd;
    std::vector<ScriptMark> marks;
    // Frames of walking, turning and jumping with no rebuild in between: the plots show them
    // close up. Both included; empty when to < from.
    int movingFrom = 0, movingTo = -1;

    const Vector3* pose(int frame) const { return bonePositions.data() + size_t(frame) * size_t(layout.size()); }
};

}  // namespace demo
}  // namespace kelo
