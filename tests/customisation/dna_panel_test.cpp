/*
 * Checks the widgets through which sliders edit an avatar's DNA: a panel that fills a content area
 * with one row per matching value, a single slider bound to a value by name, and a controller that
 * searches for its avatar. The scene comes from the shared fixture, and tests that move a slider
 * run a frame first so that the widget has taken up its value. The fixture's update counter then
 * tells whether a write reached the avatar, while the build count tells a reshape from a rebuild.
 * The category test needs no avatar, since it asks the panel directly.
 */
#include "customisation/dna_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "tests/customisation/customisation_scene.h"

namespace kelo {
namespace {

using testing::Texts;

struct CategoryCase {
    const char* name;
    std::vector<std::string> markers;
    bool invert;
    const char* dnaName;  // already lower-cased, as the panel passes it
    bool belongs;
};

// The answer is a case-sensitive substring search over the markers, flipped when InvertMarkers is
// set. With {"head", "neck"} inverted, "neckthickness" contains "neck", so the hit becomes false,
// while "armlength" contains neither and becomes true. An empty list can't hit, which gives false
// plainly and true inverted.
TEST(DNAPanelCategory, FirstMarkerTheNameContainsDecidesInvertedOnRequest) {
    const CategoryCase cases[] = {
        {"marker inside the name", {"head"}, false, "headsize", true},
        {"upper-case marker never matches", {"Head"}, false, "headsize", false},
        {"later marker", {"nose", "head"}, false, "headwidth", true},
        {"no marker matches", {"head", "neck"}, false, "armlength", false},
        {"inverted: matches neither", {"head", "neck"}, true, "armlength", true},
        {"inverted: matches one", {"head", "neck"}, true, "neckthickness", false},
        {"empty marker matches all", {""}, false, "belly", true},
        {"no markers show nothing", {}, false, "belly", false},
        {"no markers inverted show all", {}, true, "belly", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no panel or marker list carries over to the next one.
        World world;
        DNAPanel& panel = world.createObject().addComponent<DNAPanel>();
        panel.Markers = c.markers;
        panel.InvertMarkers = c.invert;
        EXPECT_EQ(panel.IsThisCategory(c.dnaName), c.belongs);
    }
}

class DNAPanelTest : public testing::CustomisationScene {
protected:
    // Makes a new page, content area and template at each call, so a test that calls it in a loop
    // starts every round with a panel that has no rows.
    DNAPanel& panel(std::vector<std::string> markers, bool invert = false) {
        SceneObject& screen = uiObject("FacePage");
        DNAPanel& p = screen.addComponent<DNAPanel>();
        p.Markers = std::move(markers);
        p.InvertMarkers = invert;
        p.DnaEditor = rowTemplate();
        // The downcast is unchecked and relies on uiObject giving its objects a RectTransform; an
        // object with a plain transform here would be undefined behaviour.
        p.ContentArea = static_cast<RectTransform*>(&uiObject("Content", &screen).transform());
        return p;
    }
    // Keeps the order of CreatedObjects, so comparing the result checks the sorting as well as the
    // wording. The text comes from the row component, which has it before the first frame runs.
    static Texts labels(const DNAPanel& p) {
        Texts out;
        for (const auto& row : p.CreatedObjects) out.push_back(row->getComponent<DnaEditorRow>()->labelText());
        return out;
    }
};

// The marker "head" is also found inside the forehead names, which is why four rows appear and not
// two.
TEST_F(DNAPanelTest, RowsAreTheMatchingValuesSortedAndLabelledInWords) {
    AvatarComponent& avatar = builtAvatar();
    // Set before Initialize so that the row picks it up as its initial value. 0.25 is exact in
    // binary, so plain equality is enough below.
    avatar.getDna().at("headWidth").set(0.25f);
    DNAPanel& p = panel({"head"});
    p.Initialize(avatar);
    EXPECT_EQ(labels(p), (Texts{"Forehead Position", "Forehead Size", "Head Size", "Head Width"}));

    const DnaEditorRow& width = *p.CreatedObjects[3]->getComponent<DnaEditorRow>();
    EXPECT_EQ(width.initialValue(), 0.25f);
    // The row's index counts within the DNA block, not within the panel: this row is at position 3
    // of the panel, yet its index must lead back to "headWidth" in the block's name list.
    EXPECT_EQ(width.block()->names()[size_t(width.index())], "headWidth");
    for (const auto& row : p.CreatedObjects) {
        EXPECT_TRUE(row->activeSelf());
        EXPECT_EQ(row->transform().parent(), p.ContentArea.get());
        EXPECT_EQ(row->transform().localScale(), Vector3::one());
    }

    frame();  // the rows run: each shows its value and label
    EXPECT_EQ(p.CreatedObjects[3]->getComponent<Slider>()->value(), 0.25f);
    EXPECT_EQ(p.CreatedObjects[3]->getComponentInChildren<Text>()->text(), "Head Width");
}

TEST_F(DNAPanelTest, InvertedMarkersListEveryOtherValueInCultureOrder) {
    AvatarComponent& avatar = builtAvatar();
    DNAPanel& p = panel({"head", "neck"}, true);
    p.Initialize(avatar);

    std::vector<std::string> expected;
    // These names keep their capitals, unlike those the panel matches, so the filter agrees with
    // the panel only while no name holds "Head" or "Neck" with a capital.
    for (std::string_view name : HumanoidDna::kNames)
        if (name.find("head") == std::string_view::npos && name.find("neck") == std::string_view::npos)
            expected.emplace_back(name);  // the forehead values contain "head" too
    // Sorted on the raw names and turned into words only afterwards, because the added spaces
    // could change the order.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return Culture::current().compare(a, b) < 0; });
    for (auto& name : expected) name = camelCaseToWords(name);
    EXPECT_EQ(labels(p), expected);
}

TEST_F(DNAPanelTest, MarkersMeetNamesLowerCasedByTheCurrentCulture) {
    AvatarComponent& avatar = builtAvatar();
    for (const char* culture : {"en-US", "tr-TR"}) {
        SCOPED_TRACE(culture);
        // Has to come before Initialize, since the names are lower-cased while the rows are
        // chosen.
        Culture::setCurrent(culture);
        // A separate panel per culture, so rows made under en-US can't be counted under tr-TR.
        DNAPanel& p = panel({"inclination"});
        p.Initialize(avatar);
        // Turkish lower-cases the capital I of "noseInclination" to a dotless i.
        EXPECT_EQ(labels(p), std::string(culture) == "en-US" ? Texts{"Nose Inclination"} : Texts{});
    }
}

// Seven values match "nose". The second call adds seven rows while the first seven still await
// destruction, hence 14 children, and the frame's end brings them back to 7. CreatedObjects lists
// the new rows only.
TEST_F(DNAPanelTest, InitialisingAgainLeavesOneRowPerValueOnceTheFrameEnds) {
    AvatarComponent& avatar = builtAvatar();
    DNAPanel& p = panel({"nose"});
    p.Initialize(avatar);
    p.Initialize(avatar);
    const Transform& content = *p.ContentArea;
    EXPECT_EQ(content.childCount(), 14);  // the first rows stand until the end of the frame
    frame();
    EXPECT_EQ(content.childCount(), 7);
    EXPECT_EQ(p.CreatedObjects.size(), 7u);
}

TEST_F(DNAPanelTest, MissingRowComponentKeepsTheRowsItHas) {
    AvatarComponent& avatar = builtAvatar();
    DNAPanel& p = panel({"head"});
    p.Initialize(avatar);
    p.DnaEditor = uiObject("NotARow");
    EXPECT_THROW(p.Initialize(avatar), MissingReferenceError);
    // Destruction is deferred to the end of the frame, so the old rows would still be counted if
    // the test looked straight after the throw. Running the frame shows that none of them had been
    // given up.
    frame();
    EXPECT_EQ(p.CreatedObjects.size(), 4u);
    EXPECT_EQ(p.ContentArea->childCount(), 4);
}

TEST_F(DNAPanelTest, RowSliderReshapesTheAvatarWithinTheRacesRange) {
    struct RangeCase {
        const char* race;
        float value;
        bool accepted;
    };
    const RangeCase cases[] = {
        {"HumanFemale", 0.95f, true},    // no range: every slider value goes in
        {"HumanFemale2", 0.95f, false},  // outside its 0.1 .. 0.9
        {"HumanFemale2", 0.05f, false},
        {"HumanFemale2", 0.85f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.race) + " " + std::to_string(c.value));
        AvatarComponent& avatar = builtAvatar(c.race);
        // Read for each avatar, because a refused value must leave exactly what was there before
        // the slider moved.
        const float before = dna(avatar, "gluteusSize");
        DNAPanel& p = panel({"gluteussize"});  // matches the lower-cased name
        p.Initialize(avatar);
        // The row puts its initial value on the slider in this frame, so the change that stands
        // for the user's has to come afterwards.
        frame();
        p.CreatedObjects[0]->getComponent<Slider>()->setValue(c.value);
        ASSERT_EQ(p.CreatedObjects.size(), 1u);
        EXPECT_EQ(dna(avatar, "gluteusSize"), c.accepted ? c.value : before);
        // The loop never resets the counter, so each built avatar has to start a fresh count;
        // otherwise the second case would read 1 from the first instead of 0.
        EXPECT_EQ(counter->updates, c.accepted ? 1 : 0);
        EXPECT_EQ(avatar.buildCount(), 1);  // reshaped, never rebuilt
    }
}

// The row outlives the block it was made for: changing the race rebuilds the avatar but not the
// panel, so the slider can still be moved and the row has to notice on its own.
TEST_F(DNAPanelTest, RowOfABlockThatIsGoneReportsItAndWritesNothing) {
    AvatarComponent& avatar = builtAvatar();
    DNAPanel& p = panel({"belly"});
    p.Initialize(avatar);
    frame();
    avatar.changeRace("Capsule");  // a race without DNA: the row's block goes with the rebuild
    ASSERT_TRUE(avatar.dnaBlocks().empty());
    // Cleared because the race change can raise updates itself, and only those caused by the
    // slider matter here.
    counter->updates = 0;
    p.CreatedObjects[0]->getComponent<Slider>()->setValue(0.9f);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "The DNA block of the row 'Belly' is gone."));
    EXPECT_EQ(counter->updates, 0);
}

