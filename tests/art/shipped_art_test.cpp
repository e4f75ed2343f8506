// Checks over the pictures the art generator draws into the build tree, and still renders of
// the views written beside them (build/test-output/art) to look at.
#include "art/character_animation.h"
#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "art/pet_motion_player.h"
#include "art/pet_pose_art.h"
#include "art/pet_prop_store.h"
#include "art/premium_character_art.h"
#include "art/shower_water.h"
#include "art_test_support.h"
#include "platform/key_value_store.h"
#include "support/fakes.h"

#include <QFile>
#include <algorithm>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class ShippedArt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureWidgetsApplication();
        folder = generatedResources();
        if (folder.isEmpty() || !QFile::exists(folder + QStringLiteral("/thermal-muse-sprites-v2.png")))
            GTEST_SKIP() << "the generated pictures are not in the build tree";
        bundle = std::make_unique<FolderResourceBundle>(folder);
        store = std::make_unique<CharacterArtworkStore>(*bundle, [](MuseCharacter) { return PetOutfit::classic; },
                                                        [] { return DressupLook(); });
        shots = QString::fromLocal8Bit(qgetenv("PELLWICK_BUILD_DIR")) + QStringLiteral("/test-output/art");
        QDir().mkpath(shots);
    }

    // Renders the view over `background` and keeps the shot for a person to look at. The view
    // must have drawn something: a render that leaves (almost) only the background fails.
    QImage save(QWidget& view, const QString& name, QColor background = QColor(236, 232, 224))
    {
        QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(background);
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(shot.save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
        int drawn = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                drawn += shot.pixel(x, y) != background.rgba() ? 1 : 0;
        EXPECT_GE(drawn, 256) << name.toStdString() << ": a blank render";
        return shot;
    }

    QString folder;
    QString shots;
    std::unique_ptr<FolderResourceBundle> bundle;
    std::unique_ptr<CharacterArtworkStore> store;
};

}  // namespace

TEST_F(ShippedArt, EveryCompanionMoodOutfitAndALookRenders)
{
    for (MuseCharacter c : MuseCharacters::allCases())
        for (ThermalMood m : ThermalMoods::allCases()) {
            const QImage picture = store->image(c, m);
            ASSERT_FALSE(picture.isNull()) << MuseCharacters::rawValue(c).toStdString() << " " << ThermalMoods::spriteIndex(m);
            EXPECT_EQ(picture.size(), QSize(256, 512));
            EXPECT_FALSE(opaqueBounds(picture).isEmpty());
        }
    for (PetOutfit o : PetOutfits::allCases())
        for (ThermalMood m : ThermalMoods::allCases()) {
            const QImage picture = store->image(MuseCharacter::blonde, m, o);
            ASSERT_FALSE(picture.isNull()) << PetOutfits::rawValue(o).toStdString();
            EXPECT_FALSE(opaqueBounds(picture).isEmpty());
        }
    const DressupLook look(HairColor::cherry, ShoeColor::sky);
    const QImage plain = store->image(MuseCharacter::blonde, ThermalMood::warm, PetOutfit::classic, DressupLook());
    const QImage tinted = store->image(MuseCharacter::blonde, ThermalMood::warm, PetOutfit::classic, look);
    ASSERT_FALSE(tinted.isNull());
    EXPECT_FALSE(opaqueBounds(tinted).isEmpty());
    EXPECT_NE(tinted, plain) << "the look recolours her";
}

