// Tests of the companion as drawn inside her window: the layout at each scale, where its parts
// sit, the bubble and the CPU badge.
#include "companion/compact_pet_content.h"

#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "art/pet_motion_player.h"
#include "art/pet_pose_art.h"
#include "art/system_symbols.h"
#include "core/pet_sizing.h"
#include "core/velm_theme.h"
#include "companion/pet_character_interaction.h"
#include "companion/pet_window.h"
#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"
#include "support/fakes.h"
#include "support/grid_pixel_art.h"
#include "support/test_application.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

void expectNear(QPointF actual, QPointF expected, const char* what, double scale)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what << " at " << scale;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what << " at " << scale;
}

// Waits until every transition of `content` (bubble, badge, gift button) has ended: they run
// on Qt's animation timer, so a loaded machine only makes the wait longer.
void waitForTransitions(const QWidget& content)
{
    const bool ended = QTest::qWaitFor(
        [&] {
            const auto animations = content.findChildren<QAbstractAnimation*>();
            return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
                return a->state() == QAbstractAnimation::Running;
            });
        },
        30'000);
    EXPECT_TRUE(ended) << "a transition was still running";
}

TEST(CompactPetLayoutTest, PartsFollowTheScale)
{
    struct Case {
        double scale;
        QSizeF panel, canvas;
        QPointF companion, gift, badge, handle;
    };
    const Case cases[] = {
        {1.0, {180, 236}, {124, 148}, {90, 110}, {32, 127.76}, {90, 198}, {90, 226}},
        {2.0, {268, 384}, {248, 296}, {134, 184}, {14, 219.52}, {134, 346}, {134, 374}},
        {3.0, {268, 384}, {248, 296}, {134, 184}, {14, 219.52}, {134, 346}, {134, 374}},
        {0.7, {180, 192}, {86.8, 103.6}, {90, 87.8}, {50.6, 100.232}, {90, 153.6}, {90, 182}},
        {std::nan(""), {180, 236}, {124, 148}, {90, 110}, {32, 127.76}, {90, 198}, {90, 226}},
    };
    for (const Case& c : cases) {
        const CompactPetLayout::Geometry g = CompactPetLayout::geometry(c.scale);
        EXPECT_EQ(g.panel, c.panel) << c.scale;
        EXPECT_NEAR(g.canvas.width(), c.canvas.width(), 1e-9);
        EXPECT_NEAR(g.canvas.height(), c.canvas.height(), 1e-9);
        expectNear(g.bubble, {c.panel.width() / 2, 15}, "bubble", c.scale);
        expectNear(g.companion, c.companion, "companion", c.scale);
        expectNear(g.gift, c.gift, "gift", c.scale);
        expectNear(g.badge, c.badge, "badge", c.scale);
        expectNear(g.handle, c.handle, "handle", c.scale);
    }
}

TEST(CompactPetContentTest, BadgeText)
{
    EXPECT_EQ(CompactPetContent::badgeText(99.5), QStringLiteral("CPU 100%"));
    EXPECT_EQ(CompactPetContent::badgeText(0.4), QStringLiteral("CPU 0%"));
    EXPECT_EQ(CompactPetContent::badgeText(142.49), QStringLiteral("CPU 142%"));
    EXPECT_EQ(CompactPetContent::badgeText(std::nan("")), QStringLiteral("CPU 0%"));
    EXPECT_EQ(CompactPetContent::badgeText(1e300), QStringLiteral("CPU 1000000000%"));
}

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(ApplicationKind::widgets); }
    QTemporaryDir folder;
    FolderResourceBundle bundle{folder.path()};
    FakeScheduler scheduler;
    PetPropStore props{scheduler, bundle};
};

