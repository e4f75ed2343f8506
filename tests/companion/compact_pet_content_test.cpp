#include "companion/compact_pet_content.h"

#include "core/velm_theme.h"
#include "companion/pet_character_interaction.h"
#include "platform/resource_bundle.h"
#include "support/fakes.h"
#include "support/test_application.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

void expectNear(QPointF actual, QPointF expected, const char* what, double scale)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what << " at " << scale;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what << " at " << scale;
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

// The bubble is drawn once per message and only blended while it fades in: once shown it
// looks exactly as its frame and text drawn in place, and a new message is drawn anew.
TEST_F(ContentTest, TheBubbleAtRestIsItsFrameAndTextDrawnInPlace)
{
    CompactPetContent content(new QWidget, props);
    content.resize(content.geometry().panel.toSize());
    const auto shown = [&](const QString& message) {
        content.setMessage(message);
        QTest::qWait(450);  // past the fade
        const QRectF r = content.bubbleRect();
        const QRect area(QPoint(int(std::floor(r.left())), int(std::floor(r.top()))),
                         QSize(int(std::ceil(r.width())), int(std::ceil(r.height()))));
        QImage expected(content.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        paintPixelFrame(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 3, VelmTheme::speech(), VelmTheme::edge(), 1);
        QFont f = content.font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(VelmTheme::ink());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, message);
        p.end();
        QImage drawn(content.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        content.render(&drawn, area.topLeft(), QRegion(area), QWidget::DrawChildren);
        return std::pair{drawn.copy(area), expected.copy(area)};
    };
    // The second message is as wide as the first: only its text tells them apart.
    for (const QString& message : {QStringLiteral("안녕!"), QStringLiteral("녕안!"),
                                   QStringLiteral("a longer line of talk")}) {
        const auto [drawn, expected] = shown(message);
        EXPECT_EQ(drawn, expected) << message.toStdString();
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

}  // namespace
