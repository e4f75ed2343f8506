#include "settings_window/companions_page.h"

#include "art/character_views.h"
#include "companion_pages_fixture.h"
#include "core/pet_sizing.h"
#include "style/velm_control_style.h"
#include "style/velm_widgets.h"
#include "settings_window/companion_detail_sheet.h"
#include "settings_window/companion_page_parts.h"
#include "settings_window/companion_size_control.h"
#include "settings_window/pixel_art_view.h"
#include "support/child_routine.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class CompanionsPage : public CompanionPagesTest {};

int selectedCards(CharacterSettingsView& page, MuseCharacter* which)
{
    int count = 0;
    for (MuseCharacter c : MuseCharacters::allCases()) {
        PixelTile* card = page.card(c);
        const bool accent = card->outline() == VelmTheme::accent() && card->outlineWidth() == 2;
        const bool plain = card->outline() == VelmTheme::edge() && card->outlineWidth() == 1 && card->outlineOpacity() == 0.45;
        EXPECT_TRUE(accent != plain) << MuseCharacters::rawValue(c).toStdString();
        if (accent) {
            ++count;
            *which = c;
            EXPECT_EQ(page.cardCaption(c)->text(), QStringLiteral("사용 중"));
        }
    }
    return count;
}

}  // namespace

TEST_F(CompanionsPage, ChoosingAFreeCardIsSavedAndFollowedByEveryPicture)
{
    start();
    CharacterSettingsView page(*settings, *artwork);
    page.resize(541, 560);
    // The desktop companion and the tray draw the companion that the settings file names and
    // redraw on the store's change.
    ThermalMuseView desktopPicture(*artwork, *defaults, 0);
    desktopPicture.watch(*settings);
    QSignalSpy changed(settings.get(), &AppSettings::characterStyleChanged);

    MuseCharacter selected = MuseCharacter::rose;
    EXPECT_EQ(selectedCards(page, &selected), 1);
    EXPECT_EQ(selected, MuseCharacter::blonde);
    EXPECT_EQ(page.cardCaption(MuseCharacter::midnight)->text(), QStringLiteral("무료 · 선택"));
    EXPECT_EQ(page.cardCaption(MuseCharacter::lavender)->text(), QStringLiteral("선택"));

    page.card(MuseCharacter::midnight)->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::midnight);
    EXPECT_EQ(desktopPicture.shownCharacter(), MuseCharacter::midnight);
    EXPECT_EQ(reread()->text(AppSettings::characterStyleKey), QStringLiteral("midnight"));
    EXPECT_EQ(selectedCards(page, &selected), 1);
    EXPECT_EQ(selected, MuseCharacter::midnight);

    // The card already chosen writes the same value again and nothing else changes.
    page.card(MuseCharacter::midnight)->click();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selectedCards(page, &selected), 1);
    EXPECT_EQ(selected, MuseCharacter::midnight);
}

TEST_F(CompanionsPage, APremiumCardOnlyOpensHerSheetAndTheSheetPreviewsWithoutWriting)
{
    start();
    CharacterSettingsView page(*settings, *artwork);
    page.show();
    QSignalSpy changed(settings.get(), &AppSettings::characterStyleChanged);

    page.card(MuseCharacter::lavender)->click();
    PremiumCharacterDetail* sheet = page.inspected();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->character(), MuseCharacter::lavender);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::blonde);
    ASSERT_NE(sheet->speechBubble(), nullptr) << "premium companions have a speech line";

    // The fourth stage is only previewed.
    EXPECT_EQ(sheet->stage(), 0);
    sheet->stagePicker()->segment(3)->click();
    EXPECT_EQ(sheet->stage(), 3);
    EXPECT_EQ(sheet->stagePicker()->currentIndex(), 3);
    EXPECT_EQ(changed.count(), 0);
    sheet->closeButton()->click();
    deliverQueued();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page.inspected(), nullptr);
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::blonde);
    EXPECT_EQ(page.cardCaption(MuseCharacter::lavender)->text(), QStringLiteral("선택"));

    // A new sheet starts at the first stage again; Escape closes it without writing.
    page.card(MuseCharacter::lavender)->click();
    sheet = page.inspected();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->stage(), 0);
    EXPECT_EQ(sheet->stagePicker()->currentIndex(), 0);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(changed.count(), 0);

    // "Use this character" chooses her and closes the sheet; her card then reads "in use".
    page.card(MuseCharacter::rose)->click();
    sheet = page.inspected();
    ASSERT_NE(sheet, nullptr);
    sheet->useButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::rose);
    EXPECT_EQ(reread()->text(AppSettings::characterStyleKey), QStringLiteral("rose"));
    EXPECT_EQ(page.cardCaption(MuseCharacter::rose)->text(), QStringLiteral("사용 중"));

    // Tapping the selected premium card opens her sheet again but does not choose her anew.
    const int before = changed.count();
    page.card(MuseCharacter::rose)->click();
    EXPECT_EQ(changed.count(), before);
    ASSERT_NE(page.inspected(), nullptr);
    page.inspected()->reject();
}

