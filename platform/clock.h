#pragma once
// The device clock and culture.
//
// Local date and time come from a replaceable source: the system clock in the time zone of the
// device by default, or a fixed or scripted time in tests. The culture supplies the AM and PM
// designators and the time separator for formatting, a culture-aware comparison and
// lower-casing, all from ICU's data for that culture.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kelo {

// A local date and time, as a wall clock shows it.
struct LocalDateTime {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
public:
    using Source = std::function<LocalDateTime()>;
    // The local date and time now; each call reads the source again.
    static LocalDateTime now();
    // Replaces the source (tests); an empty source restores the system clock.
    static void setSource(Source source);
    // Every later now() reads this time.
    static void setFixed(LocalDateTime time);
    static void useSystemClock() { setSource(nullptr); }
};

// A culture (a locale such as "en-US", "fi-FI" or "ja-JP") with the data the game formats with.
class Culture {
public:
    // The culture with this language tag; throws ConfigurationError for a tag ICU cannot read.
    explicit Culture(std::string_view languageTag);
    ~Culture();
    Culture(const Culture&) = delete;
    Culture& operator=(const Culture&) = delete;

    // The device's default culture until one is set.
    static const Culture& current();
    // Makes the culture with this language tag current (tests, or a player's choice).
    static void setCurrent(std::string_view languageTag);

    const std::string& name() const { return name_; }
    const std::string& amDesignator() const { return am_; }
    const std::string& pmDesignator() const { return pm_; }
    const std::string& timeSeparator() const { return timeSeparator_; }

    // Culture-aware, case-sensitive ordering: negative, 0 or positive.
    int compare(std::string_view a, std::string_view b) const;
    // Lower-cases by the culture's rules.
    std::string toLower(std::string_view text) const;

private:
    struct Icu;
    std::string name_;
    std::string am_;
    std::string pm_;
    std::string timeSeparator_;
    std::unique_ptr<Icu> icu_;
};

// Formats a date and time by pattern into `out` (its storage is reused, so formatting every
// frame allocates nothing once `out` has grown). A run of one letter is one token, read
// greedily ("hmm" is h then mm); a run of two or more is the two-digit form:
//   h / hh   hour of the 12-hour clock, 1..12 / 01..12     H / HH   hour 0..23 / 00..23
//   m / mm   minute, 0..59 / 00..59                         s / ss   second
//   M / MM   month, 1..12 / 01..12                          d / dd   day of the month
//   y / yy   year modulo 100; yyy… the year in at least that many digits ("yyyy": 2026)
//   t / tt   the first character of / the whole AM or PM designator of the culture
//   :        the culture's time separator
// Every other character is copied unchanged ("<b>", ".", "✦", "☀").
void formatDateTime(const LocalDateTime& time, std::string_view pattern, const Culture& culture, std::string& out);
std::string formatDateTime(const LocalDateTime& time, std::string_view pattern, const Culture& culture);

}  // namespace kelo
