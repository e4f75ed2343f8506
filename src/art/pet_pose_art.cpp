// The first companion's pose pictures per pose, outfit and look, and where the shower head goes;
// for her floating view and walks.
#include "art/pet_pose_art.h"

#include "art/dressup_tint.h"
#include "art/unpooled_image.h"
#include "platform/resource_bundle.h"

#include <algorithm>

namespace pellwick {

PetPoseArt& PetPoseArt::shared()
{
    static PetPoseArt* art = new PetPoseArt(FolderResourceBundle::shared());
    return *art;
}

const std::set<PetOutfit>& PetPoseArt::blondeOnly()
{
    static const std::set<PetOutfit> outfits{PetOutfit::satin, PetOutfit::champagne};
    return outfits;
}

QImage PetPoseArt::image(PetPose pose, PetOutfit outfit, const DressupLook& look)
{
    if (blondeOnly().count(outfit) && look.hair != HairColor::blonde)
        return QImage();
    const QString resource = PetPoses::resource(pose, outfit);
    const QString key = resource + look.key();
    if (const auto it = cache_.constFind(key); it != cache_.constEnd())
        return it.value();
    const QImage picture = DressupTint::loadSheet(resource, bundle_, look);
    if (picture.isNull())
        return QImage();
    cache_.insert(key, picture);
    return picture;
}

QPointF PetPoseArt::findShowerHead(const QImage& source)
{
    if (source.isNull())
        return fallbackShowerHead();
    // Alpha is read from a premultiplied RGBA copy: the last byte of every pixel.
    const QImage picture = convertedUnpooled(source, QImage::Format_RGBA8888_Premultiplied);
    const int w = picture.width();
    const int h = picture.height();
    constexpr int threshold = 128;  // alpha must exceed it
    int top = -1;
    for (int y = 0; y < h && top < 0; ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (row[static_cast<size_t>(x) * 4 + 3] > threshold) {
                top = y;
                break;
            }
    }
    if (top < 0)
        return fallbackShowerHead();
    const int band = h / 50 >= 5 ? h / 50 : 4;
    double sum = 0;
    long long count = 0;
    for (int y = top; y < std::min(top + band, h); ++y) {
        const uchar* row = picture.constScanLine(y);
        for (int x = 0; x < w; ++x)
            if (row[static_cast<size_t>(x) * 4 + 3] > threshold) {
                sum += x;
                ++count;
            }
    }
    const double column = sum / static_cast<double>(count);
    return QPointF(column / w, std::max(static_cast<double>(top) / h - 0.035, 0.03));
}

QPointF PetPoseArt::showerHead(PetOutfit outfit)
{
    if (const auto it = heads_.find(outfit); it != heads_.end())
        return it->second;
    const QPointF point = findShowerHead(image(PetPose::shower, outfit, DressupLook()));
    heads_[outfit] = point;
    return point;
}

}  // namespace pellwick
