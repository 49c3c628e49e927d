#pragma once
// The world: one loaded scene, its objects, its time and its frame loop.
//
// Tests and tools drive frames one by one with World::step. The order of callbacks within a
// frame is written down in platform/component.h.

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace kelo {

struct FrameTime {
    float deltaTime = 0;         // seconds since the previous frame, under the time scale
    float unscaledDeltaTime = 0;
    float timeScale = 1;         // 0 pauses the game: frame time then reads 0
    float fixedDeltaTime = 0.02f;
    float timeSinceSceneLoad = 0;  // scaled seconds since the scene was loaded
    float time = 0;                // scaled seconds since the world started
    uint64_t frameCount = 0;       // frames completed
};

class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // A new active root object with a plain transform, or with the transform kind T.
    template <class T = Transform>
    SceneObject& createObject(std::string name = "GameObject") {
        return adopt(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name), std::make_unique<T>())));
    }

    // Copies the template with its whole subtree and every component's current fields.
    // References inside the template point into the copy; others stay. The copy keeps the
    // template's active flag; its created callbacks run now only if the copy is live.
    SceneObject& instantiate(const SceneObject& original);
    SceneObject& instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                             Transform* parent = nullptr);

    // Advances one frame: `dt` seconds of real time, with as many fixed steps as fit.
    void step(float dt);
    // Advances one frame with exactly `fixedSteps` fixed steps.
    void step(float dt, int fixedSteps);

    // Destroys every object that is not kept across loads, now, and restarts the scene clock.
    void unloadScene();
    // Runs `call` once at the very end of the current frame, after its destruction phase, or at
    // the end of the next frame when called between frames. Scene switches wait for this point.
    void atEndOfFrame(std::function<void(World&)> call) { endOfFrame_.push_back(std::move(call)); }

    const FrameTime& time() const { return time_; }
    float deltaTime() const { return time_.deltaTime; }
    void setTimeScale(float scale) { time_.timeScale = scale; }
    void setFixedDeltaTime(float seconds) { time_.fixedDeltaTime = seconds; }
    uint64_t frameCount() const { return time_.frameCount; }
    // Index of the first frame that starts after now (frames count from 0).
    uint64_t nextFrameIndex() const { return inFrame_ ? time_.frameCount + 1 : time_.frameCount; }

    Input& input() { return input_; }
    const Input& input() const { return input_; }

    // Root objects in creation order.
    const std::vector<SceneObject*>& roots() const { return roots_; }
    // The first active object with this name / tag, searching roots and their subtrees.
    SceneObject* findObject(std::string_view name) const;
    SceneObject* findObjectWithTag(std::string_view tag) const;

    // True while the frame's destruction phase or a scene unload is running.
    bool destroying() const { return destroying_; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    SceneObject& adopt(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> cloneTree(const SceneObject& source, std::vector<std::pair<Handle, Handle>>& map);
    void registerTree(SceneObject& root);
    void runStarts();
    // Calls every live, started component that takes part in the phase (a FramePhase bit).
    template <class F>
    void forEachLive(uint8_t phase, F&& call);
    // The same for one of the engine's own phases, which only its own components take part in.
    template <class F>
    void forEachLiveEngine(uint8_t phase, F&& call);
    void resumeRoutines();
    void destroyQueued();
    void destroyNow(SceneObject& object);
    void destroyNow(Component& component);
    void disableForDestruction(SceneObject& object);
    void forget(Component& component);
    void collectSubtree(SceneObject& object, std::vector<SceneObject*>& out);
    void makeRoot(SceneObject& object);
    void removeRoot(SceneObject& object);
    // Appends a component to the frame's list, in creation order.
    void registerComponent(Component& component);
    // A routine was started on the component: the routine phase looks at it again.
    void noteRoutines(const Component& component);
    void compactComponents();

    FrameTime time_;
    float fixedAccumulator_ = 0;
    Input input_;
    std::vector<std::unique_ptr<SceneObject>> owned_;  // every object
    std::vector<SceneObject*> roots_;
    std::vector<Component*> components_;  // creation order; null entries are compacted each frame
    // Beside each entry of components_, what the frame loop needs to know without reaching into
    // the component: the phases it takes part in and whether it fetches ahead (FramePhase bits,
    // detail::kFetchesAhead, detail::kFetchesNear).
    std::vector<uint8_t> componentFlags_;
    // A bit for each entry of components_, so that a pass over the few components marked looks
    // at a bit per component instead of a byte, in creation order.
    class IndexBits {
    public:
        void push(bool set) {
            if (size_ % 64 == 0) words_.push_back(0);
            assign(size_++, set);
        }
        bool test(size_t i) const { return words_[i / 64] >> (i % 64) & 1; }
        void set(size_t i) { words_[i / 64] |= uint64_t(1) << (i % 64); }
        void reset(size_t i) { words_[i / 64] &= ~(uint64_t(1) << (i % 64)); }
        void assign(size_t i, bool set) { set ? this->set(i) : reset(i); }
        // Keeps the first n bits (n at most the size).
        void truncate(size_t n) {
            size_ = n;
            words_.resize((n + 63) / 64);
            if (n % 64) words_.back() &= (uint64_t(1) << (n % 64)) - 1;
        }
        void clear() {
            words_.clear();
            size_ = 0;
        }
        // Calls visit with every set bit below n, lowest first. Each word is read as the walk
        // reaches it: a bit set during the walk is seen when it lies in a later word.
        template <class F>
        void forEachSet(size_t n, F&& visit) {
            for (size_t w = 0; w * 64 < n; ++w) {
                for (uint64_t bits = words_[w]; bits; bits &= bits - 1) {
                    const size_t i = w * 64 + size_t(std::countr_zero(bits));
                    if (i >= n) return;
                    visit(i);
                }
            }
        }

    private:
        std::vector<uint64_t> words_;
        size_t size_ = 0;
    };
    IndexBits waitsForStart_;    // not started yet
    IndexBits mayHaveRoutines_;  // routines were started on it since it was last seen without
    // Each phase's components in creation order, with their places in components_ and their fetch
    // bits, so that a phase visits only the components that take part in it, reaching each
    // without a look in components_, and its look-ahead finds the component a few places on
    // without searching. A destroyed component reads null here until the end of the frame, when
    // the lists are made again without it.
    struct PhaseEntry {
        Component* component;
        uint32_t index;
        uint8_t flags;
    };
    // The fixed step, the update, after animation, and the engine's input, timeline and animation.
    static constexpr int kPhaseLists = 6;
    std::vector<PhaseEntry> phaseLists_[kPhaseLists];
    void listInPhases(uint32_t index, uint8_t flags);
    std::vector<Component*> startedThisFrame_;
    // Queued by handle: an earlier destruction may already have taken a queued entry.
    std::vector<Handle> destroyObjects_;
    std::vector<Handle> destroyComponents_;
    std::vector<std::function<void(World&)>> endOfFrame_;
    bool destroying_ = false;
    bool inFrame_ = false;
    bool compactComponents_ = false;
};

}  // namespace kelo