TEST_F(CompanionsPage, StageSegmentsFollowTheThresholds)
{
    start();
    EXPECT_EQ(PremiumCharacterDetail::segmentText({0, 100, 300, 600}, 0), QStringLiteral("0% · 1단계"));
    EXPECT_EQ(PremiumCharacterDetail::segmentText({0, 100, 300, 600}, 3), QStringLiteral("600% · 4단계"));

    PremiumCharacterDetail sheet(MuseCharacter::chestnut, *settings, *artwork);
    ASSERT_TRUE(CharacterStages::make(150.5, 300, 600));
    settings->setCharacterStages(*CharacterStages::make(150.5, 300, 600), {2});
    EXPECT_EQ(sheet.stagePicker()->segment(0)->text(), QStringLiteral("0% · 1단계"));
    EXPECT_EQ(sheet.stagePicker()->segment(1)->text(), QStringLiteral("150.5% · 2단계"));
    EXPECT_EQ(sheet.stagePicker()->accessibleName(), QStringLiteral("CPU 미리보기 단계"));

    settings->setLanguage(AppLanguage::english);
    EXPECT_EQ(sheet.stagePicker()->segment(1)->text(), QStringLiteral("150.5% · Stage 2"));
    EXPECT_EQ(sheet.useButton()->text(), QStringLiteral("Use this companion"));

    // A companion without a speech line gets no bubble.
    PremiumCharacterDetail free(MuseCharacter::midnight, *settings, *artwork);
    EXPECT_EQ(free.speechBubble(), nullptr);
}

TEST_F(CompanionsPage, DetailSheetIsFiveHundredFiftyWideOnPaper)
{
    start();
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        for (const MuseCharacter c : {MuseCharacter::lavender, MuseCharacter::midnight}) {
            PremiumCharacterDetail sheet(c, *settings, *artwork);
            sheet.show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            SCOPED_TRACE(MuseCharacters::rawValue(c).toStdString());
            EXPECT_EQ(sheet.width(), 550);
            // The height follows the content: the last button ends 24 above the bottom edge.
            EXPECT_EQ(sheet.useButton()->mapTo(&sheet, QPoint(0, sheet.useButton()->height())).y() + 24, sheet.height());
            const QImage shot = sheet.grab().toImage();
            for (const QPoint p : {QPoint(4, 4), QPoint(sheet.width() - 5, sheet.height() / 2),
                                   QPoint(sheet.width() / 2, sheet.height() - 5)}) {
                EXPECT_EQ(shot.pixelColor(p).rgb(), VelmTheme::paper().rgb()) << p.x() << "," << p.y();
            }
            sheet.reject();
        }
    }
}

namespace {

// On a screen lower than the sheet (1024 wide, 500 high), in both languages: the
// sheet fits the screen, the content above the button row scrolls, and the button that chooses
// her is whole in view without scrolling.
const ChildRoutine lowScreenSheet("detail-sheet-on-a-low-screen", [](int argc, char** argv) {
    QApplication app(argc, argv);
    ChildChecks check;
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults, quietLoginItems());
    CharacterArtworkStore artwork(
        FolderResourceBundle::shared(), [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); });
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings.setLanguage(language);
        for (const MuseCharacter c : {MuseCharacter::lavender, MuseCharacter::rose}) {
            PremiumCharacterDetail sheet(c, settings, artwork);
            sheet.show();
            check(waitFor([&] { return sheet.windowHandle() && sheet.windowHandle()->isExposed(); }), "shown");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRect area = sheet.screen()->availableGeometry();
            check(area.height() == 500, "the low screen");
            check(sheet.frameGeometry().height() <= area.height(), "the sheet fits the screen");
            auto* scroll = sheet.findChild<QScrollArea*>();
            check(scroll && scroll->verticalScrollBar()->maximum() > 0, "the content above the buttons scrolls");
            QWidget* use = sheet.useButton();
            check(use->isVisible(), "the button shows");
            check(use->visibleRegion().boundingRect() == use->rect(), "the whole button is in view");
            const QRect inSheet(use->mapTo(&sheet, QPoint(0, 0)), use->size());
            check(QRect(QPoint(0, 0), sheet.size()).contains(inSheet), "inside the sheet");
            check(inSheet.bottom() + 1 + 24 == sheet.height(), "24 below it");
            sheet.reject();
        }
    }
    return check.status();
});

}  // namespace

