/*
 * Tells the local time, holds the current culture and turns a time into text. Clock::now asks a
 * replaceable source and falls back to the system clock when that source is empty. A Culture reads
 * its designators and time separator from ICU once, on construction, and keeps a locale and
 * collator for toLower and compare. The formatter takes time and culture as arguments, so it
 * touches neither of the two process-wide statics.
 */
#include "platform/clock.h"

#include <unicode/coll.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <ctime>

#include "platform/object.h"

namespace kelo {
namespace {

LocalDateTime systemNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    // A std::tm counts years from 1900 and months from 0, so March 2026 arrives as 126 and 2 and
    // leaves as 2026 and 3.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

Clock::Source& source() {
    static Clock::Source s;
    return s;
}

std::unique_ptr<Culture>& currentCulture() {
    static std::unique_ptr<Culture> c;
    return c;
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

// Appends the number with at least `width` digits (zeros in front); allocation-free once
// `out` has room.
void appendNumber(std::string& out, int value, int width) {
    char digits[12];
    int n = 0;
    // Widening to long long before negating keeps the lowest int, whose positive counterpart does
    // not fit in an int, from overflowing.
    unsigned v = value < 0 ? unsigned(-(long long)value) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) out.push_back('-');
    // The digits were stored last one first: for 7 at width 2, n is 1, so one zero goes out and
    // then the 7, giving 07.
    for (int i = n; i < width; ++i) out.push_back('0');
    while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

// --- clock ------------------------------------------------------------------------------------

LocalDateTime Clock::now() { return source() ? source()() : systemNow(); }
void Clock::setSource(Source s) { source() = std::move(s); }
void Clock::setFixed(LocalDateTime time) {
    source() = [time] { return time; };
}

// --- culture ----------------------------------------------------------------------------------

struct Culture::Icu {
    icu::Locale locale;
    std::unique_ptr<icu::Collator> collator;
};

Culture::Culture(std::string_view languageTag) : icu_(std::make_unique<Icu>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu_->locale = icu::Locale::forLanguageTag(icu::StringPiece(languageTag.data(), int32_t(languageTag.size())), status);
    if (U_FAILURE(status) || icu_->locale.isBogus() || languageTag.empty())
        throw ConfigurationError("'" + std::string(languageTag) + "' is not a culture name.");
    name_ = std::string(languageTag);

    icu::DateFormatSymbols symbols(icu_->locale, status);
    if (U_FAILURE(status)) throw ConfigurationError("No date and time data for the culture '" + name_ + "'.");
    int32_t count = 0;
    const icu::UnicodeString* amPm = symbols.getAmPmStrings(count);
    // With fewer than two strings both designators stay empty, and t and tt then print nothing.
    if (count >= 2) {
        am_ = utf8(amPm[0]);
        pm_ = utf8(amPm[1]);
    }
    icu::UnicodeString separator;
    timeSeparator_ = utf8(symbols.getTimeSeparatorString(separator));

    icu_->collator.reset(icu::Collator::createInstance(icu_->locale, status));
    if (U_FAILURE(status) || !icu_->collator) throw ConfigurationError("No collation data for the culture '" + name_ + "'.");
    // Tertiary strength makes accents and letter case count, after the base letters.
    icu_->collator->setStrength(icu::Collator::TERTIARY);
}

// Defined here because unique_ptr needs the complete Icu type to delete it.
Culture::~Culture() = default;

// Built on first use from ICU's default locale, or as en-US when that yields no tag. The reference
// holds only until the next setCurrent, which destroys the culture it names.
const Culture& Culture::current() {
    auto& c = currentCulture();
    if (!c) {
        UErrorCode status = U_ZERO_ERROR;
        std::string tag = icu::Locale::getDefault().toLanguageTag<std::string>(status);
        c = std::make_unique<Culture>(U_SUCCESS(status) && !tag.empty() ? tag : "en-US");
    }
    return *c;
}

// The new culture is built before the old one is replaced, so a tag that throws leaves the current
// culture as it was.
void Culture::setCurrent(std::string_view languageTag) { currentCulture() = std::make_unique<Culture>(languageTag); }

int Culture::compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = icu_->collator->compare(unicode(a), unicode(b), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string Culture::toLower(std::string_view text) const {
    icu::UnicodeString s = unicode(text);
    s.toLower(icu_->locale);
    return utf8(s);
}

// --- formatting -------------------------------------------------------------------------------

void formatDateTime(const LocalDateTime& time, std::string_view pattern, const Culture& culture, std::string& out) {
    out.clear();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    const std::string& designator = time.hour < 12 ? culture.amDesignator() : culture.pmDesignator();
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Longer runs are capped, so hhh prints like hh.
        const int width = run >= 2 ? 2 : 1;
        switch (c) {
            case 'h': appendNumber(out, hour12, width); break;
            case 'H': appendNumber(out, time.hour, width); break;
            case 'm': appendNumber(out, time.minute, width); break;
            case 's': appendNumber(out, time.second, width); break;
            case 'M': appendNumber(out, time.month, width); break;
            case 'd': appendNumber(out, time.day, width); break;
            case 'y':
                // For the year 2005, y gives 5, yy gives 05 and yyyy gives 2005.
                if (run <= 2)
                    appendNumber(out, time.year % 100, int(run));
                else
                    appendNumber(out, time.year, int(run));
                break;
            case 't':
                if (run == 1) {
                    // The designator's first character (a whole UTF-8 sequence).
                    size_t len = designator.empty() ? 0 : 1;
                    while (len < designator.size() && (static_cast<unsigned char>(designator[len]) & 0xC0) == 0x80) ++len;
                    // For a designator that opens with a three-byte character, len goes from 1 to
                    // 3 and stops at the next lead byte or the end.
                    out.append(designator, 0, len);
                } else {
                    out += designator;
                }
                break;
            case ':':
                for (size_t k = 0; k < run; ++k) out += culture.timeSeparator();
                break;
            // Bytes of multi-byte UTF-8 characters match no case above, so they pass through in
            // order.
            default: out.append(pattern.substr(i, run)); break;
        }
        i += run;
    }
}

std::string formatDateTime(const LocalDateTime& time, std::string_view pattern, const Culture& culture) {
    std::string out;
    formatDateTime(time, pattern, culture, out);
    return out;
}

}  // namespace kelo
