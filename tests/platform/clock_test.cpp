/*
 * Checks culture data, date formatting and the clock, using ICU as the reference for texts that
 * differ by culture. The expected designators and separator are read straight from ICU, then
 * filled into templates, so one table of cases serves every listed culture. Fixed literals for a
 * few cultures back this up. The clock and the current culture are process-wide, so the test that
 * changes them also sets them again before it ends.
 */
#include <gtest/gtest.h>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <string>

#include "platform/clock.h"
#include "platform/object.h"

namespace kelo {
namespace {

// What ICU itself says about a culture, asked independently of Culture.
struct IcuCulture {
    std::string am, pm, separator;
};

// ICU offers the designators directly, but the separator has to be cut out of the short time
// pattern. In "h:mm a" the hour letter is at 0 and the first m after it at 2, which leaves the one
// character ":".
IcuCulture askIcu(const char* tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
    IcuCulture c;
    amPm[0].toUTF8String(c.am);
    amPm[1].toUTF8String(c.pm);
    // The separator is the literal between the hour and the minute of the short time pattern.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    icu::UnicodeString pattern;
    static_cast<icu::SimpleDateFormat*>(format.get())->toPattern(pattern);
    std::string p;
    pattern.toUTF8String(p);
    // Takes the last hour letter, so that a doubled hour such as "HH" leaves none of its letters
    // in the separator.
    size_t hour = p.find_last_of("hHkK");
    size_t minute = p.find('m', hour);
    c.separator = p.substr(hour + 1, minute - hour - 1);
    return c;
}

const char* const kCultures[] = {"en-US", "fi-FI", "ja-JP", "ko-KR", "de-DE", "it-IT"};

TEST(Culture, DesignatorsAndSeparatorAreIcusOwn) {
    for (const char* tag : kCultures) {
        SCOPED_TRACE(tag);
        Culture culture(tag);
        IcuCulture icu = askIcu(tag);
        EXPECT_EQ(culture.amDesignator(), icu.am);
        EXPECT_EQ(culture.pmDesignator(), icu.pm);
        EXPECT_EQ(culture.timeSeparator(), icu.separator);
    }
}

TEST(Culture, FinnishSeparatesTimeWithAFullStop) {
    // Guards the comparison above against both sides returning nothing.
    EXPECT_EQ(Culture("fi-FI").timeSeparator(), ".");
    EXPECT_EQ(Culture("en-US").timeSeparator(), ":");
    EXPECT_EQ(Culture("en-US").pmDesignator(), "PM");
}

TEST(Culture, UnreadableNameIsAConfigurationError) {
    EXPECT_THROW(Culture("not a culture!"), ConfigurationError);
    EXPECT_THROW(Culture(""), ConfigurationError);
}

TEST(Culture, ComparesAndLowerCasesByTheCulture) {
    Culture english("en-US");
    // Byte order would put "Banana" first, as an upper-case B sorts below a lower-case a.
    EXPECT_LT(english.compare("apple", "Banana"), 0);  // not byte order
    EXPECT_LT(english.compare("a", "A"), 0);           // case-sensitive
    EXPECT_EQ(english.compare("Head", "Head"), 0);
    EXPECT_EQ(english.toLower("HEAD Size"), "head size");
    // Lower-casing without regard to the culture would give a dotted i here.
    EXPECT_EQ(Culture("tr-TR").toLower("I"), "\xC4\xB1");  // dotless i
}

struct FormatCase {
    const char* name;
    LocalDateTime time;
    const char* pattern;
    std::string expected;  // with {s} for the separator, {am} / {pm} for the designators
};

// Fills a template with the culture's own texts: "12{s}05 {am}" becomes "12:05 AM" for en-US. Each
// search starts again from the front, so the loop ends only because no replacement contains its
// own token.
std::string expand(std::string s, const Culture& c) {
    for (auto [token, value] : {std::pair<std::string, std::string>{"{s}", c.timeSeparator()},
                                {"{am}", c.amDesignator()}, {"{pm}", c.pmDesignator()}}) {
        for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    }
    return s;
}

TEST(FormatDateTime, PatternsOfThePhoneClock) {
    // Fields run year, month, day, hour, minute, second.
    const LocalDateTime midnight{2026, 1, 15, 0, 5, 0};
    const LocalDateTime afternoon{2026, 11, 5, 13, 7, 0};
    const LocalDateTime noon{2026, 11, 5, 12, 0, 0};
    // A single h counts 1 to 12 without padding, so hour 0 gives 12 and hour 13 gives 1, while hh
    // pads to 01 and HH keeps 13. Markup and symbols around the pattern letters come through
    // unchanged. Without separators, month 1 with day 15 and month 11 with day 5 both read
    // 1152026, so such a text can't be turned back into one date.
    const FormatCase cases[] = {
        {"midnight reads 12", midnight, "h:mm tt", "12{s}05 {am}"},
        {"midnight compact", midnight, "hmm tt", "1205 {am}"},
        {"midnight no designator", midnight, "h:mm", "12{s}05"},
        {"midnight bold", midnight, "\xE2\x98\x80<b>hh</b>mm", "\xE2\x98\x80<b>12</b>05"},
        {"afternoon", afternoon, "h:mm tt", "1{s}07 {pm}"},
        {"afternoon bold", afternoon, "\xE2\x9C\xA6<b>hh</b>mm", "\xE2\x9C\xA6<b>01</b>07"},
        {"noon is pm", noon, "tt", "{pm}"},
        {"date", midnight, "M.d.yyyy", "1.15.2026"},
        {"compact dates collide", midnight, "Mdyyyy", "1152026"},
        {"compact dates collide", afternoon, "Mdyyyy", "1152026"},
        {"two-digit forms", afternoon, "MM/dd/yy HH", "11/05/26 13"},
    };
    for (const char* tag : kCultures) {
        Culture culture(tag);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(tag) + ": " + c.name);
            EXPECT_EQ(formatDateTime(c.time, c.pattern, culture), expand(c.expected, culture));
        }
    }
}

TEST(FormatDateTime, ReusesTheOutputText) {
    Culture culture("en-US");
    std::string out = "left over";
    // The text already in the output is replaced, not added to.
    formatDateTime({2026, 3, 4, 9, 30, 0}, "h:mm", culture, out);
    EXPECT_EQ(out, "9:30");
}

TEST(Clock, FixedSourceAndCurrentCulture) {
    Clock::setFixed({2026, 12, 23, 9, 30, 0});
    EXPECT_EQ(Clock::now().minute, 30);
    // A fixed time left in place would reach later tests in the same process.
    Clock::useSystemClock();
    EXPECT_GE(Clock::now().year, 2024);
    Culture::setCurrent("ja-JP");
    EXPECT_EQ(Culture::current().amDesignator(), askIcu("ja-JP").am);
    Culture::setCurrent("en-US");
}

}  // namespace
}  // namespace kelo
