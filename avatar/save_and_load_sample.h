#pragma once
// Saves one avatar in every stored form, measures each form, and restores the avatar from the
// form two switches select. Its operations are bound to on-screen buttons.

#include <cstdint>
#include <string>

#include "platform/avatar/avatar_component.h"
#include "platform/avatar/customisation.h"
#include "platform/component.h"
#include "platform/ui.h"

namespace kelo {

class SaveAndLoadSample final : public Component {
    KELO_COMPONENT(SaveAndLoadSample)
public:
    Ref<AvatarComponent> Avatar;
    Ref<RandomAvatarGenerator> Randomizer;
    Ref<Button> LoadButton;  // made interactive by the first save
    bool useAvatarDefinition = false;  // load from the JSON text (when useCompressedString is off)
    bool useCompressedString = false;  // load from the compressed text; wins over useAvatarDefinition
    std::string saveString;        // the avatar's recipe text at the last save
    std::string avatarString;      // the JSON definition text at the last save
    std::string compressedString;  // the compressed text at the last save, sections split by "|"
    int32_t saveStringSize = 0;        // bytes of 16-bit characters: 2 × the length of saveString
    int32_t avatarStringSize = 0;      // 2 × the length of avatarString
    int32_t compressedStringSize = 0;  // 2 × the length of compressedString
    int32_t asciiStringSize = 0;       // bytes of the ASCII form at the last save
    int32_t binarySize = 0;            // bytes of the binary form at the last save

    // Gives Avatar a random look and rebuilds it.
    void GenerateANewKelo();
    // Captures Avatar in every form and records the sizes, then makes LoadButton interactive.
    void SaveKelo();
    // Restores Avatar from the selected form; before the first save it does nothing.
    void LoadKelo();
};

}  // namespace kelo
