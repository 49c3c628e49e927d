/*
 * Checks the phone screens' texts and images under a controlled clock, culture and settings store.
 * These three are shared by the whole process, so the fixtures put them back or close them after
 * each test. The clock component reads the time in each frame, whereas a wallpaper component reads
 * its stored index when it starts, so the order of assigning fields, changing shared state and
 * calling world.step decides what is shown. An error during a frame appears in the log, while one
 * from setWallpaper is thrown.
 */
#include "hud/phone.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "platform/headless/recorded_log.h"
#include "platform/settings.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scratch_dir.h"

namespace kelo::test {
namespace {

class UIDateTimeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        auto& phone = world.createObject<RectTransform>("Clock");
        clock = &phone.addComponent<UIDateTime>();
        clock->timeText = world.createObject<RectTransform>("Time").addComponent<Text>();
        clock->dateText = world.createObject<RectTransform>("Date").addComponent<Text>();
        clock->amPmText = world.createObject<RectTransform>("AmPm").addComponent<Text>();
    }
    // Both are global, so a fixed time or a foreign culture left behind would reach the tests that
    // run next.
    void TearDown() override {
        Clock::useSystemClock();
        Culture::setCurrent("en-US");
    }
    // Fixes the time first, since the component reads it during the frame; the texts are up to
    // date when this returns.
    void showAt(LocalDateTime time) {
        Clock::setFixed(time);
        world.step(0.1f);
    }
    std::string timeText() { return clock->timeText->text(); }
    std::string dateText() { return clock->dateText->text(); }

    UIDateTime* clock = nullptr;
};

// One combination of the two format flags with the texts it should give. The date is month, day
// and year without padding, and dontSeperate drops the dots as well as the time separator.
struct ModeCase {
    bool amPmFormat, dontSeperate;
    std::string time;  // {s}, {am} and {pm} stand for the culture's own texts
    std::string date;
};

// Fills a pattern from the given culture: for en-US, "12{s}05 {am}" becomes "12:05 AM". Building
// the expected text this way keeps the test independent of the platform's culture data.
std::string expand(std::string s, const Culture& c) {
    for (auto [token, value] : {std::pair<std::string, std::string>{"{s}", c.timeSeparator()},
                                {"{am}", c.amDesignator()}, {"{pm}", c.pmDesignator()}}) {
        // Searches from the beginning until the token is gone, so a value must not contain its own
        // token.
        for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    }
    return s;
}

// Hour 0 is shown as 12 even without amPmFormat, and the minute keeps its leading zero. In the
// last mode nothing has been written to amPmText, as seperateAmPm is off, so the glyph is the sun.
TEST_F(UIDateTimeTest, FiveMinutesAfterMidnightReadsTwelveInEveryModeAndCulture) {
    const ModeCase modes[] = {
        {true, false, "12{s}05 {am}", "1.15.2026"},
        {true, true, "1205 {am}", "1152026"},
        {false, false, "12{s}05", "1.15.2026"},
        {false, true, "\u2600<b>12</b>05", "1152026"},
    };
    for (const char* culture : {"en-US", "fi-FI", "ja-JP", "ko-KR", "de-DE"}) {
        Culture::setCurrent(culture);
        for (const auto& m : modes) {
            SCOPED_TRACE(std::string(culture) + (m.amPmFormat ? " am/pm" : " plain") + (m.dontSeperate ? " compact" : ""));
            clock->amPmFormat = m.amPmFormat;
            clock->dontSeperate = m.dontSeperate;
            showAt({2026, 1, 15, 0, 5, 0});
            EXPECT_EQ(timeText(), expand(m.time, Culture::current()));
            EXPECT_EQ(dateText(), m.date);
        }
    }
}

// The designator is written before the glyph is chosen, so one frame is enough for both. 13:07
// gives PM, the star and hour 01; 9:30 gives AM, the sun and 09, padded here though the plain mode
// writes 9.
TEST_F(UIDateTimeTest, CompactModeShowsTheDayNightGlyphFromTheDesignator) {
    Culture::setCurrent("en-US");
    clock->amPmFormat = false;
    clock->dontSeperate = true;
    clock->seperateAmPm = true;
    showAt({2026, 11, 5, 13, 7, 0});
    EXPECT_EQ(clock->amPmText->text(), "PM");
    EXPECT_EQ(timeText(), "\u2726<b>01</b>07");
    EXPECT_EQ(dateText(), "1152026");  // the same as 15 January
    showAt({2026, 11, 5, 9, 30, 0});
    EXPECT_EQ(clock->amPmText->text(), "AM");
    EXPECT_EQ(timeText(), "\u2600<b>09</b>30");
}

// The glyph is chosen by comparing the designator text with the literal PM, not by the hour, so at
// 13:07 a culture with another text still gets the sun.
TEST_F(UIDateTimeTest, CultureWhosePmIsNotPmAlwaysShowsTheSun) {
    Culture::setCurrent("ja-JP");
    // Guards the premise: if the culture data used PM here, the test would prove nothing.
    ASSERT_NE(Culture::current().pmDesignator(), "PM");
    clock->amPmFormat = false;
    clock->dontSeperate = true;
    clock->seperateAmPm = true;
    showAt({2026, 11, 5, 13, 7, 0});
    EXPECT_EQ(clock->amPmText->text(), Culture::current().pmDesignator());
    EXPECT_EQ(timeText(), "\u2600<b>01</b>07");
}

