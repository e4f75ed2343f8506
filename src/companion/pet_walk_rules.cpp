// The pure rules of her walks (what forbids one, where it goes, which frame shows), for the walk
// controller, the coordinator and the settings' walk control.
#include "companion/pet_walk_rules.h"

#include "art/dressup_tint.h"
#include "growth/pet_outfit.h"

#include <algorithm>
#include <cmath>

namespace pellwick {

namespace {

double unitInterval(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

}  // namespace

LocalizedCopy PetWalkBlocks::copy(PetWalkBlock block)
{
    switch (block) {
    case PetWalkBlock::disabled:
        return Lc("걷기가 꺼져 있어요.");
    case PetWalkBlock::character:
        return Lc("지금은 베사만 걸을 수 있어요.");
    case PetWalkBlock::notCool:
        return Lc("컴퓨터가 식으면 걸을 수 있어요.");
    case PetWalkBlock::reduceMotion:
        return Lc("시스템의 애니메이션 줄이기가 켜져 있어요.");
    case PetWalkBlock::lowPower:
        return Lc("절전 모드에서는 걷지 않아요.");
    case PetWalkBlock::dashboard:
        return Lc("CPU 창을 닫으면 걸을 수 있어요.");
    case PetWalkBlock::hidden:
        return Lc("캐릭터가 화면에 보일 때만 걸어요.");
    case PetWalkBlock::pointer:
        return Lc("마우스를 캐릭터에서 치워 주세요.");
    case PetWalkBlock::fullScreen:
        return Lc("전체 화면에서는 걷지 않아요.");
    case PetWalkBlock::artwork:
        return Lc("걷기 그림을 불러오지 못했어요.");
    }
    return Lc("걷기가 꺼져 있어요.");
}

QString PetWalkBlocks::message(PetWalkBlock block)
{
    return L(copy(block));
}

std::optional<PetWalkBlock> PetWalkConditions::block() const
{
    if (!enabled)
        return PetWalkBlock::disabled;
    if (!isVessa)
        return PetWalkBlock::character;
    if (!isCool)
        return PetWalkBlock::notCool;
    if (reduceMotion)
        return PetWalkBlock::reduceMotion;
    if (lowPower)
        return PetWalkBlock::lowPower;
    if (dashboardOpen)
        return PetWalkBlock::dashboard;
    if (!petVisible)
        return PetWalkBlock::hidden;
    if (pointerOnPet)
        return PetWalkBlock::pointer;
    if (fullScreen)
        return PetWalkBlock::fullScreen;
    return std::nullopt;
}

double PetWalkTiming::Range::at(double roll) const
{
    return lower + (upper - lower) * unitInterval(roll);
}

QString PetWalkRules::resource()
{
    return PetOutfits::walkResource(PetOutfit::classic);
}

PetWalkRules::Heading PetWalkRules::heading(double dx, double dy)
{
    // Vertical when she goes mostly up or down by more than a point.
    if (std::abs(dy) > 1 && std::abs(dy) > 0.8 * std::abs(dx))
        return dy < 0 ? Heading::back : Heading::front;
    return Heading::side;
}

std::optional<double> PetWalkRules::target(double x, double home, double minX, double maxX, double scale,
                                           double unit, bool preferLeft, bool roam)
{
    if (!std::isfinite(x) || !std::isfinite(home) || !std::isfinite(minX) || !std::isfinite(maxX) ||
        !std::isfinite(scale))
        return std::nullopt;
    double low = minX;
    double high = maxX;
    if (!roam) {
        low = std::max(minX, home - homeRadius * scale);
        high = std::min(maxX, home + homeRadius * scale);
    }
    if (!(low < high))
        return std::nullopt;
    const double shortest = minimumDistance * scale;
    const double longest = maximumDistance * scale * (roam ? 3 : 1);
    const double roomLeft = x - low;
    const double roomRight = high - x;
    const bool left = roomLeft >= shortest;
    const bool right = roomRight >= shortest;
    if (!left && !right)
        return std::nullopt;
    const bool goLeft = left && right ? preferLeft : left;
    const double length = std::min(shortest + (longest - shortest) * unitInterval(unit), goLeft ? roomLeft : roomRight);
    return goLeft ? x - length : x + length;
}

double PetWalkRules::targetY(double y, double minY, double maxY, double unit, bool roam)
{
    if (roam && minY < maxY)
        return minY + (maxY - minY) * unitInterval(unit);
    return y;
}

int PetWalkRules::frameIndex(double elapsed)
{
    const double t = std::isfinite(elapsed) ? std::max(elapsed, 0.0) : 0.0;
    const double within = (t - std::floor(t)) / cycleSeconds;
    return std::clamp(static_cast<int>(within * frameCount), 0, frameCount - 1);
}

bool PetWalkRules::coversScreen(const std::vector<ScreenWindow>& windows, QSize screen, qint64 ownPid)
{
    for (const ScreenWindow& w : windows) {
        if (w.layer != WindowLayer::normal)
            continue;
        if (w.pid && *w.pid == ownPid)
            continue;
        if (w.bounds.width() >= screen.width() && w.bounds.height() >= screen.height())
            return true;
    }
    return false;
}

namespace {

void releaseSheet(void* sheet)
{
    delete static_cast<QImage*>(sheet);
}

// Frame `i` of `width` pixels as a read-only view into the sheet's pixels (the sheet lives
// as long as a frame does); a copy where a frame's first pixel does not start a whole word.
QImage frameOf(const QImage& sheet, int i, int width)
{
    const int depth = sheet.depth();
    const qsizetype offset = static_cast<qsizetype>(i) * width * (depth / 8);
    if (depth % 8 != 0 || offset % 4 != 0)
        return sheet.copy(i * width, 0, width, sheet.height());
    auto* holder = new QImage(sheet);
    QImage frame(holder->constBits() + offset, width, sheet.height(), sheet.bytesPerLine(), sheet.format(),
                 releaseSheet, holder);
    if (frame.isNull()) {
        delete holder;
        return sheet.copy(i * width, 0, width, sheet.height());
    }
    frame.setColorTable(sheet.colorTable());
    frame.setDevicePixelRatio(sheet.devicePixelRatio());
    return frame;
}

}  // namespace

std::vector<QImage> PetWalkRules::sliceFrames(const QImage& sheet)
{
    std::vector<QImage> frames;
    if (sheet.isNull())
        return frames;
    // Views, not copies: a sheet is a megabyte, and fresh memory costs more than reading it.
    const int width = sheet.width() / frameCount;
    for (int i = 0; i < frameCount && width > 0; ++i) {
        QImage frame = frameOf(sheet, i, width);
        if (!frame.isNull())
            frames.push_back(std::move(frame));
    }
    if (frames.size() != static_cast<size_t>(frameCount))
        frames.clear();
    return frames;
}

std::vector<QImage> PetWalkRules::loadFrames(const QString& resource, const ResourceBundle& bundle,
                                             const DressupLook& look)
{
    return sliceFrames(DressupTint::loadSheet(resource, bundle, look));
}

}  // namespace pellwick
