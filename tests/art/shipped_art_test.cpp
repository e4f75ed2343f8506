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

    void save(QWidget& view, const QString& name, QColor background = QColor(236, 232, 224))
    {
        QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(background);
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(shot.save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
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
