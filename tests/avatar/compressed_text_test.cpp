/*
 * Checks the compressed text form of an avatar definition, and the ASCII form, which is the same
 * text with newline separators. A section starts with a tag letter, its body begins at the third
 * character, and the separator ends it. Reading is more forgiving than writing, so many checks
 * read a text and compare what is written back. The round trip does not keep everything: the tests
 * fix what is dropped or turned from absent into empty.
 */
#include <gtest/gtest.h>

#include "avatar/avatar_definition.h"
#include "avatar/example_definition.h"
#include "avatar/record_format_error.h"

namespace kelo {
namespace {

// A colour is name,count= followed by channels of chan,mCol,aCol, each ended by a semicolon, and a
// zero aCol is left out. DNA values are the hexadecimal bits of a signed number: FFFFEC78 is
// -5000.
constexpr const char* kExampleText =
    "AA*|R:HumanFemale|W:FemaleShirt01,FemaleLongHair01,|C:Skin,1=0,FFE0B090;|"
    "C:Hair,3=0,FF402010;2,FF000000,80101010;|D:headSize=2328;height=FFFFEC78;|";

// The separator must be the one the text was written with. The writer takes it as a string, the
// reader as a single character.
AvatarDefinition read(std::string_view text, char sep = '|') { return AvatarDefinition::FromCompressedString(text, sep); }

TEST(CompressedText, WritesTheExampleRecord) {
    EXPECT_EQ(exampleDefinition().ToCompressedString("|"), kExampleText);
}

TEST(CompressedText, ReadsTheExampleBackEqual) {
    EXPECT_EQ(read(kExampleText), exampleDefinition());
}

TEST(CompressedText, AbsentFieldsWriteOnlyMarkerAndRace) {
    AvatarDefinition empty;
    EXPECT_EQ(empty.ToCompressedString("|"), "AA*|R:|");
    AvatarDefinition back = read("AA*|R:|");
    EXPECT_EQ(back.RaceName, "");
    EXPECT_FALSE(back.Wardrobe);
    // Reading leaves Colors present and empty though the text has no C section, while Wardrobe and
    // Dna stay absent. The record read is therefore not equal to the one written.
    EXPECT_EQ(back.Colors, std::vector<SharedColorDef>{});
    EXPECT_FALSE(back.Dna);
}

TEST(CompressedText, EmptyArraysAndChannellessColours) {
    AvatarDefinition record;
    record.Wardrobe = std::vector<NullableString>{};
    record.Colors = std::vector<SharedColorDef>{SharedColorDef("Eyes", 2)};
    record.Dna = std::vector<DnaDef>{};
    EXPECT_EQ(record.ToCompressedString("|"), "AA*|R:|W:|C:Eyes,2=|D:|");
    AvatarDefinition back = read(record.ToCompressedString("|"));
    EXPECT_EQ(back.Wardrobe, std::vector<NullableString>{});
    EXPECT_EQ(back.Colors, std::vector<SharedColorDef>{}) << "a colour without channels is dropped";
    EXPECT_FALSE(back.Dna) << "an empty DNA section leaves DNA absent";
}

TEST(CompressedText, NumbersAreUpperCaseHexWithoutLeadingZeros) {
    AvatarDefinition record;
    SharedColorDef color("Skin", -1);
    // Count and chan are written in signed decimal, the two colour values in hexadecimal. The
    // channel of three zeros becomes 0,0 because its aCol is left out, while -3 keeps its sign.
    color.SetChannels({{0, 0, 0}, {-3, 0x0000ABCDu, 0xFFFFFFFFu}});
    record.Colors = std::vector<SharedColorDef>{color};
    record.Dna = std::vector<DnaDef>{{"a", 0}, {"b", -1}, {"c", int32_t(0x80000000u)}, {"d", 255}};
    EXPECT_EQ(record.ToCompressedString("\n"),
              "AA*\nR:\nC:Skin,-1=0,0;-3,ABCD,FFFFFFFF;\nD:a=0;b=FFFFFFFF;c=80000000;d=FF;\n");
    EXPECT_EQ(read(record.ToCompressedString("\n"), '\n'), [&] {
        AvatarDefinition expected = record;
        // A race that was never set is written as a bare R: and comes back as an empty string, so
        // the expected record needs that one change.
        expected.RaceName = "";
        return expected;
    }());
}

struct ReadCase {
    const char* name;
    const char* text;
    const char* expectedText;  // the record read, written again with "|"
};

TEST(CompressedText, ReaderRules) {
    // The expected text is the writer's normal form, so it may differ from the input even where
    // nothing was ignored: the marker and R: are added, hexadecimal digits become upper case, and
    // a zero aCol disappears. For example the channel 2,FF,0 comes back as 2,FF.
    const ReadCase cases[] = {
        {"marker is optional", "R:Elf|", "AA*|R:Elf|"},
        {"other and lower-case tags are ignored", "AA*|r:Elf|X:1|R:Orc|", "AA*|R:Orc|"},
        {"second character is not examined", "R-Elf|Wxa,b|", "AA*|R:Elf|W:a,b,|"},
        {"later race and wardrobe win", "R:A|W:x,|R:B|W:y,z|", "AA*|R:B|W:y,z,|"},
        {"bodies are trimmed, names are not", "R: Elf \r|W: a , b,|", "AA*|R:Elf|W:a , b,|"},
        {"empty pieces are skipped", "||R:Elf||||", "AA*|R:Elf|"},
        {"two colours are both read", "C:A,1=0,1;|C:B,1=0,2;|", "AA*|R:|C:A,1=0,1;|C:B,1=0,2;|"},
        {"colour without = or count is ignored", "C:A,1|C:B=0,1;|C:C,2=0,3;|", "AA*|R:|C:C,2=0,3;|"},
        {"extra = parts and count fields are ignored", "C:A,1,9=0,1;=5|", "AA*|R:|C:A,1=0,1;|"},
        {"channels with one or four fields are skipped", "C:A,3=0;1,2,3,4;2,FF,0;|", "AA*|R:|C:A,3=2,FF;|"},
        {"lower-case hex", "C:A,1=0,ffe0b090,abc;|", "AA*|R:|C:A,1=0,FFE0B090,ABC;|"},
        {"later non-empty DNA wins", "D:a=1;|D:b=2;|D:|D:;;|", "AA*|R:|D:b=2;|"},
        {"DNA entries without value are skipped", "D:a;b=;=3;c=4|", "AA*|R:|D:c=4;|"},
        {"DNA of only malformed entries is empty", "D:a;b|", "AA*|R:|D:|"},
        {"DNA integers are taken unchanged", "D:a=7FFFFFFF;b=FFFF8000;|", "AA*|R:|D:a=7FFFFFFF;b=FFFF8000;|"},
        {"signs and spaces around decimals", "C:A, +2 =-1,1;|", "AA*|R:|C:A,2=-1,1;|"},
        {"non-ASCII second character", "R\xC3\xA9" "Elf|", "AA*|R:Elf|"},
        {"unicode spaces are trimmed", "R:\xC2\xA0" "Elf\xE3\x80\x80|", "AA*|R:Elf|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text).ToCompressedString("|"), c.expectedText);
    }
}

struct FailureCase {
    const char* name;
    const char* text;
    const char* message;
};

TEST(CompressedText, BadNumbersAndLoneTagsFailNamingTheSection) {
    // The byte in a message is where the section starts, not where the bad number stands: AA* and
    // its separator take four bytes, so the next section is at 4. Most cases give only the part
    // about the number, as the comparison looks for a substring.
    const FailureCase cases[] = {
        {"count", "AA*|C:Skin,x=0,FF;|", "compressed text, section \"C:Skin,x=0,FF;\" at byte 4: count \"x\" is not a 32-bit decimal integer"},
        {"count too big", "C:Skin,2147483648=0,FF;|", "count \"2147483648\" is not a 32-bit decimal integer"},
        {"chan", "C:Skin,1=z,FF;|", "chan \"z\" is not a 32-bit decimal integer"},
        {"mCol", "C:Skin,1=0,FG;|", "mCol \"FG\" is not a 32-bit hexadecimal number"},
        {"mCol too big", "C:Skin,1=0,100000000;|", "mCol \"100000000\" is not a 32-bit hexadecimal number"},
        {"aCol prefix", "C:Skin,1=0,FF,0x10;|", "aCol \"0x10\" is not a 32-bit hexadecimal number"},
        {"negative hex", "C:Skin,1=0,-1;|", "mCol \"-1\" is not a 32-bit hexadecimal number"},
        {"DNA value", "D:height=12.5;|", "val \"12.5\" is not a 32-bit hexadecimal number"},
        {"double sign", "C:Skin,+-1=0,1;|", "count \"+-1\" is not a 32-bit decimal integer"},
        {"lone race tag", "AA*|R|", "compressed text, section \"R\" at byte 4: the section has no body"},
        {"lone DNA tag", "R:Elf|D", "section \"D\" at byte 6: the section has no body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The record itself is dropped; reaching the next line means that the bad text was
            // accepted.
            read(c.text);
            ADD_FAILURE() << "no error";
        } catch (const RecordFormatError& e) {
            EXPECT_EQ(e.form(), "compressed text");
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(CompressedText, SeparatorOtherThanBarReadsWithTheSameCharacter) {
    // A separator works only if it does not occur inside a section, so a comma, semicolon or
    // equals sign could not take the place of the bar here.
    AvatarDefinition record = exampleDefinition();
    EXPECT_EQ(read(record.ToCompressedString("#"), '#'), record);
    EXPECT_EQ(read(record.ToCompressedString("\n"), '\n'), record);
}

TEST(AsciiForm, OneSectionPerLine) {
    std::vector<uint8_t> bytes = exampleDefinition().ToASCIIString();
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, exampleDefinition().ToCompressedString("\n"));
    // One newline ends each section, the last one included: the marker, race, wardrobe, two
    // colours and DNA make six.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    EXPECT_EQ(AvatarDefinition::FromASCIIString(bytes), exampleDefinition());
}

TEST(AsciiForm, NonAsciiCharactersBecomeQuestionMarks) {
    AvatarDefinition record;
    record.RaceName = "Hum\xC3\xA4n\xF0\x9F\x98\x80!";  // a-umlaut and an emoji
    std::vector<uint8_t> bytes = record.ToASCIIString();
    // A character becomes one question mark however many UTF-8 bytes it has: two for the a-umlaut,
    // four for the emoji. The change is permanent, so reading gives the question marks back.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "AA*\nR:Hum?n?!\n");
    EXPECT_EQ(AvatarDefinition::FromASCIIString(bytes).RaceName, "Hum?n?!");
    // The reader applies the same rule to raw input: a byte above 127, here 0xE9, becomes a
    // question mark instead of an error.
    const uint8_t high[] = {'R', ':', 'a', 0xE9, 'b', '\n'};
    EXPECT_EQ(AvatarDefinition::FromASCIIString(high).RaceName, "a?b");
}

}  // namespace
}  // namespace kelo
