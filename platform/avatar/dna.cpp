/*
 * Implements the humanoid value block and the by-name route to its values. A lookup goes from name
 * to hash, from hash to a position in the name-sorted setters, and from the setter to its block,
 * which turns an index into a member through one table. That index is the only link between names
 * and members, so both tables must keep the same order. Setters hold blocks weakly, so whoever
 * made a block must keep it alive.
 */
#include "platform/avatar/dna.h"

#include <algorithm>

#include "platform/object.h"

namespace kelo {

std::vector<float> DnaBlock::values() const {
    std::vector<float> out(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) out[size_t(i)] = getValue(i);
    return out;
}

// Linear, case-sensitive search that returns the first match. The -1 for an unknown name must be
// checked before use, since HumanoidDna::getValue throws on it.
int DnaBlock::indexOf(std::string_view name) const {
    auto all = names();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == name) return int(i);
    return -1;
}

const std::array<std::string_view, HumanoidDna::kCount> HumanoidDna::kNames = {
    "height",         "headSize",         "headWidth",       "neckThickness",   "armLength",
    "forearmLength",  "armWidth",         "forearmWidth",    "handsSize",       "feetSize",
    "legSeparation",  "upperMuscle",      "lowerMuscle",     "upperWeight",     "lowerWeight",
    "legsSize",       "belly",            "waist",           "gluteusSize",     "earsSize",
    "earsPosition",   "earsRotation",     "noseSize",        "noseCurve",       "noseWidth",
    "noseInclination", "nosePosition",    "nosePronounced",  "noseFlatten",     "chinSize",
    "chinPronounced", "chinPosition",     "mandibleSize",    "jawsSize",        "jawsPosition",
    "cheekSize",      "cheekPosition",    "lowCheekPronounced", "lowCheekPosition", "foreheadSize",
    "foreheadPosition", "lipsSize",       "mouthSize",       "eyeRotation",     "eyeSize",
    "breastSize"};

float* HumanoidDna::slot(int index) {
    // Entry i must be the member that kNames[i] names: index 4 is "armLength" in both. A swap in
    // one table alone would make edits reach the wrong value without any error.
    static constexpr float HumanoidDna::*kMembers[kCount] = {
    &HumanoidDna::height,
    &HumanoidDna::headSize,
    &HumanoidDna::headWidth,
    &HumanoidDna::neckThickness,
    &HumanoidDna::armLength,
    &HumanoidDna::forearmLength,
    &HumanoidDna::armWidth,
    &HumanoidDna::forearmWidth,
    &HumanoidDna::handsSize,
    &HumanoidDna::feetSize,
    &HumanoidDna::legSeparation,
    &HumanoidDna::upperMuscle,
    &HumanoidDna::lowerMuscle,
    &HumanoidDna::upperWeight,
    &HumanoidDna::lowerWeight,
    &HumanoidDna::legsSize,
    &HumanoidDna::belly,
    &HumanoidDna::waist,
    &HumanoidDna::gluteusSize,
    &HumanoidDna::earsSize,
    &HumanoidDna::earsPosition,
    &HumanoidDna::earsRotation,
    &HumanoidDna::noseSize,
    &HumanoidDna::noseCurve,
    &HumanoidDna::noseWidth,
    &HumanoidDna::noseInclination,
    &HumanoidDna::nosePosition,
    &HumanoidDna::nosePronounced,
    &HumanoidDna::noseFlatten,
    &HumanoidDna::chinSize,
    &HumanoidDna::chinPronounced,
    &HumanoidDna::chinPosition,
    &HumanoidDna::mandibleSize,
    &HumanoidDna::jawsSize,
    &HumanoidDna::jawsPosition,
    &HumanoidDna::cheekSize,
    &HumanoidDna::cheekPosition,
    &HumanoidDna::lowCheekPronounced,
    &HumanoidDna::lowCheekPosition,
    &HumanoidDna::foreheadSize,
    &HumanoidDna::foreheadPosition,
    &HumanoidDna::lipsSize,
    &HumanoidDna::mouthSize,
    &HumanoidDna::eyeRotation,
    &HumanoidDna::eyeSize,
    &HumanoidDna::breastSize};
    if (index < 0 || index >= kCount)
        throw ConfigurationError("DNA index " + std::to_string(index) + " is outside the humanoid DNA.");
    return &(this->*kMembers[index]);
}

// slot is non-const because setValue writes through it; here the result is only read, so the cast
// changes nothing.
float HumanoidDna::getValue(int index) const { return *const_cast<HumanoidDna*>(this)->slot(index); }

void HumanoidDna::setValue(int index, float value) { *slot(index) = value; }

const void* HumanoidDna::valueAddress(int index) const {
    // An index outside the block gives the block's own address instead of reaching the throw in
    // slot.
    return index >= 0 && index < kCount ? const_cast<HumanoidDna*>(this)->slot(index) : static_cast<const void*>(this);
}

std::shared_ptr<DnaBlock> makeDnaBlock(std::string_view typeName) {
    if (typeName == HumanoidDna::kTypeName) return makeHeapShared<HumanoidDna>();
    return nullptr;
}

DnaBlock& DnaSetter::live() const {
    // A default-constructed setter also ends here, because its empty weak reference counts as
    // expired, so the null target_ is never dereferenced.
    if (block_.expired()) throw MissingReferenceError("The DNA value '" + name_ + "' belongs to an avatar build that is gone.");
    return *target_;
}

void DnaMap::add(DnaSetter setter) {
    // The first setter of a name wins; a later one is dropped silently.
    if (find(setter.name())) return;
    // Taken before the setter is moved into the array, which leaves its name unspecified.
    const NameHash hash = nameHash(setter.name());
    const auto at = std::lower_bound(setters_.begin(), setters_.end(), setter.name(),
                                     [](const DnaSetter& entry, const std::string& name) { return entry.name() < name; });
    const int index = int(at - setters_.begin());
    setters_.insert(at, std::move(setter));
    // The insertion pushed later setters up by one, so their stored positions must follow. Adding
    // "height" to "belly" (0) and "waist" (1) puts it at 1, and the entry for "waist" becomes 2.
    for (auto& entry : byHash_)
        if (entry.second >= index) ++entry.second;
    const auto slot = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                                       [](const auto& entry, NameHash h) { return entry.first < h; });
    byHash_.insert(slot, {hash, index});
}

const DnaSetter& DnaMap::at(std::string_view name) const {
    if (const DnaSetter* s = find(name)) return *s;
    throw ConfigurationError("The avatar has no DNA value named '" + std::string(name) + "'.");
}

const DnaSetter* DnaMap::find(std::string_view name) const {
    const NameHash hash = nameHash(name);
    auto it = std::lower_bound(byHash_.begin(), byHash_.end(), hash,
                               [](const auto& entry, NameHash h) { return entry.first < h; });
    // Different names can share a hash, so the whole run of equal hashes is walked and the full
    // name decides. The returned pointer refers into setters_, so a later add may invalidate it.
    for (; it != byHash_.end() && it->first == hash; ++it)
        if (const DnaSetter& s = setters_[size_t(it->second)]; s.name() == name) return &s;
    return nullptr;
}

}  // namespace kelo
