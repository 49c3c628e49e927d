// kelo crowd: crowd members generated from a random crowd set, one JSON object per line.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "cli/command_line.h"
#include "cli/record_files.h"
#include "crowd/crowd_set_json.h"
#include "platform/avatar/crowd.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo::cli {

namespace {

using Json = nlohmann::ordered_json;

// More members than this are refused: the whole crowd is held until it is complete.
constexpr int kMaxCount = 10000;

// Holds the parsed options until the callback runs. With no setFile the built-in sets are used; an
// absent race reaches the generator as an empty name.
struct CrowdOptions {
    int count = 0;
    uint64_t seed = 0;
    std::optional<std::string> setFile;
    std::optional<std::string> race;
    bool json = false;
};

// The float as its shortest decimal form, so that 0.3f prints as 0.3 and not as the double
// nearest to it.
Json number(float v) {
    // The shortest form of a float takes about 15 characters at most, such as -1.1754944e-38,
    // which leaves room for the terminator that strtod needs and to_chars does not write.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v);
    *end = '\0';
    // Reading the text back gives the double closest to the short decimal, and that dumps with the
    // same few digits. Widening 0.3f directly would print 0.30000001192092896.
    return error == std::errc() ? Json(std::strtod(text, nullptr)) : Json(double(v));
}

Json colorJson(Color c) { return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)}); }

// One member: race, keywords, the worn slots with their overlays, and the DNA.
Json memberJson(const AvatarComponent& avatar, const std::set<std::string, std::less<>>& keywords) {
    Json member;
    member["race"] = avatar.activeRaceName();
    member["keywords"] = Json::array();
    for (const std::string& k : keywords) member["keywords"].push_back(k);
    Json slots = Json::array();
    // Addresses are compared, not contents: two slots share overlays only when they point to the
    // same list object. Null slots are skipped before this, so with a null slot first the next
    // slot has index 0.
    std::vector<const OverlayList*> lists;  // of the slots printed so far, by printed index
    for (const auto& slot : avatar.data()->activeRecipe()->slots) {
        if (!slot) continue;
        Json s;
        s["slot"] = slot->asset ? slot->asset->slotName : std::string();
        // The first match wins: when slots 0, 1 and 2 use one list, both 1 and 2 name slot 0. The
        // search must come before the push below, or a slot would find itself. The overlays are
        // printed in full either way.
        for (size_t i = 0; i < lists.size(); ++i)
            if (lists[i] == slot->overlays.get()) {
                s["sharesOverlaysWith"] = i;
                break;
            }
        lists.push_back(slot->overlays.get());
        Json overlays = Json::array();
        for (const auto& overlay : *slot->overlays) {
            Json o;
            o["overlay"] = overlay->asset ? overlay->asset->overlayName : std::string();
            o["color"] = colorJson(overlay->colorData.color());
            Json channels = Json::array();
            const OverlayColor& colors = overlay->colorData;
            for (int c = 0; c < colors.channelCount(); ++c)
                channels.push_back(Json{{"mask", colorJson(colors.channelMask[size_t(c)])}, {"additive", colorJson(colors.additive(c))}});
            o["channels"] = std::move(channels);
            overlays.push_back(std::move(o));
        }
        s["overlays"] = std::move(overlays);
        slots.push_back(std::move(s));
    }
    member["slots"] = std::move(slots);
    Json dna = Json::object();
    // Values of all blocks go into one flat object, so a name that occurs in two blocks keeps a
    // single entry with the later block's value.
    for (const auto& block : avatar.dnaBlocks())
        for (int i = 0; i < block->count(); ++i) dna[std::string(block->names()[size_t(i)])] = number(block->getValue(i));
    member["dna"] = std::move(dna);
    return member;
}

