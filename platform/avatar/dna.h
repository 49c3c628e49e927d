#pragma once
// DNA: the named body-shape values of an avatar, held in blocks of one DNA type each.
//
// A race's DNA converter names the block type it reads. The humanoid block holds the 46 values
// of the human races, each normally 0 to 1 with 0.5 neutral. A DNA setter reads and writes one
// value of one block by index; the avatar's DNA map finds setters by value name.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/avatar/name_hash.h"
#include "platform/object.h"

namespace kelo {

class DnaBlock {
public:
    virtual ~DnaBlock() = default;

    // The block's DNA type, as a converter names it ("HumanoidDna").
    virtual std::string_view typeName() const = 0;
    // The value names, in the block's order.
    virtual std::span<const std::string_view> names() const = 0;
    int count() const { return int(names().size()); }
    // Throws ConfigurationError for an index outside the block.
    virtual float getValue(int index) const = 0;
    virtual void setValue(int index, float value) = 0;
    virtual std::unique_ptr<DnaBlock> copy() const = 0;
    // The same copy, made with its reference count beside it.
    virtual std::shared_ptr<DnaBlock> copyShared() const { return copy(); }
    // Where the value at the index is held, for fetching it ahead; the block itself by default.
    virtual const void* valueAddress(int /*index*/) const { return this; }

    // The current values, in name order.
    std::vector<float> values() const;
    // Index of the named value, or -1.
    int indexOf(std::string_view name) const;
};

// The 46 body-shape values of the human races, in the converters' order; every value starts
// neutral (0.5).
struct HumanoidDna final : DnaBlock {
    static constexpr std::string_view kTypeName = "HumanoidDna";
    static constexpr int kCount = 46;
    static const std::array<std::string_view, kCount> kNames;

    float height = 0.5f, headSize = 0.5f, headWidth = 0.5f, neckThickness = 0.5f, armLength = 0.5f,
          forearmLength = 0.5f, armWidth = 0.5f, forearmWidth = 0.5f, handsSize = 0.5f, feetSize = 0.5f,
          legSeparation = 0.5f, upperMuscle = 0.5f, lowerMuscle = 0.5f, upperWeight = 0.5f, lowerWeight = 0.5f,
          legsSize = 0.5f, belly = 0.5f, waist = 0.5f, gluteusSize = 0.5f, earsSize = 0.5f, earsPosition = 0.5f,
          earsRotation = 0.5f, noseSize = 0.5f, noseCurve = 0.5f, noseWidth = 0.5f, noseInclination = 0.5f,
          nosePosition = 0.5f, nosePronounced = 0.5f, noseFlatten = 0.5f, chinSize = 0.5f, chinPronounced = 0.5f,
          chinPosition = 0.5f, mandibleSize = 0.5f, jawsSize = 0.5f, jawsPosition = 0.5f, cheekSize = 0.5f,
          cheekPosition = 0.5f, lowCheekPronounced = 0.5f, lowCheekPosition = 0.5f, foreheadSize = 0.5f,
          foreheadPosition = 0.5f, lipsSize = 0.5f, mouthSize = 0.5f, eyeRotation = 0.5f, eyeSize = 0.5f,
          breastSize = 0.5f;

    std::string_view typeName() const override { return kTypeName; }
    std::span<const std::string_view> names() const override { return kNames; }
    float getValue(int index) const override;
    void setValue(int index, float value) override;
    std::unique_ptr<DnaBlock> copy() const override { return std::make_unique<HumanoidDna>(*this); }
    std::shared_ptr<DnaBlock> copyShared() const override { return std::make_shared<HumanoidDna>(*this); }
    const void* valueAddress(int index) const override;

private:
    float* slot(int index);
};

// Makes an empty block of a DNA type; null for a type the package does not know. It is made in
// one piece with its reference count on the object heap beside the avatar's objects, so that a
// DNA setter checking it alive reads a line it reads the values from anyway. Main thread only,
// like the objects.
std::shared_ptr<DnaBlock> makeDnaBlock(std::string_view typeName);

// Reads and writes one value of one block. Once the block is gone (the avatar was rebuilt
// on another race) the setter reads as empty and using it throws MissingReferenceError.
// A setter fills one cache line, so a crowd changing a value every frame reads one line of the
// avatar's map for it.
class alignas(64) DnaSetter {
public:
    DnaSetter() = default;
    DnaSetter(std::string name, std::weak_ptr<DnaBlock> block, int index)
        : block_(std::move(block)), target_(block_.lock().get()), index_(index), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    int index() const { return index_; }
    bool alive() const { return !block_.expired(); }
    float get() const { return live().getValue(index_); }
    void set(float value) const { live().setValue(index_, value); }
    // Notes the setter and the value it reaches for fetching ahead; nothing once the block is gone.
    void noteFetches(FetchNotes& notes) const {
        notes.note(this, sizeof(*this));
        if (!block_.expired()) notes.note(target_->valueAddress(index_), sizeof(float));
    }
    // Sets the value to change(current value), checking the block once for both.
    template <class F>
    void change(F&& change) const {
        DnaBlock& block = live();
        block.setValue(index_, change(block.getValue(index_)));
    }

private:
    // The block, checked alive through the weak reference: objects are made and released on the
    // main thread only, so a block seen alive stays alive while the setter uses it, and no
    // reference count is touched. Throws MissingReferenceError once it is gone.
    DnaBlock& live() const;

    std::weak_ptr<DnaBlock> block_;
    DnaBlock* target_ = nullptr;  // what block_ refers to, used only while block_ is alive
    int index_ = 0;
    std::string name_;
};

// The avatar's DNA by value name. A name held by two blocks maps to the first. The setters sit
// in one array in name order, found through their name hashes, so a lookup reads a few
// neighbouring entries and allocates nothing.
class DnaMap {
public:
    void add(DnaSetter setter);
    // The setter of that name; throws ConfigurationError when the avatar has no such value.
    const DnaSetter& at(std::string_view name) const;
    // The setter of that name, or null.
    const DnaSetter* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    int size() const { return int(setters_.size()); }
    // The setters in name order.
    std::span<const DnaSetter> entries() const { return setters_; }

private:
    HeapVector<DnaSetter> setters_;  // sorted by name
    // (name hash, index into setters_), sorted by hash.
    std::vector<std::pair<NameHash, int>> byHash_;
};

}  // namespace kelo
