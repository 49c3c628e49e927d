// Template copies whose components copy their references in every way a component's copy can:
// into vectors that grow, by assignment, by move, through temporaries that die during the copy,
// inside other containers, and made again from the raw object. Each copied reference to the
// template's subtree must point at the copy's counterpart, the others must stay, and under the
// address sanitizer no copy may write into memory freed while the template was being copied.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/world.h"

namespace kelo {
namespace {

constexpr int kBones = 6;

// What every holder below refers to, in one order: the template's bones, then an object
// outside the template.
class RefHolder : public Component {
public:
    virtual std::vector<Object*> targets() const = 0;
};

// Default copy: the Refs of a vector copied as a whole.
class PlainList final : public RefHolder {
    KELO_COMPONENT(PlainList)
public:
    std::vector<Ref<Transform>> refs;
    std::vector<Object*> targets() const override { return resolve(refs); }
    template <class C>
    static std::vector<Object*> resolve(const C& refs) {
        std::vector<Object*> out;
        for (const auto& r : refs) out.push_back(r.get());
        return out;
    }
};

// A vector filled one by one, growing (and moving its Refs) as it goes.
class GrowingList final : public RefHolder {
    KELO_COMPONENT(GrowingList)
public:
    std::vector<Ref<Transform>> refs;
    GrowingList() = default;
    GrowingList(const GrowingList& other) : RefHolder(other) {
        for (const Ref<Transform>& r : other.refs) refs.push_back(r);
    }
    std::vector<Object*> targets() const override { return PlainList::resolve(refs); }
};

// Refs default-made, then assigned in the copy's body, some from a moved temporary.
class AssignedInBody final : public RefHolder {
    KELO_COMPONENT(AssignedInBody)
public:
    std::vector<Ref<Transform>> refs;
    AssignedInBody() = default;
    AssignedInBody(const AssignedInBody& other) : RefHolder(other) {
        refs.resize(other.refs.size());
        for (size_t i = 0; i < refs.size(); ++i) {
            if (i % 2) {
                refs[i] = other.refs[i];
            } else {
                Ref<Transform> temporary = other.refs[i];
                refs[i] = std::move(temporary);
            }
        }
    }
    std::vector<Object*> targets() const override { return PlainList::resolve(refs); }
};

// Refs that pass through containers which die or shrink during the copy: a scratch list built
// and cleared, an element erased from the front (the rest move down), a list moved in whole.
class ThroughTemporaries final : public RefHolder {
    KELO_COMPONENT(ThroughTemporaries)
public:
    std::vector<Ref<Transform>> refs;
    ThroughTemporaries() = default;
    ThroughTemporaries(const ThroughTemporaries& other) : RefHolder(other) {
        {
            std::vector<Ref<Transform>> scratch = other.refs;
            for (int i = 0; i < 3; ++i) scratch.insert(scratch.end(), other.refs.begin(), other.refs.end());
            scratch.clear();
        }
        std::vector<Ref<Transform>> shifted = other.refs;
        shifted.insert(shifted.begin(), Ref<Transform>());
        shifted.erase(shifted.begin());
        std::vector<Ref<Transform>> kept(shifted);
        shifted.clear();
        shifted.shrink_to_fit();
        refs = std::move(kept);
    }
    std::vector<Object*> targets() const override { return PlainList::resolve(refs); }
};

// Refs held in other containers: a map by name, optionals, a deque grown at the front, a
// function's capture.
class InContainers final : public RefHolder {
    KELO_COMPONENT(InContainers)
public:
    std::map<int, Ref<Transform>> byIndex;
    std::vector<std::optional<Ref<Transform>>> optionals;
    std::deque<Ref<Transform>> deque;
    std::function<Object*()> lastTarget;
    InContainers() = default;
    InContainers(const InContainers& other) : RefHolder(other), byIndex(other.byIndex), lastTarget(other.lastTarget) {
        for (const auto& o : other.optionals) optionals.push_back(o);
        for (auto it = other.deque.rbegin(); it != other.deque.rend(); ++it) deque.push_front(*it);
    }
    void set(const std::vector<Ref<Transform>>& refs) {
        for (size_t i = 0; i < refs.size(); ++i) {
            byIndex[int(i)] = refs[i];
            optionals.emplace_back(refs[i]);
            deque.push_back(refs[i]);
        }
        lastTarget = [last = refs.back()] { return last.get(); };
    }
    std::vector<Object*> targets() const override {
        std::vector<Object*> out;
        for (const auto& [index, r] : byIndex) out.push_back(r.get());
        return out;
    }
    std::vector<Object*> others() const {
        std::vector<Object*> fromOptionals, fromDeque = PlainList::resolve(deque);
        for (const auto& o : optionals) fromOptionals.push_back(o->get());
        EXPECT_EQ(fromOptionals, fromDeque);
        EXPECT_EQ(lastTarget(), fromDeque.back());
        return fromDeque;
    }
};

// Refs made again from the raw target, and through a Ref of a base type.
class FromTheObject final : public RefHolder {
    KELO_COMPONENT(FromTheObject)
public:
    std::vector<Ref<Transform>> refs;
    std::vector<Ref<Object>> asObjects;
    FromTheObject() = default;
    FromTheObject(const FromTheObject& other) : RefHolder(other) {
        for (const Ref<Transform>& r : other.refs) {
            refs.emplace_back(r.get());
            asObjects.emplace_back(r);
        }
    }
    std::vector<Object*> targets() const override {
        EXPECT_EQ(PlainList::resolve(asObjects), PlainList::resolve(refs));
        return PlainList::resolve(refs);
    }
};

class TemplateCopyTest : public ::testing::Test {
protected:
    // rig
    // ├── bone 0 ── bone 1 ── ...        (a chain, so the copy has depth)
    // outside
    void SetUp() override {
        rig = &world.createObject("rig");
        Transform* parent = &rig->transform();
        for (int i = 0; i < kBones; ++i) {
            SceneObject& bone = world.createObject("bone " + std::to_string(i));
            bone.transform().setParent(parent);
            parent = &bone.transform();
            bones.push_back(&bone.transform());
        }
        outside = &world.createObject("outside");
    }
    std::vector<Ref<Transform>> refs() const {
        std::vector<Ref<Transform>> out(bones.begin(), bones.end());
        out.emplace_back(outside->transform());
        return out;
    }
    // The copy's counterparts of the template's bones, then the outside object.
    std::vector<Object*> expectedIn(SceneObject& copy) const {
        std::vector<Object*> out;
        Transform* t = &copy.transform();
        for (int i = 0; i < kBones; ++i) {
            t = &t->child(0);
            out.push_back(t);
        }
        out.push_back(&outside->transform());
        return out;
    }

