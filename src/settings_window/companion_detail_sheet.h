// A companion's detail sheet: her name, description and speech line, a preview of her four
// CPU stages, and the one button that chooses her, which stays in view where the screen is
// lower than the sheet. Previewing writes nothing.
#pragma once

#include "core/muse_character.h"
#include "style/velm_controls.h"

#include <array>

class QLabel;

namespace pellwick {

class AppSettings;
class CharacterArtworkStore;
class PixelArtView;
class VelmButton;
class VelmSegmentedPicker;

class PremiumCharacterDetail : public VelmSheet {
    Q_OBJECT
public:
    PremiumCharacterDetail(MuseCharacter character, AppSettings& settings, CharacterArtworkStore& artwork,
                           QWidget* parent = nullptr);

    MuseCharacter character() const { return character_; }
    // The previewed stage, 0 (the first) to 3; view-local, never stored.
    int stage() const { return stage_; }
    void setStage(int stage);

    // The text of stage segment `index` (0 ... 3) under the given thresholds.
    static constexpr int sheetWidth = 550;
    // Room kept free above her head in the stage picture, and below her feet.
    static constexpr int headroom = 12;
    static constexpr int footroom = 4;
    static QString segmentText(const std::array<double, 4>& starts, int index);

    VelmSegmentedPicker* stagePicker() const { return picker_; }
    PixelArtView* stagePicture() const { return picture_; }
    VelmButton* closeButton() const { return close_; }
    VelmButton* useButton() const { return use_; }
    QWidget* speechBubble() const { return bubble_; }

private:
    void refreshTexts();

    MuseCharacter character_;
    AppSettings& settings_;
    CharacterArtworkStore& artwork_;
    int stage_ = 0;

    QLabel* name_;
    QLabel* subtitle_;
    VelmButton* close_;
    QWidget* bubble_ = nullptr;
    QLabel* speech_ = nullptr;
    PixelArtView* picture_;
    VelmSegmentedPicker* picker_;
    QLabel* note_;
    VelmButton* use_;
    QWidget* body_ = nullptr;     // the content, which scrolls inside the sheet
    QWidget* buttons_ = nullptr;  // the button row below it, always in view
};

}  // namespace pellwick
