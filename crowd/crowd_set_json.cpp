/*
 * Turns crowd set JSON into crowd sets and checks the asset IDs they use, as two separate steps.
 * readCrowdSets parses the text and hands the tree to SetReader, which descends from sets to slot
 * elements, slots and overlays, filling each structure in place. The place string grows along with
 * the descent, so an error can name the exact entry. Reading is strict: an unknown member or a
 * wrong type throws CrowdSetError, and no partial result is returned. checkCrowdSetAssets runs on
 * the finished sets and needs an AssetIndex, which reading does not.
 */
#include "crowd/crowd_set_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace kelo {

namespace {

using Json = nlohmann::json;

// Longest outside text an error message quotes.
constexpr size_t kMaxQuoted = 40;

// A short, printable quote of outside text: control and non-ASCII bytes as \xNN, cut with "...".
std::string shortQuote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // The limit counts input bytes, not output characters: 40 control bytes become 160 characters,
    // since each is written as four.
    for (size_t i = 0; i < text.size() && i < kMaxQuoted; ++i) {
        // Plain char may be signed, which would make a byte such as 0xE9 negative and send the
        // table lookups below out of bounds.
        const auto c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are escaped too, so a quote inside the text cannot look like its
        // end. Byte 0xE9 gives 14 and 9, written as \xe9.
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    if (text.size() > kMaxQuoted) out += "...";
    return out + "\"";
}

// Walks one parsed file, naming the entry being read in every error.
class SetReader {
public:
    explicit SetReader(std::string_view fileName) : file_(fileName) {}

    [[noreturn]] void fail(const std::string& place, const std::string& reason) const {
        throw CrowdSetError(file_ + ": " + place + ": " + reason);
    }

    CrowdSets read(const Json& root) {
        if (!root.is_object()) fail("the top level", "is not a JSON object");
        // Checked before the list is looked for, so a misspelt "crowdSet" is reported as an
        // unknown member and not as a missing list.
        for (const auto& [key, value] : root.items())
            if (key != "crowdSets") fail("the top level", "unknown member " + shortQuote(key));
        const auto it = root.find("crowdSets");
        if (it == root.end()) fail("the top level", "has no \"crowdSets\" list");
        CrowdSets sets;
        forEach(*it, "crowdSets", [&](const Json& entry, const std::string& place) {
            // The set joins the list only once raceData has filled it; if that throws, the set and
            // those read before it are dropped together.
            auto set = std::make_shared<KeloCrowdRandomSet>();
            raceData(entry, place, set->data);
            sets.push_back(std::move(set));
        });
        return sets;
    }

private:
    template <class F>
    void forEach(const Json& list, const std::string& place, F&& each) {
        if (!list.is_array()) fail(place, "is not a list");
        for (size_t i = 0; i < list.size(); ++i) each(list[i], place + "[" + std::to_string(i) + "]");
    }

    // Calls read(member, place) for each member of the object; any other member is refused.
    template <class F>
    void members(const Json& object, const std::string& place, std::initializer_list<std::string_view> known, F&& read) {
        // The parser keeps objects sorted by key and holds one value per key, so members arrive in
        // alphabetical order whatever the file's order, and read must not depend on one coming
        // before another. A member that is absent causes no call, which leaves its field at the
        // default.
        if (!object.is_object()) fail(place, "is not a JSON object");
        for (const auto& [key, value] : object.items()) {
            bool isKnown = false;
            for (std::string_view k : known) isKnown = isKnown || key == k;
            if (!isKnown) fail(place, "unknown member " + shortQuote(key));
            read(key, value, place + "." + key);
        }
    }