    World world;
    SceneObject* rig = nullptr;
    SceneObject* outside = nullptr;
    std::vector<Transform*> bones;
};

template <class T>
RefHolder& addHolder(SceneObject& object, const std::vector<Ref<Transform>>& refs) {
    T& holder = object.addComponent<T>();
    if constexpr (requires { holder.set(refs); }) {
        holder.set(refs);
    } else if constexpr (requires { holder.asObjects; }) {
        holder.refs = refs;
        for (const auto& r : refs) holder.asObjects.emplace_back(r);
    } else {
        holder.refs = refs;
    }
    return holder;
}

TEST_F(TemplateCopyTest, EveryWayOfCopyingARefPointsItIntoTheCopy) {
    using Add = RefHolder& (*)(SceneObject&, const std::vector<Ref<Transform>>&);
    const std::pair<const char*, Add> cases[] = {
        {"copied as a whole", addHolder<PlainList>},
        {"pushed into a growing vector", addHolder<GrowingList>},
        {"assigned and moved in the copy's body", addHolder<AssignedInBody>},
        {"through temporaries that die during the copy", addHolder<ThroughTemporaries>},
        {"inside maps, optionals, deques and captures", addHolder<InContainers>},
        {"made again from the raw object", addHolder<FromTheObject>},
    };
    for (const auto& [name, add] : cases) {
        SCOPED_TRACE(name);
        // The holder sits deep in the template, on its last bone, and on the template's root.
        RefHolder& onRoot = add(*rig, refs());
        RefHolder& deep = add(bones.back()->sceneObject(), refs());
        const std::vector<Object*> before = onRoot.targets();

        SceneObject& copy = world.instantiate(*rig);
        const std::vector<Object*> expected = expectedIn(copy);
        auto* copiedRoot = static_cast<RefHolder*>(copy.getComponent(onRoot.typeName()));
        auto* copiedDeep = static_cast<RefHolder*>(
            static_cast<Transform*>(expected[kBones - 1])->sceneObject().getComponent(onRoot.typeName()));
        ASSERT_NE(copiedRoot, nullptr);
        ASSERT_NE(copiedDeep, nullptr);
        EXPECT_EQ(copiedRoot->targets(), expected);
        EXPECT_EQ(copiedDeep->targets(), expected);
        if (auto* containers = dynamic_cast<InContainers*>(copiedRoot)) {
            EXPECT_EQ(containers->others(), expected);
        }
        // The template keeps its own references.
        EXPECT_EQ(onRoot.targets(), before);
        EXPECT_EQ(deep.targets(), before);

        // A copy of the copy points into itself, not into the copy it came from.
        SceneObject& second = world.instantiate(copy);
        EXPECT_EQ(static_cast<RefHolder*>(second.getComponent(onRoot.typeName()))->targets(), expectedIn(second));

        onRoot.destroy();
        deep.destroy();
        copy.destroy();
        second.destroy();
        world.step(0.02f);
    }
}

// A component whose copy fails after it has copied its references.
class FailingCopy final : public RefHolder {
    KELO_COMPONENT(FailingCopy)
public:
    std::vector<Ref<Transform>> refs;
    FailingCopy() = default;
    FailingCopy(const FailingCopy& other) : RefHolder(other), refs(other.refs) {
        for (int i = 0; i < 4; ++i) refs.insert(refs.end(), other.refs.begin(), other.refs.end());
        throw ConfigurationError("this part cannot be copied");
    }
    std::vector<Object*> targets() const override { return PlainList::resolve(refs); }
};

TEST_F(TemplateCopyTest, ACopyThatFailsLeavesTheWorldAsItWasAndTheNextCopyIsSound) {
    addHolder<GrowingList>(*rig, refs());
    SceneObject& failing = world.createObject("failing");
    failing.transform().setParent(bones[2]);
    addHolder<FailingCopy>(failing, refs());
    const size_t rootsBefore = world.roots().size();

    EXPECT_THROW(world.instantiate(*rig), ConfigurationError);
    EXPECT_EQ(world.roots().size(), rootsBefore);

    failing.destroy();
    world.step(0.02f);
    SceneObject& copy = world.instantiate(*rig);
    EXPECT_EQ(copy.getComponent<GrowingList>()->targets(), expectedIn(copy));
}

}  // namespace
}  // namespace kelo