TEST_F(ContentTest, PartsSitWhereTheLayoutSays)
{
    auto* picture = new QWidget;
    CompactPetContent content(picture, props);
    content.resize(content.geometry().panel.toSize());
    EXPECT_EQ(picture->geometry(), QRect(28, 36, 124, 148));
    EXPECT_EQ(content.surface()->geometry(), QRect(28, 36, 124, 148));
    EXPECT_FALSE(content.giftButton()->isVisibleTo(&content));
    content.setGift(true);
    EXPECT_TRUE(content.giftButton()->isVisibleTo(&content));
    EXPECT_LE((QRectF(content.giftButton()->geometry()).center() - QPointF(32, 127.76)).manhattanLength(), 1.0);

    EXPECT_TRUE(content.bubbleRect().isEmpty());
    content.setMessage(QStringLiteral("a rather long line that stays on one line whatever happens"));
    EXPECT_NEAR(content.bubbleRect().center().x(), 90, 0.5);
    EXPECT_DOUBLE_EQ(content.bubbleRect().height(), 22);
    EXPECT_GT(content.bubbleRect().width(), 180);  // never wrapped, only clipped by the window

    content.setScale(2.0);
    EXPECT_EQ(picture->geometry(), QRect(10, 36, 248, 296));

    int opened = 0;
    int gifts = 0;
    content.setOpenDashboard([&] { ++opened; });
    content.setOpenGift([&] { ++gifts; });
    content.surface()->click();
    content.giftButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gifts, 1);
}

