#include "settings_window/dressup_page.h"

#include "companion_pages_fixture.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/gift_book_view.h"
#include "settings_window/pixel_art_view.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class DressupPage : public CompanionPagesTest {
protected:
    std::optional<QByteArray> storedDressup() const { return reread()->data(DressupStore::storageKey()); }

    static void enter(PixelTile* tile) { QEvent e(QEvent::Enter); QCoreApplication::sendEvent(tile, &e); }
    static void leave(PixelTile* tile) { QEvent e(QEvent::Leave); QCoreApplication::sendEvent(tile, &e); }
};

}  // namespace

TEST_F(DressupPage, TriesAColourUnderThePointerWithoutSavingAndWearsItOnClick)
{
    setLevel(MuseCharacter::blonde, 4);  // ash (2) and rose (4) hair are owned, platinum (7) is not
    setLevel(MuseCharacter::midnight, 30);
    start();
    settings->setCharacterStyle(MuseCharacter::midnight);  // the page still dresses the first companion
    DressupSettingsView page(*settings, stores());
    EXPECT_EQ(page.tab(), DressupSettingsView::Tab::gifts);
    page.tabPicker()->segment(1)->click();
    ASSERT_EQ(page.tab(), DressupSettingsView::Tab::hair);
    const std::optional<QByteArray> before = storedDressup();

    PixelTile* ash = page.colorCell(DressupItem::hair(HairColor::ash));
    PixelTile* rose = page.colorCell(DressupItem::hair(HairColor::rose));
    PixelTile* platinum = page.colorCell(DressupItem::hair(HairColor::platinum));
    ASSERT_TRUE(ash && rose && platinum);
    EXPECT_EQ(page.colorCellStatus(DressupItem::hair(HairColor::blonde))->text(), QStringLiteral("착용 중"));
    EXPECT_EQ(page.colorCellStatus(DressupItem::hair(HairColor::ash))->text(), QStringLiteral("착용"));
    EXPECT_EQ(page.colorCellStatus(DressupItem::hair(HairColor::platinum))->text(), QStringLiteral("Lv. 7"));
    EXPECT_FALSE(platinum->isEnabled());
    EXPECT_DOUBLE_EQ(page.colorCellSwatch(DressupItem::hair(HairColor::platinum))->opacity(), 0.3);
    EXPECT_EQ(ash->accessibleName(), DressupItem::hair(HairColor::ash).displayName());

    // Pointing at a colour tries it on the preview only.
    enter(ash);
    EXPECT_EQ(page.previewLook().hair, HairColor::ash);
    EXPECT_EQ(dressup->state().hair, HairColor::blonde);
    EXPECT_EQ(storedDressup(), before);
    // Entering the next cell before leaving the last keeps the next one.
    enter(rose);
    leave(ash);
    EXPECT_EQ(page.previewLook().hair, HairColor::rose);
    // A locked colour can be tried too.
    enter(platinum);
    EXPECT_EQ(page.previewLook().hair, HairColor::platinum);
    leave(platinum);
    EXPECT_EQ(page.previewLook(), dressup->look());
    EXPECT_EQ(storedDressup(), before);

    // A locked colour cannot be worn.
    platinum->click();
    EXPECT_EQ(dressup->state().hair, HairColor::blonde);

    // A click while trying wears it, saves it and ends the try-on.
    enter(rose);
    rose->click();
    EXPECT_FALSE(page.trying().has_value());
    EXPECT_EQ(dressup->state().hair, HairColor::rose);
    EXPECT_EQ(page.colorCellStatus(DressupItem::hair(HairColor::rose))->text(), QStringLiteral("착용 중"));
    EXPECT_EQ(page.colorCellStatus(DressupItem::hair(HairColor::blonde))->text(), QStringLiteral("착용"));
    EXPECT_EQ(rose->outlineWidth(), 2);
    const auto saved = DressupState::decode(storedDressup().value_or(QByteArray()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->hair, HairColor::rose);

    // Shoes: a shoe under the pointer changes only the shoes of the preview.
    page.tabPicker()->segment(2)->click();
    PixelTile* white = page.colorCell(DressupItem::shoe(ShoeColor::white));
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(white->isEnabled());
    enter(white);
    EXPECT_EQ(page.previewLook().shoe, ShoeColor::white);
    EXPECT_EQ(page.previewLook().hair, HairColor::rose);
    EXPECT_EQ(dressup->state().shoe, ShoeColor::original);
}

TEST_F(DressupPage, MoodChipsAndTabsAreViewLocal)
{
    start();
    DressupSettingsView page(*settings, stores());
    EXPECT_EQ(page.mood(), ThermalMood::cool);
    page.moodChip(ThermalMood::hot)->click();
    EXPECT_EQ(page.mood(), ThermalMood::hot);
    EXPECT_TRUE(page.moodChip(ThermalMood::hot)->isChecked());
    EXPECT_FALSE(page.moodChip(ThermalMood::cool)->isChecked());
    page.tabPicker()->segment(2)->click();
    page.hoverColor(DressupItem::shoe(ShoeColor::red), true);
    page.tabPicker()->segment(0)->click();
    EXPECT_EQ(page.mood(), ThermalMood::hot) << "changing the tab keeps the mood";
    ASSERT_TRUE(page.trying().has_value()) << "and the try-on";
    EXPECT_FALSE(page.giftBook()->isHidden());
    EXPECT_TRUE(page.colorGrid()->isHidden());
    EXPECT_EQ(page.previewLook().shoe, ShoeColor::red);
    EXPECT_EQ(page.previewLook().hair, HairColor::blonde);

    // A page built anew starts from the gift book, cool, nothing tried.
    DressupSettingsView again(*settings, stores(), false);
    EXPECT_EQ(again.tab(), DressupSettingsView::Tab::gifts);
    EXPECT_EQ(again.mood(), ThermalMood::cool);
    EXPECT_FALSE(again.trying().has_value());
    EXPECT_EQ(again.findChild<QScrollArea*>(), nullptr) << "without the scroll view";
    EXPECT_NE(page.findChild<QScrollArea*>(), nullptr);
}

TEST_F(DressupPage, GiftBookOpensGiftsOneByOne)
{
    giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::lemon), GiftTier::fine, std::nullopt});
    giftState.pending.push_back(PendingGift{QStringLiteral("affection"), GiftTier::common, std::nullopt});
    giftState.pending.push_back(PendingGift{ItemIds::hair(HairColor::cherry), GiftTier::epic, 100});
    start();
    DressupSettingsView page(*settings, stores());
    GiftBookView* book = page.giftBook();
    if (book->entryIds().empty())
        GTEST_SKIP() << "the generated pictures are not in the build tree";
    const QString lemon = ItemIds::outfit(PetOutfit::lemon);

    EXPECT_FALSE(book->banner()->isHidden());
    EXPECT_EQ(book->pendingLabel()->text(), QStringLiteral("선물 3개"));
    EXPECT_TRUE(book->revealLabel()->isHidden());
    EXPECT_EQ(book->cellName(lemon)->text(), QStringLiteral("???"));
    EXPECT_TRUE(book->cellPicture(lemon)->silhouette());
    EXPECT_EQ(book->cellAction(lemon), nullptr);

    book->openButton()->click();
    EXPECT_EQ(book->pendingLabel()->text(), QStringLiteral("선물 2개"));
    EXPECT_EQ(book->revealLabel()->text(),
              QStringLiteral("[") + GiftTiers::title(GiftTier::fine) + QStringLiteral("] ") +
                  PetOutfits::displayName(PetOutfit::lemon) + QStringLiteral(" 골라 봤어요!"));
    EXPECT_EQ(book->cellName(lemon)->text(), PetOutfits::displayName(PetOutfit::lemon));
    EXPECT_FALSE(book->cellPicture(lemon)->silhouette());
    EXPECT_TRUE(book->cellBadge(lemon)->isVisibleTo(book));
    ASSERT_NE(book->cellAction(lemon), nullptr);
    EXPECT_EQ(book->cellAction(lemon)->text(), QStringLiteral("갈아입기"));

    // The heart changes no cell.
    book->openButton()->click();
    EXPECT_EQ(book->revealLabel()->text(), QStringLiteral("오늘은 제 마음이에요. 늘 고마워요!"));
    EXPECT_EQ(book->pendingLabel()->text(), QStringLiteral("선물 1개"));

    // An anniversary colour gift names the day count.
    book->openButton()->click();
    EXPECT_TRUE(book->revealLabel()->text().startsWith(QStringLiteral("함께한 지 100일 기념!")));
    EXPECT_TRUE(book->banner()->isHidden());
    EXPECT_TRUE(dressup->owns(DressupItem::hair(HairColor::cherry))) << "a received colour shows in the colour tabs";

    // Changing into the new outfit wears it, drops its NEW mark and is saved.
    book->cellAction(lemon)->click();
    EXPECT_EQ(outfits->outfit(MuseCharacter::blonde), PetOutfit::lemon);
    EXPECT_FALSE(gifts->isNew(GiftItem::outfit(PetOutfit::lemon)));
    EXPECT_FALSE(book->cellBadge(lemon)->isVisibleTo(book));
    EXPECT_EQ(book->cellAction(lemon)->text(), QStringLiteral("입는 중"));
    EXPECT_FALSE(book->cellAction(lemon)->isEnabled());
    EXPECT_EQ(reread()->dictionary(PetOutfitStore::storageKey()).value_or(QVariantMap()).value(QStringLiteral("blonde")),
              QStringLiteral("lemon"));

    // Nothing pending: opening changes nothing.
    const QString line = book->revealLabel()->text();
    book->openGift();
    EXPECT_EQ(book->revealLabel()->text(), line);
}

