// A saved avatar text (compressed text beginning "AA*", anything else JSON) applied to a built
// avatar, as the save and load screen does. Any text either loads or fails with the reader's
// error or a not-found error; the avatar then builds, and the definition it gives back applies
// again to the same definition.

#include <cstdint>
#include <string>
#include <string_view>

#include "avatar/avatar_definition_io.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "fuzz/fuzz_check.h"
#include "platform/avatar/package_errors.h"
#include "tests/support/avatar_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    // Each input gets a fresh world and avatar, so no input depends on what an earlier one left.
    testing::AvatarWorld scene;
    AvatarComponent& avatar = scene.addAvatar();
    scene.frame();
    try {
        loadDefinitionFromText(avatar, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const RecordFormatError&) {
        return 0;
    } catch (const ResourceNotFoundError&) {
        return 0;
    }
    avatar.forceUpdate(true, true, true);
    scene.frame();
    AvatarDefinition saved;
    try {
        saved = getDefinition(avatar, false);
    } catch (const DnaOverflowError&) {
        return 0;  // a DNA value the record can hold as text but not as fixed point
    }
    loadDefinition(avatar, saved);
    avatar.forceUpdate(true, true, true);
    scene.frame();
    const AvatarDefinition again = getDefinition(avatar, false);
    fuzz::require(again == saved, "applying the avatar's own definition changes it",
                  definitionToJson(saved) + "\n" + definitionToJson(again));
    return 0;
}
