#pragma once
// Saving an avatar component's look as an avatar record and applying a record back.

#include <string>
#include <string_view>

#include "avatar/avatar_definition.h"
#include "platform/avatar/avatar_component.h"

namespace kelo {

// A fresh record of the avatar: its active race's name, the names of the recipes it wears (in
// the order they were put on), every shared colour with a non-default channel, and its DNA.
// With skipRaceDefaults only the DNA values whose name the race's base recipe defines and whose
// value differs from the base recipe's are kept; without it, every value. An avatar not yet
// built has no DNA. Throws DnaOverflowError for a DNA value beyond the record's range.
AvatarDefinition getDefinition(const AvatarComponent& avatar, bool skipRaceDefaults);

// The JSON text of getDefinition(avatar, skipDefaults).
std::string definitionText(const AvatarComponent& avatar, bool skipDefaults);

// Applies a record, without building:
// - the race is set by name; an absent or empty name leaves it unchanged (an unknown one throws
//   ResourceNotFoundError before anything changes);
// - each listed shared colour gets `count` default channels, then the listed channels (a channel
//   index outside 0 … count − 1 is skipped with a warning; a colour whose count is beyond
//   OverlayColor::kMaxChannels is skipped with a warning);
// - the worn wardrobe is replaced by the named recipes, looked up through the current asset
//   context (names it does not know are skipped with a warning; an absent list leaves the
//   wardrobe as it is); with loadDefaultWardrobe the avatar's preload items go on first;
// - the DNA values are queued for the next build, replacing values queued before; with resetDna
//   every other value goes back to the race's default at that build.
void loadDefinition(AvatarComponent& avatar, const AvatarDefinition& record, bool loadDefaultWardrobe = false,
                    bool resetDna = true);

// Reads text that begins with "AA*" as compressed text with line-feed separators and any other
// text as the JSON form, then applies it as loadDefinition. Reader errors pass on.
void loadDefinitionFromText(AvatarComponent& avatar, std::string_view text, bool loadDefaultWardrobe = false,
                            bool resetDna = true);

}  // namespace kelo
