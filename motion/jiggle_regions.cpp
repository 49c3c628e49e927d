#include "motion/jiggle_regions.h"

#include <cmath>

#include "motion/jiggle_bone.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {
namespace {

struct RaceRig {
    std::string_view race, kind, gender;
};
constexpr RaceRig kRaceRigs[] = {
    {"HumanMale", "Standard", "male"},           {"HumanMaleDCS", "Standard", "male"},
    {"HumanMaleHighPoly", "Standard", "male"},   {"HumanFemale", "Standard", "female"},
    {"HumanFemaleDCS", "Standard", "female"},    {"HumanFemaleHighPoly", "Standard", "female"},
    {"HumanFemale2", "Standard", "female"},      {"o3n Male", "o3n", "male"},
    {"o3n Female", "o3n", "female"},
};

const RaceRig* rigOf(std::string_view raceName) {
    for (const RaceRig& r : kRaceRigs)
        if (r.race == raceName) return &r;
    return nullptr;
}

// The point `distance` along the bone's axis, turned as the bone is: where a re-seated dynamic
// point rests. Worked out from the parent's world pose, as the bone's own would be: the bone's
// world pose is not needed after this, as its next step turns it anyway.
Vector3 targetPoint(const Transform& bone, Vector3 axis, float distance) {
    const Transform* parent = bone.parent();
    if (!parent) return bone.position() + bone.transformDirection(axis * distance);
    return parent->localToWorld().point(bone.localPosition()) + (parent->rotation() * bone.localRotation()) * (axis * distance);
}

template <class T>
T& controllerOn(SceneObject& object) {
    if (T* found = object.getComponent<T>()) return *found;
    return object.addComponent<T>();
}

}  // namespace

std::string jiggleSkeletonKind(std::string_view raceName) {
    const RaceRig* rig = rigOf(raceName);
    return rig ? std::string(rig->kind) : "other";
}

std::string_view jiggleRaceGender(std::string_view raceName) {
    const RaceRig* rig = rigOf(raceName);
    return rig ? rig->gender : std::string_view{};
}

// --- JiggleController -----------------------------------------------------------------------

namespace {

const std::shared_ptr<DnaBlock>* firstDnaBlock(const AvatarComponent& avatar) {
    const AvatarData* data = avatar.data();
    return data && data->recipe && !data->recipe->dna.empty() ? &data->recipe->dna.front() : nullptr;
}

// Marks, for as long as it lives, that the avatar's first DNA block is the one _dna was made from.
class DnaChecked {
public:
    explicit DnaChecked(bool& flag) : flag_(flag) { flag_ = true; }
    ~DnaChecked() { flag_ = false; }
    DnaChecked(const DnaChecked&) = delete;
    DnaChecked& operator=(const DnaChecked&) = delete;

private:
    bool& flag_;
};

}  // namespace

bool JiggleController::sameDnaBlock(const AvatarComponent& avatar) const {
    const std::shared_ptr<DnaBlock>* block = firstDnaBlock(avatar);
    return block && !dnaBlock_.owner_before(*block) && !block->owner_before(dnaBlock_);
}

void JiggleController::Init() {
    // A DNA clip rebuilds the avatar every frame: with the same avatar, race and bones only
    // what the DNA feeds is taken again.
    if (refreshSetUp()) return;
    setUp_ = {};
    AvatarComponent* avatar = sceneObject().getComponent<AvatarComponent>();
    if (!avatar) return;
    _avatar = avatar;
    // The map is made afresh only when the avatar's DNA is new (a first build, another race), so
    // an avatar reshaped every frame costs no allocation here.
    if (!sameDnaBlock(*avatar)) {
        const std::shared_ptr<DnaBlock>* block = firstDnaBlock(*avatar);
        _dna = avatar->getDna();
        dnaBlock_ = block ? *block : nullptr;
        sizeIndex_ = -1;
    }
    const DnaChecked checked(dnaChecked_);
    _initialized = false;
    const std::shared_ptr<const Race> built = avatar->activeRace();
    const std::string unbuilt = built ? std::string() : avatar->activeRaceName();
    const std::string& race = built ? built->raceName : unbuilt;
    _skeleton = GetSkeleton(race);
    if (_skeleton == "other") return;
    if (_currentAvatar != race || !hasLiveBones()) {
        // Before the avatar's first build there is no renderer yet; the race then stays
        // unhandled, so the build's own event comes back here and finds the bones.
        SkinnedMeshRenderer* renderer = sceneObject().getComponentInChildren<SkinnedMeshRenderer>();
        if (!renderer) return;
        rebuild(*renderer, race);
    } else {
        refresh();
    }
    // The clock keeps its carried time: an avatar updated every frame (a DNA clip) must still
    // step at its rate.
    reseat_ = true;
    if (_initialized) setUp_.keep(*avatar);
}

