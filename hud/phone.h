#pragma once
// The in-game phone: clock, home-page indicator, dial pad, wallpaper and photo gallery.

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/ui.h"

namespace kelo {

// Shows the device's local time and date every frame, with AM/PM handling and, in compact
// 24-hour-free mode, a day/night glyph.
class UIDateTime final : public Component {
    KELO_COMPONENT(UIDateTime)
public:
    Ref<Text> timeText;        // scene
    Ref<Text> dateText;        // scene
    Ref<Text> amPmText;        // scene; also read back for the day/night glyph
    bool amPmFormat = true;    // append the AM/PM designator to the time
    bool dontSeperate = false; // compact mode: no separators
    bool seperateAmPm = false; // write the designator into amPmText every frame

protected:
    void onUpdate() override;

private:
    std::string scratch_;  // formatting buffer, reused every frame
};

// Moves the home screen's page indicator as the home screen scrolls between its two pages.
class PhoneHomePage final : public Component {
    KELO_COMPONENT(PhoneHomePage)
public:
    Ref<Animator> indicatorAnimator;  // scene
    Ref<ScrollBar> homeScroll;        // scene; from 0.7 up counts as the second page

protected:
    void onUpdate() override;
};

// Appends what the dial-pad keys pass to the number display.
class PhoneDialpad final : public Component {
    KELO_COMPONENT(PhoneDialpad)
public:
    Ref<Text> numberText;  // scene

    void AddNumber(const std::string& addNumber);
};

// The wallpaper chooser; the choice is remembered across runs under the stored setting
// "Wallpaper". PhoneWallpaper and Wallpaper are two placements of the same behaviour.
class WallpaperChooser : public Component {
public:
    Ref<Image> wallpaperObject;         // scene: the image element that shows the wallpaper
    std::vector<SpriteRef> ImageList;   // scene: the wallpapers by index
    SpriteRef currentSprite;            // the wallpaper shown
    int currentImageIndex = 0;

    // Shows wallpaper `WallpaperIndex` and stores the choice; an index outside ImageList is
    // never stored.
    void setWallpaper(int WallpaperIndex);

protected:
    void onStart() override;
};

class PhoneWallpaper final : public WallpaperChooser {
    KELO_COMPONENT(PhoneWallpaper)
};

class Wallpaper final : public WallpaperChooser {
    KELO_COMPONENT(Wallpaper)
};

// The stored setting that holds the chosen wallpaper's index.
inline constexpr std::string_view kWallpaperSetting = "Wallpaper";

// Shows the photo and the title the player picks in the gallery.
class Gallery final : public Component {
    KELO_COMPONENT(Gallery)
public:
    Ref<Text> photoText;     // scene
    Ref<Image> photoViewer;  // scene

    void SetPhoto(SpriteRef selectedPhoto);
    void SetTitle(const std::string& photoTitle);
};

}  // namespace kelo
