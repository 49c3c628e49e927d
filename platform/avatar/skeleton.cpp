#include "platform/avatar/skeleton.h"

#include <algorithm>
#include <array>

namespace kelo {

void Skeleton::addBone(std::string name, Transform& transform) {
    const NameHash hash = nameHash(name);
    Bone bone{hash, std::move(name), Ref<Transform>(transform), transform.localPosition(),
              transform.localRotation(), transform.localScale()};
    if (int index = find(hash); index >= 0) {
        bones_[size_t(index)] = std::move(bone);
        return;
    }
    slotTables_.clear();
    bones_.push_back(std::move(bone));
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    byHash_.insert(at, {hash, int(bones_.size()) - 1});
}

void Skeleton::removeBone(NameHash hash) {
    const int index = find(hash);
    if (index < 0) return;
    slotTables_.clear();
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

std::span<const int> Skeleton::slotsOf(std::span<const NameHash> bones) const {
    for (const SlotTable& table : slotTables_)
        if (table.bones == bones.data() && table.slots.size() == bones.size()) return table.slots;
    SlotTable table{bones.data(), std::vector<int>(bones.size())};
    for (size_t i = 0; i < bones.size(); ++i) table.slots[i] = find(bones[i]);
    return slotTables_.emplace_back(std::move(table)).slots;
}

void Skeleton::liveTransforms(std::span<const int> slots, std::span<Transform*> transforms) const {
    constexpr size_t kBatch = 32;
    std::array<Handle, kBatch> handles;
    std::array<Object*, kBatch> objects;
    for (size_t start = 0; start < slots.size(); start += kBatch) {
        const size_t n = std::min(kBatch, slots.size() - start);
        for (size_t i = 0; i < n; ++i) {
            const int slot = slots[start + i];
            handles[i] = slot < 0 ? Handle{} : bones_[size_t(slot)].transform.handle();
        }
        Object::resolve(std::span(handles.data(), n), std::span(objects.data(), n));
        for (size_t i = 0; i < n; ++i) transforms[start + i] = static_cast<Transform*>(objects[i]);
    }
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