TEST(CompanionDetailSheet, OnALowScreenTheButtonRowStaysInViewAndTheContentAboveScrolls)
{
    ensureApplication(ApplicationKind::widgets);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("low-screen.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [{"name": "low", "x": 0, "y": 0, "width": 1024, "height": 500}]})");
    file.close();
    QProcess child;
    startChild(child, "detail-sheet-on-a-low-screen", {QStringLiteral("QT_QPA_PLATFORM=offscreen:configfile=") + config});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

TEST(CharacterSizeControlRules, PercentAndSliderPositionComeFromTheClampedScale)
{
    struct Case {
        double scale;
        int percent;
        int position;
    };
    const Case cases[] = {
        {1.0, 100, 20},  {0.7, 70, 14},    {2.0, 200, 40},    {0.1, 70, 14},
        {5.0, 200, 40},  {0.725, 73, 15},  {1.05, 105, 21},   {std::numeric_limits<double>::quiet_NaN(), 100, 20},
        {std::numeric_limits<double>::infinity(), 100, 20},  {-std::numeric_limits<double>::infinity(), 100, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterSizeControl::percent(c.scale), c.percent) << c.scale;
        EXPECT_EQ(CharacterSizeControl::sliderPosition(c.scale), c.position) << c.scale;
    }
}

TEST_F(CompanionsPage, SizeControlStepsByFivePercentAndResets)
{
    start();
    CharacterSettingsView page(*settings, *artwork);
    CharacterSizeControl* size = page.sizeControl();
    QSlider* slider = named<QSlider>(page, QStringLiteral("character-size-slider"));
    ASSERT_EQ(slider, size->slider());
    EXPECT_EQ(slider->minimum(), 14);
    EXPECT_EQ(slider->maximum(), 40);
    EXPECT_EQ(size->percentLabel()->text(), QStringLiteral("100%"));

    QSignalSpy scale(settings.get(), &AppSettings::characterScaleChanged);
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(settings->characterScale(), 1.05);
    EXPECT_EQ(size->percentLabel()->text(), QStringLiteral("105%"));
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(settings->characterScale(), 2.0);
    EXPECT_EQ(size->percentLabel()->text(), QStringLiteral("200%"));
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(settings->characterScale(), 2.0) << "the top end holds";
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(size->percentLabel()->text(), QStringLiteral("70%"));
    EXPECT_EQ(reread()->number(AppSettings::characterScaleKey), 0.7);

    // Dragging writes every step it passes through.
    scale.clear();
    slider->setValue(17);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_DOUBLE_EQ(settings->characterScale(), 0.85);

    size->resetButton()->click();
    EXPECT_DOUBLE_EQ(settings->characterScale(), 1.0);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_EQ(size->percentLabel()->text(), QStringLiteral("100%"));
    scale.clear();
    size->resetButton()->click();
    EXPECT_EQ(scale.count(), 1) << "reset at 100% writes 1.0 again";

    // A value set elsewhere moves the slider without writing back.
    settings->setCharacterScale(1.5);
    EXPECT_EQ(slider->value(), 30);
    EXPECT_EQ(scale.count(), 2);
}

TEST(PixelArtViewRules, ScalesKeepArtPixelsWhole)
{
    // A 64 × 128 art figure held at 4 picture pixels per art pixel (256 × 512 picture pixels).
    const QSizeF figure(256, 512);
    EXPECT_DOUBLE_EQ(PixelArtView::scaleFor(figure, QSizeF(76, 152), 4), 0.25);   // 1 pixel per art pixel
    EXPECT_DOUBLE_EQ(PixelArtView::scaleFor(figure, QSizeF(146, 270), 4), 0.5);   // 2 pixels per art pixel
    EXPECT_DOUBLE_EQ(PixelArtView::scaleFor(figure, QSizeF(260, 310), 4), 0.5);
    EXPECT_DOUBLE_EQ(PixelArtView::scaleFor(figure, QSizeF(1000, 2000), 4), 3.75);
    // Too small for one pixel per art pixel: the largest fitting scale.
    EXPECT_DOUBLE_EQ(PixelArtView::scaleFor(figure, QSizeF(32, 64), 4), 0.125);
    EXPECT_EQ(PixelArtView::scaleFor(QSizeF(), QSizeF(10, 10), 4), 0);
    EXPECT_EQ(PixelArtView::scaleFor(figure, QSizeF(0, 10), 4), 0);
    EXPECT_EQ(PixelArtView::scaleFor(figure, QSizeF(10, 10), std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PixelArtView::scaleFor(figure, QSizeF(10, 10), -1), 0);
}

TEST(PixelArtViewRules, AFigureTooLargeForWholeArtPixelsIsAveragedWholeOnesStayCrisp)
{
    ensureApplication(ApplicationKind::widgets);
    // A premium-like figure: art pixels finer than a screen pixel in the card, a one-pixel
    // checker of two colours. Averaged, it is an even tone; thinned out, it speckles.
    QImage fine(256, 512, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < fine.height(); ++y)
        for (int x = 0; x < fine.width(); ++x)
            fine.setPixel(x, y, (x + y) % 2 ? qRgb(240, 200, 120) : qRgb(40, 80, 160));
    PixelArtView premium;
    premium.setSource([&] { return fine; }, 1.7);
    premium.resize(108, 152);
    const QImage card = premium.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_TRUE(premium.showsPicture());
    int uneven = 0;
    const QRect shown = premium.shownTarget();
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x) {
            const QRgb p = card.pixel(x, y);
            uneven += std::abs(qRed(p) - 140) > 12 || std::abs(qGreen(p) - 140) > 12 || std::abs(qBlue(p) - 140) > 12;
        }
    EXPECT_EQ(uneven, 0) << "of " << shown.width() * shown.height() << " pixels";

    // Free art in squares of 4 picture pixels at one screen pixel per art pixel: every screen
    // pixel is the colour of the art pixel under it.
    QImage art(256, 512, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y, qRgb((x / 4 * 53) % 256, (y / 4 * 29) % 256, ((x / 4) ^ (y / 4)) * 17 % 256));
    PixelArtView free;
    free.setSource([&] { return art; }, 4);
    free.resize(76, 152);
    const QImage freeCard = free.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(free.shownTarget().size(), QSize(64, 128));
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x)
            wrong += freeCard.pixel(free.shownTarget().left() + x, free.shownTarget().top() + y) != art.pixel(x * 4, y * 4);
    EXPECT_EQ(wrong, 0);
}