bool JiggleController::refreshSetUp() {
    // The avatar found last time, still the first on the object as nothing was destroyed since,
    // with the DNA block the map was made from, the race the bones were found for (whose kind
    // was "Standard" or "o3n" then, as it is now) and all of those bones.
    // What the refresh reads: the elements and their bones, asked for before the checks so
    // that they are on their way together.
    fetches_.fetchForSeating();
    AvatarComponent* avatar = setUp_.avatar();
    if (!avatar || !sameDnaBlock(*avatar)) return false;
    const std::shared_ptr<const Race>& race = avatar->activeRace();
    if (!race || race->raceName != _currentAvatar || !hasLiveBones()) return false;
    // As the whole way would: a refresh that throws leaves the controller still and the next
    // initialisation looks everything up again.
    setUp_ = {};
    _initialized = false;
    {
        const DnaChecked checked(dnaChecked_);
        refresh();
    }
    reseat_ = true;
    setUp_.keep(*avatar);
    return true;
}

void JiggleController::AvatarUpdated(AvatarData&) { Init(); }

void JiggleController::onEnabled() {
    if (!_avatar) return;
    _avatar->characterUpdated.add(*this, &JiggleController::AvatarUpdated);
    subscribed_ = _avatar;
}

void JiggleController::onDisabled() {
    if (AvatarComponent* avatar = subscribed_.get()) avatar->characterUpdated.remove(*this, &JiggleController::AvatarUpdated);
    subscribed_ = nullptr;
}

StepPlan JiggleController::planFrame() {
    // Only the fixed rate needs the frame's time.
    return simulationRate.fixedRate ? clock_.plan(simulationRate, world().deltaTime()) : StepPlan{};
}

void JiggleController::listBone(JiggleBoneLink& link, const Ref<Transform>& ref) {
    if (Transform* bone = link.bone(ref, fetches_)) {
        link.sameParent(bone->parent());
        fetches_.add(*bone, &transform());
    }
}

float JiggleController::sizeFactor(std::string_view dnaName) const {
    // A controller reads the same value at every rebuild: found once per DNA map.
    if (sizeIndex_ < 0 || sizeName_ != dnaName) {
        const DnaSetter& setter = _dna.at(dnaName);
        sizeIndex_ = int(&setter - _dna.entries().data());
        sizeName_ = dnaName;
        // A name the first block holds is that block's in the map.
        const std::shared_ptr<DnaBlock> first = dnaBlock_.lock();
        sizeBlock_ = first && first->indexOf(dnaName) == setter.index() ? first.get() : nullptr;
        sizeSlot_ = setter.index();
    }
    // Within an initialisation that block is known to be the avatar's own: read it directly.
    const float value = dnaChecked_ && sizeBlock_ ? sizeBlock_->getValue(sizeSlot_) : _dna.entries()[size_t(sizeIndex_)].get();
    if (!std::isfinite(value)) {
        Log::warning(describe() + ": the DNA value " + std::string(dnaName) + " is not a finite number; the size factor is 1.");
        return 1;
    }
    const float factor = 2 * value;
    return factor > 0 ? factor : 0;
}

std::string JiggleController::describe() const { return std::string(typeName()) + " on " + sceneObject().name(); }

// --- JiggleRegion ---------------------------------------------------------------------------

void JiggleRegion::UpdateJiggleBone(JiggleElement& jiggler) {
    Transform* bone = jiggler.Bone.get();
    if (!bone || !isRegionBone(bone->sceneObject().name())) return;
    configure(jiggler, sizeFactor(sizeEntry()), *bone);
}

void JiggleRegion::InitializeBone(JiggleElement& jiggler) const {
    jiggler.DynamicPosition = targetPoint(*jiggler.Bone, jiggler.BoneAxis, _targetDistance);
}

