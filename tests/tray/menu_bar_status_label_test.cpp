// Tests of the tray item: the label's content, the icon drawn at every size, the item's redraws
// and panel over a scripted monitor, and where the panel opens.
#include "art/character_artwork_store.h"
#include "art/system_symbols.h"
#include "tray/menu_bar_status_label.h"
#include "cpu_panel/pellwick_app_model.h"
#include "tray/tray_item.h"
#include "cpu_panel/dashboard_view.h"
#include "style/panel_style.h"
#include "cpu_panel/process_row.h"
#include "growth/growth_store.h"
#include "monitor/engine_fixture.h"
#include "platform/resource_bundle.h"
#include "support/test_application.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellwick::testing {
namespace {

int opaquePixels(const QImage& image, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST(MenuBarStatus, PercentageAndContent)
{
    const struct {
        double total;
        const char* text;
    } cases[] = {{12.5, "13%"}, {0.4, "0%"}, {99.5, "100%"}, {250, "250%"}, {1234.49, "1234%"}, {0, "0%"},
                 {std::nan(""), "0%"}, {1e300, "1000000%"}};
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarStatus::percentage(c.total), QString::fromLatin1(c.text)) << c.total;

    EXPECT_EQ(MenuBarStatus::content(true, true), MenuBarContent::pictureAndPercentage);
    EXPECT_EQ(MenuBarStatus::content(true, false), MenuBarContent::picture);
    EXPECT_EQ(MenuBarStatus::content(false, true), MenuBarContent::percentage);
    EXPECT_EQ(MenuBarStatus::content(false, false), MenuBarContent::cpuSymbol);
}

TEST(MenuBarArtwork, SheetColumnsAndTheHeadSquare)
{
    // A 403-pixel sheet: columns of 100, the last 3 pixels never shown.
    QImage sheet(403, 20, QImage::Format_ARGB32);
    for (int x = 0; x < 403; ++x)
        for (int y = 0; y < 20; ++y)
            sheet.setPixel(x, y, qRgba(x / 100 * 60, 0, 0, 255));
    for (ThermalMood mood : ThermalMoods::allCases()) {
        const QImage column = MenuBarArtwork::menuSheetColumn(sheet, mood);
        ASSERT_EQ(column.size(), QSize(100, 20));
        const int index = ThermalMoods::spriteIndex(mood);
        EXPECT_EQ(qRed(column.pixel(0, 0)), index * 60);
        EXPECT_EQ(qRed(column.pixel(99, 19)), index * 60);
    }
    EXPECT_TRUE(MenuBarArtwork::menuSheetColumn(QImage(3, 10, QImage::Format_ARGB32), ThermalMood::cool).isNull());
    EXPECT_TRUE(MenuBarArtwork::menuSheetColumn(QImage(), ThermalMood::cool).isNull());

    EXPECT_EQ(MenuBarArtwork::premiumHeadSquare(QPointF(170, 164)), QRect(42, 41, 85, 85));
    EXPECT_EQ(MenuBarArtwork::premiumHeadSquare(QPointF(171, 165)), QRect(43, 41, 85, 85));
}

TEST(MenuBarArtwork, AMissingSheetFallsBackToTheSymbol)
{
    ensureApplication(ApplicationKind::widgets);
    QTemporaryDir empty;
    FolderResourceBundle resources(empty.path());
    CharacterArtworkStore artwork(resources, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); });
    for (MuseCharacter c : MuseCharacters::allCases())
        EXPECT_EQ(MenuBarArtwork::image(c, ThermalMood::hot, artwork, resources).kind,
                  MenuBarArtwork::Picture::Kind::cpuSymbol)
            << MuseCharacters::rawValue(c).toStdString();
}

TEST(MenuBarArtwork, PremiumHeadsComeFromTheirOwnSheet)
{
    // A premium companion's tray head is her column of "premium-<raw>-menu-icons-v1", drawn for
    // the tray like the free pair's; without that sheet, the head square of her picture.
    ensureApplication(ApplicationKind::widgets);
    QTemporaryDir dir;
    QImage sheet(72, 18, QImage::Format_ARGB32);
    for (int x = 0; x < 72; ++x)
        for (int y = 0; y < 18; ++y)
            sheet.setPixel(x, y, qRgba(40 + x / 18 * 50, 10, 10, 255));
    ASSERT_TRUE(sheet.save(dir.filePath(QStringLiteral("premium-rose-menu-icons-v1.png"))));
    FolderResourceBundle resources(dir.path());
    CharacterArtworkStore artwork(resources, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); });
    const MenuBarArtwork::Picture hot = MenuBarArtwork::image(MuseCharacter::rose, ThermalMood::hot, artwork, resources);
    ASSERT_EQ(hot.kind, MenuBarArtwork::Picture::Kind::picture);
    EXPECT_EQ(hot.image.size(), QSize(18, 18));
    EXPECT_EQ(qRed(hot.image.pixel(9, 9)), 140);
    EXPECT_EQ(MenuBarArtwork::image(MuseCharacter::lavender, ThermalMood::hot, artwork, resources).kind,
              MenuBarArtwork::Picture::Kind::cpuSymbol);
}

