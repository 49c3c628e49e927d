// The binary (MS-NRBF) form of the avatar record. Any stream either reads or fails with the
// reader's error; what it accepts must come back exactly when written and read again, and the
// rewritten stream must be stable (writing the record read back gives the same bytes).

#include <cstdint>
#include <string>
#include <vector>

#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "avatar/record_format_error.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    BinarySerializer serializer;
    AvatarDefinition record;
    try {
        record = serializer.deserialize({data, size});
    } catch (const RecordFormatError&) {
        return 0;
    }
    std::vector<uint8_t> written = serializer.serialize(record);
    try {
        AvatarDefinition again = serializer.deserialize(written);
        fuzz::require(again == record, "the binary form changes the record", definitionToJson(record));
        fuzz::require(serializer.serialize(again) == written, "writing the record again gives other bytes",
                      definitionToJson(record));
    } catch (const RecordFormatError& e) {
        fuzz::require(false, "a written stream does not read back", std::string(e.what()) + "\n" + definitionToJson(record));
    }
    return 0;
}