void JiggleRegion::configure(JiggleElement& element, float size, const Transform& bone) const {
    const JiggleSettings s = settings();
    element.Stiffness = s.stiffness;
    element.Mass = s.mass;
    element.Damping = s.damping;
    element.Gravity = s.gravity;
    element.SquashAndStretch = s.squashAndStretch;
    element.FrontStretch = s.frontStretch;
    element.SideStretch = s.sideStretch;
    element.AnatomyScaleFactor = size;
    element.DynamicPosition = targetPoint(bone, element.BoneAxis, _targetDistance);
}

bool JiggleRegion::hasLiveBones() const {
    if (_jigglers.empty()) return false;
    const bool linked = extras_.size() == _jigglers.size();
    for (size_t i = 0; i < _jigglers.size(); ++i)
        if (linked ? !extras_[i].link.alive(_jigglers[i].Bone) : !_jigglers[i].Bone) return false;
    return true;
}

void JiggleRegion::rebuild(SkinnedMeshRenderer& renderer, const std::string& raceName) {
    HeapVector<JiggleElement> found;
    for (const Ref<Transform>& ref : renderer.bones) {
        Transform* bone = ref.get();
        if (!bone || !isRegionBone(bone->sceneObject().name())) continue;
        JiggleElement& element = found.emplace_back();
        element.Bone = bone;
        shapeElement(element, bone->sceneObject().name());
    }
    // The DNA is read before anything is kept: a failed lookup leaves the old list and race,
    // so the next initialisation rebuilds again instead of driving a half-made list.
    const float size = found.empty() ? 1 : sizeFactor(sizeEntry());
    for (JiggleElement& element : found) configure(element, size, *element.Bone);
    _jigglers = std::move(found);
    extras_.assign(_jigglers.size(), {});
    _renderer = &renderer;
    _currentAvatar = raceName;
    _anatomyScaleFactor = size;
    _initialized = !_jigglers.empty();
}

void JiggleRegion::refresh() {
    const float size = sizeFactor(sizeEntry());
    if (extras_.size() != _jigglers.size()) {
        // Elements added or removed by hand: nothing kept about them fits.
        for (JiggleElement& element : _jigglers)
            if (isRegionBone(element.Bone->sceneObject().name())) configure(element, size, *element.Bone);
    } else {
        // Re-seating reads each bone's world pose, which the build may have moved: the bones and
        // their ancestors were asked for together before the checks that led here. Each bone's
        // name is judged once while it stays.
        for (size_t i = 0; i < _jigglers.size(); ++i) {
            JiggleElement& element = _jigglers[i];
            JiggleBoneLink& link = extras_[i].link;
            Transform* bone = link.bone(element.Bone, fetches_);
            if (!bone) bone = &*element.Bone;  // throws: only a rebuild runs with a bone gone
            if (!link.regionBone()) link.noteRegionBone(isRegionBone(bone->sceneObject().name()));
            if (*link.regionBone()) configure(element, size, *bone);
        }
        if (fetches_.stale()) relistBones();
    }
    _anatomyScaleFactor = size;
    _initialized = true;
}

JiggleBoneSetup JiggleRegion::setupOf(const JiggleElement& e) const {
    return {e.BoneAxis,        e.UpDirection,  e.ExtraRotation, _targetDistance,       {e.Stiffness, e.Mass, e.Damping, e.Gravity},
            e.SquashAndStretch, e.FrontStretch, e.SideStretch,   e.AnatomyScaleFactor};
}

void JiggleRegion::stepElement(JiggleElement& e, ElementExtras& extras, const StepPlan& plan, bool reseat) {
    Transform* bone = extras.link.bone(e.Bone, fetches_);
    if (!bone) return;  // a bone destroyed under the controller is skipped, never touched
    if (!extras.link.sameParent(bone->parent())) fetches_.markStale();
    JiggleMotion m{e.Force, e.Acceleration, e.Velocity, e.DynamicPosition};
    const JiggleFrameResult result =
        jiggleBoneFrame(*bone, setupOf(e), extras.extraTurn.of(e.ExtraRotation), plan, m, extras.history, reseat);
    e.Force = m.force;
    e.Acceleration = m.acceleration;
    e.Velocity = m.velocity;
    e.DynamicPosition = m.dynamicPosition;
    reportJiggleFrame(result, extras.warned, *this, *bone);
}

void JiggleRegion::MonitorJiggling(JiggleElement& jiggler) {
    ElementExtras scratch;
    stepElement(jiggler, scratch, StepPlan{}, true);
}