TEST(TrayIconPainter, EveryContentDrawsSomethingLegibleAtEverySize)
{
    ensureApplication(ApplicationKind::widgets);
    const SystemSymbols& symbols = SystemSymbols::shared();
    QImage figure(36, 36, QImage::Format_ARGB32);
    figure.fill(Qt::transparent);
    for (int y = 4; y < 36; ++y)
        for (int x = 8; x < 28; ++x)
            figure.setPixel(x, y, qRgba(200, 120, 220, 255));
    const MenuBarArtwork::Picture picture{MenuBarArtwork::Picture::Kind::picture, figure};
    const QRgb white = qRgba(255, 255, 255, 255);

    for (int size : TrayIconPainter::sizes()) {
        const QImage both = TrayIconPainter::compose(MenuBarContent::pictureAndPercentage, picture, QStringLiteral("999%"), symbols, size);
        ASSERT_EQ(both.size(), QSize(size, size));
        EXPECT_GT(pixelsOf(both, white), 0) << size;
        // The digits sit over the lower third; the picture shows above them.
        EXPECT_GT(opaquePixels(both, QRect(0, 0, size, size / 3)), 0) << size;
        int topmostWhite = size;
        for (int y = 0; y < size && topmostWhite == size; ++y)
            for (int x = 0; x < size; ++x)
                if (both.pixel(x, y) == white) {
                    topmostWhite = y;
                    break;
                }
        EXPECT_GE(topmostWhite, size / 2) << size;
        // Above the digits the picture stands at the top of the icon, so that the digits cover
        // its lower edge only.
        EXPECT_GT(opaquePixels(both, QRect(0, 0, size, 1)), 0) << size;

        const QImage digits = TrayIconPainter::compose(MenuBarContent::percentage, picture, QStringLiteral("42%"), symbols, size);
        EXPECT_GT(pixelsOf(digits, white), 0) << size;
        const QImage symbol = TrayIconPainter::compose(MenuBarContent::cpuSymbol, picture, QStringLiteral("42%"), symbols, size);
        EXPECT_GT(opaquePixels(symbol), size * size / 8) << size;
        const QImage pictureOnly = TrayIconPainter::compose(MenuBarContent::picture, picture, QStringLiteral("42%"), symbols, size);
        EXPECT_EQ(pixelsOf(pictureOnly, white), 0) << size;
        EXPECT_GT(opaquePixels(pictureOnly), size * size / 4) << size;
    }

    // "999%" keeps every glyph at 22 pixels: four glyphs of 3 columns with gaps and outline.
    EXPECT_LE(TrayIconPainter::pixelText(QStringLiteral("999%"), 1).width(), 22);
    // The percentage alone fills more of the icon than the overlay does.
    const QImage alone = TrayIconPainter::compose(MenuBarContent::percentage, picture, QStringLiteral("7%"), symbols, 22);
    EXPECT_GT(pixelsOf(alone, white), pixelsOf(TrayIconPainter::pixelText(QStringLiteral("7%"), 1), white));
}

