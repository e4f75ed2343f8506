// The interface symbols as the art generator draws them into the build tree: every name the
// interface uses has one, each is a crisp 16-pixel mask, and the review's faults stay mended.
#include "art/system_symbols.h"
#include "art_test_support.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class Symbols : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureWidgetsApplication();
        folder = generatedResources();
        if (folder.isEmpty() || !QFile::exists(folder + QStringLiteral("/pellwick-symbol-cpu-v1.png")))
            GTEST_SKIP() << "the generated pictures are not in the build tree";
        bundle = std::make_unique<FolderResourceBundle>(folder);
        symbols = std::make_unique<SystemSymbols>(*bundle);
    }

    // On pixels as a 16 × 16 grid.
    std::vector<std::vector<bool>> grid(const QString& name) const
    {
        const QImage m = symbols->mask(name);
        std::vector<std::vector<bool>> g(16, std::vector<bool>(16, false));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                g[y][x] = qAlpha(m.pixel(x, y)) > 0;
        return g;
    }

    static int components(const std::vector<std::vector<bool>>& g, bool value)
    {
        std::vector<std::vector<bool>> seen(16, std::vector<bool>(16, false));
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (g[y][x] != value || seen[y][x])
                    continue;
                ++count;
                std::queue<std::pair<int, int>> q;
                q.push({x, y});
                seen[y][x] = true;
                while (!q.empty()) {
                    auto [cx, cy] = q.front();
                    q.pop();
                    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (auto& s : d) {
                        const int nx = cx + s[0], ny = cy + s[1];
                        if (nx >= 0 && ny >= 0 && nx < 16 && ny < 16 && !seen[ny][nx] && g[ny][nx] == value) {
                            seen[ny][nx] = true;
                            q.push({nx, ny});
                        }
                    }
                }
            }
        return count;
    }

    QString folder;
    std::unique_ptr<FolderResourceBundle> bundle;
    std::unique_ptr<SystemSymbols> symbols;
};

TEST_F(Symbols, EveryNameTheInterfaceUsesHasACrispPicture)
{
    const QStringList used = {
        "cpu", "wind", "xmark", "ellipsis", "gearshape.fill", "shield.fill", "bolt.shield.fill", "stop.circle",
        "exclamationmark.circle", "checkmark.seal.fill", "checkmark.square.fill", "eye.slash", "person.crop.square",
        "slider.horizontal.3", "star.leadinghalf.filled", "arrow.up.right", "arrow.down.to.line.compact",
        "ellipsis.circle", "gift.fill", "play.fill", "pause.fill", "trash", "lock.fill", "bolt.shield"};
    for (const QString& name : used)
        EXPECT_TRUE(SystemSymbols::names().contains(name)) << name.toStdString();
    for (const QString& name : SystemSymbols::names()) {
        const QImage mask = symbols->mask(name);
        ASSERT_EQ(mask.size(), QSize(16, 16)) << name.toStdString();
        int on = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int a = qAlpha(mask.pixel(x, y));
                EXPECT_TRUE(a == 0 || a == 255) << name.toStdString() << " has a soft pixel at " << x << "," << y;
                on += a > 0;
            }
        EXPECT_GT(on, 8) << name.toStdString();
    }
    EXPECT_FALSE(SystemSymbols::resourceName(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(symbols->mask(QStringLiteral("no.such.symbol")).isNull());
}

TEST_F(Symbols, TintedAndScaledByWholeNumbersOnly)
{
    const QColor red(200, 0, 0);
    const QImage at32 = symbols->image(QStringLiteral("cpu"), red, 32);
    const QImage at16 = symbols->image(QStringLiteral("cpu"), red, 16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(at32.pixel(x, y), at16.pixel(x / 2, y / 2));
            const QRgb p = at32.pixel(x, y);
            if (qAlpha(p)) {
                ASSERT_EQ(QColor::fromRgba(p).rgb(), red.rgb());
            }
        }
    // 24 pixels hold one 16-pixel copy, centred.
    const QImage at24 = symbols->image(QStringLiteral("cpu"), red, 24);
    EXPECT_EQ(at24.copy(4, 4, 16, 16), at16);
    // An unknown symbol is a transparent square, never a hole in a layout.
    const QImage unknown = symbols->image(QStringLiteral("no.such.symbol"), red, 16);
    EXPECT_EQ(unknown.size(), QSize(16, 16));
    EXPECT_EQ(opaqueBounds(unknown), QRect());
}

TEST_F(Symbols, TheReviewedFaultsStayMended)
{
    // The bolt is one stroke: no detached fragments, even counting only side-by-side pixels.
    EXPECT_EQ(components(grid(QStringLiteral("bolt")), true), 1);
    // The gear is a solid wheel with teeth and a small hub, not a ring: most of its disc is
    // filled, and a walk round its rim crosses sixteen tooth edges.
    const auto gear = grid(QStringLiteral("gearshape.fill"));
    EXPECT_EQ(components(gear, true), 1);
    int hub = 0;
    for (int y = 5; y <= 10; ++y)
        for (int x = 5; x <= 10; ++x)
            hub += !gear[y][x];
    EXPECT_GT(hub, 0);
    EXPECT_LE(hub, 12);
    int edges = 0;
    bool previous = false;
    for (int i = 0; i <= 64; ++i) {
        const double a = i * 2 * M_PI / 64;
        const int x = static_cast<int>(std::floor(8 + 7 * std::cos(a)));
        const int y = static_cast<int>(std::floor(8 + 7 * std::sin(a)));
        const bool on = gear[std::clamp(y, 0, 15)][std::clamp(x, 0, 15)];
        if (i > 0 && on != previous)
            ++edges;
        previous = on;
    }
    EXPECT_GE(edges, 16);
    // The arrows are exact mirror images of one another.
    const auto right = grid(QStringLiteral("arrow.right"));
    const auto left = grid(QStringLiteral("arrow.left"));
    const auto up = grid(QStringLiteral("arrow.up"));
    const auto down = grid(QStringLiteral("arrow.down"));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(left[y][x], right[y][15 - x]);
            EXPECT_EQ(down[y][x], up[15 - y][x]);
            EXPECT_EQ(up[y][x], left[x][y]);
        }
}

}  // namespace
