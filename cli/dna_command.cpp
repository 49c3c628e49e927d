// kelo dna: an avatar of a built-in race with chosen DNA, run through the race's DNA converter.

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "cli/command_line.h"
#include "platform/avatar/avatar_component.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo::cli {

namespace {

// `sets` keeps the raw NAME=VALUE texts, since the valid names are known only once the race and
// its DNA type are found.
struct DnaOptions {
    std::string race = "HumanFemale";
    std::vector<std::string> sets;
    bool json = false;
    std::optional<std::string> assets;
};

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The races a DNA converter shapes.
std::vector<std::string> shapedRaces() {
    // Races without a converter are left out, matching the test in runDna, so the error message
    // offers only names that the test accepts.
    std::vector<std::string> out;
    for (const auto& race : AssetIndex::instance().all<Race>())
        if (race->converter) out.push_back(race->raceName);
    return out;
}

// Checks each text against the names of the block and returns the values in command-line order,
// repeated names included. It limits no range: any finite number passes.
std::vector<DnaValue> parseSets(const std::vector<std::string>& sets, const DnaBlock& block) {
    std::vector<std::string> valid;
    for (std::string_view name : block.names()) valid.emplace_back(name);
    std::vector<DnaValue> values;
    for (const std::string& set : sets) {
        // The split is at the first '=', so "a=b=1" gives the name "a" and the text "b=1", which
        // then fails as a number.
        const size_t eq = set.find('=');
        if (eq == std::string::npos) throw UsageError("--set takes NAME=VALUE, not \"" + set + "\"");
        const std::string name = set.substr(0, eq);
        const std::string text = set.substr(eq + 1);
        if (block.indexOf(name) < 0) throw UsageError("unknown DNA name \"" + name + "\"; valid names: " + joined(valid));
        float value = 0;
        // from_chars ignores the locale and stops at the first character that does not fit.
        // Comparing `end` with the end of the text therefore refuses "0.5x", where the number
        // alone would read as 0.5; a leading space or '+' is refused as well.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // NaN and infinity parse, but are no DNA value: the bones and measures would print as null.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            throw UsageError("--set " + name + ": \"" + text + "\" is not a number");
        values.push_back({name, value});
    }
    return values;
}

// The floats widen to double here, so 0.3f prints as 0.30000001192092896.
nlohmann::ordered_json triple(Vector3 v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); }