    std::string text(const Json& v, const std::string& place) {
        if (!v.is_string()) fail(place, "is not a string");
        return v.get<std::string>();
    }
    bool flag(const Json& v, const std::string& place) {
        if (!v.is_boolean()) fail(place, "is not true or false");
        return v.get<bool>();
    }
    int32_t integer(const Json& v, const std::string& place) {
        // A number written as 1.0 is refused, and so is one too long for 64 bits, because the
        // parser stores both as floating point.
        if (!v.is_number_integer()) fail(place, "is not a whole number");
        // The parser stores non-negative whole numbers as unsigned. They are compared as such,
        // since a value above the signed 64-bit maximum would turn negative if read as int64_t and
        // could slip past the upper bound. 2147483648 is refused here, while -2147483648 passes
        // the signed test.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                   : (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                      v.get<int64_t>() > std::numeric_limits<int32_t>::max()))
            fail(place, "is beyond a 32-bit integer");
        return int32_t(v.get<int64_t>());
    }
    float number(const Json& v, const std::string& place) {
        if (!v.is_number()) fail(place, "is not a number");
        // Read as a double so that the range can be tested before narrowing: 1e39 is a valid
        // double but exceeds the largest float, about 3.4e38. Whole numbers are accepted as well.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
            fail(place, "is beyond the range of a float");
        return float(d);
    }
    Color color(const Json& v, const std::string& place) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) fail(place, "is not a colour of 3 or 4 numbers");
        const auto at = [&](size_t i) { return number(v[i], place + "[" + std::to_string(i) + "]"); };
        // With three numbers alpha becomes 1, so [0.2, 0.1, 0.1] is read as (0.2, 0.1, 0.1, 1). A
        // bad component is reported by its index, as in "minRGB[2]".
        return Color(at(0), at(1), at(2), v.size() == 4 ? at(3) : 1.0f);
    }

    // Reads an enum given either by its exact, case-sensitive name or by its number. The number is
    // cast without consulting the table, and the range test uses only the table's length: with the
    // three entries of kUses, 0 to 2 pass and 3 is refused. That suits enums whose values run from
    // 0 without gaps. With anyInteger, every 32-bit value passes and the result may match no
    // enumerator.
    template <class E, size_t N>
    E named(const Json& v, const std::string& place, const std::pair<const char*, E> (&names)[N], bool anyInteger) {
        if (v.is_string()) {
            for (const auto& [name, value] : names)
                if (v.get<std::string>() == name) return value;
            std::string valid;
            for (const auto& [name, value] : names) valid += (valid.empty() ? "" : ", ") + std::string(name);
            fail(place, shortQuote(v.get<std::string>()) + " is none of " + valid);
        }
        if (!v.is_number_integer()) fail(place, "is neither a name nor a whole number");
        const int32_t n = integer(v, place);
        if (!anyInteger && (n < 0 || size_t(n) >= N)) fail(place, std::to_string(n) + " is outside 0 to " + std::to_string(N - 1));
        return E(n);
    }

    void overlayData(const Json& v, const std::string& place, CrowdOverlayData& out) {
        static constexpr std::pair<const char*, OverlayType> kTypes[] = {
            {"Unknown", OverlayType::Unknown}, {"Random", OverlayType::Random}, {"Texture", OverlayType::Texture},
            {"Color", OverlayType::Color},     {"Skin", OverlayType::Skin},     {"Hair", OverlayType::Hair}};
        static constexpr std::pair<const char*, ChannelUse> kUses[] = {
            {"None", ChannelUse::None}, {"Color", ChannelUse::Color}, {"InverseColor", ChannelUse::InverseColor}};
        members(v, place,
                {"overlayID", "maxRGB", "minRGB", "useSkinColor", "useHairColor", "hairColorMultiplier",
                 "colorChannelUse", "colorChannel", "overlayType"},
                [&](const std::string& key, const Json& m, const std::string& at) {
                    // The final else takes the one listed name without a branch, overlayType. A
                    // new member needs both an entry in the list above and its own branch before
                    // that else, or its value would be read as the type.
                    if (key == "overlayID") out.overlayID = text(m, at);
                    else if (key == "maxRGB") out.maxRGB = color(m, at);
                    else if (key == "minRGB") out.minRGB = color(m, at);
                    else if (key == "useSkinColor") out.useSkinColor = flag(m, at);
                    else if (key == "useHairColor") out.useHairColor = flag(m, at);
                    else if (key == "hairColorMultiplier") out.hairColorMultiplier = number(m, at);
                    else if (key == "colorChannelUse") out.colorChannelUse = named(m, at, kUses, false);
                    else if (key == "colorChannel") out.colorChannel = integer(m, at);
                    // Types the game does not know are kept: dressing logs them and colours them plainly.
                    else out.overlayType = named(m, at, kTypes, true);
                });
    }

    void slotData(const Json& v, const std::string& place, CrowdSlotData& out) {
        members(v, place, {"slotID", "useSharedOverlayList", "overlayListSource", "overlayElements"},
                [&](const std::string& key, const Json& m, const std::string& at) {
                    if (key == "slotID") out.slotID = text(m, at);
                    else if (key == "useSharedOverlayList") out.useSharedOverlayList = flag(m, at);
                    else if (key == "overlayListSource") out.overlayListSource = integer(m, at);
                    else
                        forEach(m, at, [&](const Json& e, const std::string& ep) {
                            // The reference stays valid because nothing is added to
                            // overlayElements until this element is done; the inner lists grow
                            // only its own possibleOverlays. An entry of {} still adds an element,
                            // with no overlays.
                            CrowdOverlayElement& element = out.overlayElements.emplace_back();
                            members(e, ep, {"possibleOverlays"}, [&](const std::string&, const Json& list, const std::string& lp) {
                                forEach(list, lp, [&](const Json& o, const std::string& op) {
                                    overlayData(o, op, element.possibleOverlays.emplace_back());
                                });
                            });
                        });
                });
    }

    void raceData(const Json& v, const std::string& place, CrowdRaceData& out) {
        members(v, place, {"raceID", "slotElements"}, [&](const std::string& key, const Json& m, const std::string& at) {
            if (key == "raceID") {
                out.raceID = text(m, at);
                return;
            }
            forEach(m, at, [&](const Json& e, const std::string& ep) {
                // Added even when the entry turns out to be empty, so positions in slotElements
                // equal those in the file. checkCrowdSetAssets relies on this when it rebuilds
                // places from indexes.
                CrowdSlotElement& element = out.slotElements.emplace_back();
                members(e, ep, {"Info", "possibleSlots", "requirement", "condition"},
                        [&](const std::string& k, const Json& em, const std::string& emp) {
                            if (k == "Info") element.Info = text(em, emp);
                            else if (k == "requirement") element.requirement = text(em, emp);
                            else if (k == "condition") element.condition = text(em, emp);
                            else
                                forEach(em, emp, [&](const Json& s, const std::string& sp) {
                                    slotData(s, sp, element.possibleSlots.emplace_back());
                                });
                        });
            });
        });
        // Tested after all members are read, so one check covers both a missing raceID and an
        // empty one.
        if (out.raceID.empty()) fail(place, "names no raceID");
    }

    std::string file_;
};

