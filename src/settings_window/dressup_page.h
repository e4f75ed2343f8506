// The dress-up page: the first companion in her current look on the left, with chips that
// switch the mood the preview shows; on the right the gift book and the hair and shoe colours.
// A colour under the pointer is tried on the preview only; a click wears it. Whatever is
// selected elsewhere, this page dresses the first companion.
#pragma once

#include "growth/dressup_item.h"
#include "growth/dressup_look.h"
#include "core/thermal_mood.h"
#include "settings_window/companion_page_stores.h"

#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;

namespace pellwick {

class AppSettings;
class GiftBookView;
class PixelArtView;
class PixelTile;
class SwatchView;
class VelmSegmentedPicker;

class DressupSettingsView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { gifts, hair, shoes };

    DressupSettingsView(AppSettings& settings, const CompanionPageStores& stores, bool scrolls = true,
                        QWidget* parent = nullptr);

    static QString tabTitle(Tab tab);
    static QString moodLabel(ThermalMood mood);
    // The look the preview shows: the worn one with the tried colour in place of its kind.
    static DressupLook tryOnLook(const DressupLook& worn, const std::optional<DressupItem>& trying);
    // The status line of a colour cell.
    static QString colorStatus(const DressupItem& item, bool owned, bool worn);

    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    ThermalMood mood() const { return mood_; }
    void setMood(ThermalMood mood);
    const std::optional<DressupItem>& trying() const { return trying_; }
    // The pointer entering (true) or leaving (false) a colour cell.
    void hoverColor(const DressupItem& item, bool inside);
    DressupLook previewLook() const;
    bool scrolls() const { return scrolls_; }

    VelmSegmentedPicker* tabPicker() const { return tabs_; }
    PixelArtView* preview() const { return preview_; }
    PixelTile* moodChip(ThermalMood mood) const;
    GiftBookView* giftBook() const { return giftBook_; }
    QWidget* colorGrid() const { return grid_; }
    PixelTile* colorCell(const DressupItem& item) const;
    QLabel* colorCellStatus(const DressupItem& item) const;
    SwatchView* colorCellSwatch(const DressupItem& item) const;

private:
    struct ColorCell {
        DressupItem item;
        PixelTile* tile = nullptr;
        SwatchView* swatch = nullptr;
        QLabel* name = nullptr;
        QLabel* status = nullptr;
    };
    QWidget* buildPage();
    void buildColorCells();
    void refresh();
    void refreshPreview();

    AppSettings& settings_;
    CompanionPageStores stores_;
    const bool scrolls_;
    ThermalMood mood_ = ThermalMood::cool;
    Tab tab_ = Tab::gifts;
    std::optional<DressupItem> trying_;

    PixelArtView* preview_ = nullptr;
    std::map<ThermalMood, PixelTile*> chips_;
    std::map<ThermalMood, QLabel*> chipLabels_;
    VelmSegmentedPicker* tabs_ = nullptr;
    GiftBookView* giftBook_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    std::vector<ColorCell> cells_;
    std::optional<Tab> builtCells_;
    std::optional<std::pair<ThermalMood, DressupLook>> shownPreview_;
};

}  // namespace pellwick
