# Writes OUTPUT, a C++ source holding every JSON file of INPUT_DIR as a byte array.
file(GLOB files RELATIVE ${INPUT_DIR} ${INPUT_DIR}/*.json)
list(SORT files)
set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
    file(READ ${INPUT_DIR}/${name} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND body "const unsigned char kFile${index}[] = {${bytes}};\n")
    string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from the JSON files of assets/; do not edit.
#include \"assets/built_in_asset_data.h\"

namespace kelo {
namespace {
${body}}  // namespace

const BuiltInAssetFile kBuiltInAssetFiles[] = {
${table}};
const size_t kBuiltInAssetFileCount = ${index};

}  // namespace kelo
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