// Whatever a picture shows above her head (a raised hand, a cue), the figure keeps room above
// it in the detail sheet's stage picture and in the cards, and stays inside the frame below.
TEST_F(CompanionsPage, PicturesKeepRoomAboveHerHead)
{
    start();
    if (!hasArt())
        GTEST_SKIP() << "the generated pictures are not in the build tree";
    const auto check = [](PixelArtView* picture, int headroom, int footroom) {
        ASSERT_TRUE(picture->showsPicture());
        const QRect figure = picture->shownTarget();
        const double ratio = picture->devicePixelRatioF();
        EXPECT_GE(figure.top(), headroom * ratio);
        EXPECT_LE(figure.bottom() + 1, (picture->height() - footroom) * ratio);
        EXPECT_GE(figure.left(), 0);
        EXPECT_LE(figure.right() + 1, picture->width() * ratio);
    };
    for (const MuseCharacter c : MuseCharacters::allCases()) {
        PremiumCharacterDetail sheet(c, *settings, *artwork);
        for (int stage = 0; stage < 4; ++stage) {
            SCOPED_TRACE(MuseCharacters::rawValue(c).toStdString() + " stage " + std::to_string(stage));
            sheet.setStage(stage);
            sheet.stagePicture()->grab();
            check(sheet.stagePicture(), PremiumCharacterDetail::headroom, PremiumCharacterDetail::footroom);
        }
    }
    CharacterSettingsView page(*settings, *artwork);
    page.resize(541, 560);
    page.grab();
    for (const MuseCharacter c : MuseCharacters::allCases()) {
        SCOPED_TRACE(MuseCharacters::rawValue(c).toStdString() + " card");
        check(named<PixelArtView>(page, QStringLiteral("character-card-picture-") + MuseCharacters::rawValue(c)),
              CharacterSettingsView::cardHeadroom, CharacterSettingsView::cardFootroom);
    }
}

TEST_F(CompanionsPage, CardPicturesAreDrawnAtWholeArtPixels)
{
    start();
    if (!hasArt())
        GTEST_SKIP() << "the generated pictures are not in the build tree";
    CharacterSettingsView page(*settings, *artwork);
    page.resize(541, 560);
    page.grab();
    for (MuseCharacter c : {MuseCharacter::blonde, MuseCharacter::midnight}) {
        auto* picture = named<PixelArtView>(page, QStringLiteral("character-card-picture-") + MuseCharacters::rawValue(c));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->showsPicture()) << MuseCharacters::rawValue(c).toStdString();
        const double perArtPixel = picture->shownScale() * PixelArtView::artPixel(c, ThermalMood::cool);
        EXPECT_GE(perArtPixel, 1.0);
        EXPECT_DOUBLE_EQ(perArtPixel, std::round(perArtPixel));
        EXPECT_TRUE(QRect(QPoint(0, 0), picture->size()).contains(picture->shownTarget()));
    }
    for (MuseCharacter c : {MuseCharacter::lavender, MuseCharacter::chestnut, MuseCharacter::rose}) {
        auto* picture = named<PixelArtView>(page, QStringLiteral("character-card-picture-") + MuseCharacters::rawValue(c));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->showsPicture()) << MuseCharacters::rawValue(c).toStdString();
    }
}
