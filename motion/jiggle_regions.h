#pragma once
// Springy follow-through of an avatar's soft body regions: breasts, buttocks and belly.
//
// Each controller sits on the avatar's scene object beside the avatar component. It finds the
// region's bones in the avatar's skinned mesh and, after animation each frame, drives each with
// a spring (motion/jiggle_spring.h): the bone looks at a dynamic point that chases a target in
// front of it, takes a corrective rotation that depends on the rig, and is scaled by its
// squash and stretch times a size factor from the avatar's DNA.
//
// A controller (re)initialises when it is created and each time the avatar reports a build
// (character updated, subscribed while enabled). A race of another name rebuilds the bone
// list; the same race refreshes the settings and DNA sizes. The rig is recognised by the race
// name: "Standard" for the human races, "o3n" for the two o3n races, "other" for every other
// name, which leaves the controller still.
//
// A rebuild counts as done only once it has found the avatar's bones and read its DNA: a
// controller created before the avatar's first build, a race with none of the region's bones
// and a DNA lookup that fails all leave the next initialisation to search again.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "motion/jiggle_bone.h"
#include "motion/jiggle_element.h"
#include "motion/jiggle_spring.h"
#include "platform/avatar/avatar_component.h"
#include "platform/rendering.h"

namespace kelo {

// "Standard", "o3n" or "other" for a race name (exact, case-sensitive).
std::string jiggleSkeletonKind(std::string_view raceName);
// "male" or "female" for a race of a known skeleton kind; empty for any other race.
std::string_view jiggleRaceGender(std::string_view raceName);

// The seven settings every region controller has.
struct JiggleSettings {
    float stiffness, mass, damping, gravity;
    bool squashAndStretch;
    float frontStretch, sideStretch;
};

// What the three region controllers share: finding the avatar, following its builds and
// knowing its rig.
class JiggleController : public Component {
public:
    // Opt-in fixed simulation rate; off, the spring steps once per rendered frame.
    SimulationRate simulationRate;

    // (Re)initialises from the avatar on the same scene object.
    void Init();
    // Character-updated handler; the record is not used.
    void AvatarUpdated(AvatarData& data);

    // The skeleton kind of a race; the buttock controller also learns the gender here.
    virtual std::string GetSkeleton(const std::string& raceName) { return jiggleSkeletonKind(raceName); }

    bool initialized() const { return _initialized; }
    const std::string& skeletonKind() const { return _skeleton; }
    // The race the bones were found for; empty until a rebuild succeeded.
    const std::string& currentAvatar() const { return _currentAvatar; }

protected:
    JiggleController() = default;
    JiggleController(const JiggleController&) = default;

    void onCreated() override { Init(); }
    void onEnabled() override;
    void onDisabled() override;
    // The bones, their ancestors and the elements, a few controllers before this one steps.
    void fetchAhead() const noexcept override { fetches_.fetch(); }

    // Whether the bones found last time are all still there (and there are some).
    virtual bool hasLiveBones() const = 0;
    // Searches the renderer's bones for the race; sets _initialized when it found some.
    virtual void rebuild(SkinnedMeshRenderer& renderer, const std::string& raceName) = 0;
    // The same race again: settings and DNA sizes.
    virtual void refresh() = 0;

    // 2 × the named DNA value; throws ConfigurationError when the avatar has no such value. A
    // value that is not finite gives 1 (logged), a negative one 0, so a bone is never mirrored.
    float sizeFactor(std::string_view dnaName) const;
    // "<type> on <object>", for log lines.
    std::string describe() const;
    // Lists the bone behind `ref` and its ancestors up to the avatar for fetching.
    void listBone(JiggleBoneLink& link, const Ref<Transform>& ref);

    // The steps of this frame: one, or those of the fixed rate for the frame's time.
    StepPlan planFrame();

    // What every frame reads first, together: the rate's clock, whether to re-seat, whether the
    // controller is set up and what to fetch. The fetch list lies within the controller's first
    // four cache lines, as fetchAhead may read no further.
    SimulationClock clock_;
    bool reseat_ = true;  // the fixed rate's history starts afresh at the next step
    bool _initialized = false;
    // What the frame reads apart from the controller, asked for before the first step.
    JiggleFetchList fetches_;