// The library's message without its tag and without the input it last read, which may be long.
std::string parseDetail(const Json::exception& e) {
    // The view points into the exception's own message, so the result is copied into a string
    // before returning.
    std::string_view detail = e.what();
    if (size_t tagEnd = detail.find("] "); tagEnd != std::string_view::npos) detail.remove_prefix(tagEnd + 2);
    // Everything from this marker on is cut, including any hint of what was expected that follows
    // the quoted input.
    if (size_t lastRead = detail.find("; last read"); lastRead != std::string_view::npos) detail = detail.substr(0, lastRead);
    return std::string(detail.substr(0, 200));
}

}  // namespace

CrowdSets readCrowdSets(std::string_view text, std::string_view fileName) {
    Json root;
    try {
        // Empty text is not valid JSON and fails here. The more specific parse_error has to be
        // caught first, since it derives from Json::exception and alone carries the byte position.
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw CrowdSetError(std::string(fileName) + ": byte " + std::to_string(e.byte) + ": not valid JSON (" +
                            parseDetail(e) + ")");
    } catch (const Json::exception& e) {
        // A number beyond the range of a double ("1e400").
        throw CrowdSetError(std::string(fileName) + ": the top level: not valid JSON (" + parseDetail(e) + ")");
    }
    // Kept outside the try block, which deals only with failures of the parse itself; errors from
    // the reader already name their place.
    return SetReader(fileName).read(root);
}

// Stops at the first unknown ID and changes nothing in the sets. Places are spelled as the reader
// spells them, for example "crowdSets[0].slotElements[2].possibleSlots[0].slotID", so both kinds
// of error point into the file in the same way.
void checkCrowdSetAssets(const CrowdSets& sets, std::string_view fileName, const AssetIndex& index) {
    const std::string file(fileName);
    for (size_t s = 0; s < sets.size(); ++s) {
        const CrowdRaceData& race = sets[s]->data;
        const std::string setPlace = "crowdSets[" + std::to_string(s) + "]";
        if (!index.has<Race>(race.raceID))
            throw CrowdSetError(file + ": " + setPlace + ".raceID: unknown race " + shortQuote(race.raceID));
        for (size_t e = 0; e < race.slotElements.size(); ++e) {
            const auto& slots = race.slotElements[e].possibleSlots;
            for (size_t k = 0; k < slots.size(); ++k) {
                const std::string slotPlace =
                    setPlace + ".slotElements[" + std::to_string(e) + "].possibleSlots[" + std::to_string(k) + "]";
                // An empty slotID is a legitimate choice, as in the built-in trousers list, and is
                // not looked up. Its overlays, if it has some, are still checked below.
                if (!slots[k].slotID.empty() && !index.has<SlotAsset>(slots[k].slotID))
                    throw CrowdSetError(file + ": " + slotPlace + ".slotID: unknown slot " + shortQuote(slots[k].slotID));
                const auto& elements = slots[k].overlayElements;
                for (size_t o = 0; o < elements.size(); ++o)
                    for (size_t p = 0; p < elements[o].possibleOverlays.size(); ++p) {
                        const std::string& id = elements[o].possibleOverlays[p].overlayID;
                        // Empty overlay IDs are passed over in the same way, so an overlay entry
                        // that leaves out overlayID raises no error here.
                        if (!id.empty() && !index.has<OverlayAsset>(id))
                            throw CrowdSetError(file + ": " + slotPlace + ".overlayElements[" + std::to_string(o) +
                                                "].possibleOverlays[" + std::to_string(p) + "].overlayID: unknown overlay " +
                                                shortQuote(id));
                    }
            }
        }
    }
}

}  // namespace kelo