void JiggleRegion::onAfterAnimation() {
    if (!_initialized) return;
    if (extras_.size() != _jigglers.size()) {
        extras_.assign(_jigglers.size(), {});
        reseat_ = true;
    }
    listBlocks();
    const StepPlan plan = planFrame();
    const bool reseat = reseat_;
    reseat_ = false;
    for (size_t i = 0; i < _jigglers.size(); ++i) stepElement(_jigglers[i], extras_[i], plan, reseat);
    if (fetches_.stale()) relistBones();
}

void JiggleRegion::listBlocks() {
    // The elements, their bones and the bones' ancestors live apart: the frame loop asks for all
    // of them a few controllers ahead (fetchAhead), so that the waits overlap instead of following
    // one another up the spine. The lists may have moved since the last frame; an element's label
    // is never read in a frame.
    const char* first = reinterpret_cast<const char*>(_jigglers.data());
    const size_t read = _jigglers.empty() ? 0 : size_t(reinterpret_cast<const char*>(&_jigglers[0].BoneType) - first);
    fetches_.setBlocks({first, read, _jigglers.size(), sizeof(JiggleElement)},
                       {extras_.data(), sizeof(ElementExtras), extras_.size(), sizeof(ElementExtras)});
}

void JiggleRegion::relistBones() {
    fetches_.clearBones();
    for (size_t i = 0; i < _jigglers.size(); ++i) listBone(extras_[i].link, _jigglers[i].Bone);
}

// --- Kelo_JiggleBreasts ---------------------------------------------------------------------

JiggleSettings Kelo_JiggleBreasts::settings() const {
    return {_breastStiffness,        _breastMass,         _breastDamping,    _breastGravity,
            _breastSquashAndStretch, _breastFrontStretch, _breastSideStretch};
}

bool Kelo_JiggleBreasts::isRegionBone(std::string_view name) const {
    return name == "LeftOuterBreast" || name == "RightOuterBreast" || name == "PectoralAdjust_L" ||
           name == "PectoralAdjust_R";
}

void Kelo_JiggleBreasts::shapeElement(JiggleElement& element, std::string_view name) const {
    element.BoneType = "breast";
    if (_skeleton == "Standard")
        element.ExtraRotation = name == "LeftOuterBreast" ? Vector3{70, 0, -76} : Vector3{70, 0, -104};
    else if (_skeleton == "o3n")
        element.ExtraRotation = name == "PectoralAdjust_L" ? Vector3{45, 0, -67} : Vector3{45, 0, -113};
}

void Kelo_JiggleBreasts::OnCharacterComplete(AvatarData& data) {
    auto& other = controllerOn<Kelo_JiggleBreasts>(data.sceneObject());
    other._breastStiffness = _breastStiffness;
    other._breastMass = _breastMass;
    other._breastDamping = _breastDamping;
    other._breastGravity = _breastGravity;
    other._breastSquashAndStretch = _breastSquashAndStretch;
    other._breastFrontStretch = _breastFrontStretch;
    other._breastSideStretch = _breastSideStretch;
    other.simulationRate = simulationRate;
}

// --- Kelo_JiggleButt ------------------------------------------------------------------------

JiggleSettings Kelo_JiggleButt::settings() const {
    return {_buttStiffness, _buttMass, _buttDamping, _buttGravity, _buttSquashAndStretch, _buttFrontStretch, _buttSideStretch};
}

std::string Kelo_JiggleButt::GetSkeleton(const std::string& raceName) {
    // The gender may now be another race's: the next initialisation asks for its own again.
    forgetSetUp();
    if (std::string_view gender = jiggleRaceGender(raceName); !gender.empty()) _gender = std::string(gender);
    return jiggleSkeletonKind(raceName);
}

bool Kelo_JiggleButt::isRegionBone(std::string_view name) const {
    return name == "LeftGluteus" || name == "RightGluteus" || name == "GluteusAdjust_L" || name == "GluteusAdjust_R";
}

void Kelo_JiggleButt::shapeElement(JiggleElement& element, std::string_view name) const {
    element.BoneType = "butt";
    element.BoneAxis = {0, 0, -1};
    if (name == "LeftGluteus" || name == "RightGluteus") {
        element.UpDirection = {1, 0, 0};
        element.ExtraRotation = _gender == "female" ? Vector3{-67, 180, -90} : Vector3{20, 45, -90};
    } else {
        element.UpDirection = {-1, 0, 0};
        element.ExtraRotation = {-90, 0, 90};
    }
}