class DnaGUITest : public testing::CustomisationScene {
protected:
    // A slider bound to the DNA value, on an avatar that is built at the next frame.
    DnaGUI& slider(AvatarComponent& avatar, const char* dnaName) {
        SceneObject& object = uiObject("HeadSlider");
        // The tests never assign gui.slider; the component finds the Slider on its own object, so
        // there must be one.
        object.addComponent<Slider>();
        DnaGUI& gui = object.addComponent<DnaGUI>();
        gui.avatar = avatar;
        gui.dnaName = dnaName;
        // Avatars from addAvatar need their updates counted explicitly, whereas tests using
        // builtAvatar read the counter without this call.
        countUpdates(avatar);
        return gui;
    }
};

TEST_F(DnaGUITest, SliderShowsTheValueOnceTheAvatarExistsAndWritesChangesBack) {
    AvatarComponent& avatar = addAvatar();
    // Given before the frame that builds the avatar, so the value is already part of the DNA the
    // slider first reads.
    avatar.predefinedDna.values = {{"headSize", 0.3f}};
    DnaGUI& gui = slider(avatar, "headSize");
    frame();
    ASSERT_TRUE(gui.DNA.has_value());
    EXPECT_FLOAT_EQ(gui.slider->value(), 0.3f);

    counter->updates = 0;
    gui.slider->setValue(0.8f);
    EXPECT_EQ(dna(avatar, "headSize"), 0.8f);
    EXPECT_EQ(counter->updates, 1);
    EXPECT_EQ(avatar.buildCount(), 1);
}