    Ref<AvatarComponent> _avatar;
    DnaMap _dna;
    Ref<SkinnedMeshRenderer> _renderer;
    std::string _skeleton = "other";
    std::string _currentAvatar;

    // Makes the next initialisation go the whole way again (the buttock controller's gender was
    // asked for another race).
    void forgetSetUp() { setUp_ = {}; }

private:
    // What the last initialisation that set the controller up found, kept while it stays true:
    // the avatar it found on the object, as long as no object has been destroyed since. With
    // the same avatar, DNA block, race and live bones an initialisation only refreshes. Copies
    // start without it, as a copied controller belongs to another avatar.
    class SetUp {
    public:
        SetUp() = default;
        SetUp(const SetUp&) {}
        SetUp& operator=(const SetUp&) {
            *this = SetUp{};
            return *this;
        }
        SetUp& operator=(SetUp&&) = default;
        void keep(AvatarComponent& avatar) {
            avatar_ = &avatar;
            takenAt_ = Object::destroyedCount();
        }
        AvatarComponent* avatar() const { return takenAt_ == Object::destroyedCount() ? avatar_ : nullptr; }

    private:
        AvatarComponent* avatar_ = nullptr;
        uint64_t takenAt_ = ~uint64_t(0);
    };
    // The same-race refresh without looking anything up again; false when something it relies
    // on changed, and then nothing was touched.
    bool refreshSetUp();
    // Whether the avatar's first DNA block is the one _dna was made from.
    bool sameDnaBlock(const AvatarComponent& avatar) const;

    SetUp setUp_;
    Ref<AvatarComponent> subscribed_;
    std::weak_ptr<DnaBlock> dnaBlock_;  // the avatar's DNA block that _dna was made from
    // Where in _dna the value that sizeFactor read last sits (-1 for none yet), and its name;
    // the DNA block that holds it when that is the block _dna was made from (else null).
    mutable int sizeIndex_ = -1;
    mutable std::string sizeName_;
    mutable const DnaBlock* sizeBlock_ = nullptr;
    mutable int sizeSlot_ = 0;
    // True within an initialisation, which has made sure the avatar's first DNA block is dnaBlock_.
    bool dnaChecked_ = false;
};

// Breasts and buttocks: one element per region bone found.
class JiggleRegion : public JiggleController {
public:
    // One element per driven bone; rebuilt when the race changes.
    HeapVector<JiggleElement> _jigglers;

    // Copies the settings and the DNA size into the element and re-seats its dynamic point;
    // does nothing for a bone that is not one of the region's.
    void UpdateJiggleBone(JiggleElement& jiggler);
    // Puts the element's dynamic point on its target point.
    void InitializeBone(JiggleElement& jiggler) const;
    // One step of one element's spring (always a single step, whatever the rate setting).
    void MonitorJiggling(JiggleElement& jiggler);

    // The settings as the controller holds them.
    virtual JiggleSettings settings() const = 0;
    // What the element's bone steps with this frame.
    JiggleBoneSetup setupOf(const JiggleElement& element) const;

protected:
    JiggleRegion() = default;
    JiggleRegion(const JiggleRegion&) = default;

    void onAfterAnimation() override;

    bool hasLiveBones() const override;
    void rebuild(SkinnedMeshRenderer& renderer, const std::string& raceName) override;
    void refresh() override;

    virtual bool isRegionBone(std::string_view boneName) const = 0;
    // BoneType, BoneAxis, UpDirection and ExtraRotation for a bone of the region.
    virtual void shapeElement(JiggleElement& element, std::string_view boneName) const = 0;
    virtual std::string_view sizeEntry() const = 0;

    float _anatomyScaleFactor = 1;
    float _targetDistance = 2;  // never changed

private:
    // Per element, what the frame reads beside the element itself: where its bone lives, the
    // fixed rate's history, the corrective turn and whether a problem was logged. Two cache lines.
    struct alignas(64) ElementExtras {
        JiggleBoneLink link;
        JiggleHistory history;
        ExtraTurnCache extraTurn;
        bool warned = false;
    };
    void configure(JiggleElement& element, float size, const Transform& bone) const;
    void stepElement(JiggleElement& element, ElementExtras& extras, const StepPlan& plan, bool reseat);
    // Notes where the elements and their extras lie, for the fetch ahead of the next frame.
    void listBlocks();
    // Makes the fetch list again from the elements' bones, when it went stale.
    void relistBones();