namespace {

// The tray icon as the tray shows it at `size` pixels: the mood column of the companion's tray
// heads (the free pair's menu sheets, "premium-<raw>-menu-icons-v1" for the others).
QImage trayIcon(CharacterArtworkStore&, const QString& folder, MuseCharacter c, ThermalMood m, int size)
{
    const QString sheet = MuseCharacters::isPremium(c) ? QStringLiteral("premium-") + MuseCharacters::rawValue(c) + QStringLiteral("-menu-icons-v1")
                                                       : MuseCharacters::menuResource(c);
    const QImage menu(folder + QLatin1Char('/') + sheet + QStringLiteral(".png"));
    const int w = menu.width() / 4;
    const QImage source = menu.copy(w * ThermalMoods::spriteIndex(m), 0, w, menu.height());
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels of an icon whose colour is within `tolerance` of `colour` on every channel, opaque ones only.
int near(const QImage& icon, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            if (qAlpha(p) > 200 && std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance && std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace

TEST_F(ShippedArt, EveryMoodReadsAtTraySize)
{
    // Each mood carries one bold cue in its own colour: a sparkle, a flush, a sweat drop, a red "!".
    const QRgb cues[4] = {qRgb(255, 226, 60), qRgb(255, 96, 140), qRgb(90, 205, 255), qRgb(236, 36, 52)};
    for (MuseCharacter c : MuseCharacters::allCases()) {
        const std::string who = MuseCharacters::rawValue(c).toStdString();
        std::vector<QImage> icons;
        for (ThermalMood m : ThermalMoods::allCases())
            icons.push_back(trayIcon(*store, folder, c, m, 18));
        for (std::size_t i = 0; i < icons.size(); ++i) {
            SCOPED_TRACE(who + " mood " + std::to_string(i));
            ASSERT_EQ(icons[i].size(), QSize(18, 18));
            // The face (the middle of the icon) changes with every mood, not only a pixel or two.
            for (std::size_t j = i + 1; j < icons.size(); ++j) {
                int differing = 0;
                for (int y = 5; y < 16; ++y)
                    for (int x = 3; x < 15; ++x) {
                        const QRgb a = icons[i].pixel(x, y);
                        const QRgb b = icons[j].pixel(x, y);
                        differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 40;
                    }
                EXPECT_GE(differing, 6) << "moods " << i << " and " << j << " look alike";
            }
            // Its cue colour shows, and more than in any other mood (hair of a similar colour
            // does not count as a cue).
            const int own = near(icons[i], cues[i], 48);
            EXPECT_GE(own, 1) << "no cue colour";
            for (std::size_t j = 0; j < icons.size(); ++j) {
                if (j != i) {
                    EXPECT_GT(own, near(icons[j], cues[i], 48)) << "the cue of mood " << i << " also in mood " << j;
                }
            }
        }
    }
}

TEST_F(ShippedArt, PremiumStandingFiguresShareOneHeight)
{
    // The moods in which a premium companion stands upright; in the others she leans, kneels,
    // bends or sits, using the shorter room her rectangle leaves.
    const std::vector<std::pair<MuseCharacter, std::vector<ThermalMood>>> standing = {
        {MuseCharacter::lavender, {ThermalMood::cool, ThermalMood::hot}},
        {MuseCharacter::chestnut, {ThermalMood::hot}},
        {MuseCharacter::rose, {ThermalMood::cool}},
    };
    for (const auto& [c, moods] : standing) {
        const std::string who = MuseCharacters::rawValue(c).toStdString();
        std::vector<int> heights;
        for (ThermalMood m : moods) {
            const QRect box = opaqueBounds(store->image(c, m));
            heights.push_back(box.height());
            // Feet on the floor line's last art row, eight empty rows below the line.
            EXPECT_GE(box.bottom(), 496) << who;
            EXPECT_LE(box.bottom(), 503) << who;
        }
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        EXPECT_LE(*high, *low * 1.05) << who << ": standing heights " << *low << " to " << *high;
        // No other pose stands taller: nothing upright is shrunk to fit a shorter rectangle.
        for (ThermalMood m : ThermalMoods::allCases())
            EXPECT_LE(opaqueBounds(store->image(c, m)).height(), *high * 1.05) << who << " " << ThermalMoods::spriteIndex(m);
    }
}

TEST_F(ShippedArt, PremiumSheetsPassTheVerifier)
{
    for (MuseCharacter c : {MuseCharacter::lavender, MuseCharacter::chestnut, MuseCharacter::rose}) {
        const QString name = QStringLiteral("premium-") + MuseCharacters::rawValue(c) + QStringLiteral("-sprites-v3");
        const QByteArray bytes = bundle->read(name, QStringLiteral("png"));
        EXPECT_TRUE(PremiumArtworkVerifier::accepts(bytes, c)) << name.toStdString();
        const QSize size = QImageReader(bundle->path(name, QStringLiteral("png"))).size();
        EXPECT_TRUE(PremiumArtworkVerifier::acceptsDimensions(size.width(), size.height(), c)) << name.toStdString();
        QByteArray changed = bytes;
        if (!changed.isEmpty())
            changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
        EXPECT_FALSE(PremiumArtworkVerifier::accepts(changed, c));
    }
}

TEST_F(ShippedArt, PosesMotionsPropsAndFrames)
{
    PetPoseArt poses(*bundle);
    for (PetPose p : PetPoses::allCases())
        EXPECT_FALSE(poses.image(p, PetOutfit::classic, DressupLook()).isNull()) << PetPoses::rawValue(p).toStdString();
    EXPECT_EQ(PetPoses::idleChoices(50, PetOutfit::classic, bundle.get()).size(), 3u);
    const QPointF head = poses.showerHead(PetOutfit::classic);
    EXPECT_GT(head.x(), 0.2);
    EXPECT_LT(head.x(), 0.8);
    for (PetMotion m : PetMotions::allCases())
        EXPECT_EQ(PetMotionLayout::loadFrames(*PetMotions::resource(m, MuseCharacter::blonde), *bundle,
                                              DressupLook(HairColor::ash))
                      .size(),
                  8u);
    FakeScheduler scheduler;
    PetPropStore props(scheduler, *bundle);
    for (PetProp p : PetProps::allCases())
        EXPECT_EQ(props.image(p).size(), QSize(256, 256));

    const QImage sheet = QImageReader(bundle->path(QStringLiteral("thermal-muse-sprites-v2"), QStringLiteral("png"))).read();
    const auto frames = CharacterAnimation::frames(sheet, false, 0);
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_EQ(frames[3], frames[0]);
    const QImage premium = QImageReader(bundle->path(QStringLiteral("premium-chestnut-sprites-v3"), QStringLiteral("png"))).read();
    const auto fan = CharacterAnimation::frames(premium, false, 3, CharacterRig::premium(MuseCharacter::chestnut, 3), 1,
                                                PremiumCharacterArt::info(MuseCharacter::chestnut, 3).layout);
    ASSERT_EQ(fan.size(), 15u);
    fan[8].save(shots + QStringLiteral("/rig-chestnut-fan-frame8.png"));
    frames[1].save(shots + QStringLiteral("/rig-blonde-blink.png"));
}

TEST_F(ShippedArt, ViewsRenderOffscreen)
{
    MemoryKeyValueStore settings;
    {
        StaticCharacterView whole(*store, MuseCharacter::blonde, ThermalMood::warm);
        whole.resize(128, 256);
        save(whole, QStringLiteral("static-blonde-warm"));
        whole.setPortrait(true);
        whole.resize(128, 128);
        save(whole, QStringLiteral("static-blonde-portrait"));
        whole.setPortrait(false);
        whole.setSilhouette(true);
        whole.resize(128, 256);
        save(whole, QStringLiteral("static-blonde-silhouette"));
        StaticCharacterView premium(*store, MuseCharacter::rose, ThermalMood::overload);
        premium.resize(200, 200);
        save(premium, QStringLiteral("static-rose-overload"));
        StaticCharacterView lavender(*store, MuseCharacter::lavender, ThermalMood::cool);
        lavender.resize(155, 185);
        save(lavender, QStringLiteral("static-lavender-cool"));
        const FolderResourceBundle nothing(QStringLiteral("/nonexistent"));
        CharacterArtworkStore empty(nothing, nullptr, nullptr);
        StaticCharacterView placeholder(empty, MuseCharacter::blonde, ThermalMood::cool);
        placeholder.resize(96, 96);
        save(placeholder, QStringLiteral("static-placeholder"));
    }
    {
        settings.setValue(QStringLiteral("characterStyle"), QStringLiteral("midnight"));
        ThermalMuseView muse(*store, settings, 350);
        muse.resize(150, 260);
        save(muse, QStringLiteral("thermal-midnight-350"));
    }
    {
        FakeScheduler scheduler;
        PetPoseArt poses(*bundle);
        PetMotionPlayer player(scheduler, *bundle, [](MuseCharacter) { return PetOutfit::classic; },
                               [] { return DressupLook(); }, [] {});
        player.setConditions([](PetMotion) { return PetMotionConditions{}; });
        std::optional<PetPose> pose = PetPose::shower;
        PetPoseSources sources;
        sources.pose = [&] { return pose; };
        sources.mood = [] { return ThermalMood::cool; };
        sources.outfit = [] { return PetOutfit::classic; };
        sources.look = [] { return DressupLook(); };
        settings.remove(QStringLiteral("characterStyle"));
        PetPoseView view(sources, player, poses, *store, settings, 20);
        for (ShowerLayer layer : {ShowerLayer::behind, ShowerLayer::inFront})
            view.showerView(layer)->setTimeSource([] { return 12.5; });
        view.resize(160, 320);
        view.refresh();
        ASSERT_EQ(view.branch(), PetPoseView::Branch::pose);
        view.showerView(ShowerLayer::behind)->setVisible(true);
        save(view, QStringLiteral("pose-shower"), QColor(40, 44, 52));
        pose = PetPose::cat;
        view.refresh();
        save(view, QStringLiteral("pose-cat"));
        pose.reset();
        ASSERT_TRUE(player.play(PetMotion::wave));
        scheduler.advance(0.5);
        view.refresh();
        save(view, QStringLiteral("motion-wave-frame3"));

        PetPropStore props(scheduler, *bundle);
        PetPropView prop(props);
        prop.resize(160, 320);
        prop.setProp(PetProp::iceCream);
        save(prop, QStringLiteral("prop-ice-cream"));
    }
}