TEST_F(DnaGUITest, EachCreationAddsOneMoreSubscription) {
    AvatarComponent& avatar = addAvatar();
    DnaGUI& gui = slider(avatar, "headSize");
    frame();
    // The frame has already created the avatar and subscribed the slider once. Raising the event
    // by hand subscribes it a second time, so one slider move runs the handler twice and counts
    // two updates.
    avatar.characterCreated.raise(*avatar.data());
    counter->updates = 0;
    gui.slider->setValue(0.9f);
    EXPECT_EQ(dna(avatar, "headSize"), 0.9f);
    EXPECT_EQ(counter->updates, 2);  // written twice, with the same value
}

TEST_F(DnaGUITest, UnknownNameIsReportedOnlyInDevelopmentBuilds) {
    for (bool development : {true, false}) {
        SCOPED_TRACE(development ? "development" : "release");
        engineFlags().developmentBuild = development;
        // Cleared in each round because the last check counts all lines, and those of the
        // development round would spoil the release round.
        RecordedLog::clear();
        AvatarComponent& avatar = addAvatar();
        DnaGUI& gui = slider(avatar, "tailLength");
        frame();
        EXPECT_FALSE(gui.DNA.has_value());
        EXPECT_EQ(RecordedLog::contains(LogLevel::Info, "dnaName not in dna name list!"), development);
        counter->updates = 0;
        gui.slider->setValue(0.7f);
        EXPECT_EQ(RecordedLog::contains(LogLevel::Info, "DNA is null!"), development);
        EXPECT_EQ(counter->updates, 0);
        // The two lines come from different moments: the failed name lookup when the avatar is
        // created, and the slider move that finds no DNA. A release build logs neither.
        EXPECT_EQ(RecordedLog::lines().size(), development ? 2u : 0u);
    }
}

