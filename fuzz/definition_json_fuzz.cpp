// The JSON form of the avatar record. What the reader accepts must come back exactly, both from
// the JSON the writer makes of it and from the binary form (the two forms keep every record).

#include <cstdint>
#include <string>
#include <string_view>

#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    AvatarDefinition record;
    try {
        record = definitionFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const RecordFormatError&) {
        return 0;
    }
    std::string json = definitionToJson(record);
    try {
        fuzz::require(definitionFromJson(json) == record, "the JSON form changes the record", json);
        BinarySerializer serializer;
        fuzz::require(serializer.deserialize(serializer.serialize(record)) == record, "the binary form changes the record", json);
    } catch (const RecordFormatError& e) {
        fuzz::require(false, "a written form does not read back", std::string(e.what()) + "\n" + json);
    }
    return 0;
}
