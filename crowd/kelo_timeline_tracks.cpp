/*
 * Turns timeline clips into changes on the bound avatar. Clips create behaviours that carry their
 * data; for colour and DNA a track mixer reads those behaviours with their weights and writes
 * blended values, while race and wardrobe behaviours change the avatar themselves. State kept
 * between frames limits repeated work: the colour mixer gathers time, the DNA mixer remembers
 * where values were found, and a wardrobe behaviour acts once.
 */
#include "crowd/kelo_timeline_tracks.h"

#include "platform/engine_flags.h"
#include "platform/log.h"

namespace kelo {

namespace {

AvatarComponent* asAvatar(Object* playerData) { return downcast<AvatarComponent>(playerData); }

}  // namespace

// ---- colour ---------------------------------------------------------------------------------

std::shared_ptr<PlayableBehaviour> KeloColorClip::createPlayable(SceneObject&) const {
    return makeHeapShared<KeloColorBehaviour>(template_);
}

std::shared_ptr<PlayableBehaviour> KeloColorTrack::createTrackMixer(SceneObject&, int) const {
    auto mixer = makeHeapShared<KeloColorMixerBehaviour>();
    mixer->timeStep = timeStep;
    return mixer;
}

void KeloColorMixerBehaviour::processFrame(Playable& playable, const FrameInfo& info, Object* playerData) {
    AvatarComponent* bound = asAvatar(playerData);
    avatar = bound;
    if (!bound) {
        if (engineFlags().developmentBuild)
            Log::warning("KeloColorMixerBehaviour: no avatar component is bound to the colour playable.");
        return;
    }
    const int n = playable.inputCount();
    if (n == 0) return;
    elapsedTime += info.deltaTime;
    if (!(elapsedTime >= timeStep)) return;  // the blends of the frames between are never shown
    // With a step of 0.1 and frames of 0.04, the sum reaches 0.12 on the third frame and colours
    // are written then; the spare 0.02 is dropped.
    elapsedTime = 0;

    // Each shared colour is blended from its own current value by the active clips that name it,
    // in track order, so clips for different colours never write into each other's colour, and
    // a clip that is over (weight 0) changes nothing.
    bool pushed = false;
    for (int i = 0; i < n; ++i) {
        const auto* first = playable.inputBehaviourAs<KeloColorBehaviour>(i);
        if (!first || !(playable.inputWeight(i) > 0)) continue;
        bool blendedBefore = false;
        for (int j = 0; j < i && !blendedBefore; ++j) {
            const auto* earlier = playable.inputBehaviourAs<KeloColorBehaviour>(j);
            // Only an active earlier clip counts: if one at weight 0 claimed the name, the colour
            // would be passed over altogether.
            blendedBefore = earlier && playable.inputWeight(j) > 0 && earlier->sharedColorName == first->sharedColorName;
        }
        if (blendedBefore) continue;

        const OverlayColor* current = bound->getColor(first->sharedColorName);
        Color c = current && current->channelCount() > 0 ? current->channelMask[0] : Color::black();
        for (int k = i; k < n; ++k) {
            const auto* clip = playable.inputBehaviourAs<KeloColorBehaviour>(k);
            const float w = playable.inputWeight(k);
            if (!clip || !(w > 0) || clip->sharedColorName != first->sharedColorName) continue;
            // Order counts: from red 0, a clip of red 1 and then one of red 0, both at weight 0.5,
            // give 0.5 and then 0.25; the other way round they end at 0.5.
            c = c * (1 - w) + clip->color * w;
        }
        bound->setColor(first->sharedColorName, c, Color(0, 0, 0, 0), 0, false);
        pushed = true;
    }
    // One refresh after all names are done, and none when no clip was active.
    if (pushed) bound->updateColors(true);
}

// ---- DNA ------------------------------------------------------------------------------------

std::shared_ptr<PlayableBehaviour> KeloDnaClip::createPlayable(SceneObject&) const {
    return makeHeapShared<KeloDnaBehaviour>(template_);
}

std::shared_ptr<PlayableBehaviour> KeloDnaTrack::createTrackMixer(SceneObject&, int) const {
    return makeHeapShared<KeloDnaMixerBehaviour>();
}

AvatarComponent* KeloDnaMixerBehaviour::avatarOf(Object* playerData) {
    // The downcast is kept until the bound object changes or any object is destroyed, because a
    // new object could take a destroyed one's address and match the stored pointer.
    if (playerData != seenObject_ || seenAt_ != Object::destroyedCount()) {
        seenObject_ = playerData;
        seenAvatar_ = asAvatar(playerData);
        seenAt_ = Object::destroyedCount();
    }
    return seenAvatar_;
}

void KeloDnaMixerBehaviour::processFrame(Playable& playable, const FrameInfo& info, Object* playerData) {
    AvatarComponent* avatar = avatarOf(playerData);
    if (!avatar || !engineFlags().runningGame) return;
    const DnaMap& dna = avatar->dnaMap();
    if (info.fetches) {
        info.fetches->note(foundMore_.data(), foundMore_.size() * sizeof(int));
        avatar->noteDnaMapFetches(*info.fetches);
    }
    const int n = playable.inputCount();
    size_t seen = 0;  // the DNA values met so far, in input order: their places in found()
    for (int i = 0; i < n; ++i) {
        const auto* clip = playable.inputBehaviourAs<KeloDnaBehaviour>(i);
        if (!clip) continue;
        const float w = playable.inputWeight(i);
        if (info.fetches) info.fetches->note(clip->dnaValues.data(), clip->dnaValues.size() * sizeof(clip->dnaValues[0]));
        for (const KeloDnaBehaviour::DnaTuple& tuple : clip->dnaValues) {
            // seen moves on even when the name is not found, so each value keeps its own place: if
            // the first clip has two values, the next clip's start at 2.
            const DnaSetter* setter = find(dna, seen++, tuple.Name);
            if (!setter) continue;
            // From 0.4, a target of 0.8 at weight 0.25 gives 0.2 + 0.3 = 0.5; weight 0 gives the
            // old value back.
            setter->change([&](float v) { return w * tuple.Value + (1 - w) * v; });
            if (info.fetches) setter->noteFetches(*info.fetches);
        }
        // Comes after the clip's values, so the update includes them and those of the inputs
        // before it.
        if (clip->rebuildImmediately) {
            if (info.fetches) avatar->noteDnaUpdateFetches(*info.fetches);
            avatar->forceUpdate(true, false, false);
        }
    }
}

const DnaSetter* KeloDnaMixerBehaviour::find(const DnaMap& dna, size_t at, std::string_view name) {
    // Where the value was found the last time, if the map still holds it there; a map made
    // again (a race change) or a clip given other names is looked up afresh.
    const std::span<const DnaSetter> entries = dna.entries();
    int& place = found(at);
    // The name is checked as well as the range, because a rebuilt map can hold another value at
    // the same place. A stored -1 fails the first test, so a name the map lacked is searched for
    // again.
    if (place >= 0 && size_t(place) < entries.size() && entries[size_t(place)].name() == name) return &entries[size_t(place)];
    const DnaSetter* setter = dna.find(name);
    place = setter ? int(setter - entries.data()) : -1;
    return setter;
}

int& KeloDnaMixerBehaviour::found(size_t at) {
    if (at < kFoundInline) return foundFirst_[at];
    // New places start at -1, meaning not found yet; for kFoundInline + 2 the vector grows to
    // three. Growing can move the elements, so a reference from found must not be held across
    // another call.
    if (at - kFoundInline >= foundMore_.size()) foundMore_.resize(at - kFoundInline + 1, -1);
    return foundMore_[at - kFoundInline];
}

// ---- race -----------------------------------------------------------------------------------

std::shared_ptr<PlayableBehaviour> KeloRaceClip::createPlayable(SceneObject&) const {
    auto behaviour = makeHeapShared<KeloRaceBehaviour>();
    behaviour->raceToChangeTo = raceToChangeTo;
    return behaviour;
}

void KeloRaceBehaviour::processFrame(Playable&, const FrameInfo&, Object* playerData) {
    AvatarComponent* avatar = asAvatar(playerData);
    if (!avatar || raceToChangeTo.empty()) return;
    // The built race's own name, read without a copy; before the first build, the race the
    // avatar will be built with.
    const std::shared_ptr<const Race> race = avatar->activeRace();
    // Runs on each processed frame, so this test is what ends the requests once the race matches.
    if (race ? race->raceName == raceToChangeTo : avatar->activeRaceName() == raceToChangeTo) return;
    avatar->changeRace(raceToChangeTo, ChangeRaceOptions::None);
}

// ---- wardrobe -------------------------------------------------------------------------------

std::shared_ptr<PlayableBehaviour> KeloWardrobeClip::createPlayable(SceneObject&) const {
    return makeHeapShared<KeloWardrobeBehaviour>(template_);
}

void KeloWardrobeBehaviour::processFrame(Playable&, const FrameInfo&, Object* playerData) {
    AvatarComponent* avatar = asAvatar(playerData);
    if (!avatar || isAdded) return;
    // Set before the work, so a behaviour makes its change once and warns of a missing recipe list
    // at most once. With no avatar bound the flag stays clear, and a later frame can still act.
    isAdded = true;
    switch (wardrobeOption) {
        case WardrobeOptions::AddRecipes:
            if (recipesToAdd) {
                for (const auto& recipe : *recipesToAdd) avatar->setSlot(recipe);
            } else if (engineFlags().developmentBuild) {
                Log::warning("Wardrobe recipes not set!");
            }
            break;
        case WardrobeOptions::ClearSlots:
            avatar->clearSlots(slotsToClear);
            break;
        case WardrobeOptions::ClearAllSlots:
            avatar->clearSlots();
            break;
    }
    // One build covers all the slots set or cleared above; without the flag none is asked for
    // here.
    if (rebuildImmediately) avatar->build(true, false);
}

}  // namespace kelo