// Turns each CrowdSetError, including the one for a file without sets, into InvalidInputError,
// which ends in exit status 1. Errors from readInput stay outside the try and pass through
// unchanged.
CrowdSets loadSets(const CrowdOptions& o, Io& io) {
    if (!o.setFile) return builtInCrowdSets();
    const std::string text = readInput(*o.setFile, io);
    try {
        CrowdSets sets = readCrowdSets(text, *o.setFile);
        checkCrowdSetAssets(sets, *o.setFile);
        if (sets.empty()) throw CrowdSetError(*o.setFile + ": crowdSets: holds no crowd set");
        return sets;
    } catch (const CrowdSetError& e) {
        throw InvalidInputError(e.what());
    }
}

void runCrowd(const CrowdOptions& o, Io& io) {
    startUp();
    CrowdSets sets = loadSets(o, io);

    std::set<std::string> races;
    std::set<std::string, std::less<>> keywords;
    // Gathers the races for the check of --race and the keywords that the slot conditions mention.
    // A leading '!' is dropped, so "hat" and "!hat" both give the one keyword "hat"; an empty
    // condition or a lone "!" gives none.
    for (const auto& set : sets) {
        races.insert(set->data.raceID);
        for (const CrowdSlotElement& element : set->data.slotElements) {
            std::string_view condition = element.condition;
            if (!condition.empty() && condition.front() == '!') condition.remove_prefix(1);
            if (!condition.empty()) keywords.emplace(condition);
        }
    }
    // Checked before a member is generated, so a mistyped race is a usage error that lists the
    // valid names, each once and sorted because they come from a set.
    if (o.race && !races.contains(*o.race)) {
        std::string valid;
        for (const std::string& r : races) valid += (valid.empty() ? "" : ", ") + r;
        throw UsageError("no crowd set for race \"" + *o.race + "\"; the sets are for: " + valid);
    }

    World world;
    SceneObject& crowd = world.createObject("Crowd");
    CrowdGenerator& generator = crowd.addComponent<CrowdGenerator>();
    generator.randomSets.assign(sets.begin(), sets.end());
    generator.keywords.assign(keywords.begin(), keywords.end());
    generator.setSeed(o.seed);
    // One avatar serves the whole crowd: each generate call works on it again, so its JSON must be
    // taken before the next round.
    AvatarComponent& avatar = world.createObject("Member").addComponent<AvatarComponent>();

    // Collected here and written after the last member, so a failure halfway prints no members.
    // The dump uses no indentation, which keeps a member on one line, and replaces invalid UTF-8
    // instead of throwing.
    std::string lines;
    for (int i = 0; i < o.count; ++i) {
        try {
            generator.generate(avatar, o.race.value_or(""));
        } catch (const std::exception& e) {
            // Members are counted from 0, matching the position of the output line the member
            // would have had.
            throw InvalidInputError("crowd member " + std::to_string(i) + ": " + e.what());
        }
        // The keywords are not kept on the avatar: read them back from the generator's last look.
        lines += memberJson(avatar, generator.lastLook().keywords).dump(-1, ' ', false, Json::error_handler_t::replace);
        lines += '\n';
    }
    writeOutput(std::nullopt, lines, io);
}

void addCrowdCommands(CLI::App& app, Io& io) {
    // CLI11 keeps references to these fields and fills them while parsing, after this function has
    // returned. The callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<CrowdOptions>();
    CLI::App* crowd = app.add_subcommand(
        "crowd", "Generate crowd members from a random crowd set and print one JSON object per member and line");
    crowd->add_option("--count", options->count, "Number of members")->required()->check(CLI::Range(0, kMaxCount));
    crowd->add_option("--seed", options->seed, "Seed of the draws: the same seed gives the same crowd everywhere")
        ->capture_default_str();
    crowd->add_option("--set", options->setFile, "A crowd set file (JSON, see the README) instead of the built-in sets");
    crowd->add_option("--race", options->race, "Only members of this race");
    crowd->add_flag("--json", options->json, "One JSON object per line (the only output form)");
    // Io is captured by reference so that the callback sees the limit --max-input stores during
    // parsing; a copy made here would hold the default.
    crowd->callback([options, &io] { runCrowd(*options, io); });
}

// Initialising this constant registers the group during static initialisation, before main asks
// for the groups.
const bool registered = registerCommandGroup("crowd", addCrowdCommands);

}  // namespace

}  // namespace kelo::cli
