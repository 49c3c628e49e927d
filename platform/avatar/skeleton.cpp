#include "platform/avatar/skeleton.h"

#include <algorithm>

namespace kelo {

Skeleton& Skeleton::operator=(const Skeleton& other) {
    bones_ = other.bones_;
    byHash_ = other.byHash_;
    boneLists_.clear();
    return *this;
}

void Skeleton::addBone(std::string name, Transform& transform) {
    const NameHash hash = nameHash(name);
    Bone bone{hash, std::move(name), Ref<Transform>(transform), transform.localPosition(),
              transform.localRotation(), transform.localScale()};
    boneLists_.clear();
    if (int index = find(hash); index >= 0) {
        bones_[size_t(index)] = std::move(bone);
        return;
    }
    bones_.push_back(std::move(bone));
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    byHash_.insert(at, {hash, int(bones_.size()) - 1});
}

void Skeleton::removeBone(NameHash hash) {
    const int index = find(hash);
    if (index < 0) return;
    boneLists_.clear();
    bones_.erase(bones_.begin() + index);
    std::erase_if(byHash_, [hash](const auto& entry) { return entry.first == hash; });
    for (auto& entry : byHash_)
        if (entry.second > index) --entry.second;
}

int Skeleton::find(NameHash hash) const {
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    return at != byHash_.end() && at->first == hash ? at->second : -1;
}

Transform* Skeleton::live(NameHash hash) const {
    const int index = find(hash);
    return index < 0 ? nullptr : bones_[size_t(index)].transform.get();
}

SceneObject* Skeleton::boneObject(NameHash hash) const {
    Transform* t = live(hash);
    return t ? &t->sceneObject() : nullptr;
}

Transform* Skeleton::boneTransform(NameHash hash) const { return live(hash); }

const Skeleton::Bone* Skeleton::bone(NameHash hash) const {
    const int index = find(hash);
    return index < 0 ? nullptr : &bones_[size_t(index)];
}

void Skeleton::setScale(NameHash hash, Vector3 scale) {
    if (Transform* t = live(hash)) t->setLocalScale(scale);
}

void Skeleton::addPosition(NameHash hash, Vector3 offset, float weight) {
    if (Transform* t = live(hash)) t->setLocalPosition(t->localPosition() + offset * weight);
}

void Skeleton::setRotation(NameHash hash, Quaternion rotation) {
    if (Transform* t = live(hash)) t->setLocalRotation(rotation);
}

Skeleton::BoneList& Skeleton::boneList(std::span<const NameHash> bones) const {
    for (BoneList& list : boneLists_)
        if (list.bones == bones.data() && list.transforms.size() == bones.size()) return list;
    BoneList list{bones.data(), std::vector<Handle>(bones.size()), std::vector<Object*>(bones.size()), 0};
    for (size_t i = 0; i < bones.size(); ++i)
        if (const int index = find(bones[i]); index >= 0) list.transforms[i] = bones_[size_t(index)].transform.handle();
    Object::resolve(list.transforms, list.objects);
    list.checkedAt = Object::destroyedCount();
    return boneLists_.emplace_back(std::move(list));
}

std::span<Object* const> Skeleton::liveObjects(std::span<const NameHash> bones) const {
    BoneList& list = boneList(bones);
    if (list.checkedAt != Object::destroyedCount()) {
        Object::resolve(list.transforms, list.objects);
        list.checkedAt = Object::destroyedCount();
    }
    return list.objects;
}

void Skeleton::resetToRest() {
    for (const Bone& bone : bones_) {
        if (Transform* t = bone.transform.get()) {
            t->setLocalPosition(bone.restPosition);
            t->setLocalRotation(bone.restRotation);
            t->setLocalScale(bone.restScale);
        }
    }
}

}  // namespace kelo
