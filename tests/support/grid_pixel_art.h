// Synthetic pixel art for the tests of how a companion's pictures are composed and shown: a
// 256 × 512 picture drawn in art pixels of 4 × 4 picture pixels from its top-left corner, in a
// small palette, and the sheets that the artwork store's render lands exactly on such a picture
// (a free sheet of four such cells, a premium sheet painted for the render's nearest sampling,
// as the art generator paints them).
#pragma once

#include "art/premium_character_art.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <array>
#include <cmath>
#include <set>

namespace pellwick::testing {

// Twelve colours of a sprite; an art pixel never has the colour of its neighbours.
inline QRgb spriteColour(int ax, int ay)
{
    static constexpr std::array<QRgb, 12> palette{
        0xff3b2a50, 0xffe8b89a, 0xfff6d5c2, 0xff7a4a8c, 0xffb86fb0, 0xfff0d070,
        0xffc89040, 0xff5a8fd0, 0xff2f5a96, 0xfff4f0e8, 0xff9a3040, 0xff60a060,
    };
    return palette[static_cast<size_t>(((ax * 7 + ay * 3) % 12 + 12) % 12)];
}

// A 256 × 512 picture: every art pixel of `grid` × `grid` picture pixels (from the picture's
// top-left corner) that lies wholly inside `figure` holds spriteColour, everything else clear.
inline QImage gridPicture(const QRect& figure, int grid = 4)
{
    QImage picture(256, 512, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRect block(x / grid * grid, y / grid * grid, grid, grid);
            if (figure.contains(block))
                picture.setPixel(x, y, spriteColour(x / grid, y / grid));
        }
    return picture;
}

// Where the render draws a layout's figure in the picture: its tw × th pixels at (ox, oy).
inline QRect renderedFigure(const SpritePoseLayout& layout)
{
    const QRectF d = layout.destination();
    return QRect(static_cast<int>(d.left() * 0.5), static_cast<int>(d.top() * 0.5),
                 std::max(1, static_cast<int>(d.width() * 0.5)), std::max(1, static_cast<int>(d.height() * 0.5)));
}

// The art pixels of the figure's place, grown inwards to the grid: what a sheet painted for
// the layout can hold whole.
inline QRect gridFigure(const SpritePoseLayout& layout, int grid = 4)
{
    const QRect f = renderedFigure(layout);
    const int left = (f.left() + grid - 1) / grid * grid;
    const int top = (f.top() + grid - 1) / grid * grid;
    const int right = (f.left() + f.width()) / grid * grid;
    const int bottom = (f.top() + f.height()) / grid * grid;
    return QRect(left, top, right - left, bottom - top);
}

// A sheet of `sheetSize` painted so that the render's nearest sampling of `layout` draws
// `picture` into the figure's place: each sheet pixel of the source rectangle takes the colour
// of the picture pixel whose footprint holds the pixel's centre.
inline QImage sheetSampledOnto(const QImage& picture, const SpritePoseLayout& layout, QSize sheetSize)
{
    QImage sheet(sheetSize, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    const QRect figure = renderedFigure(layout);
    const QRectF& source = layout.sourceRect;
    for (int y = static_cast<int>(source.top()); y < static_cast<int>(source.bottom()) && y < sheet.height(); ++y) {
        const int r = static_cast<int>(std::floor((y + 0.5 - source.top()) * figure.height() / source.height()));
        for (int x = static_cast<int>(source.left()); x < static_cast<int>(source.right()) && x < sheet.width(); ++x) {
            const int c = static_cast<int>(std::floor((x + 0.5 - source.left()) * figure.width() / source.width()));
            const QPoint at(c + figure.left(), r + figure.top());
            if (picture.rect().contains(at))
                sheet.setPixel(x, y, picture.pixel(at));
        }
    }
    return sheet;
}

// The colours (premultiplied, alpha above 0) a picture holds.
inline std::set<QRgb> opaqueColours(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::set<QRgb> colours;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                colours.insert(argb.pixel(x, y));
    return colours;
}

// Whether every colour of `shown` is one of `sprite`'s.
inline bool onlySpriteColours(const QImage& shown, const QImage& sprite)
{
    const std::set<QRgb> own = opaqueColours(sprite);
    for (QRgb c : opaqueColours(shown))
        if (!own.count(c))
            return false;
    return true;
}

}  // namespace pellwick::testing