using SliderControllerTest = testing::CustomisationScene;

TEST_F(SliderControllerTest, DefaultNameWritesHeadSizeOfTheAvatarItFinds) {
    SceneObject& crowd = world.createObject("Crowd");
    AvatarComponent& avatar = builtAvatar();
    SliderController& controller = uiObject("Slider").addComponent<SliderController>();
    controller.SearchMe = crowd;

    // A search that finds nothing leaves the avatar reference empty and doesn't stop later calls
    // from searching again.
    controller.SetDNA(0.6f);  // nothing under the search object yet
    EXPECT_FALSE(controller.Avatar);

    SceneObject& hidden = world.createObject("Hidden");
    // Parented before the real avatar, so a search that took inactive objects into account would
    // meet this one first and the check below would fail.
    hidden.transform().setParent(&crowd.transform());
    hidden.setActive(false);
    hidden.addComponent<AvatarComponent>();
    avatar.transform().setParent(&crowd.transform());
    controller.SetDNA(0.6f);  // searches again, skipping inactive objects
    EXPECT_EQ(controller.DnaName, "headSize");
    EXPECT_EQ(controller.Avatar.get(), &avatar);
    EXPECT_EQ(dna(avatar, "headSize"), 0.6f);
    EXPECT_EQ(counter->updates, 1);

    // An unknown name is ignored silently here: the count stays at 1 and, unlike with DnaGUI,
    // nothing is logged.
    controller.DnaName = "tailLength";
    controller.SetDNA(0.1f);
    EXPECT_EQ(counter->updates, 1);
    EXPECT_TRUE(RecordedLog::lines().empty());
}

}  // namespace
}  // namespace kelo
