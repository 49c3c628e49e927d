/*
 * Reads JSON asset documents into typed assets and adds them to an AssetIndex after the whole
 * batch has been read. loadAssets parses every document, groups the entries by section across
 * files, and runs one reader per section in dependency order. Readers resolve names through
 * Staging, which sees both this batch and the index, and hand their results back to it; commit
 * then publishes them. A problem found while reading throws AssetLoadError before the index is
 * touched. The built-in and folder loaders only gather documents and pass them on.
 */
#include "assets/asset_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <functional>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "assets/built_in_asset_data.h"
#include "platform/animator.h"

namespace kelo {

namespace {

using Json = nlohmann::json;

// The file and entry being read, for error messages.
struct Place {
    std::string file;
    std::string entry;
    // Declared noreturn, so callers can go on using a value right after the check that would have
    // failed.
    [[noreturn]] void fail(const std::string& problem) const {
        throw AssetLoadError(file + ": " + entry + ": " + problem);
    }
};

// Also reads rotations and scales. An element that is not a number makes get throw a JSON
// exception, which loadAssets turns into an error naming the entry.
Vector3 vector3(const Json& j, const Place& at) {
    if (!j.is_array() || j.size() != 3) at.fail("a position must be three numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

Color color(const Json& j, const Place& at) {
    if (!j.is_array() || j.size() != 4) at.fail("a colour must be four numbers");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// A missing member gives an empty list, so callers use this for optional lists; an element that is
// not a string throws.
std::vector<std::string> strings(const Json& j, const char* member) {
    std::vector<std::string> out;
    if (j.contains(member))
        for (const auto& s : j.at(member)) out.push_back(s.get<std::string>());
    return out;
}

struct Entry {
    Place place;
    // Points into a parsed document held by loadAssets, so an entry must not outlive that call's
    // documents.
    const Json* json;
};

// The section names a file may contain. The reading order is set separately by the readers table
// in loadAssets; a name listed here without a reader there would be accepted and its entries never
// read.
const std::vector<std::string> kSections = {"rigs",      "slots", "overlays", "dna", "animatorControllers",
                                            "colorTables", "races", "wardrobeRecipes", "wardrobeCollections"};

// Assets of this load, before they go into the index.
class Staging {
public:
    explicit Staging(AssetIndex& index) : index_(index) {}

    template <class T>
    void stage(std::shared_ptr<const T> asset, const std::string& name, const Place& at) {
        // One table per asset type, so a rig and a race may share a name while two rigs in one
        // batch may not. Only this batch is checked here, not the index.
        auto& table = tables_[typeid(T)];
        if (table.count(name)) at.fail("a second asset named '" + name + "'");
        table[name] = asset;
        // The table stores the asset as a void pointer, so this closure is what remembers T for
        // the typed add later. It captures this, so it must run while the Staging object is alive.
        commits_.push_back([this, asset, name] { index_.add<T>(asset, name); });
    }
    template <class T>
    std::shared_ptr<const T> find(const std::string& name) const {
        // This batch comes before the index, so a staged asset hides an already loaded one of the
        // same name. The cast back is valid because the table is keyed by the type that was stored
        // in it.
        if (auto t = tables_.find(typeid(T)); t != tables_.end())
            if (auto it = t->second.find(name); it != t->second.end()) return std::static_pointer_cast<const T>(it->second);
        return index_.get<T>(name);
    }
    template <class T>
    std::shared_ptr<const T> require(const std::string& name, const char* kind, const Place& at) const {
        // Succeeds only for assets staged earlier or already in the index, which is why the order
        // of the readers matters.
        auto asset = find<T>(name);
        if (!asset) at.fail(std::string("unknown ") + kind + " '" + name + "'");
        return asset;
    }
    // Adds the assets in the order they were staged. Up to this point the class has only read from
    // the index.
    void commit() {
        for (auto& c : commits_) c();
    }

    // The bone names of a rig, gathered once however many races use it.
    const std::set<std::string_view>& boneNames(const Rig& rig) {
        // The set holds views into the rig's own bone names, so the rig must stay alive and its
        // bones unchanged while this object is in use.
        auto [it, added] = rigBoneNames_.try_emplace(&rig);
        if (added)
            for (const RigBone& bone : rig.bones) it->second.insert(bone.name);
        return it->second;
    }

    // Remembers a bone name; refuses a different name with the same hash.
    void noteBone(const std::string& name, const Place& at) {
        // try_emplace leaves an existing entry alone, so it->second is the first name seen with
        // this hash. The same name coming back, as when two rigs share a bone, passes.
        auto [it, added] = boneHashes_.try_emplace(nameHash(name), name);
        if (!added && it->second != name)
            at.fail("bone '" + name + "' has the same name hash as bone '" + it->second + "'");
    }

private:
    AssetIndex& index_;
    std::map<std::type_index, std::map<std::string, std::shared_ptr<const void>>> tables_;
    std::vector<std::function<void()>> commits_;
    std::map<NameHash, std::string> boneHashes_;
    std::map<const Rig*, std::set<std::string_view>> rigBoneNames_;
};

void readRig(const Entry& e, Staging& staging) {
    auto rig = std::make_shared<Rig>();
    rig->name = e.json->at("name").get<std::string>();
    // Maps each bone read so far to its index in rig->bones, which is how a parent name becomes a
    // number.
    std::map<std::string, int> byName;
    for (const auto& b : e.json->at("bones")) {
        RigBone bone;
        bone.name = b.at("name").get<std::string>();
        Place at{e.place.file, e.place.entry + ", bone '" + bone.name + "'"};
        if (byName.count(bone.name)) at.fail("a second bone of that name");
        staging.noteBone(bone.name, at);
        if (b.contains("parent")) {
            // Only earlier bones can be found, so a parent must be listed before its children and
            // its index is always the smaller one. With Hips first and Spine second, Spine gets
            // parent 0. This also rules out cycles.
            auto parent = byName.find(b.at("parent").get<std::string>());
            if (parent == byName.end()) at.fail("unknown parent bone '" + b.at("parent").get<std::string>() + "'");
            bone.parent = parent->second;
        }
        if (b.contains("position")) bone.position = vector3(b.at("position"), at);
        if (b.contains("rotation")) bone.rotation = Quaternion::euler(vector3(b.at("rotation"), at));
        if (b.contains("scale")) bone.scale = vector3(b.at("scale"), at);
        // The size before the push is this bone's own index. It is recorded after the parent
        // lookup, so a bone cannot be its own parent, and before the move, which takes the name
        // out of bone.
        byName[bone.name] = int(rig->bones.size());
        rig->bones.push_back(std::move(bone));
    }
    staging.stage<Rig>(rig, rig->name, e.place);
}

// The slot is staged under slotName, so that is the name recipes must use; name is a separate
// label that falls back to slotName.
void readSlot(const Entry& e, Staging& staging) {
    auto slot = std::make_shared<SlotAsset>();
    slot->slotName = e.json->at("slotName").get<std::string>();
    slot->name = e.json->value("name", slot->slotName);
    slot->overlayScale = e.json->value("overlayScale", 1.0f);
    if (e.json->contains("bones")) {
        for (const auto& b : e.json->at("bones")) {
            // The parent is kept as a name and not looked up here, unlike in readRig, where it
            // becomes an index.
            SlotBone bone{b.at("name").get<std::string>(), b.at("parent").get<std::string>(), {}};
            Place at{e.place.file, e.place.entry + ", bone '" + bone.name + "'"};
            staging.noteBone(bone.name, at);
            if (b.contains("position")) bone.position = vector3(b.at("position"), at);
            slot->bones.push_back(std::move(bone));
        }
    }
    staging.stage<SlotAsset>(slot, slot->slotName, e.place);
}

void readOverlay(const Entry& e, Staging& staging) {
    auto overlay = std::make_shared<OverlayAsset>();
    overlay->overlayName = e.json->at("overlayName").get<std::string>();
    overlay->name = e.json->value("name", overlay->overlayName);
    if (e.json->contains("channels")) {
        // Checked before it becomes an int: 1e10 or 2.5 channels is no count at all.
        const Json& channels = e.json->at("channels");
        // The type is tested first because get<int64_t> would cut 2.5 down to 2. An unsigned value
        // too large for int64_t comes out negative and is refused by the lower bound.
        if (!channels.is_number_integer() || channels.get<int64_t>() < 0 || channels.get<int64_t>() > OverlayColor::kMaxChannels)
            e.place.fail("an overlay has 0 to " + std::to_string(OverlayColor::kMaxChannels) + " channels");
        overlay->channelCount = int(channels.get<int64_t>());
    }
    if (e.json->contains("color")) overlay->color = color(e.json->at("color"), e.place);
    // Recipes refer to overlays by overlayName, so that is the key, not name.
    staging.stage<OverlayAsset>(overlay, overlay->overlayName, e.place);
}

void readDna(const Entry& e, Staging& staging) {
    auto dna = std::make_shared<DnaAsset>();
    dna->name = e.json->at("name").get<std::string>();
    dna->dnaType = e.json->at("dnaType").get<std::string>();
    staging.stage<DnaAsset>(dna, dna->name, e.place);
}

void readController(const Entry& e, Staging& staging) {
    auto controller = std::make_shared<AnimatorController>();
    controller->name = e.json->at("name").get<std::string>();
    // Layers keep the order of the file. A layer must have a name, but may leave out its states.
    for (const auto& l : e.json->at("layers"))
        controller->layers.push_back({l.at("name").get<std::string>(), strings(l, "states")});
    staging.stage<AnimatorController>(controller, controller->name, e.place);
}

void readColorTable(const Entry& e, Staging& staging) {
    auto table = std::make_shared<SharedColorTable>();
    table->name = e.json->at("name").get<std::string>();
    for (const auto& c : e.json->at("colors")) {
        const auto& channels = c.at("channels");
        // The colour is built with its channel count first; the loop below then fills the channels
        // by index.
        OverlayColor oc(c.at("name").get<std::string>(), int(channels.size()));
        Place at{e.place.file, e.place.entry + ", colour '" + oc.name + "'"};
        for (size_t i = 0; i < channels.size(); ++i) {
            // The mask is required for each channel, while a missing additive keeps the value the
            // constructor gave it.
            oc.channelMask[i] = color(channels[i].at("mask"), at);
            if (channels[i].contains("additive")) oc.channelAdditive[i] = color(channels[i].at("additive"), at);
        }
        table->colors.push_back(std::move(oc));
    }
    staging.stage<SharedColorTable>(table, table->name, e.place);
}

// Used for both a race's base recipe and wardrobe recipes. The result keeps names, not pointers;
// the require calls are there only to reject a slot or overlay that does not exist.
std::vector<RecipeSlot> recipeSlots(const Json& list, const Staging& staging, const Place& at) {
    std::vector<RecipeSlot> out;
    for (const auto& s : list) {
        RecipeSlot slot{s.at("slot").get<std::string>(), strings(s, "overlays")};
        staging.require<SlotAsset>(slot.slot, "slot", at);
        for (const std::string& overlay : slot.overlays) staging.require<OverlayAsset>(overlay, "overlay", at);
        out.push_back(std::move(slot));
    }
    return out;
}

void readRace(const Entry& e, Staging& staging) {
    auto race = std::make_shared<Race>();
    const Json& j = *e.json;
    race->raceName = j.at("raceName").get<std::string>();
    race->name = j.value("name", race->raceName);
    // Unlike the slot names, the rig is kept as a shared pointer, so the race keeps its rig alive.
    race->rig = staging.require<Rig>(j.at("rig").get<std::string>(), "rig", e.place);
    // No section of the documents produces converters, so one named here must already be in the
    // index before the load starts.
    if (j.contains("converter"))
        race->converter = staging.require<DnaConverter>(j.at("converter").get<std::string>(), "DNA converter", e.place);
    // Passing the field's current value as the fallback keeps the default of Race when the member
    // is absent.
    race->baseHeight = j.value("baseHeight", race->baseHeight);
    race->baseRadius = j.value("baseRadius", race->baseRadius);
    race->baseMass = j.value("baseMass", race->baseMass);
    if (j.contains("dnaRange"))
        race->dnaRange = DnaRange{j.at("dnaRange").at("minimum").get<float>(), j.at("dnaRange").at("maximum").get<float>()};
    const std::string kind = j.value("targetKind", std::string("humanoid"));
    if (kind != "humanoid" && kind != "generic") e.place.fail("target kind must be \"humanoid\" or \"generic\"");
    race->targetKind = kind == "humanoid" ? RaceTargetKind::Humanoid : RaceTargetKind::Generic;
    if (j.contains("tPose")) {
        const std::set<std::string_view>& rigBones = staging.boneNames(*race->rig);
        // Each key is stored with the name of a rig bone. An empty bone name is kept without a
        // lookup; any other must exist in this race's rig, so a misspelt bone fails here and not
        // when the pose is used.
        for (const auto& [human, bone] : j.at("tPose").items()) {
            const std::string boneName = bone.get<std::string>();
            if (!boneName.empty() && !rigBones.count(boneName))
                e.place.fail("T-pose bone '" + boneName + "' is not in rig '" + race->rig->name + "'");
            race->tPose[human] = boneName;
        }
    }
    race->wardrobeSlots = strings(j, "wardrobeSlots");
    if (j.contains("baseRecipe")) {
        // Both parts of the base recipe are optional. Its slots and overlays are checked against
        // known assets, while the DNA names are stored as written.
        const Json& base = j.at("baseRecipe");
        if (base.contains("slots")) race->baseSlots = recipeSlots(base.at("slots"), staging, e.place);
        if (base.contains("dna"))
            for (const auto& v : base.at("dna"))
                race->baseDna.push_back({v.at("name").get<std::string>(), v.at("value").get<float>()});
    }
    staging.stage<Race>(race, race->raceName, e.place);
}

void readWardrobeRecipe(const Entry& e, Staging& staging) {
    auto recipe = std::make_shared<WardrobeRecipe>();
    const Json& j = *e.json;
    recipe->name = j.at("name").get<std::string>();
    recipe->displayValue = j.value("displayValue", std::string());
    recipe->wardrobeSlot = j.at("wardrobeSlot").get<std::string>();
    recipe->compatibleRaces = strings(j, "compatibleRaces");
    // Makes every listed race exist before the recipe is accepted, so races have to be read before
    // wardrobe recipes.
    for (const std::string& race : recipe->compatibleRaces) staging.require<Race>(race, "race", e.place);
    recipe->slots = recipeSlots(j.at("slots"), staging, e.place);
    staging.stage<WardrobeRecipe>(recipe, recipe->name, e.place);
}

void readWardrobeCollection(const Entry& e, Staging& staging) {
    auto collection = std::make_shared<WardrobeCollection>();
    const Json& j = *e.json;
    collection->name = j.at("name").get<std::string>();
    collection->displayValue = j.value("displayValue", std::string());
    collection->compatibleRaces = strings(j, "compatibleRaces");
    for (const std::string& race : collection->compatibleRaces) staging.require<Race>(race, "race", e.place);
    collection->recipes = strings(j, "recipes");
    // Recipes must be staged or loaded already, which puts collections last in the reading order.
    for (const std::string& r : collection->recipes) staging.require<WardrobeRecipe>(r, "wardrobe recipe", e.place);
    staging.stage<WardrobeCollection>(collection, collection->name, e.place);
}

}  // namespace

void loadAssets(const std::vector<AssetDocument>& documents, AssetIndex& index) {
    std::vector<Json> parsed;
    // The entries below point into these documents, so parsed has to live until the readers are
    // done. Reserving up front keeps the documents from being relocated as the vector grows.
    parsed.reserve(documents.size());
    // Grouping by section across all documents lets a race in one file use a rig from another,
    // whatever the order of the files.
    std::map<std::string, std::vector<Entry>> sections;
    for (const AssetDocument& doc : documents) {
        try {
            parsed.push_back(Json::parse(doc.text));
        } catch (const Json::exception& e) {
            // parse_error, and out_of_range for a number beyond the range of a double. Both quote
            // the text they stopped at, which may be megabytes long: the message ends before it.
            std::string_view problem = e.what();
            // When the text is not found, find gives npos and substr keeps the whole message, so
            // each cut applies only to messages that contain its marker.
            problem = problem.substr(0, problem.find("; last read"));
            // Handles the number error: "number overflow parsing '1e999'" ends after "parsing".
            problem = problem.substr(0, problem.find(" '"));
            throw AssetLoadError(doc.fileName + ": not valid JSON: " + std::string(problem));
        }
        const Json& root = parsed.back();
        if (!root.is_object()) throw AssetLoadError(doc.fileName + ": the file must hold one JSON object");
        for (const auto& [section, list] : root.items()) {
            // A misspelt section name is an error, since its entries would otherwise be dropped
            // silently.
            if (std::find(kSections.begin(), kSections.end(), section) == kSections.end())
                throw AssetLoadError(doc.fileName + ": unknown member \"" + section + "\"");
            if (!list.is_array()) throw AssetLoadError(doc.fileName + ": \"" + section + "\" must be a list");
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& item = list[i];
                // The position, such as rigs[0], is the fallback label. The first name key holding
                // a string replaces it, and "name" is tried first, so a slot with both keys is
                // reported by its name.
                std::string label = section + "[" + std::to_string(i) + "]";
                for (const char* key : {"name", "slotName", "overlayName", "raceName"})
                    if (item.is_object() && item.contains(key) && item[key].is_string()) {
                        label = section + " '" + item[key].get<std::string>() + "'";
                        break;
                    }
                sections[section].push_back({{doc.fileName, label}, &item});
            }
        }
    }

    using Reader = void (*)(const Entry&, Staging&);
    // The order carries the dependencies: races need rigs, slots and overlays, wardrobe recipes
    // need races too, and collections need recipes. A new section must come after everything its
    // reader requires.
    const std::pair<const char*, Reader> readers[] = {
        {"rigs", readRig},
        {"slots", readSlot},
        {"overlays", readOverlay},
        {"dna", readDna},
        {"animatorControllers", readController},
        {"colorTables", readColorTable},
        {"races", readRace},
        {"wardrobeRecipes", readWardrobeRecipe},
        {"wardrobeCollections", readWardrobeCollection},
    };
    Staging staging(index);
    // Bones of rigs already in the index take part in the hash check, so a new bone cannot clash
    // with one from an earlier load.
    for (const auto& existing : index.all<Rig>())
        for (const RigBone& bone : existing->bones) staging.noteBone(bone.name, {"(loaded before)", "rig '" + existing->name + "'"});
    for (const auto& [section, read] : readers) {
        // Indexing the map creates an empty list for a section no document contains, so its reader
        // simply does not run.
        for (const Entry& e : sections[section]) {
            try {
                read(e, staging);
            } catch (const Json::exception& error) {
                // JSON exceptions, such as a missing required member or a wrong type, know nothing
                // of the file, so the place is added here. Errors raised through Place::fail
                // already carry it and pass through.
                e.place.fail(error.what());
            }
        }
    }
    // Reached only when every entry of every document was read without error, so a failed read
    // adds nothing from the batch.
    staging.commit();
}

std::vector<AssetDocument> builtInAssetDocuments() {
    std::vector<AssetDocument> out;
    for (size_t i = 0; i < kBuiltInAssetFileCount; ++i) {
        const BuiltInAssetFile& f = kBuiltInAssetFiles[i];
        // The size is passed explicitly, so the data needs no terminating zero.
        out.push_back({f.name, std::string(reinterpret_cast<const char*>(f.data), f.size)});
    }
    return out;
}

void loadBuiltInAssets() {
    AssetIndex& index = AssetIndex::instance();
    // This one race stands for the whole built-in set: if it is in the index, a repeated call does
    // nothing.
    if (index.has<Race>(std::string_view("HumanFemale"))) return;
    loadAssets(builtInAssetDocuments(), index);
}

namespace {

// The whole of a regular file of at most maxFileBytes. Opened without waiting, so a FIFO or device
// that took the file's name after the folder was listed is refused instead of read.
std::string readAssetFile(const std::filesystem::path& path, size_t maxFileBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw AssetLoadError(path.string() + ": cannot open the file: " + std::strerror(errno));
    // Closes the descriptor on every way out, including the throws below. It is set up only after
    // the open has succeeded.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Checks the open descriptor, not the path, so the type and size belong to the very file that
    // is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw AssetLoadError(path.string() + ": not a regular file");
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (uint64_t(info.st_size) > maxFileBytes)
        throw AssetLoadError(path.string() + ": larger than " + std::to_string(maxFileBytes) + " bytes");
    // The buffer has the size seen by fstat and the loop never reads past it, so a file that grows
    // in the meantime cannot exceed the limit.
    std::string text(size_t(info.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        // A read may deliver less than was asked for, so each pass continues at got. A signal that
        // interrupts it before any data arrives leads to another try.
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw AssetLoadError(path.string() + ": cannot read the file: " + std::strerror(errno));
        if (n == 0) break;  // the file shrank while it was read
        got += size_t(n);
    }
    // If a 100-byte file ends after 60 bytes, this drops the 40 zero bytes left at the end.
    text.resize(got);
    return text;
}

}  // namespace

void loadAssetFolder(const std::filesystem::path& folder, size_t maxFileBytes) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // Only regular files (or symlinks to them): a FIFO named *.json would wait for a writer forever.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code kind;
        // The extension match is case-sensitive. The error code overload returns false on failure,
        // so a link with no target is skipped without an exception.
        if (entry.path().extension() == ".json" && entry.is_regular_file(kind)) files.push_back(entry.path());
    }
    // If the folder cannot be opened the iterator starts at its end, so the loop is skipped and
    // the failure is reported here.
    if (error) throw AssetLoadError(folder.string() + ": cannot read the folder: " + error.message());
    // Directory order is unspecified; sorting makes the load order, and with it the first error
    // reported, the same on each run.
    std::sort(files.begin(), files.end());
    std::vector<AssetDocument> documents;
    for (const auto& path : files) documents.push_back({path.filename().string(), readAssetFile(path, maxFileBytes)});
    // All files go in as one batch, so they can refer to each other and one bad file keeps the
    // whole folder out of the index.
    loadAssets(documents);
}

}  // namespace kelo