    HeapVector<ElementExtras> extras_;
};

class Kelo_JiggleBreasts final : public JiggleRegion {
    KELO_COMPONENT(Kelo_JiggleBreasts)
public:
    float _breastStiffness = 0.15f;
    float _breastMass = 0.9f;
    float _breastDamping = 0.15f;
    float _breastGravity = 0.75f;
    bool _breastSquashAndStretch = true;
    float _breastFrontStretch = 0.2f;
    float _breastSideStretch = 0.15f;

    // Scene-bound avatar handler: gives the avatar of the record a breast controller (found or
    // added) with this one's settings.
    void OnCharacterComplete(AvatarData& data);
    JiggleSettings settings() const override;

protected:
    bool isRegionBone(std::string_view boneName) const override;
    void shapeElement(JiggleElement& element, std::string_view boneName) const override;
    std::string_view sizeEntry() const override { return "breastSize"; }
};

class Kelo_JiggleButt final : public JiggleRegion {
    KELO_COMPONENT(Kelo_JiggleButt)
public:
    float _buttStiffness = 0.15f;
    float _buttMass = 0.9f;
    float _buttDamping = 0.15f;
    float _buttGravity = 0.75f;
    bool _buttSquashAndStretch = true;
    float _buttFrontStretch = 0.2f;
    float _buttSideStretch = 0.15f;

    void OnCharacterComplete(AvatarData& data);
    JiggleSettings settings() const override;
    std::string GetSkeleton(const std::string& raceName) override;
    // "female" until a known race says otherwise.
    const std::string& gender() const { return _gender; }

protected:
    bool isRegionBone(std::string_view boneName) const override;
    void shapeElement(JiggleElement& element, std::string_view boneName) const override;
    std::string_view sizeEntry() const override { return "gluteusSize"; }

private:
    std::string _gender = "female";
};

// The belly: a single bone, the last "LowerBackBelly" or "BellyAdjust" in the bone order. Its
// spring settings are read at every step; its size factor follows the "belly" DNA from the
// first rebuild after the bone was found.
class Kelo_JiggleBelly final : public JiggleController {
    KELO_COMPONENT(Kelo_JiggleBelly)
public:
    float _bellyStiffness = 0.15f;
    float _bellyMass = 0.9f;
    float _bellyDamping = 0.15f;
    float _bellyGravity = 0.75f;
    bool _bellySquashAndStretch = true;
    float _bellyFrontStretch = 0.2f;
    float _bellySideStretch = 0.15f;

    void OnCharacterComplete(AvatarData& data);
    // Puts the dynamic point back on the belly bone's target point.
    void UpdateJiggleBone();
    void InitializeBone();
    // One step of the belly's spring.
    void MonitorJiggling();

    Transform* monitoredBone() const { return _monitoredBone.get(); }
    // What the belly bone steps with this frame: the belly settings as they stand.
    JiggleBoneSetup boneSetup() const;
    float anatomyScaleFactor() const { return _anatomyScaleFactor; }
    Vector3 dynamicPosition() const { return _dynamicPos; }
    Vector3 velocity() const { return _velocity; }

protected:
    void onAfterAnimation() override;
    bool hasLiveBones() const override { return link_.alive(_monitoredBone); }
    void rebuild(SkinnedMeshRenderer& renderer, const std::string& raceName) override;
    void refresh() override;

private:
    void stepBelly(const StepPlan& plan, JiggleHistory& history, bool reseat);

    float _anatomyScaleFactor = 1;
    Vector3 _targetPos;
    Vector3 _dynamicPos;
    Ref<Transform> _monitoredBone;
    Vector3 _boneAxis{0, 0, 1};
    float _targetDistance = 2;
    Vector3 _upDirection{-1, 0, 0};
    Vector3 _extraRotation{0, 0, -90};
    Vector3 _force;
    Vector3 _acceleration;
    Vector3 _velocity;
    JiggleBoneLink link_;
    JiggleHistory history_;
    ExtraTurnCache extraTurn_;
    bool warned_ = false;
};

}  // namespace kelo
