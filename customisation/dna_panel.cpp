/*
 * Connects sliders to an avatar's DNA values. The panel collects the matching values of all
 * blocks, sorts them and hands each to a row made from a template. The two single-slider classes
 * look a setter up by name, write through it and then ask the avatar for an update; one keeps its
 * setter from character creation, the other looks it up on each call.
 */
#include "customisation/dna_panel.h"

#include <algorithm>

#include "platform/avatar/customisation.h"
#include "platform/clock.h"
#include "platform/engine_flags.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {

// --- DNAPanel ---------------------------------------------------------------------------------

int DNAPanel::DNAHolder::CompareTo(const DNAHolder& other) const { return Culture::current().compare(name, other.name); }

void DNAPanel::Initialize(AvatarComponent& avatar) {
    // Everything the rows need is checked first, so a panel set up wrongly keeps its old rows.
    SceneObject& rowTemplate = *DnaEditor;
    Transform& content = *ContentArea;
    if (!rowTemplate.getComponentInChildren<DnaEditorRow>(true))
        throw MissingReferenceError("The DNA editor template '" + rowTemplate.name() + "' has no DNA editor row.");

    // A row already destroyed elsewhere gives null here and is skipped.
    for (const Ref<SceneObject>& row : CreatedObjects)
        if (SceneObject* object = row.get()) destroyObject(*object);
    CreatedObjects.clear();

    const Culture& culture = Culture::current();
    std::vector<DNAHolder> holders;
    for (const std::shared_ptr<DnaBlock>& block : avatar.dnaBlocks()) {
        const auto names = block->names();
        // The index counts within one block and is stored with it, because sorting mixes the
        // blocks. Only the name is lower-cased for the test, so "headSize" matches the marker
        // "head" but not "Head".
        for (int i = 0; i < int(names.size()); ++i)
            if (IsThisCategory(culture.toLower(names[size_t(i)])))
                holders.emplace_back(std::string(names[size_t(i)]), block->getValue(i), i, block);
    }
    std::sort(holders.begin(), holders.end(),
              [](const DNAHolder& a, const DNAHolder& b) { return a.CompareTo(b) < 0; });

    for (const DNAHolder& holder : holders) {
        SceneObject& row = world().instantiate(rowTemplate);
        row.transform().setParent(&content);
        row.transform().setLocalScale(Vector3::one());
        row.getComponentInChildren<DnaEditorRow>(true)->initialise(camelCaseToWords(holder.name), holder.index,
                                                                   holder.dnaBase, avatar, holder.value);
        // Activated after the row has its data, which also allows an inactive template.
        row.setActive(true);
        CreatedObjects.emplace_back(row);
    }
}

bool DNAPanel::IsThisCategory(std::string_view name) const {
    bool matched = false;
    for (const std::string& marker : Markers) {
        if (name.find(marker) != std::string_view::npos) {
            matched = true;
            break;
        }
    }
    // The inequality flips the result when InvertMarkers is set: with the marker "head",
    // "headsize" gives false and "armlength" true. An inverted panel without markers therefore
    // takes every name.
    return matched != InvertMarkers;
}

// --- DnaGUI -----------------------------------------------------------------------------------

void DnaGUI::onStart() { avatar->characterCreated.add(*this, &DnaGUI::Initialize); }

void DnaGUI::Initialize(AvatarData&) {
    AvatarComponent& target = *avatar;
    const DnaMap map = target.getDna();
    // The setter is copied out because the map is local to this call.
    if (const DnaSetter* setter = map.find(dnaName))
        DNA = *setter;
    else if (engineFlags().developmentBuild)
        Log::info("dnaName not in dna name list!");

    slider = sceneObject().getComponent<Slider>();
    slider->onValueChanged.add(*this, &DnaGUI::ValueChanged);
    if (DNA) slider->setValue(DNA->get());
}

void DnaGUI::ValueChanged(float val) {
    if (!DNA) {
        if (engineFlags().developmentBuild) Log::info("DNA is null!");
        return;
    }
    DNA->set(val);
    // The write alone does not reshape the avatar; this call requests it, with just the DNA flag
    // set.
    avatar->forceUpdate(true, false, false);
}

// --- SliderController -------------------------------------------------------------------------

void SliderController::SetDNA(float Value) {
    // A failed search leaves Avatar empty, so an avatar that appears or becomes active later is
    // found by a later call.
    if (!Avatar) Avatar = FindAvatar();
    AvatarComponent* target = Avatar.get();
    if (!target) return;
    // The map is fetched anew on each call, so no setter is held across a rebuild of the avatar.
    const DnaMap map = target->getDna();
    const DnaSetter* setter = map.find(DnaName);
    if (!setter) return;
    setter->set(Value);
    target->forceUpdate(true, false, false);
}

AvatarComponent* SliderController::FindAvatar() const { return SearchMe->getComponentInChildren<AvatarComponent>(); }

}  // namespace kelo