// With seperateAmPm off the component leaves amPmText alone but still reads it, so a PM put there
// by other code gives the star at 9:30 in the morning.
TEST_F(UIDateTimeTest, WithoutSeparateDesignatorTheGlyphFollowsWhateverTheTextHolds) {
    clock->amPmFormat = false;
    clock->dontSeperate = true;
    clock->amPmText->setText("PM");
    showAt({2026, 11, 5, 9, 30, 0});
    EXPECT_EQ(timeText(), "\u2726<b>09</b>30");
    EXPECT_EQ(clock->amPmText->text(), "PM");
}

TEST_F(UIDateTimeTest, GlyphModeWithoutDesignatorTextAbandonsTheFrame) {
    clock->amPmFormat = false;
    clock->dontSeperate = true;
    // A marker that shows whether the time was written: the missing amPmText is met before
    // timeText is changed, so the marker survives.
    clock->timeText->setText("before");
    clock->amPmText = nullptr;
    showAt({2026, 11, 5, 9, 30, 0});
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(timeText(), "before");
    RecordedLog::clear();
    clock->dontSeperate = false;  // other modes do not need it
    showAt({2026, 11, 5, 9, 30, 0});
    EXPECT_FALSE(loggedError());
    EXPECT_EQ(timeText(), "9:30");
}

// Three readings happen in the frame: the designator at 11:58, the time at 11:59 and the date
// after that, so minute ends at 58 + 3 = 61. Texts of one frame can therefore come from different
// minutes.
TEST_F(UIDateTimeTest, EachTextReadsTheClockForItself) {
    // A clock that moves on by a minute at every reading.
    int minute = 58;
    Clock::setSource([&] { return LocalDateTime{2026, 1, 1, 11, minute++, 0}; });
    clock->seperateAmPm = true;
    world.step(0.1f);
    EXPECT_EQ(clock->amPmText->text(), "AM");
    EXPECT_EQ(timeText(), "11:59 AM");
    EXPECT_EQ(minute, 61);
}

// --- PhoneHomePage ----------------------------------------------------------------------------