TEST_F(DressupPage, RarePicksFollowTheGrowthLevel)
{
    setLevel(MuseCharacter::blonde, 45);
    start();
    DressupSettingsView page(*settings, stores());
    GiftBookView* book = page.giftBook();
    if (book->entryIds().empty())
        GTEST_SKIP() << "the generated pictures are not in the build tree";

    // The book runs from rare to common, each outline in its tier's colour.
    std::vector<GiftTier> tiers;
    for (const auto& [item, tier] : gifts->collection())
        tiers.push_back(tier);
    EXPECT_TRUE(std::is_sorted(tiers.rbegin(), tiers.rend()));
    ASSERT_EQ(tiers.front(), GiftTier::rare);

    EXPECT_EQ(gifts->rarePicksLeft(), 1);
    EXPECT_FALSE(book->rareNote()->isHidden());
    EXPECT_EQ(book->rareNote()->text(), QStringLiteral("레어 1개를 골라 받을 수 있어요"));
    QString rare, other;
    for (const auto& [item, tier] : gifts->collection()) {
        if (tier == GiftTier::rare && rare.isEmpty())
            rare = item.id();
        if (tier != GiftTier::rare && other.isEmpty())
            other = item.id();
    }
    ASSERT_NE(book->cellAction(rare), nullptr);
    EXPECT_EQ(book->cellAction(rare)->text(), QStringLiteral("골라 받기"));
    EXPECT_EQ(book->cellAction(other), nullptr) << "locked outfits of other tiers never show a button";

    book->cellAction(rare)->click();
    EXPECT_EQ(gifts->rarePicksLeft(), 0);
    EXPECT_TRUE(book->rareNote()->isHidden());
    ASSERT_NE(book->cellAction(rare), nullptr);
    EXPECT_EQ(book->cellAction(rare)->text(), QStringLiteral("갈아입기"));
    EXPECT_TRUE(book->cellBadge(rare)->isVisibleTo(book));
    for (const QString& id : book->entryIds()) {
        if (id != rare && book->cellAction(id)) {
            EXPECT_NE(book->cellAction(id)->text(), QStringLiteral("골라 받기")) << id.toStdString();
        }
    }
    const auto stored = GiftState::decode(reread()->data(GiftStore::storageKey()).value_or(QByteArray()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rarePicksUsed, 1);
    EXPECT_TRUE(stored->owned.count(rare));
}

TEST_F(DressupPage, BelowTheRareLevelThereIsNoPick)
{
    setLevel(MuseCharacter::blonde, 44);
    start();
    DressupSettingsView page(*settings, stores());
    GiftBookView* book = page.giftBook();
    EXPECT_TRUE(book->banner()->isHidden());
    EXPECT_TRUE(book->rareNote()->isHidden());
    EXPECT_TRUE(book->revealLabel()->isHidden());
    for (const QString& id : book->entryIds())
        EXPECT_EQ(book->cellAction(id), nullptr) << id.toStdString();
}

TEST_F(DressupPage, OpeningTheLastGiftKeepsItsLineInView)
{
    // Two outfits from the bottom of the book: the one received first gets a button there.
    giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::campus), GiftTier::common, std::nullopt});
    giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::knit), GiftTier::common, std::nullopt});
    start();
    DressupSettingsView page(*settings, stores());
    GiftBookView* book = page.giftBook();
    if (book->entryIds().empty())
        GTEST_SKIP() << "the generated pictures are not in the build tree";
    page.resize(541, 480);
    page.show();
    QApplication::setActiveWindow(&page);
    auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const auto settleLayout = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settleLayout();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the page must scroll for this to show";
    const auto inView = [&](QWidget* w) {
        const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        return scroll->viewport()->rect().contains(r);
    };

    QTest::mouseClick(book->openButton(), Qt::LeftButton);
    settleLayout();
    ASSERT_TRUE(book->openButton()->hasFocus());
    EXPECT_EQ(book->pendingLabel()->text(), QStringLiteral("선물 1개"));
    QTest::mouseClick(book->openButton(), Qt::LeftButton);
    settleLayout();
    EXPECT_TRUE(book->banner()->isHidden());
    EXPECT_EQ(book->revealLabel()->text(), QStringLiteral("[일반] ") + PetOutfits::displayName(PetOutfit::knit) +
                                               QStringLiteral(" 골라 봤어요!"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView(book->revealLabel()));

    // Every name in the book stays on one line inside its cell, in both languages.
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        for (const QString& id : book->entryIds()) {
            QLabel* name = book->cellName(id);
            const QFontMetrics metrics(name->font());
            EXPECT_FALSE(name->wordWrap()) << id.toStdString();
            EXPECT_LE(metrics.horizontalAdvance(name->text()), name->width()) << name->text().toStdString();
            EXPECT_LE(name->sizeHint().height(), metrics.height() + 2) << name->text().toStdString();
        }
    }
}

