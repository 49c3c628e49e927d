/*
 * Keeps a scene's objects and components and runs them frame by frame. Objects are owned in one
 * list; components stand in a creation-ordered list with a flag byte and two bit sets beside it,
 * all read with the same index, and again in one list per phase. A frame runs starts, fixed steps,
 * input, update, routines, timeline, animation and after-animation callbacks, then queued
 * destruction and end-of-frame calls. Destroying a component only nulls its entries in these
 * lists, so indices hold until a compaction closes the gaps and rebuilds the phase lists.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "platform/debug_draw.h"
#include "platform/physics.h"

namespace kelo {
namespace {

// Fixed steps run per frame at most, so a long stall does not snowball.
constexpr int kMaxFixedStepsPerFrame = 10;

}  // namespace

World::World() = default;

World::~World() {
    destroying_ = true;
    // A suspended routine's frame may still touch its component's fields as it unwinds.
    for (Component* c : components_)
        if (c) c->clearRoutines();
    // These lists hold bare pointers into the objects, so they are emptied before owned_ releases
    // the objects themselves.
    components_.clear();
    componentFlags_.clear();
    waitsForStart_.clear();
    mayHaveRoutines_.clear();
    for (std::vector<PhaseEntry>& list : phaseLists_) list.clear();
    roots_.clear();
    owned_.clear();
}

SceneObject& World::adopt(std::unique_ptr<SceneObject> object) {
    SceneObject& adopted = *object;
    // Must equal the object's place in owned_: destroyNow uses it to take the object out without a
    // search.
    adopted.ownedIndex_ = owned_.size();
    owned_.push_back(std::move(object));
    makeRoot(adopted);
    return adopted;
}

void World::makeRoot(SceneObject& object) { roots_.push_back(&object); }

// components_, componentFlags_ and both bit sets each grow by one entry here, since one index
// reads them all. A component that is not live is marked as waiting too; runStarts passes over it
// until it is.
void World::registerComponent(Component& c) {
    // Only the engine's own components take part in the engine's phases.
    const uint8_t flags = uint8_t(c.framePhases() & (c.engine_ ? 0xFF : ~detail::kPhaseEngine));
    // The index is narrowed to 32 bits just below and in PhaseEntry.
    KELO_ASSERT(components_.size() < UINT32_MAX, "more components than a world can list");
    c.worldIndex_ = uint32_t(components_.size());
    components_.push_back(&c);
    componentFlags_.push_back(flags);
    waitsForStart_.push(true);
    mayHaveRoutines_.push(c.hasRoutines());
    listInPhases(uint32_t(c.worldIndex_), flags);
}

namespace {

// The phase list of each phase bit, in the order of World::phaseLists_.
constexpr uint8_t kListedPhases[] = {detail::kPhaseFixedStep, detail::kPhaseUpdate,   detail::kPhaseAfterAnimation,
                                     detail::kPhaseInput,     detail::kPhaseTimeline, detail::kPhaseAnimation};

// Gives a phase bit's index in phaseLists_, for example 1 for kPhaseUpdate, or -1 for a bit
// without a list. forEachLive indexes with the result directly, so its phase must be one of the
// listed bits.
constexpr int phaseList(uint8_t phase) {
    for (int i = 0; i < int(std::size(kListedPhases)); ++i)
        if (kListedPhases[i] == phase) return i;
    return -1;
}

}  // namespace

// Entries must be appended in rising index order, because forget finds them by binary search. Both
// callers keep to it: registerComponent adds the highest index, compactComponents goes from front
// to back.
void World::listInPhases(uint32_t index, uint8_t flags) {
    static_assert(std::size(kListedPhases) == kPhaseLists);
    // With the fetch bits in the entry, the look-ahead can pass over a component that fetches
    // nothing without reading it.
    const uint8_t fetches = flags & (detail::kFetchesAhead | detail::kFetchesNear);
    for (int i = 0; i < kPhaseLists; ++i)
        if (flags & kListedPhases[i]) phaseLists_[i].push_back({components_[index], index, fetches});
}

void World::noteRoutines(const Component& c) {
    // Does nothing for a component that is not at its recorded index, as after the destructor has
    // emptied components_. Routines started before registration are not lost, since
    // registerComponent asks hasRoutines itself.
    if (c.worldIndex_ < components_.size() && components_[c.worldIndex_] == &c) mayHaveRoutines_.set(c.worldIndex_);
}

// From the back: the root leaving is most often one just made (a new bone hung under its
// parent at once), so building a crowd does not scan every root for every bone.
void World::removeRoot(SceneObject& object) {
    auto it = std::find(roots_.rbegin(), roots_.rend(), &object);
    // A reverse iterator's base() lies one element past the one it names, hence the step before
    // converting. The erase keeps the other roots in creation order.
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

// --- copying templates ------------------------------------------------------------------------

std::unique_ptr<SceneObject> World::cloneTree(const SceneObject& source, std::vector<std::pair<Handle, Handle>>& map) {
    auto transform = std::unique_ptr<Transform>(static_cast<Transform*>(source.transform_->clone().release()));
    std::unique_ptr<SceneObject> copy(new SceneObject(*this, source.name_, std::move(transform)));
    copy->tag_ = source.tag_;
    copy->layer_ = source.layer_;
    copy->activeSelf_ = source.activeSelf_;
    copy->activeInHierarchy_ = false;  // settled when the copy is registered
    // These pairs of template handle and copy handle are what instantiate later redirects the
    // copied Refs with.
    map.emplace_back(source.handle(), copy->handle());
    map.emplace_back(source.transform_->handle(), copy->transform_->handle());
    // Starts at 1 because the transform, in slot 0, was cloned above and given to the constructor.
    for (size_t i = 1; i < source.components_.size(); ++i) {
        std::unique_ptr<Component> component = source.components_[i]->clone();
        component->attachTo(*copy);
        map.emplace_back(source.components_[i]->handle(), component->handle());
        copy->components_.push_back(std::move(component));
    }
    return copy;
}

SceneObject& World::instantiate(const SceneObject& original) {
    // No parent is passed on, so the copy of a child object becomes a root.
    const Transform& t = original.transform();
    return instantiate(original, t.position(), t.rotation());
}

// Clones the subtree, remaps the copied Refs, links the transforms and only then enters the copies
// in the world's lists. An error while cloning or remapping therefore comes before this function
// has added anything to owned_, roots_ or components_.
SceneObject& World::instantiate(const SceneObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    std::vector<std::pair<Handle, Handle>> map;
    // Template objects in breadth-first order, each with the position of its parent's copy.
    struct Pending {
        const SceneObject* source;
        size_t parent;
    };
    // Serves as both the queue and the record of parents: copies[i] is the copy of
    // pending[i].source. A template A with children B and C, and D under B, gives A, B, C, D with
    // parents 0, 0, 0, 1.
    std::vector<Pending> pending{{&original, 0}};
    std::vector<std::unique_ptr<SceneObject>> copies;

    // The copies' Refs are noted while they are made and remapped before anything else runs.
    // Copies abandoned by an error are destroyed after the noting has ended.
    detail::CloneFixups fixups;
    struct Noting {
        // Saved before the constructor body replaces the global and put back on leaving the scope,
        // by an exception too, so an enclosing noting would carry on with its own list.
        detail::CloneFixups* outer = detail::activeCloneFixups;
        explicit Noting(detail::CloneFixups& f) { detail::activeCloneFixups = &f; }
        ~Noting() { detail::activeCloneFixups = outer; }
    };
    {
        Noting noting(fixups);
        // Walked by index because pending grows inside the loop and its storage may move.
        for (size_t i = 0; i < pending.size(); ++i) {
            copies.push_back(cloneTree(*pending[i].source, map));
            for (Transform* child : pending[i].source->transform_->children_) pending.push_back({&child->sceneObject(), i});
        }
    }
    // With an incomplete list of Refs, some would keep pointing into the template, so the whole
    // copy is given up here.
    if (fixups.failed()) throw std::bad_alloc();

    auto bySource = [](const std::pair<Handle, Handle>& entry, Handle h) {
        return entry.first.index != h.index ? entry.first.index < h.index : entry.first.generation < h.generation;
    };
    // Sorted by source index, then generation, the map allows a binary search for each Ref. The
    // full comparison after the search is needed because lower_bound also stops at the next larger
    // handle when there is no match.
    std::sort(map.begin(), map.end(), [&](const auto& a, const auto& b) { return bySource(a, b.first); });
    for (Handle* ref : fixups.refs()) {
        auto it = std::lower_bound(map.begin(), map.end(), *ref, bySource);
        if (it != map.end() && it->first == *ref) *ref = it->second;
    }

    // Link the copied transforms like the template's; child order follows the template's.
    for (size_t i = 1; i < copies.size(); ++i) {
        Transform* parentCopy = copies[pending[i].parent]->transform_;
        copies[i]->transform_->parent_ = parentCopy;
        parentCopy->children_.push_back(copies[i]->transform_);
    }

    SceneObject& root = *copies.front();
    for (auto& copy : copies) {
        SceneObject& object = *copy;
        object.ownedIndex_ = owned_.size();
        owned_.push_back(std::move(copy));
        // The copies are registered breadth-first, so a parent's components come before its
        // children's in every phase list they share. Slot 0 is left out: transforms are not in
        // components_.
        for (size_t i = 1; i < object.components_.size(); ++i) registerComponent(*object.components_[i]);
    }
    if (parent) {
        root.transform_->parent_ = parent;
        parent->children_.push_back(root.transform_);
    } else {
        makeRoot(root);
    }
    // The pose is set once the parent is in place, and refreshActiveState comes last, so whatever
    // it runs finds the copy linked, registered and in position. It also settles
    // activeInHierarchy_, which cloneTree left false.
    root.transform_->setPosition(position);
    root.transform_->setRotation(rotation);
    root.refreshActiveState();
    return root;
}

// --- the frame --------------------------------------------------------------------------------

void World::step(float dt) {
    // Carries the scaled time that did not fill a fixed step over to the next frame. From an empty
    // accumulator, 0.05 s at 0.02 s a step gives 2 steps and leaves 0.01 s.
    fixedAccumulator_ += dt * time_.timeScale;
    int steps = 0;
    if (time_.fixedDeltaTime > 0) {
        steps = int(std::floor(fixedAccumulator_ / time_.fixedDeltaTime));
        fixedAccumulator_ -= float(steps) * time_.fixedDeltaTime;
        // Time beyond the cap is dropped, not postponed: 0.51 s at 0.02 s a step asks for 25
        // steps, runs 10 and carries nothing over.
        if (steps > kMaxFixedStepsPerFrame) {
            steps = kMaxFixedStepsPerFrame;
            fixedAccumulator_ = 0;
        }
    }
    step(dt, steps);
}

template <class F>
void World::forEachLive(uint8_t phase, F&& call) {
    // Components added during the phase wait for the next frame. Three cursors run ahead of the
    // call, counted in the phase's own components: the far one fetches a component's object
    // (they live apart in memory); the middle one, once that object has arrived, lets a component
    // that knows what its callback will reach fetch that too; the near one lets it fetch what
    // that in turn points at. The misses of several components then overlap instead of
    // following one another, and a chain of pointers is walked a stage at a time ahead of use.
    constexpr size_t kObjectAhead = 8;
    constexpr size_t kDataAhead = 4;
    constexpr size_t kNearAhead = 2;
    const std::vector<PhaseEntry>& list = phaseLists_[size_t(phaseList(phase))];
    // Taken once, so entries added by a callback lie beyond it. Such an addition may also move the
    // list's storage, which is why entries are read by index and not held by reference.
    const size_t n = list.size();
    // Tested again right before each call, because an earlier callback in the same phase may have
    // disabled the component or queued it for destruction.
    auto runs = [](const Component* c) { return c && c->live_ && c->started_ && !c->destroyQueued_; };
    auto liveAt = [&](size_t at, uint8_t fetch) -> const Component* {
        if (at >= n || !(list[at].flags & fetch)) return nullptr;
        const Component* c = list[at].component;
        return runs(c) ? c : nullptr;
    };
    // Uses only the component's address. Asking whether it is live would read the very memory
    // whose miss this is meant to hide.
    auto fetchObject = [&](size_t at) {
        if (at >= n) return;
        if (const Component* c = list[at].component)
            prefetchLines(c, list[at].flags & (detail::kFetchesAhead | detail::kFetchesNear) ? 4 : 2);
    };
    // Covers the entries the main loop's cursors start beyond: at i = 0 it fetches object 8, data
    // 4 and near data 2, so objects 0 to 7, data 0 to 3 and near data 0 and 1 are done here.
    for (size_t k = 0; k < kObjectAhead; ++k) fetchObject(k);
    for (size_t k = 0; k < kDataAhead; ++k)
        if (const Component* c = liveAt(k, detail::kFetchesAhead)) c->fetchAhead();
    for (size_t k = 0; k < kNearAhead; ++k)
        if (const Component* c = liveAt(k, detail::kFetchesNear)) c->fetchAheadNear();
    for (size_t i = 0; i < n; ++i) {
        fetchObject(i + kObjectAhead);
        if (const Component* c = liveAt(i + kDataAhead, detail::kFetchesAhead)) c->fetchAhead();
        if (const Component* c = liveAt(i + kNearAhead, detail::kFetchesNear)) c->fetchAheadNear();
        Component* c = list[i].component;
        if (runs(c)) guarded([&] { call(*c); });
    }
}

template <class F>
void World::forEachLiveEngine(uint8_t phase, F&& call) {
    // The cast relies on registerComponent, which strips the engine's phase bits from every
    // component without engine_.
    forEachLive(phase, [&](Component& c) { call(static_cast<EngineComponent&>(c)); });
}

void World::step(float dt, int fixedSteps) {
    inFrame_ = true;
    DebugDraw::beginFrame();
    input_.beginFrame();
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.timeSinceSceneLoad += time_.deltaTime;

    // Comes before the phases because forEachLive skips components that have not started: one
    // started here takes part in this same frame.
    runStarts();
    // time_ is not changed for these calls, so deltaTime still reads the whole frame's scaled time
    // inside onFixedStep.
    for (int i = 0; i < fixedSteps; ++i) forEachLive(detail::kPhaseFixedStep, [](Component& c) { c.onFixedStep(); });
    // Runs once a frame whatever the number of fixed steps, even with none.
    Physics::updateTriggers(*this);
    forEachLiveEngine(detail::kPhaseInput, [](EngineComponent& c) { c.onInputPhase(); });
    Physics::updateColliderDrag(*this);
    forEachLive(detail::kPhaseUpdate, [](Component& c) { c.onUpdate(); });
    resumeRoutines();
    forEachLiveEngine(detail::kPhaseTimeline, [](EngineComponent& c) { c.onTimelinePhase(); });
    forEachLiveEngine(detail::kPhaseAnimation, [](EngineComponent& c) { c.onAnimationPhase(); });
    forEachLive(detail::kPhaseAfterAnimation, [](Component& c) { c.onAfterAnimation(); });
    // Has to follow the last phase, since its compaction moves indices and rebuilds the lists the
    // phases walk.
    destroyQueued();
    // Calls queued by these calls wait for the next frame.
    const size_t endCalls = endOfFrame_.size();
    // Each call is moved into a temporary before it runs: it may queue another, and the growth of
    // endOfFrame_ would move the function being executed.
    for (size_t i = 0; i < endCalls; ++i) guarded([&] { std::function<void(World&)>(std::move(endOfFrame_[i]))(*this); });
    endOfFrame_.erase(endOfFrame_.begin(), endOfFrame_.begin() + std::ptrdiff_t(endCalls));

    input_.endFrame();
    // nextFrameIndex gives the same answer before and after these two lines: during frame 7 it
    // returns 7 + 1, afterwards the count itself is 8.
    ++time_.frameCount;
    inFrame_ = false;
}

void World::runStarts() {
    startedThisFrame_.clear();
    // The size is fixed at this point, so a component created by an onStart waits for the next
    // frame.
    waitsForStart_.forEachSet(components_.size(), [&](size_t i) {
        Component* c = components_[i];
        // The bit stays set on this path, so a component that is not live yet is looked at again
        // each frame.
        if (!c || !c->live_ || c->started_ || c->destroyQueued_) return;
        // Marked as started before the callback, so an onStart that fails is not run again next
        // frame.
        c->started_ = true;
        waitsForStart_.reset(i);
        guarded([&] { c->onStart(); });
        // Collected for a second pass, so that onAfterStart runs only when every onStart of this
        // frame is done.
        startedThisFrame_.push_back(c);
    });
    // Destruction waits for the end of the frame, so these are all still alive.
    for (Component* c : startedThisFrame_) guarded([&] { c->onAfterStart(); });
}

void World::resumeRoutines() {
    // step raises frameCount only at its end, so this is the index of the running frame: a routine
    // with firstResumeFrame 5 is first resumed in frame 5.
    const uint64_t frame = time_.frameCount;
    mayHaveRoutines_.forEachSet(components_.size(), [&](size_t i) {
        Component* c = components_[i];
        if (!c || !c->hasRoutines()) {
            // The mark is dropped only once no routine is left; noteRoutines sets it again. A
            // component that merely is not live keeps its mark and its routines, which wait until
            // it is live.
            mayHaveRoutines_.reset(i);
            return;
        }
        if (!c->live_) return;
        std::vector<Component::RunningRoutine>& routines = c->routines();
        // Size and live_ are read anew each turn, as a resumed routine may change both.
        for (size_t r = 0; r < routines.size() && c->live_;) {
            // Cancelled entries are only skipped here and are erased together after the loop.
            if (routines[r].cancelled || routines[r].firstResumeFrame > frame) {
                ++r;
                continue;
            }
            // Copied out of the entry because routines may grow during the resume and move its
            // storage.
            auto handle = routines[r].routine.handle_;
            c->resumingRoutine_ = true;
            handle.resume();
            c->resumingRoutine_ = false;
            if (handle.done()) {
                // Rethrown inside guarded, so a routine's error is handled like one thrown by a
                // callback.
                if (auto error = handle.promise().error) guarded([&] { std::rethrow_exception(error); });
                // The next routine slides into place r, so r is not raised.
                routines.erase(routines.begin() + std::ptrdiff_t(r));
            } else {
                ++r;
            }
        }
        std::erase_if(routines, [](const Component::RunningRoutine& r) { return r.cancelled; });
    });
}

// --- destruction ------------------------------------------------------------------------------

void World::destroyQueued() {
    destroying_ = true;
    // Disabled callbacks may queue more destruction: keep going until nothing is left.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // Checked first on every turn, so components queued by an object's onDisabled are
        // destroyed before the next queued object.
        if (!destroyComponents_.empty()) {
            Handle h = destroyComponents_.back();
            // Removed before the destruction, which may push onto the same queue and put another
            // entry at the back.
            destroyComponents_.pop_back();
            if (auto* c = static_cast<Component*>(Object::resolve(h))) destroyNow(*c);
            continue;
        }
        Handle h = destroyObjects_.back();
        destroyObjects_.pop_back();
        if (auto* o = static_cast<SceneObject*>(Object::resolve(h))) destroyNow(*o);
    }
    destroying_ = false;
    // One compaction serves the whole batch, however many components were forgotten.
    if (compactComponents_) compactComponents();
}

// Slides the surviving entries down over the null ones, keeping their order. It reads at i and
// writes at kept, which never passes i, so nothing is overwritten unread. From A, null, C, the
// last moves from 2 to 1, gets worldIndex_ 1 and is listed anew, and the lists shrink to 2. The
// phase lists are cleared first because they hold the old indices.
void World::compactComponents() {
    for (std::vector<PhaseEntry>& list : phaseLists_) list.clear();
    size_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i]) continue;
        components_[kept] = components_[i];
        componentFlags_[kept] = componentFlags_[i];
        waitsForStart_.assign(kept, waitsForStart_.test(i));
        mayHaveRoutines_.assign(kept, mayHaveRoutines_.test(i));
        components_[kept]->worldIndex_ = uint32_t(kept);
        listInPhases(uint32_t(kept), componentFlags_[kept]);
        ++kept;
    }
    components_.resize(kept);
    componentFlags_.resize(kept);
    waitsForStart_.truncate(kept);
    mayHaveRoutines_.truncate(kept);
    compactComponents_ = false;
}

void World::forget(Component& component) {
    const size_t index = component.worldIndex_;
    // Its phase lists stop reaching it now; they are made again without it at the end of the frame.
    for (int i = 0; i < kPhaseLists; ++i) {
        // The flags tell which lists to search, so they are zeroed only after this loop.
        if (!(componentFlags_[index] & kListedPhases[i])) continue;
        std::vector<PhaseEntry>& list = phaseLists_[i];
        // A nulled entry keeps its index, so the list stays sorted for later searches.
        auto at = std::lower_bound(list.begin(), list.end(), index,
                                   [](const PhaseEntry& e, size_t wanted) { return e.index < wanted; });
        if (at != list.end() && at->index == index) at->component = nullptr;
    }
    components_[index] = nullptr;
    componentFlags_[index] = 0;
    waitsForStart_.reset(index);
    mayHaveRoutines_.reset(index);
    compactComponents_ = true;
}

// Puts a parent before its children, which destroyNow relies on when it walks the result
// backwards.
void World::collectSubtree(SceneObject& object, std::vector<SceneObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform_->children_) collectSubtree(child->sceneObject(), out);
}

void World::disableForDestruction(SceneObject& object) {
    for (size_t i = 1; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        c.destroyQueued_ = true;
        if (c.live_) {
            // Lowered before the callback, so onDisabled is not called a second time should the
            // component be reached again.
            c.live_ = false;
            guarded([&] { c.onDisabled(); });
        }
        c.clearRoutines();
    }
}

void World::destroyNow(SceneObject& object) {
    std::vector<SceneObject*> subtree;
    collectSubtree(object, subtree);
    // Every onDisabled in the subtree runs before the first object is freed, so a callback can
    // still reach its parent and siblings.
    for (SceneObject* o : subtree) disableForDestruction(*o);

    if (object.transform_->parent_)
        object.transform_->detachFromParent();
    else
        removeRoot(object);

    // Children first, so no transform outlives its parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* o = *it;
        // forget reads worldIndex_ from the component, so it must come before pop_back frees the
        // object.
        for (size_t i = 1; i < o->components_.size(); ++i) forget(*o->components_[i]);
        size_t index = o->ownedIndex_;
        // The last object fills the gap, so nothing is shifted: with 5 objects, freeing number 1
        // moves number 4 there and corrects its ownedIndex_. The order of owned_ therefore carries
        // no meaning.
        if (index + 1 != owned_.size()) {
            std::swap(owned_[index], owned_.back());
            owned_[index]->ownedIndex_ = index;
        }
        owned_.pop_back();
    }
}

void World::destroyNow(Component& component) {
    SceneObject& owner = component.sceneObject();
    if (component.live_) {
        component.live_ = false;
        guarded([&] { component.onDisabled(); });
    }
    component.clearRoutines();
    forget(component);
    auto& list = owner.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &component) {
            // Frees the component, so this comes last and the reference is dead from here on.
            list.erase(it);
            break;
        }
    }
}

void World::unloadScene() {
    // Gathered first because destroyNow takes roots out of roots_. The handles let a root that is
    // already gone by its turn be skipped. Only a root's own keptAcrossLoads_ counts; its children
    // share its fate.
    std::vector<Handle> doomed;
    for (SceneObject* root : roots_)
        if (!root->keptAcrossLoads_) doomed.push_back(root->handle());
    destroying_ = true;
    for (Handle h : doomed)
        if (auto* o = static_cast<SceneObject*>(Object::resolve(h))) destroyNow(*o);
    destroying_ = false;
    // Moves the indices and lists that a phase walks, so an unload must not run from inside a
    // phase callback; atEndOfFrame offers a suitable moment.
    compactComponents();
    time_.timeSinceSceneLoad = 0;
}

// --- lookups ----------------------------------------------------------------------------------

namespace {
template <class Match>
SceneObject* findInTree(SceneObject& object, Match&& match) {
    // Ends the search of the whole subtree, since nothing below an inactive object is active in
    // the hierarchy.
    if (!object.activeInHierarchy()) return nullptr;
    if (match(object)) return &object;
    for (Transform* child : object.transform().children())
        if (SceneObject* found = findInTree(child->sceneObject(), match)) return found;
    return nullptr;
}
}  // namespace

SceneObject* World::findObject(std::string_view name) const {
    for (SceneObject* root : roots_)
        if (SceneObject* found = findInTree(*root, [&](SceneObject& o) { return o.name() == name; })) return found;
    return nullptr;
}

SceneObject* World::findObjectWithTag(std::string_view tag) const {
    for (SceneObject* root : roots_)
        if (SceneObject* found = findInTree(*root, [&](SceneObject& o) { return o.tag() == tag; })) return found;
    return nullptr;
}

}  // namespace kelo