// The icon draws a size when it is asked for, as compose draws it: the sizes offered, a
// size between them, and a painter at twice the pixel ratio.
TEST(TrayIconPainter, TheIconDrawsWhatComposeDrawsAtTheSizeAsked)
{
    ensureApplication(ApplicationKind::widgets);
    const SystemSymbols& symbols = SystemSymbols::shared();
    const MenuBarArtwork::Picture symbol;
    const QIcon icon = TrayIconPainter::icon(MenuBarContent::percentage, symbol, QStringLiteral("42%"), symbols);
    QList<QSize> offered;
    for (int size : TrayIconPainter::sizes())
        offered.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), offered);
    for (int size : {16, 20, 22, 24, 32, 48}) {
        const QImage expected =
            TrayIconPainter::compose(MenuBarContent::percentage, symbol, QStringLiteral("42%"), symbols, size)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected)
            << size;
    }
    QImage canvas(48, 48, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 24, 24));
    painter.end();
    canvas.setDevicePixelRatio(1);
    EXPECT_EQ(canvas, TrayIconPainter::compose(MenuBarContent::percentage, symbol, QStringLiteral("42%"), symbols, 48)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(TrayIconPainter, PicturesScaleByWholeNumbers)
{
    ensureApplication(ApplicationKind::widgets);
    QImage art(18, 18, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    art.setPixel(0, 0, qRgba(255, 0, 0, 255));
    art.setPixel(17, 17, qRgba(0, 0, 255, 255));
    const QImage big = TrayIconPainter::fittedPicture(art, 48);
    EXPECT_EQ(big.size(), QSize(36, 36));
    EXPECT_EQ(big.pixel(1, 1), qRgba(255, 0, 0, 255));
    const QImage doubled = art.scaled(36, 36, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(TrayIconPainter::fittedPicture(doubled, 22).size(), QSize(18, 18));  // halved exactly
    EXPECT_EQ(TrayIconPainter::fittedPicture(doubled, 16).size(), QSize(12, 12));
    EXPECT_TRUE(TrayIconPainter::fittedPicture(QImage(), 16).isNull());
}

TEST(TrayIconPainter, ATrayHeadAlittleLargerThanTheIconStaysCrisp)
{
    // A tray head: 18 × 18 art pixels drawn as 2 × 2 squares, every art pixel its own colour.
    ensureApplication(ApplicationKind::widgets);
    QImage head(36, 36, QImage::Format_ARGB32);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x)
            head.setPixel(x, y, qRgba(x / 2 * 14, y / 2 * 14, 120, 255));
    // Alone in a 16-pixel icon she keeps one icon pixel per art pixel: the middle 16 columns
    // and the top 16 rows, no colour averaged.
    const QImage crisp = TrayIconPainter::fittedPicture(head, 16, true);
    ASSERT_EQ(crisp.size(), QSize(16, 16));
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            wrong += crisp.pixel(x, y) != head.pixel((x + 1) * 2, y * 2);
    EXPECT_EQ(wrong, 0);
    // Where she fits whole, or shares the icon with the digits, nothing is cut from her.
    EXPECT_EQ(TrayIconPainter::fittedPicture(head, 18, true).size(), QSize(18, 18));
    EXPECT_EQ(TrayIconPainter::fittedPicture(head, 16, false).size(), QSize(12, 12));
    const SystemSymbols& symbols = SystemSymbols::shared();
    const MenuBarArtwork::Picture picture{MenuBarArtwork::Picture::Kind::picture, head};
    const QImage icon = TrayIconPainter::compose(MenuBarContent::picture, picture, QString(), symbols, 16);
    EXPECT_EQ(icon.pixel(0, 0), head.pixel(2, 0));
}

TEST(TrayIconPainter, AFinePictureIsAveragedIntoTheIconNeverThinnedOut)
{
    // A premium head: 85 × 85 picture pixels of a one-pixel checker, shrunk by 5 into 17 × 17.
    // Keeping every fifth pixel would show one of the two colours; averaging shows their mix.
    QImage head(85, 85, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 85; ++y)
        for (int x = 0; x < 85; ++x)
            head.setPixel(x, y, (x + y) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10));
    const QImage icon = TrayIconPainter::fittedPicture(head, 18);
    ASSERT_EQ(icon.size(), QSize(17, 17));
    int uneven = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x)
            uneven += std::abs(qRed(icon.pixel(x, y)) - 130) > 12;
    EXPECT_EQ(uneven, 0);

    // Art drawn in squares of the divisor keeps exactly its pixels.
    QImage art(54, 54, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 54; ++x)
            art.setPixel(x, y, qRgb((x / 3 * 53) % 256, (y / 3 * 29) % 256, 90));
    const QImage free = TrayIconPainter::fittedPicture(art, 18);
    ASSERT_EQ(free.size(), QSize(18, 18));
    int wrong = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            wrong += free.pixel(x, y) != art.pixel(x * 3, y * 3);
    EXPECT_EQ(wrong, 0);
}

class TrayItemTest : public EngineTest {
protected:
    TrayItemTest()
    {
        ensureApplication(ApplicationKind::widgets);
        make();
        model = std::make_unique<PellwickAppModel>(settings, *engine);
        growth = std::make_unique<GrowthStore>(store, clock);
        artwork = std::make_unique<CharacterArtworkStore>(resources, [](MuseCharacter) { return PetOutfit::classic; },
                                                          [] { return DressupLook(); });
        TrayItem::Parts parts;
        parts.artwork = artwork.get();
        parts.resources = &resources;
        parts.growth = growth.get();
        tray = std::make_unique<TrayItem>(*model, parts);
    }

