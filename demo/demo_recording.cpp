/*
 * Chooses which bones of a skeleton are worth drawing and captures them as a pose.
 * SkeletonLayout::of fixes the names, the parent links and the head's index; poseOf then looks the
 * bones up again by name, so one layout can serve the same avatar after a rebuild has replaced its
 * transforms. Names, parents and positions run in parallel, and an index means the same bone in
 * each.
 */
#include "demo/demo_recording.h"

#include <string_view>
#include <utility>

#include "platform/avatar/assets.h"
#include "platform/avatar/skeleton.h"
#include "platform/scene.h"

namespace kelo::demo {

namespace {

// A helper that only carries a DNA adjustment or a twist: "SpineAdjust" beside "Spine".
bool isHelper(std::string_view name, const Transform* parent) {
    if (name.find("Twist") != std::string_view::npos) return true;
    if (!parent) return false;
    const std::string_view parentName = parent->sceneObject().name();
    // 6 is the length of "Adjust", so the name must be the parent's plus that ending:
    // "SpineAdjust" counts under "Spine" but not under "Hips".
    return name.size() == parentName.size() + 6 && name.starts_with(parentName) && name.ends_with("Adjust");
}

}  // namespace

SkeletonLayout SkeletonLayout::of(const Skeleton& skeleton, const Rig& rig, const std::string& headBone) {
    auto rigBone = [&rig](std::string_view name) -> const RigBone* {
        for (const RigBone& b : rig.bones)
            if (b.name == name) return &b;
        return nullptr;
    };
    const Transform* head = skeleton.boneTransform(nameHash(headBone));

    SkeletonLayout layout;
    std::vector<std::pair<const Transform*, int>> shown;  // transform → index in the layout
    for (const Skeleton::Bone& bone : skeleton.bones()) {
        const Transform* t = bone.transform.get();
        const RigBone* body = rigBone(bone.name);
        // The rig's root stands on the ground and shows nothing.
        if (!t || (body && body->parent < 0)) continue;
        const bool onHead = head && t != head && t->isChildOf(*head);
        if (isHelper(bone.name, t->parent()) || (onHead && body)) continue;
        // Climbs past bones that were left out to the nearest one already in the layout; the
        // skeleton must therefore list a parent before its children.
        int parent = -1;
        for (const Transform* p = t->parent(); p && parent < 0; p = p->parent())
            for (const auto& [transform, index] : shown)
                if (transform == p) parent = index;
        if (t == head) layout.head = layout.size();
        shown.emplace_back(t, layout.size());
        layout.names.push_back(bone.name);
        layout.parents.push_back(parent);
    }
    return layout;
}

SkeletonPose poseOf(const Skeleton& skeleton, const SkeletonLayout& layout, const Transform& root, std::string label) {
    SkeletonPose pose;
    pose.label = std::move(label);
    pose.layout = layout;
    for (const std::string& name : layout.names) {
        const Transform* bone = skeleton.boneTransform(nameHash(name));
        // A bone that is missing still gets an entry, at zero, so positions stay in step with the
        // names.
        pose.positions.push_back(bone ? root.inverseTransformPoint(bone->position()) : Vector3{});
    }
    // The head's size follows its adjustment bone, which the head-size DNA scales.
    if (layout.head >= 0) {
        const std::string& head = layout.names[size_t(layout.head)];
        const Transform* sized = skeleton.boneTransform(nameHash(head + "Adjust"));
        if (!sized) sized = skeleton.boneTransform(nameHash(head));
        if (sized) pose.headRadius = 0.11f * sized->lossyScale().y / root.lossyScale().y;
    }
    return pose;
}

}  // namespace kelo::demo
