#include "avatar/definition_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "avatar/example_definition.h"
#include "avatar/record_format_error.h"

namespace kelo {
namespace {

std::string vectorText(const std::string& name) {
    std::ifstream in(std::string(KELO_VECTORS_DIR) + "/nrbf/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DefinitionJson, WritesOneLineWithMembersInRecordOrder) {
    EXPECT_EQ(definitionToJson(exampleDefinition()) + "\n", vectorText("worked-example.json"));
    EXPECT_EQ(definitionToJson(AvatarDefinition()) + "\n", vectorText("all-absent.json"));
    AvatarDefinition empty;
    empty.RaceName = "";
    empty.Wardrobe.emplace();
    empty.Colors.emplace();
    empty.Dna.emplace();
    EXPECT_EQ(definitionToJson(empty) + "\n", vectorText("empty-arrays.json"));
}

TEST(DefinitionJson, ReadsTheVectorsBack) {
    EXPECT_EQ(definitionFromJson(vectorText("worked-example.json")), exampleDefinition());
    AvatarDefinition absent = definitionFromJson(vectorText("all-absent.json"));
    EXPECT_EQ(absent, AvatarDefinition());
    AvatarDefinition empty = definitionFromJson(vectorText("empty-arrays.json"));
    EXPECT_EQ(empty.RaceName, "");
    EXPECT_EQ(empty.Wardrobe, std::vector<NullableString>{});
    EXPECT_EQ(empty.Colors, std::vector<SharedColorDef>{});
    EXPECT_EQ(empty.Dna, std::vector<DnaDef>{});
}

TEST(DefinitionJson, AcceptsAnyOrderMissingMembersAndExtraMembers) {
    AvatarDefinition record = definitionFromJson(
        R"( { "Dna": [{"val": -5000, "Name": "height"}], "extra": [1, {"x": null}],
              "Colors": [{"channels": [{"aCol": 2148536336, "chan": 2}], "name": "Hair"}, {}] } )");
    EXPECT_FALSE(record.RaceName);
    EXPECT_FALSE(record.Wardrobe);
    ASSERT_TRUE(record.Colors);
    EXPECT_EQ(record.Colors->at(0).count, 0);
    EXPECT_EQ(record.Colors->at(0).channels, (std::vector<ColorDef>{{2, 0, 0x80101010u}}));
    EXPECT_EQ(record.Colors->at(1), SharedColorDef());
    EXPECT_EQ(record.Dna, (std::vector<DnaDef>{{"height", -5000}}));
}

TEST(DefinitionJson, NullNamesStayNullApartFromEmptyOnes) {
    const std::string text =
        R"({"RaceName":null,"Wardrobe":["a",null,""],"Colors":[{"name":null,"count":1,"channels":[]},)"
        R"({"name":"","count":2,"channels":[]}],"Dna":[{"Name":null,"val":0},{"Name":"","val":5}]})";
    AvatarDefinition record = definitionFromJson(text);
    EXPECT_EQ(record.Wardrobe, (std::vector<NullableString>{"a", std::nullopt, ""}));
    EXPECT_EQ(record.Colors, (std::vector<SharedColorDef>{SharedColorDef(std::nullopt, 1), SharedColorDef("", 2)}));
    EXPECT_EQ(record.Dna, (std::vector<DnaDef>{{std::nullopt, 0}, {"", 5}}));
    EXPECT_EQ(definitionToJson(record), text);
}

TEST(DefinitionJson, KeepsNonAsciiAndTopBitValues) {
    AvatarDefinition record;
    record.RaceName = "Elf \xC3\xA9\xF0\x9F\x98\x80 \"quoted\"\n";
    SharedColorDef color("Skin", 1);
    color.SetChannels({{0, 0xFFFFFFFFu, 0x80000000u}});
    record.Colors = std::vector<SharedColorDef>{color};
    record.Dna = std::vector<DnaDef>{{"a", INT32_MIN}, {"b", INT32_MAX}};
    std::string json = definitionToJson(record);
    EXPECT_NE(json.find("\"mCol\":4294967295"), std::string::npos) << json;
    EXPECT_NE(json.find("\"val\":-2147483648"), std::string::npos) << json;
    EXPECT_EQ(definitionFromJson(json), record);
}

struct JsonFailure {
    const char* name;
    const char* text;
    const char* message;
};

TEST(DefinitionJson, WrongTypesAndRangesNameTheMemberPath) {
    const JsonFailure cases[] = {
        {"not an object", "[1]", "JSON, the top level: the record is not a JSON object"},
        {"race number", R"({"RaceName": 5})", "JSON, member RaceName: expected a string or null, found number"},
        {"wardrobe object", R"({"Wardrobe": {}})", "JSON, member Wardrobe: expected an array or null, found object"},
        {"wardrobe entry", R"({"Wardrobe": ["a", 1]})", "JSON, member Wardrobe[1]: expected a string or null, found number"},
        {"colour entry", R"({"Colors": [1]})", "JSON, member Colors[0]: expected an object, found number"},
        {"mCol too big", R"({"Colors": [{"name": "a"}, {"channels": [{}, {"mCol": 4294967296}]}]})",
         "JSON, member Colors[1].channels[1].mCol: the number 4294967296 does not fit an unsigned 32-bit integer"},
        {"negative aCol", R"({"Colors": [{"channels": [{"aCol": -1}]}]})",
         "JSON, member Colors[0].channels[0].aCol: the number -1 does not fit an unsigned 32-bit integer"},
        {"fractional count", R"({"Colors": [{"count": 1.5}]})", "JSON, member Colors[0].count: expected an integer, found number"},
        {"null chan", R"({"Colors": [{"channels": [{"chan": null}]}]})",
         "JSON, member Colors[0].channels[0].chan: expected an integer, found null"},
        {"val too big", R"({"Dna": [{"Name": "a", "val": 2147483648}]})",
         "JSON, member Dna[0].val: the number 2147483648 does not fit a signed 32-bit integer"},
        {"dna name", R"({"Dna": [{"Name": []}]})", "JSON, member Dna[0].Name: expected a string or null, found array"},
        {"malformed", R"({"RaceName": "a",})", "JSON, byte 18: malformed JSON"},
        {"truncated", R"({"RaceName": "a)", "JSON, byte 16: malformed JSON"},
        {"empty", "", "JSON, byte 1: malformed JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            definitionFromJson(c.text);
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, std::strlen(c.message)), c.message) << e.what();
        }
    }
}

// Malformed JSON is quoted in its error only as a short excerpt with every byte beyond printable
// ASCII escaped, however long the bad stretch and whatever bytes it holds.
TEST(DefinitionJson, ErrorsQuoteOnlyAShortEscapedExcerpt) {
    const std::string megabyte(1 << 20, '7');
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"number of a megabyte of digits", R"({"RaceName": )" + megabyte + "}", "malformed JSON: number overflow"},
        {"unescaped control character after a megabyte", R"({"RaceName": ")" + megabyte + "\x01\"}", "malformed JSON"},
        {"invalid UTF-8", "{\"RaceName\": \"\xFF\xFE\"}", "malformed JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            definitionFromJson(c.text);
        } catch (const RecordFormatError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_LT(message.size(), 300u) << message;
        EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            << message;
    }
}

TEST(DefinitionJson, DeepNestingFailsCleanly) {
    std::string deep = R"({"Extra": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_EQ(definitionFromJson(deep), AvatarDefinition());
    EXPECT_THROW(definitionFromJson(std::string(100000, '[')), RecordFormatError);
}

}  // namespace
}  // namespace kelo