// The gift button draws the program's own gift picture (the one every other place shows), in
// the accent colour on the bubble's cream, pixel for pixel: not a glyph of its own.
TEST_F(ContentTest, TheGiftButtonDrawsTheProgramsGiftPicture)
{
    const QImage symbol = SystemSymbols::shared().image(QStringLiteral("gift.fill"), VelmTheme::accent(), SystemSymbols::side);
    ASSERT_FALSE(opaqueColours(symbol).empty()) << "no gift picture among the resources";
    PetGiftButton button;
    button.resize(button.sizeHint());
    EXPECT_EQ(button.size(), QSize(28, 28));
    QImage drawn(button.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    button.render(&drawn);
    const QRect at = button.symbolRect();
    EXPECT_EQ(at, QRect(6, 6, 16, 16));
    int wrong = 0;
    for (int y = 0; y < SystemSymbols::side; ++y)
        for (int x = 0; x < SystemSymbols::side; ++x) {
            const QRgb s = symbol.pixel(x, y);
            const QRgb expected = qAlpha(s) == 255 ? s : qRgb(0xFF, 0xF8, 0xE7);  // the symbol, or the cream
            wrong += drawn.pixel(at.x() + x, at.y() + y) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

// The bubble at rest, read pixel by pixel against the design's own numbers (not against a
// picture drawn with the view's calls, which would copy any mistake): a cream fill
// (#FFF8E7) inside a one-pixel outline (#8A7E9E) whose corners are cut in steps, the text
// in ink (#373754) on one line, 10 points in from either side and centred on the window;
// 22 high around y 15. A new message is drawn anew, even one as wide as the last.
TEST_F(ContentTest, TheBubbleAtRestShowsItsFillOutlineAndText)
{
    CompactPetContent content(new QWidget, props);
    content.resize(content.geometry().panel.toSize());
    const QRgb fill = qRgb(0xFF, 0xF8, 0xE7);
    const QRgb outline = qRgb(0x8A, 0x7E, 0x9E);
    const QRgb ink = qRgb(0x37, 0x37, 0x54);
    const auto shown = [&](const QString& message) {
        content.setMessage(message);
        waitForTransitions(content);  // past the fade
        QImage drawn(content.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        content.render(&drawn, QPoint(), QRegion(QRect(0, 0, content.width(), 30)), QWidget::DrawChildren);
        return drawn;
    };
    QImage previous;
    for (const QString& message : {QStringLiteral("안녕!"), QStringLiteral("녕안!"),
                                   QStringLiteral("a longer line of talk")}) {
        const std::string what = message.toStdString();
        const QImage drawn = shown(message);
        // The outline's extent along the middle row and the middle column.
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, 15) == outline) {
                right = x;
                if (left < 0)
                    left = x;
            }
        for (int y = 0; y < 30; ++y)
            if (drawn.pixel(90, y) == outline) {
                bottom = y;
                if (top < 0)
                    top = y;
            }
        ASSERT_GE(left, 0) << what << ": no outline";
        EXPECT_NEAR(bottom - top + 1, 22, 1) << what;
        EXPECT_NEAR((top + bottom + 1) / 2.0, 15, 0.5) << what;
        EXPECT_NEAR((left + right + 1) / 2.0, 90, 0.5) << what << ": centred on the window";
        // Cut corners: the corner pixel itself is not drawn, the outline steps in.
        EXPECT_EQ(qAlpha(drawn.pixel(left, top)), 0) << what;
        EXPECT_EQ(qAlpha(drawn.pixel(right, bottom)), 0) << what;
        // The fill on both sides of the text, inside the outline.
        for (const QPoint at : {QPoint(left + 4, 15), QPoint(right - 4, 15), QPoint(90, top + 2), QPoint(90, bottom - 2)})
            EXPECT_EQ(drawn.pixel(at), fill) << what << " at " << at.x() << "," << at.y();
        // The text: inked pixels, some in full ink, all within the padding, centred.
        int inkLeft = drawn.width(), inkRight = -1, inkTop = 30, inkBottom = -1;
        bool fullInk = false;
        for (int y = top + 1; y < bottom; ++y)
            for (int x = left + 1; x < right; ++x) {
                const QRgb c = drawn.pixel(x, y);
                if (c == outline || qAlpha(c) < 255 || qGray(c) >= 128)
                    continue;  // the outline, a cut corner, the fill or the edge of a letter
                fullInk = fullInk || c == ink;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        EXPECT_TRUE(fullInk) << what << ": no pixel in the ink colour";
        EXPECT_GE(inkLeft - left, 9) << what;
        EXPECT_LE(inkLeft - left, 12) << what;
        EXPECT_GE(right - inkRight, 9) << what;
        EXPECT_LE(right - inkRight, 13) << what;
        EXPECT_GE(inkTop - top, 3) << what;
        EXPECT_GE(bottom - inkBottom, 3) << what;
        EXPECT_NEAR((inkLeft + inkRight + 1) / 2.0, 90, 1.5) << what << ": text centred";
        EXPECT_NEAR((inkTop + inkBottom + 1) / 2.0, 15.5, 1.5) << what << ": text centred";
        EXPECT_NE(drawn, previous) << what << ": drawn anew";
        previous = drawn;
    }
}

TEST_F(ContentTest, BadgeShowsAlwaysOrOnHover)
{
    CompactPetContent content(new QWidget, props);
    content.setAlwaysShowCPU(false);
    EXPECT_FALSE(content.badgeShown());
    content.setHoveringForTesting(true);
    EXPECT_TRUE(content.badgeShown());
    content.setHoveringForTesting(false);
    EXPECT_FALSE(content.badgeShown());
    content.setAlwaysShowCPU(true);
    EXPECT_TRUE(content.badgeShown());
}

// A picture that draws one block, as her pose picture draws her.
class BlockPicture : public QWidget {
public:
    QRect block{40, 30, 30, 60};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(block, QColor(120, 80, 200));
    }
};

// She stands in her window (a compositor runs, so the window is not cut to her drawing).
class CutTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        window = std::make_unique<PetWindow>(QStringLiteral("Pellwick.pet"));
        window->setCompositorProvider([] { return true; });
        picture = new BlockPicture;
        content = new CompactPetContent(picture, props);
        window->setContent(content);
        window->resize(content->geometry().panel.toSize());
        window->move(500, 300);  // away from the pointer
        window->orderFront();
        settle();
        content->setHoveringForTesting(false);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    bool takes(QPoint p) const { return content->inputRegion().contains(p); }

    std::unique_ptr<PetWindow> window;
    BlockPicture* picture = nullptr;
    CompactPetContent* content = nullptr;
};

// The window takes the pointer on what she draws, grown by two pixels, and nowhere else.
TEST_F(CutTest, TakesThePointerOnlyWhereSheDraws)
{
    ASSERT_TRUE(window->inputRegion().has_value());
    EXPECT_EQ(*window->inputRegion(), content->inputRegion());
    const QPoint origin = picture->geometry().topLeft();  // (28, 36)
    const QRect block = picture->block.translated(origin);
    const QRect handle(73, 224, 34, 3);
    const QRectF badge = content->badgeRect();
    struct Case {
        const char* where;
        QPoint point;
        bool taken;
    };
    const Case cases[] = {
        {"her picture", block.center(), true},
        {"two pixels left of her", block.topLeft() + QPoint(-2, 10), true},
        {"three pixels left of her", block.topLeft() + QPoint(-3, 10), false},
        {"two pixels below her", block.bottomLeft() + QPoint(5, 2), true},
        {"her picture's box beside her", origin + QPoint(4, 4), false},
        {"the top-left corner", QPoint(1, 1), false},
        {"the bottom-right corner", QPoint(178, 234), false},
        {"the badge", badge.center().toPoint(), true},
        {"the drag handle", handle.center(), true},
        {"a pixel above the handle", handle.topLeft() + QPoint(0, -2), true},
        {"no bubble yet", QPoint(90, 15), false},
        {"no gift yet", content->giftButton()->geometry().center(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(takes(c.point), c.taken) << c.where;

    content->setMessage(QStringLiteral("안녕!"));
    content->setGift(true);
    content->setAlwaysShowCPU(false);
    settle();
    EXPECT_TRUE(takes(content->bubbleRect().center().toPoint()));
    EXPECT_TRUE(takes(content->giftButton()->geometry().center()));
    EXPECT_FALSE(takes(badge.center().toPoint()));  // shown only while the pointer is over her
    EXPECT_EQ(*window->inputRegion(), content->inputRegion());
}

// The gift button coming or going is enough, all by itself, to cut where she takes the pointer
// again: nothing else of her changes meanwhile.
TEST_F(CutTest, TheGiftButtonAloneCutsAgain)
{
    // (Only the cut the change asks for runs before the check: the repaint of her picture
    // under the button, which would cut again too, comes later.)
    const auto cutAskedFor = [this] { QCoreApplication::sendPostedEvents(content, QEvent::MetaCall); };
    const QPoint gift = content->giftButton()->geometry().center();
    content->setGift(true);
    cutAskedFor();
    EXPECT_TRUE(takes(gift));
    settle();
    EXPECT_EQ(*window->inputRegion(), content->inputRegion());
    content->setGift(false);
    cutAskedFor();
    EXPECT_FALSE(takes(gift)) << "a leaving button takes no press";
    settle();
    EXPECT_EQ(*window->inputRegion(), content->inputRegion());
}

// A tick that changes nothing of her outline does not cut again; a change of what she shows does.
TEST_F(CutTest, CutsAgainOnlyWhenWhatSheShowsChanges)
{
    EXPECT_GE(content->inputCutCount(), 1);
    content->setCpu(10);  // a badge of two digits
    settle();
    const int first = content->inputCutCount();
    for (double cpu : {12.0, 17.0, 23.0, 31.0, 45.0}) {
        content->setCpu(cpu);
        settle();
    }
    EXPECT_EQ(content->inputCutCount(), first);

    picture->block = QRect(10, 10, 20, 20);  // a new frame of her picture
    picture->update();
    settle();
    EXPECT_EQ(content->inputCutCount(), first + 1);
    EXPECT_TRUE(takes(QPoint(28 + 10, 36 + 10)));
    EXPECT_FALSE(takes(QPoint(28 + 50, 36 + 50)));

    content->setCpu(100);  // a wider badge
    settle();
    EXPECT_EQ(content->inputCutCount(), first + 2);
    EXPECT_TRUE(takes(content->badgeRect().topLeft().toPoint()));
}

// The content drawn now, and its alpha at a point.
int alphaAt(CompactPetContent& content, QPointF point)
{
    QImage drawn(content.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    content.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(drawn.pixel(point.toPoint()));
}

// Her bubble, gift button and badge come and go with their transitions: at the moment of the
// change the old state is still drawn in full, and once the transition is over it is gone.
TEST_F(CutTest, BubbleGiftAndBadgeLeaveThroughTheirTransitions)
{
    content->setMessage(QStringLiteral("a rather long first line"));
    waitForTransitions(*content);
    const QPointF oldEdge = content->bubbleRect().topLeft() + QPointF(6, 11);  // beyond the next one
    ASSERT_GT(alphaAt(*content, oldEdge), 0);
    content->setMessage(QStringLiteral("hi"));
    ASSERT_FALSE(content->bubbleRect().contains(oldEdge));
    EXPECT_GT(alphaAt(*content, oldEdge), 0) << "the old bubble left at once";
    waitForTransitions(*content);
    EXPECT_EQ(alphaAt(*content, oldEdge), 0);
    const QPointF centre = content->bubbleRect().center();
    content->setMessage(std::nullopt);
    EXPECT_GT(alphaAt(*content, centre), 0) << "the last bubble left at once";
    waitForTransitions(*content);
    EXPECT_EQ(alphaAt(*content, centre), 0);

    const QPointF gift = QRectF(content->giftButton()->geometry()).center() + QPointF(0, 5);
    content->setGift(true);
    EXPECT_EQ(alphaAt(*content, gift), 0) << "the gift button appeared at once";
    waitForTransitions(*content);
    EXPECT_GT(alphaAt(*content, gift), 0);
    content->setGift(false);
    EXPECT_GT(alphaAt(*content, gift), 0) << "the gift button went at once";
    EXPECT_FALSE(content->giftButton()->isEnabled());
    waitForTransitions(*content);
    EXPECT_FALSE(content->giftButton()->isVisible());

    const QPointF badge = content->badgeRect().center();
    content->setAlwaysShowCPU(false);
    EXPECT_GT(alphaAt(*content, badge), 0) << "the badge snapped away";
    waitForTransitions(*content);
    EXPECT_EQ(alphaAt(*content, badge), 0);
    content->setAlwaysShowCPU(true);
    EXPECT_EQ(alphaAt(*content, badge), 0) << "the badge snapped in";
    waitForTransitions(*content);
    EXPECT_GT(alphaAt(*content, badge), 0);
}

// Without a compositor her window is drawn solid, where a fade would show nothing until half-way
// and then everything at once: the bubble, the badge, the drag handle and the gift button come
// and go at once with what they show.
TEST_F(ContentTest, WithoutACompositorHerPartsComeAndGoAtOnce)
{
    PetWindow window(QStringLiteral("Pellwick.pet"));
    window.setCompositorProvider([] { return false; });
    auto* content = new CompactPetContent(new QWidget, props);
    window.setContent(content);
    window.resize(content->geometry().panel.toSize());
    window.move(500, 300);
    window.orderFront();
    ASSERT_TRUE(waitFor([&] { return window.shape().has_value(); }));
    content->setAlwaysShowCPU(false);
    content->setHoveringForTesting(false);
    // What her window shows at a point now (drawn solid, as without a compositor).
    const auto shown = [&](QPointF at) { return window.grab().toImage().pixel(at.toPoint() + content->pos()); };

    content->setMessage(QStringLiteral("안녕!"));
    const QPointF bubble(content->bubbleRect().left() + 4, content->bubbleRect().center().y());
    EXPECT_EQ(shown(bubble), qRgb(0xFF, 0xF8, 0xE7)) << "the bubble faded in";
    content->setMessage(std::nullopt);
    EXPECT_EQ(qAlpha(shown(bubble)), 0) << "the bubble faded out";

    content->setHoveringForTesting(true);
    EXPECT_EQ(shown(content->badgeRect().topLeft() + QPointF(3, 3)), VelmTheme::lavender().rgb()) << "the badge faded in";
    const QPointF handle = content->geometry().handle;
    EXPECT_EQ(shown(handle), VelmTheme::edge().rgb()) << "the drag handle is not drawn solid";
    content->setHoveringForTesting(false);
    EXPECT_EQ(qAlpha(shown(content->badgeRect().center())), 0) << "the badge faded out";
    EXPECT_EQ(qAlpha(shown(handle)), 0);

    const QPointF gift = QRectF(content->giftButton()->geometry()).center() + QPointF(0, 9);
    content->setGift(true);
    EXPECT_EQ(shown(gift), qRgb(0xFF, 0xF8, 0xE7)) << "the gift button sprang in";
    content->setGift(false);
    EXPECT_EQ(qAlpha(shown(gift)), 0) << "the gift button sprang out";
}

// Her picture and her prop at 100 % and 200 %: a quarter and a half of the picture, so each art
// pixel (4 × 4 picture pixels) is one or two whole screen pixels, and inside her outline there
// is no colour but the sprite's own, free and premium companions alike. Her height moves by
// less than 15 % for it.
class FloatingPictureTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        write(QStringLiteral("thermal-muse-sprites-v2"), freeSheet());
        const SpritePoseLayout preview(QRectF(0, 0, 344, 1000), {},
                                       PremiumCharacterArt::info(MuseCharacter::lavender, 0).layout.scale());
        write(QStringLiteral("premium-lavender-preview"),
              sheetSampledOnto(gridPicture(gridFigure(preview)), preview, QSize(344, 1000)));
        QImage sheet(1536, 1024, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        for (int pose = 1; pose < 4; ++pose) {
            const SpritePoseLayout layout = PremiumCharacterArt::info(MuseCharacter::lavender, pose).layout;
            const QImage part = sheetSampledOnto(gridPicture(gridFigure(layout)), layout, sheet.size());
            QPainter(&sheet).drawImage(layout.sourceRect.topLeft(), part.copy(layout.sourceRect.toRect()));
        }
        write(QStringLiteral("premium-lavender-sprites-v3"), sheet);
        QImage propSheet(768, 256, QImage::Format_ARGB32_Premultiplied);  // props in art pixels of 8
        propSheet.fill(Qt::transparent);
        for (int y = 64; y < 192; ++y)
            for (int x = 0; x < 768; ++x)
                if (x % 256 >= 64 && x % 256 < 192)
                    propSheet.setPixel(x, y, spriteColour(x / 8, y / 8));
        write(PetProps::resource(), propSheet);
    }
    void write(const QString& name, const QImage& image) { image.save(folder.filePath(name + QStringLiteral(".png"))); }
    static QImage freeSheet()
    {
        const QImage cell = gridPicture(QRect(32, 40, 192, 464));
        QImage sheet(1024, 512, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter p(&sheet);
        for (int i = 0; i < 4; ++i)
            p.drawImage(i * 256, 0, cell);
        return sheet;
    }

    PetPoseArt poses{bundle};
    PetMotionPlayer player{scheduler, bundle, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); },
                           [] {}};
    CharacterArtworkStore artwork{bundle, [](MuseCharacter) { return PetOutfit::classic; }, [] { return DressupLook(); }};
    MemoryKeyValueStore settings;
};

TEST_F(FloatingPictureTest, AtOneAndTwoHundredPercentOnlyTheSpritesOwnColoursShow)
{
    // Every colour the sprites hold, the prop's included.
    QImage sprites(1024, 512, QImage::Format_ARGB32_Premultiplied);
    sprites.fill(Qt::transparent);
    for (int y = 0; y < sprites.height(); ++y)
        for (int x = 0; x < sprites.width(); ++x)
            sprites.setPixel(x, y, spriteColour(x, y));
    struct Case {
        MuseCharacter character;
        ThermalMood mood;
    };
    const Case cases[] = {{MuseCharacter::blonde, ThermalMood::cool}, {MuseCharacter::blonde, ThermalMood::hot},
                          {MuseCharacter::lavender, ThermalMood::cool}, {MuseCharacter::lavender, ThermalMood::warm},
                          {MuseCharacter::lavender, ThermalMood::overload}};
    for (const double scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << MuseCharacters::rawValue(c.character).toStdString() << " "
                                            << ThermalMoods::spriteIndex(c.mood) << " at " << scale);
            settings.setValue(QStringLiteral("characterStyle"), MuseCharacters::rawValue(c.character));
            PetPoseSources sources;
            sources.mood = [&] { return c.mood; };
            auto* picture = new PetPoseView(sources, player, poses, artwork, settings, 20);
            CompactPetContent content(picture, props);
            content.setScale(scale);
            content.resize(content.geometry().panel.toSize());
            content.setAlwaysShowCPU(false);
            content.setProp(PetProp::mug);
            QImage drawn(content.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            content.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            const QImage shown = drawn.copy(picture->geometry());
            EXPECT_GT(opaqueColours(shown).size(), 6u) << "she is drawn";
            EXPECT_TRUE(onlySpriteColours(shown, sprites)) << "a colour averaged from her pixels";

            // Her art pixels are squares of one or two screen pixels from her picture's corner.
            const int each = static_cast<int>(scale);
            const StaticCharacterView::Content placed =
                picture->moodView()->picture()->content(QSizeF(picture->moodView()->picture()->size()));
            const QPoint corner = placed.target.topLeft().toPoint();
            const QRect prop = PetPropView::propRect(QSizeF(picture->size())).toAlignedRect().adjusted(-2, -2, 2, 2);
            int broken = 0;
            for (int y = corner.y(); y + each <= shown.height(); y += each)
                for (int x = corner.x(); x + each <= shown.width(); x += each)
                    for (int d = 1; d < each * each && !prop.intersects(QRect(x, y, each, each)); ++d)
                        broken += shown.pixel(x + d % each, y + d / each) != shown.pixel(x, y);
            EXPECT_EQ(broken, 0);
        }
    }
    // A free companion is 128 screen pixels tall at 100 % where her box is 148: 13.5 % less.
    EXPECT_EQ(CompactPetLayout::pictureScale(1.0), 0.25);
    EXPECT_EQ(CompactPetLayout::pictureScale(2.0), 0.5);
    EXPECT_EQ(CompactPetLayout::pictureScale(1.5), std::nullopt);
    EXPECT_EQ(CompactPetLayout::pictureScale(0.7), std::nullopt);
    EXPECT_GE(512 * 0.25, 0.85 * PetSizing::canvas(1.0).height());
    EXPECT_GE(512 * 0.5, 0.85 * PetSizing::canvas(2.0).height());
}

}  // namespace
