// Every companion page and sheet in both languages: no Korean left on screen or for screen
// readers in English, every control named, and a picture of each page in the build folder's
// test output to look at.
#include "companion_pages_fixture.h"
#include "style/velm_control_style.h"
#include "settings_window/companion_detail_sheet.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/companions_page.h"
#include "settings_window/dressup_page.h"
#include "settings_window/gift_book_view.h"
#include "settings_window/growth_page.h"
#include "core/english_catalogue.h"
#include "support/language_guard.h"
#include "support/visible_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// Buttons and sliders without a name or a spoken name.
QStringList unnamedControls(QWidget& root)
{
    QStringList found;
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (b->isHidden())
            continue;
        if (b->accessibleName().isEmpty() && b->text().isEmpty())
            found << QStringLiteral("no spoken name: ") + b->objectName();
    }
    return found;
}

class CompanionPagesLanguage : public CompanionPagesTest,
                               public ::testing::WithParamInterface<AppLanguage> {
protected:
    void SetUp() override
    {
        setLevel(MuseCharacter::blonde, 45);
        growthState.streakDays = 3;
        growthState.lastStreakDay = GrowthStore::dayKey(clock.now(), clock.timeZone(), 1);
        growthState.day = GrowthStore::dayKey(clock.now(), clock.timeZone());
        growthState.companionSeconds = 1260;
        growthState.completedMissions = {GrowthMission::pat};
        giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::lemon), GiftTier::fine, std::nullopt});
        giftState.pending.push_back(PendingGift{ItemIds::outfit(PetOutfit::knit), GiftTier::common, std::nullopt});
        giftState.owned = {ItemIds::outfit(PetOutfit::velvet)};
        giftState.newItems = {ItemIds::outfit(PetOutfit::velvet)};
        start(GetParam());
    }

    QString suffix() const { return GetParam() == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("ko"); }

    // The page inside a window of the settings page column's size, styled as the window styles it.
    void place(QWidget& page)
    {
        VelmControlStyle::apply(&page);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, VelmTheme::sky());
        page.setPalette(palette);
        page.resize(541, 540);
        page.show();
        deliverQueued();
    }

    void shoot(QWidget& page, const QString& name)
    {
        const QString folder = shotFolder();
        EXPECT_TRUE(page.grab().save(folder + QLatin1Char('/') + name + QLatin1Char('-') + suffix() + QStringLiteral(".png")));
        // The whole scrolling content as well, to see every row.
        if (auto* scroll = page.findChild<QScrollArea*>()) {
            QWidget* content = scroll->widget();
            QPixmap whole(content->size());
            whole.fill(VelmTheme::sky());
            content->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_TRUE(whole.save(folder + QLatin1Char('/') + name + QStringLiteral("-whole-") + suffix() +
                                   QStringLiteral(".png")));
        }
    }

    void check(QWidget& root)
    {
        // Hidden widgets too: a tab or a sheet not shown now is reachable in a moment.
        if (GetParam() == AppLanguage::english) {
            const auto found = hangulTexts(&root, {}, true);
            EXPECT_TRUE(found.empty()) << describe(found).toStdString();
        } else {
            const auto found = koreanTextsOutsideCatalogue(&root, catalogueKeys(), {}, true);
            EXPECT_TRUE(found.empty()) << describe(found).toStdString();
        }
        EXPECT_EQ(unnamedControls(root), QStringList());
    }
};

}  // namespace

TEST_P(CompanionPagesLanguage, CompanionsPageAndSheet)
{
    CharacterSettingsView page(*settings, *artwork);
    place(page);
    check(page);
    shoot(page, QStringLiteral("companions"));

    page.card(MuseCharacter::lavender)->click();
    PremiumCharacterDetail* sheet = page.inspected();
    ASSERT_NE(sheet, nullptr);
    sheet->setStage(2);
    deliverQueued();
    check(*sheet);
    EXPECT_TRUE(sheet->grab().save(shotFolder() + QStringLiteral("/companion-detail-") + suffix() + QStringLiteral(".png")));
    sheet->reject();
}

TEST_P(CompanionPagesLanguage, GrowthPage)
{
    GrowthSettingsView page(*settings, stores());
    place(page);
    check(page);
    shoot(page, QStringLiteral("growth"));
}

TEST_P(CompanionPagesLanguage, DressupPageTabs)
{
    DressupSettingsView page(*settings, stores());
    place(page);
    check(page);
    shoot(page, QStringLiteral("dressup-gifts"));
    page.giftBook()->openGift();
    deliverQueued();
    check(page);
    shoot(page, QStringLiteral("dressup-gifts-opened"));
    page.setTab(DressupSettingsView::Tab::hair);
    page.hoverColor(DressupItem::hair(HairColor::cherry), true);
    deliverQueued();
    check(page);
    shoot(page, QStringLiteral("dressup-hair"));
    page.setTab(DressupSettingsView::Tab::shoes);
    page.setMood(ThermalMood::hot);
    deliverQueued();
    check(page);
    shoot(page, QStringLiteral("dressup-shoes"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CompanionPagesLanguage,
                         ::testing::Values(AppLanguage::korean, AppLanguage::english),
                         [](const ::testing::TestParamInfo<AppLanguage>& info) {
                             return info.param == AppLanguage::english ? std::string("english") : std::string("korean");
                         });
