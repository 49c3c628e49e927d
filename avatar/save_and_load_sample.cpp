/*
 * Randomises an avatar, saves it in several forms and restores it from one of them. SaveKelo
 * derives every string and size from the avatar as it stands at that moment, and LoadKelo reads
 * only the saved strings, so changes made after a save are not part of what a load brings back.
 */
#include "avatar/save_and_load_sample.h"

#include "avatar/avatar_definition_io.h"
#include "avatar/binary_definition.h"
#include "avatar/text_encoding.h"

namespace kelo {

void SaveAndLoadSample::GenerateANewKelo() {
    Randomizer->randomise(*Avatar);
    Avatar->build(false, false);
}

void SaveAndLoadSample::SaveKelo() {
    AvatarComponent& avatar = *Avatar;
    avatarString = definitionText(avatar, true);
    saveString = avatar.currentRecipeText(false);
    compressedString = getDefinition(avatar, true).ToCompressedString("|");
    asciiStringSize = int32_t(getDefinition(avatar, true).ToASCIIString().size());
    BinarySerializer serializer;
    binarySize = int32_t(BinaryDefinition::ToBinary(serializer, getDefinition(avatar, true)).size());
    // The strings are UTF-8, so size() would miscount other characters: each UTF-16 unit takes two
    // bytes.
    saveStringSize = int32_t(2 * utf16Length(saveString));
    avatarStringSize = int32_t(2 * utf16Length(avatarString));
    compressedStringSize = int32_t(2 * utf16Length(compressedString));
    LoadButton->setInteractable(true);
}

void SaveAndLoadSample::LoadKelo() {
    // An empty saveString means nothing to load, whichever form the switches select.
    if (saveString.empty()) return;
    if (useCompressedString) {
        loadDefinition(*Avatar, AvatarDefinition::FromCompressedString(compressedString, '|'), false, true);
        Avatar->build(false, false);
    } else if (useAvatarDefinition) {
        loadDefinitionFromText(*Avatar, avatarString, false, true);
        Avatar->build(false, false);
    } else {
        Avatar->loadFromRecipeText(saveString, RecipeLoadOptions{}, false);
    }
}

}  // namespace kelo