// In the settings window's own style: every received outfit's name shows whole in its cell in
// both languages (the name is 10 pixels high, semibold), and the reveal line is in the accent
// colour, not the ink of other labels.
TEST_F(DressupPage, GiftBookNamesShowWholeAndTheRevealLineIsInTheAccentColour)
{
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::korean}) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        companion.reset();  // the stores of the other language first, then their file
        giftState.owned.clear();
        giftState.pending.clear();
        for (const PetOutfit outfit : PetOutfits::allCases())
            giftState.owned.insert(ItemIds::outfit(outfit));
        giftState.pending.push_back(PendingGift{QStringLiteral("affection"), GiftTier::common, std::nullopt});
        start(language);
        QWidget window;
        VelmControlStyle::apply(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* page = new DressupSettingsView(*settings, stores(), true, &window);
        layout->addWidget(page);
        window.resize(541, 540);
        window.show();
        GiftBookView* book = page->giftBook();
        if (book->entryIds().empty())
            GTEST_SKIP() << "the generated pictures are not in the build tree";
        for (const auto& [item, tier] : gifts->collection()) {
            const PetOutfit outfit = std::get<PetOutfit>(item.value);
            QLabel* name = book->cellName(item.id());
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), PetOutfits::displayName(outfit));
            EXPECT_EQ(QFontInfo(name->font()).pixelSize(), 10);
            EXPECT_EQ(name->font().weight(), QFont::DemiBold);
            EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
        }

        book->openButton()->click();
        QLabel* reveal = book->revealLabel();
        ASSERT_TRUE(reveal->isVisible());
        QImage drawn(reveal->size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        reveal->render(&drawn);
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) < qGray(darkest))
                    darkest = drawn.pixel(x, y);
        const QColor accent = VelmTheme::accent();
        EXPECT_NEAR(qRed(darkest), accent.red(), 24);
        EXPECT_NEAR(qGreen(darkest), accent.green(), 24);
        EXPECT_NEAR(qBlue(darkest), accent.blue(), 24);
    }
}