TEST_F(HudTest, HomePageIndicatorSwitchesAtTheDoublePrecisionThreshold) {
    auto& indicator = animated("Indicator", {"PPI 2 to 1", "PPI 1 to 2"});
    auto& home = world.createObject<RectTransform>("Home").addComponent<PhoneHomePage>();
    auto& scroll = world.createObject<RectTransform>("Scroll").addComponent<ScrollBar>();
    home.indicatorAnimator = indicator;
    home.homeScroll = scroll;

    // The float nearest to 0.7 is about 0.69999999, and the comparison is made in double, so this
    // value still counts as below the threshold. The next float up, about 0.70000005, is the first
    // to pass it.
    const float nearest = 0.7f;
    ASSERT_LT(double(nearest), 0.7);
    struct Case { float value; const char* state; } cases[] = {
        {0, "PPI 2 to 1"}, {nearest, "PPI 2 to 1"}, {std::nextafter(nearest, 1.0f), "PPI 1 to 2"}, {1, "PPI 1 to 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        scroll.setValue(c.value);
        world.step(0.1f);
        EXPECT_EQ(indicator.currentState(0), c.state);
    }
    // Asked for every frame since the threshold was passed, the state has kept playing.
    world.step(0.1f);
    // Two frames of the loop and the one above, 0.1 s each; a restart in the later ones would give
    // less.
    EXPECT_FLOAT_EQ(indicator.stateTime(0), 0.3f);
}

// --- PhoneDialpad and Gallery -----------------------------------------------------------------

TEST_F(HudTest, DialpadAppendsWhatTheKeysPass) {
    auto& pad = world.createObject<RectTransform>("Pad").addComponent<PhoneDialpad>();
    pad.numberText = world.createObject<RectTransform>("Number").addComponent<Text>();
    // Each argument is appended as it is: the empty one adds nothing, and the star shows that keys
    // are not limited to digits.
    for (const char* key : {"5", "5", "", "*", "0"}) pad.AddNumber(key);
    EXPECT_EQ(pad.numberText->text(), "55*0");
}

TEST_F(HudTest, DialKeyBoundInTheScenePassesItsText) {
    auto& pad = world.createObject<RectTransform>("Pad").addComponent<PhoneDialpad>();
    pad.numberText = world.createObject<RectTransform>("Number").addComponent<Text>();
    auto& key = world.createObject<RectTransform>("Key 7").addComponent<Button>();
    // The text is fixed when the handler is bound, so one AddNumber can serve many keys and the
    // click itself carries no digit.
    key.onClick.add(pad, &PhoneDialpad::AddNumber, std::string("7"));
    world.step(0.1f);
    events->click(key.sceneObject());
    world.step(0.1f);
    EXPECT_EQ(pad.numberText->text(), "7");
}

TEST_F(HudTest, GalleryShowsPhotoAndTitleSeparately) {
    auto& gallery = world.createObject<RectTransform>("Gallery").addComponent<Gallery>();
    gallery.photoText = world.createObject<RectTransform>("Title").addComponent<Text>();
    gallery.photoViewer = world.createObject<RectTransform>("Viewer").addComponent<Image>();
    auto beach = std::make_shared<Sprite>(Sprite{"beach"});
    // SetPhoto leaves the title alone; a caller that wants both changed has to call SetTitle as
    // well.
    gallery.SetPhoto(beach);
    EXPECT_EQ(gallery.photoViewer->sprite(), beach);
    EXPECT_EQ(gallery.photoText->text(), "");
    gallery.SetTitle("Beach");
    EXPECT_EQ(gallery.photoText->text(), "Beach");
}

// --- wallpaper --------------------------------------------------------------------------------

class WallpaperTest : public HudTest {
protected:
    // Opens the store before a chooser exists, since a chooser reads the stored index in its first
    // frame.
    void SetUp() override {
        HudTest::SetUp();
        Settings::open(dir.path(), "player");
        for (const char* name : {"city", "forest", "sea"}) sprites.push_back(std::make_shared<Sprite>(Sprite{name}));
    }
    // Runs before the members are destroyed, so the store is closed while its directory object
    // still exists.
    void TearDown() override { Settings::close(); }
    // Serves both Wallpaper and PhoneWallpaper, which share these field names; being a template,
    // it needs no common base. The fields are filled after addComponent, which is early enough
    // because they are first used in the next frame.
    template <class T>
    T& chooser(const std::string& name) {
        auto& c = world.createObject<RectTransform>(name).addComponent<T>();
        c.wallpaperObject = world.createObject<RectTransform>(name + " image").addComponent<Image>();
        c.ImageList = sprites;
        return c;
    }
    ScratchDir dir{"hud-wallpaper"};
    std::vector<SpriteRef> sprites;
};

// A missing setting counts as index 0.
TEST_F(WallpaperTest, WithNothingStoredTheFirstImageShows) {
    auto& phone = chooser<PhoneWallpaper>("Phone");
    world.step(0.1f);
    EXPECT_EQ(phone.wallpaperObject->sprite(), sprites[0]);
    EXPECT_EQ(phone.currentSprite, sprites[0]);
}

// Both component types use the same setting, so a choice made through PhoneWallpaper decides what
// a Wallpaper shows when it next starts.
TEST_F(WallpaperTest, ChoiceIsStoredAndShownAfterARestart) {
    auto& phone = chooser<PhoneWallpaper>("Phone");
    auto& other = chooser<Wallpaper>("Lock screen");
    world.step(0.1f);
    phone.setWallpaper(2);
    EXPECT_EQ(phone.wallpaperObject->sprite(), sprites[2]);
    EXPECT_EQ(phone.currentImageIndex, 2);
    EXPECT_EQ(other.wallpaperObject->sprite(), sprites[0]);  // shows it only after it starts again

    // Closing and reopening the same directory stands for a restart: index 2 has to come from what
    // was stored there.
    Settings::close();
    Settings::open(dir.path(), "player");
    auto& later = chooser<Wallpaper>("Next run");
    world.step(0.1f);
    EXPECT_EQ(later.wallpaperObject->sprite(), sprites[2]);
}

// After the exception the setting, the image and currentImageIndex all keep the 1 chosen before.
// The setting matters most, as a bad index stored there would come back at the next start.
TEST_F(WallpaperTest, IndexOutsideTheListIsNeverStoredOrShown) {
    auto& phone = chooser<Wallpaper>("Phone");
    world.step(0.1f);
    phone.setWallpaper(1);
    for (int bad : {3, -1}) {
        SCOPED_TRACE(bad);
        RecordedLog::clear();
        EXPECT_THROW(phone.setWallpaper(bad), ConfigurationError);
        EXPECT_EQ(Settings::getInt("Wallpaper"), 1);
        EXPECT_EQ(phone.wallpaperObject->sprite(), sprites[1]);
        EXPECT_EQ(phone.currentImageIndex, 1);
    }
}

TEST_F(WallpaperTest, StoredIndexOutsideTheListLeavesTheImageWithAnError) {
    // setWallpaper would refuse 7, so the setting is written directly; a list shortened after the
    // choice was stored would give the same state.
    Settings::setInt("Wallpaper", 7);
    auto& phone = chooser<PhoneWallpaper>("Phone");
    auto shown = std::make_shared<Sprite>(Sprite{"placeholder"});
    // Set before the first frame, so that a start which gives up can be told from one that falls
    // back to image 0.
    phone.wallpaperObject->setSprite(shown);
    world.step(0.1f);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Index 7 is outside ImageList (3 entries)."));
    EXPECT_EQ(phone.wallpaperObject->sprite(), shown);
}

}  // namespace
}  // namespace kelo::test
