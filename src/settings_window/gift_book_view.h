// The gift book, the first tab of the dress-up page: gifts waiting to be opened, the line
// revealing the last one opened, rare picks left, and every gift outfit from rare to common,
// received ones to change into and locked ones as black silhouettes. Everything is the first
// companion's, whatever companion is selected elsewhere.
#pragma once

#include "growth/gift_rules.h"

#include <QColor>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace pellwick {

class CapsuleBadge;
class CharacterArtworkStore;
class GiftStore;
class PetOutfitStore;
class PixelArtView;

class GiftBookView : public QWidget {
    Q_OBJECT
public:
    GiftBookView(GiftStore& gifts, PetOutfitStore& outfits, CharacterArtworkStore& artwork, QWidget* parent = nullptr);

    // The colour of a tier's title and outline.
    static QColor tierColor(GiftTier tier);

    void refresh();
    // Opens the oldest waiting gift and shows what was inside (nothing when none waits).
    void openGift();

    // The last reveal line; view-local, gone when the page is built again.
    const std::optional<QString>& opened() const { return opened_; }

    QWidget* banner() const { return banner_; }
    QLabel* pendingLabel() const { return pending_; }
    QPushButton* openButton() const { return open_; }
    QLabel* revealLabel() const { return reveal_; }
    QLabel* rareNote() const { return rareNote_; }
    // Entries in book order.
    std::vector<QString> entryIds() const;
    QWidget* cell(const QString& itemId) const;
    QLabel* cellName(const QString& itemId) const;
    PixelArtView* cellPicture(const QString& itemId) const;
    QPushButton* cellAction(const QString& itemId) const;  // null when the cell has none
    CapsuleBadge* cellBadge(const QString& itemId) const;

private:
    struct Cell {
        GiftItem item;
        GiftTier tier = GiftTier::common;
        PetOutfit outfit = PetOutfit::classic;
        QWidget* frame = nullptr;
        PixelArtView* picture = nullptr;
        QLabel* name = nullptr;
        QLabel* tierTitle = nullptr;
        QPushButton* action = nullptr;
        CapsuleBadge* badge = nullptr;
        enum class Action { none, wearing, change, pick } shownAction = Action::none;
    };
    void act(const QString& itemId);

    GiftStore& gifts_;
    PetOutfitStore& outfits_;
    CharacterArtworkStore& artwork_;
    std::optional<QString> opened_;

    QWidget* banner_;
    QLabel* pending_;
    QPushButton* open_;
    QLabel* reveal_;
    QLabel* rareNote_;
    std::vector<QString> order_;
    std::map<QString, Cell> cells_;
};

}  // namespace pellwick
