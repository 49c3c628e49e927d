#pragma once
// Body-shape sliders of the customisation screens.
//
//   DNAPanel          a scrolling list with one editor row per DNA value of one category (the
//                     face values, the body values), sorted by name, labelled in words
//   DnaGUI            one scene slider bound to one named DNA value of an avatar
//   SliderController  a slider target that writes one named DNA value, finding the avatar itself
//
// Every change reshapes the avatar with only its DNA marked dirty: bones move, textures and
// meshes stay.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/avatar/avatar_component.h"
#include "platform/component.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace kelo {

class DNAPanel final : public Component {
    KELO_COMPONENT(DNAPanel)
public:
    // One row to be made: a DNA value with its current value, its index inside its block and
    // the block.
    struct DNAHolder {
        std::string name;
        float value = 0;
        int32_t index = 0;
        std::weak_ptr<DnaBlock> dnaBase;

        DNAHolder(std::string Name, float Value, int32_t Index, std::weak_ptr<DnaBlock> DNABase)
            : name(std::move(Name)), value(Value), index(Index), dnaBase(std::move(DNABase)) {}
        // The current culture's case-sensitive ordering of the names: negative, 0 or positive.
        int CompareTo(const DNAHolder& other) const;
    };

    // A value belongs to the panel when its lower-cased name contains one of these (scene).
    std::vector<std::string> Markers;
    // The row template: it carries a DnaEditorRow in itself or a child (scene).
    Ref<SceneObject> DnaEditor;
    Vector3 InitialPos;  // layout of the scene; rows are placed by the content area's layout
    float YSpacing = 0;  // layout of the scene, not read
    // Shows the values that match no marker instead.
    bool InvertMarkers = false;
    // The rows made by the last Initialize.
    std::vector<Ref<SceneObject>> CreatedObjects;
    // The parent of the rows (scene).
    Ref<RectTransform> ContentArea;

    // Replaces the rows with one row per matching DNA value of the avatar, sorted by name
    // across all its DNA blocks. Throws MissingReferenceError, leaving the rows as they were,
    // when the row template, its DnaEditorRow or the content area is missing.
    void Initialize(AvatarComponent& avatar);
    // Whether a (lower-cased) DNA name belongs to the panel: the first marker it contains
    // decides (ordinal; an empty marker matches every name), inverted by InvertMarkers. No
    // markers match nothing.
    bool IsThisCategory(std::string_view name) const;
};

class DnaGUI final : public Component {
    KELO_COMPONENT(DnaGUI)
public:
    Ref<AvatarComponent> avatar;  // scene
    std::string dnaName;          // scene
    // The setter of dnaName, found when the avatar is created; none if it has no such value.
    std::optional<DnaSetter> DNA;
    // The slider on this object, found when the avatar is created.
    Ref<Slider> slider;

    // Character-created handler: finds the setter ("dnaName not in dna name list!" in
    // development builds when there is none), follows the slider on this object and sets it to
    // the current value. Each creation adds one more subscription to the slider.
    void Initialize(AvatarData& data);
    // Slider handler: writes the value and reshapes the avatar; without a setter it logs
    // "DNA is null!" in development builds and changes nothing.
    void ValueChanged(float val);

protected:
    void onStart() override;
};

class SliderController final : public Component {
    KELO_COMPONENT(SliderController)
public:
    // Where the avatar is looked for: this object and its children.
    Ref<SceneObject> SearchMe;
    // Filled by the first search that finds one, unless the scene set it.
    Ref<AvatarComponent> Avatar;
    std::string DnaName = "headSize";

    // Slider handler: writes the value into DnaName and reshapes the avatar. Without an avatar
    // (none found) or without that DNA value it does nothing.
    void SetDNA(float Value);
    // The first avatar component on SearchMe or its children (active objects only), or null.
    // Throws MissingReferenceError when SearchMe is missing.
    AvatarComponent* FindAvatar() const;
};

}  // namespace kelo