void runDna(const DnaOptions& o, Io& io) {
    if (o.assets) {
        // A missing folder is a usage error with exit status 2, while a folder whose assets fail
        // to load is invalid input with exit status 1. The limit of --max-input is passed on to
        // the loading.
        if (!std::filesystem::is_directory(*o.assets)) throw UsageError("cannot open the asset folder " + *o.assets);
        try {
            startUp(*o.assets, io.maxInput);
        } catch (const AssetLoadError& e) {
            throw InvalidInputError(e.what());
        }
    } else {
        startUp();
    }
    // Looked up only after startUp, so that a race from the --assets folder can be found. A race
    // without a converter is refused like an unknown one, because the code below reads its DNA
    // type.
    auto race = AssetIndex::instance().get<Race>(o.race);
    if (!race || !race->converter)
        throw UsageError("unknown race \"" + o.race + "\"; valid races: " + joined(shapedRaces()));
    // This block only supplies the valid names; the avatar gets its values through queueDna.
    const std::shared_ptr<DnaBlock> names = makeDnaBlock(race->converter->dnaType);
    if (!names) throw InvalidInputError("race \"" + o.race + "\" uses DNA of an unknown type");
    std::vector<DnaValue> values = parseSets(o.sets, *names);

    World world;
    AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
    avatar.racePreset = o.race;
    // Every value not given is neutral, whatever the race's own defaults are.
    std::vector<DnaValue> all;
    // The neutral values go first and the chosen ones after them, so a name given with --set is in
    // the list twice, such as 0.5 and then 0.8. The order matters: the chosen value must be the
    // later entry.
    for (std::string_view name : names->names()) all.push_back({std::string(name), 0.5f});
    all.insert(all.end(), values.begin(), values.end());
    avatar.queueDna(std::move(all), true);
    try {
        // The queued DNA must be in place before the build, and the skeleton and measures below
        // are read only after it.
        avatar.build();
    } catch (const std::exception& e) {
        throw InvalidInputError(std::string("cannot build a ") + o.race + " avatar: " + e.what());
    }
    const AvatarData& data = *avatar.data();
    const Skeleton& skeleton = *data.skeleton;

    struct Row {
        std::string name;
        Vector3 scale, offset;
        Quaternion rotation;
    };
    std::vector<Row> rows;
    // Goes through the converter's bone names, not the skeleton's, which fixes the order of the
    // rows. A bone the skeleton lacks, or one without a transform, gets no row.
    for (std::string_view name : HumanoidDnaConverterBase::kBoneNames) {
        const Skeleton::Bone* bone = skeleton.bone(nameHash(name));
        const Transform* t = bone ? bone->transform.get() : nullptr;
        if (!t) continue;
        // The offset is the move away from the rest position: a bone resting at y 0.10 that now
        // stands at y 0.13 gives 0.03.
        rows.push_back({std::string(name), t->localScale(), t->localPosition() - bone->restPosition, t->localRotation()});
    }

    if (o.json) {
        // An ordered object keeps the keys in the order they are added here, bones included.
        nlohmann::ordered_json j;
        j["race"] = race->raceName;
        j["raceHeight"] = race->baseHeight;
        j["raceRadius"] = race->baseRadius;
        j["raceMass"] = race->baseMass;
        j["height"] = data.characterHeight;
        j["radius"] = data.characterRadius;
        j["mass"] = data.characterMass;
        nlohmann::ordered_json bones = nlohmann::ordered_json::object();
        for (const Row& r : rows)
            bones[r.name] = {{"scale", triple(r.scale)},
                             {"offset", triple(r.offset)},
                             {"rotation", {r.rotation.x, r.rotation.y, r.rotation.z, r.rotation.w}}};
        j["bones"] = std::move(bones);
        io.out << j.dump() << "\n";
        return;
    }
    std::ostream& out = io.out;
    out << "race " << race->raceName << ": height " << race->baseHeight << " m, radius " << race->baseRadius
        << " m, mass " << race->baseMass << " kg\n";
    out << "avatar: height " << data.characterHeight << " m, radius " << data.characterRadius << " m, mass "
        << data.characterMass << " kg\n\n";
    // std::left stays set for the rows below, but setw holds for one item only and is repeated for
    // each column.
    out << std::left << std::setw(32) << "bone" << std::setw(30) << "scale" << std::setw(30) << "offset"
        << "rotation (x y z w)\n";
    // Builds the numbers of a column as one string, so that setw pads them together: "1.0000
    // 1.0000 1.0000 " has 21 characters and is filled up to 30. The separate stream also keeps the
    // fixed four decimals from affecting `out`.
    auto cell = [](std::initializer_list<float> numbers) {
        std::ostringstream s;
        s << std::fixed << std::setprecision(4);
        for (float v : numbers) s << v << ' ';
        return s.str();
    };
    for (const Row& r : rows)
        out << std::setw(32) << r.name << std::setw(30) << cell({r.scale.x, r.scale.y, r.scale.z}) << std::setw(30)
            << cell({r.offset.x, r.offset.y, r.offset.z})
            << cell({r.rotation.x, r.rotation.y, r.rotation.z, r.rotation.w}) << "\n";
}

void addDnaCommands(CLI::App& app, Io& io) {
    // Shared with the callback, because CLI11 fills the fields by reference after this function
    // has returned.
    auto options = std::make_shared<DnaOptions>();
    CLI::App* dna = app.add_subcommand("dna", "Shape an avatar of a built-in race from DNA values and print its bones");
    dna->add_option("--race", options->race, "Race of the avatar")->capture_default_str();
    dna->add_option("--set", options->sets, "A DNA value, NAME=VALUE (repeatable; every other value is 0.5)");
    dna->add_flag("--json", options->json, "Print one JSON object instead of a table");
    dna->add_option("--assets", options->assets, "Load the assets of this folder instead of the built-in ones");
    // The reference to io lets runDna see a --max-input that is parsed after this registration.
    dna->callback([options, &io] { runDna(*options, io); });
}

// Registers the group before main runs.
const bool registered = registerCommandGroup("dna", addDnaCommands);

}  // namespace

}  // namespace kelo::cli
