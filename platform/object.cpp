#include "platform/object.h"

namespace kelo {
namespace {

using detail::ObjectSlot;

struct Registry {
    std::vector<ObjectSlot> slots{1};  // slot 0 stays empty: the none handle
    std::vector<uint32_t> free;

    Handle add(Object* object) {
        uint32_t index;
        if (!free.empty()) {
            index = free.back();
            free.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
            detail::objectSlots = slots.data();
            detail::objectSlotCount = uint32_t(slots.size());
        }
        slots[index].object = object;
        return {index, slots[index].generation};
    }

    void remove(Handle handle) {
        ObjectSlot& slot = slots[handle.index];
        slot.object = nullptr;
        ++slot.generation;
        ++detail::objectsDestroyed;
        free.push_back(handle.index);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Object::Object() : handle_(registry().add(this)) {}
Object::Object(const Object&) : handle_(registry().add(this)) {}
Object::~Object() { registry().remove(handle_); }

void Object::resolve(std::span<const Handle> handles, std::span<Object*> objects) {
    // Without a branch per handle: an index outside the table reads the empty slot 0, whose
    // object is null, as the none handle does.
    const Registry& r = registry();
    const ObjectSlot* slots = r.slots.data();
    const size_t count = r.slots.size();
    for (size_t i = 0; i < handles.size(); ++i) {
        const Handle handle = handles[i];
        const ObjectSlot& slot = slots[handle.index < count ? handle.index : 0];
        objects[i] = slot.generation == handle.generation ? slot.object : nullptr;
    }
}

}  // namespace kelo
