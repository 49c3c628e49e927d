#include "hud/phone.h"

#include "hud/lookups.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace kelo {

// --- UIDateTime -------------------------------------------------------------------------------

void UIDateTime::onUpdate() {
    const Culture& culture = Culture::current();
    if (seperateAmPm) {
        formatDateTime(Clock::now(), "tt", culture, scratch_);
        amPmText->setText(scratch_);
    }

    std::string_view timePattern;
    std::string_view datePattern;
    if (amPmFormat) {
        timePattern = dontSeperate ? "hmm tt" : "h:mm tt";
        datePattern = dontSeperate ? "Mdyyyy" : "M.d.yyyy";
    } else if (!dontSeperate) {
        timePattern = "h:mm";
        datePattern = "M.d.yyyy";
    } else {
        timePattern = amPmText->text() == "PM" ? "\u2726<b>hh</b>mm" : "\u2600<b>hh</b>mm";
        datePattern = "Mdyyyy";
    }

    // Each text reads the clock for itself.
    formatDateTime(Clock::now(), timePattern, culture, scratch_);
    timeText->setText(scratch_);
    formatDateTime(Clock::now(), datePattern, culture, scratch_);
    dateText->setText(scratch_);
}

// --- PhoneHomePage ----------------------------------------------------------------------------

void PhoneHomePage::onUpdate() {
    // The single-precision value is widened and compared with the double 0.7: the float
    // nearest 0.7 lies just below it and still counts as the first page.
    const double value = homeScroll->value();
    indicatorAnimator->play(value >= 0.7 ? "PPI 1 to 2" : "PPI 2 to 1");
}

// --- PhoneDialpad -----------------------------------------------------------------------------

void PhoneDialpad::AddNumber(const std::string& addNumber) { numberText->setText(numberText->text() + addNumber); }

// --- wallpaper --------------------------------------------------------------------------------

void WallpaperChooser::onStart() {
    const int stored = Settings::getInt(kWallpaperSetting);
    // Looked up first, so an index outside the list leaves the shown wallpaper and its index as
    // they were.
    const SpriteRef& sprite = entryAt(ImageList, stored, "ImageList");
    currentImageIndex = stored;
    currentSprite = sprite;
    wallpaperObject->setSprite(currentSprite);
}

void WallpaperChooser::setWallpaper(int WallpaperIndex) {
    const SpriteRef& sprite = entryAt(ImageList, WallpaperIndex, "ImageList");
    currentImageIndex = WallpaperIndex;
    currentSprite = sprite;
    wallpaperObject->setSprite(currentSprite);
    // Stored only once the image is shown, so an index outside the list is never stored.
    Settings::setInt(kWallpaperSetting, WallpaperIndex);
}

// --- Gallery ----------------------------------------------------------------------------------

void Gallery::SetPhoto(SpriteRef selectedPhoto) { photoViewer->setSprite(std::move(selectedPhoto)); }
void Gallery::SetTitle(const std::string& photoTitle) { photoText->setText(photoTitle); }

}  // namespace kelo