void Kelo_JiggleButt::OnCharacterComplete(AvatarData& data) {
    auto& other = controllerOn<Kelo_JiggleButt>(data.sceneObject());
    other._buttStiffness = _buttStiffness;
    other._buttMass = _buttMass;
    other._buttDamping = _buttDamping;
    other._buttGravity = _buttGravity;
    other._buttSquashAndStretch = _buttSquashAndStretch;
    other._buttFrontStretch = _buttFrontStretch;
    other._buttSideStretch = _buttSideStretch;
    other.simulationRate = simulationRate;
}

// --- Kelo_JiggleBelly -----------------------------------------------------------------------

void Kelo_JiggleBelly::rebuild(SkinnedMeshRenderer& renderer, const std::string& raceName) {
    _currentAvatar = raceName;
    _renderer = &renderer;
    bool found = false;
    for (const Ref<Transform>& ref : renderer.bones) {
        Transform* bone = ref.get();
        if (!bone) continue;
        const std::string& name = bone->sceneObject().name();
        if (name != "LowerBackBelly" && name != "BellyAdjust") continue;
        _monitoredBone = bone;
        _boneAxis = {0, 0, 1};
        _upDirection = {-1, 0, 0};
        _extraRotation = {0, 0, -90};
        InitializeBone();
        found = true;
    }
    _initialized = found;
}

void Kelo_JiggleBelly::refresh() {
    _anatomyScaleFactor = sizeFactor("belly");
    _initialized = true;
}

void Kelo_JiggleBelly::InitializeBone() {
    _dynamicPos = targetPoint(*_monitoredBone, _boneAxis, _targetDistance);
}

void Kelo_JiggleBelly::UpdateJiggleBone() { InitializeBone(); }

JiggleBoneSetup Kelo_JiggleBelly::boneSetup() const {
    return {_boneAxis,
            _upDirection,
            _extraRotation,
            _targetDistance,
            {_bellyStiffness, _bellyMass, _bellyDamping, _bellyGravity},
            _bellySquashAndStretch,
            _bellyFrontStretch,
            _bellySideStretch,
            _anatomyScaleFactor};
}

void Kelo_JiggleBelly::stepBelly(const StepPlan& plan, JiggleHistory& history, bool reseat) {
    Transform* bone = link_.bone(_monitoredBone, fetches_);
    if (!bone) return;
    if (!link_.sameParent(bone->parent())) fetches_.markStale();
    JiggleMotion m{_force, _acceleration, _velocity, _dynamicPos};
    JiggleFrameView view;
    const JiggleFrameResult result = jiggleBoneFrame(*bone, boneSetup(), extraTurn_.of(_extraRotation), plan, m, history, reseat, &view);
    _targetPos = view.aim.target;
    _force = m.force;
    _acceleration = m.acceleration;
    _velocity = m.velocity;
    _dynamicPos = m.dynamicPosition;
    reportJiggleFrame(result, warned_, *this, *bone);
}

void Kelo_JiggleBelly::MonitorJiggling() {
    JiggleHistory scratch;
    stepBelly(StepPlan{}, scratch, true);
}

void Kelo_JiggleBelly::onAfterAnimation() {
    if (!_initialized) return;
    // The belly's settings and spring state, from the first setting to the last flag, for the
    // fetch ahead of the next frame.
    fetches_.setBlocks(
        {&_bellyStiffness, size_t(reinterpret_cast<const char*>(&warned_ + 1) - reinterpret_cast<const char*>(&_bellyStiffness))});
    const StepPlan plan = planFrame();
    const bool reseat = reseat_;
    reseat_ = false;
    stepBelly(plan, history_, reseat);
    if (fetches_.stale()) {
        fetches_.clearBones();
        listBone(link_, _monitoredBone);
    }
}

void Kelo_JiggleBelly::OnCharacterComplete(AvatarData& data) {
    auto& other = controllerOn<Kelo_JiggleBelly>(data.sceneObject());
    other._bellyStiffness = _bellyStiffness;
    other._bellyMass = _bellyMass;
    other._bellyDamping = _bellyDamping;
    other._bellyGravity = _bellyGravity;
    other._bellySquashAndStretch = _bellySquashAndStretch;
    other._bellyFrontStretch = _bellyFrontStretch;
    other._bellySideStretch = _bellySideStretch;
    other.simulationRate = simulationRate;
}

}  // namespace kelo