    QTemporaryDir empty;
    FolderResourceBundle resources{empty.path()};
    std::unique_ptr<PellwickAppModel> model;
    std::unique_ptr<GrowthStore> growth;
    std::unique_ptr<CharacterArtworkStore> artwork;
    std::unique_ptr<TrayItem> tray;
};

TEST_F(TrayItemTest, RedrawsOnlyWhenThePictureOrTheNumberChanges)
{
    const int start = tray->redrawCount();
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Pellwick · CPU 0%"));
    EXPECT_EQ(tray->trayIcon()->toolTip(), tray->toolTip());

    tick(0, {proc(42, 12.4)});
    EXPECT_EQ(tray->redrawCount(), start + 1);
    tick(3, {proc(42, 12.3)});  // still 12%
    EXPECT_EQ(tray->redrawCount(), start + 1);
    tick(6, {proc(42, 12.5)});  // 13%
    EXPECT_EQ(tray->redrawCount(), start + 2);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Pellwick · CPU 13%"));

    // The picture alone: a new number does not redraw, a new stage does.
    settings.setShowMenuBarPercentage(false);
    EXPECT_EQ(tray->content(), MenuBarContent::picture);
    const int pictureOnly = tray->redrawCount();
    tick(9, {proc(42, 40)});
    EXPECT_EQ(tray->redrawCount(), pictureOnly);
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Pellwick · CPU 40%"));  // the tooltip still follows
    tick(12, {proc(42, 150)});
    EXPECT_EQ(tray->redrawCount(), pictureOnly + 1);

    settings.setShowMenuBarCharacter(false);
    EXPECT_EQ(tray->content(), MenuBarContent::cpuSymbol);
    EXPECT_FALSE(tray->icon().isNull());
    for (int size : TrayIconPainter::sizes())
        EXPECT_EQ(tray->icon().pixmap(size, size).size(), QSize(size, size));
}

TEST_F(TrayItemTest, AFigureComingRoundShowsTheIconDrawnForItBefore)
{
    tick(0, {proc(42, 12)});
    const qint64 twelve = tray->icon().cacheKey();
    tick(3, {proc(42, 30)});
    EXPECT_NE(tray->icon().cacheKey(), twelve);
    const int redraws = tray->redrawCount();
    tick(6, {proc(42, 12)});
    EXPECT_EQ(tray->redrawCount(), redraws + 1) << "shown again";
    EXPECT_EQ(tray->icon().cacheKey(), twelve) << "as drawn before";
    EXPECT_EQ(tray->trayIcon()->icon().cacheKey(), twelve);

    // Twelve other figures later it is drawn anew; so is every figure of a new picture.
    for (int figure = 40; figure < 52; ++figure)
        tick(9 + figure, {proc(42, figure)});
    tick(70, {proc(42, 12)});
    const qint64 again = tray->icon().cacheKey();
    EXPECT_NE(again, twelve);
    tick(73, {proc(42, 150)});  // warm
    tick(76, {proc(42, 12)});   // cool again: the cool picture looked up anew
    EXPECT_NE(tray->icon().cacheKey(), again);
}

TEST_F(TrayItemTest, ThePanelTogglesAndCountsForTheReviewMission)
{
    EXPECT_FALSE(tray->isPanelOpen());
    tray->togglePanel();
    EXPECT_TRUE(tray->isPanelOpen());
    EXPECT_EQ(tray->popup()->size(), QSize(420, 590));
    EXPECT_EQ(growth->state().completedMissions.count(GrowthMission::reviewProcesses), 1u);
    tray->togglePanel();
    EXPECT_FALSE(tray->isPanelOpen());
}

// The menu's settings item opens the window at the page chosen last; only the CPU panel's
// shortcuts choose a page of their own.
TEST_F(TrayItemTest, TheSettingsItemOpensThePageChosenLast)
{
    std::vector<SettingsPage> asked;
    QObject::connect(model.get(), &PellwickAppModel::settingsRequested, [&](SettingsPage page) { asked.push_back(page); });
    QAction* item = tray->contextMenu()->findChild<QAction*>("settingsItem");
    ASSERT_NE(item, nullptr);
    for (const SettingsPage chosen : {SettingsPage::growth, SettingsPage::rules, SettingsPage::general}) {
        settings.setSelectedSettingsPage(chosen);
        item->trigger();
        EXPECT_EQ(settings.selectedSettingsPage(), chosen);
    }
    model->openSettings(SettingsPage::ignored);  // the panel's shortcut
    item->trigger();
    EXPECT_EQ(settings.selectedSettingsPage(), SettingsPage::ignored);
    EXPECT_EQ(asked, (std::vector<SettingsPage>{SettingsPage::growth, SettingsPage::rules, SettingsPage::general,
                                                SettingsPage::ignored, SettingsPage::ignored}));
}

TEST_F(TrayItemTest, WithoutATrayTheFallbackRunsOnce)
{
    // The offscreen platform has no tray, as a desktop without a tray host.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    int missing = 0;
    tray->setTrayMissing([&] { ++missing; });
    tray->show(10);
    EXPECT_TRUE(waitFor([&] { return missing > 0; }, 2000));
    deliverQueued();
    EXPECT_EQ(missing, 1);
}

// After the panel's confirmation is answered or dismissed, and after the result is
// acknowledged, the panel is the active window again: Escape and a loss of focus close it.
TEST_F(TrayItemTest, AfterItsAlertsThePanelHoldsTheKeyboardAndStillCloses)
{
    tick(0, {proc(42, 90)});
    tick(130, {proc(42, 90)});
    tray->openPanel();
    DashboardPopup* popup = tray->popup();
    DashboardView* view = popup->dashboard();
    view->refreshNow();
    ASSERT_EQ(view->rows().size(), 1u);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == popup; }));

    // Cancelled with Escape.
    view->requestTermination(view->rows()[0]->process());
    QPointer<PanelAlert> confirm = view->confirmationAlert();
    ASSERT_TRUE(waitFor([&] { return confirm && QApplication::activeWindow() == confirm; }));
    deliverQueued();
    EXPECT_TRUE(popup->isVisible()) << "its own alert does not close it";
    QTest::keyClick(confirm, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == popup; })) << "the panel has the keyboard";
    EXPECT_TRUE(popup->isVisible());

    // Quit gently, the result acknowledged.
    view->requestTermination(view->rows()[0]->process());
    confirm = view->confirmationAlert();
    ASSERT_TRUE(confirm);
    confirm->findChild<QAbstractButton*>(QStringLiteral("quitGentlyButton"))->click();
    deliverQueued();
    QPointer<PanelAlert> result = view->resultAlert();
    ASSERT_TRUE(result);
    ASSERT_TRUE(waitFor([&] { return result && QApplication::activeWindow() == result; }));
    result->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == popup; })) << "the panel has the keyboard";
    EXPECT_TRUE(popup->isVisible());

    // Escape, which goes to the active window, closes it.
    QTest::keyClick(QApplication::activeWindow() ? QApplication::activeWindow() : popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible()) << "Escape closes it";
}

TEST(TrayPlacement, NextToTheIconAndInsideTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect available(0, 0, 1440, 870);  // a panel along the bottom
    const QSize panel(420, 590);
    // An icon at the bottom right: above it, right edges lined up.
    EXPECT_EQ(TrayItem::panelGeometry(QRect(1400, 874, 22, 22), {}, available, panel), QRect(1002, 280, 420, 590));
    // An icon at the top right: below it.
    EXPECT_EQ(TrayItem::panelGeometry(QRect(1400, 4, 22, 22), {}, QRect(0, 30, 1440, 870), panel), QRect(1002, 30, 420, 590));
    // An icon at the far left is kept inside the screen.
    EXPECT_EQ(TrayItem::panelGeometry(QRect(2, 874, 22, 22), {}, available, panel).left(), 0);
    // No geometry (StatusNotifier host): at the pointer.
    EXPECT_EQ(TrayItem::panelGeometry(QRect(), QPoint(700, 880), available, panel), QRect(281, 280, 420, 590));
    EXPECT_EQ(TrayItem::panelGeometry(QRect(), QPoint(5, 5), screen, panel), QRect(0, 10, 420, 590));
    // A 1024 x 600 screen with the tray's panel along the bottom (570 usable): the CPU panel
    // is as high as the usable area and covers neither that panel nor its icon.
    const QRect low(0, 0, 1024, 570);
    const QRect icon(990, 574, 22, 22);
    const QRect placed = TrayItem::panelGeometry(icon, {}, low, panel);
    EXPECT_EQ(placed, QRect(592, 0, 420, 570));
    EXPECT_FALSE(placed.intersects(icon));
    // The same with the tray at the top.
    EXPECT_EQ(TrayItem::panelGeometry(QRect(990, 4, 22, 22), {}, QRect(0, 30, 1024, 570), panel),
              QRect(592, 30, 420, 570));
}

}  // namespace
}  // namespace pellwick::testing
