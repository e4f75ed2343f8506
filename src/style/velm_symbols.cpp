// The pixel-drawn symbols: their 12 x 12 pictures and how they are scaled and tinted.
#include "style/velm_symbols.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <map>

namespace pellwick {

namespace {

// 12 x 12 pixel pictures of the symbols; '#' is drawn.
using Glyph = std::array<const char*, 12>;

const std::map<QString, Glyph>& glyphs()
{
    static const std::map<QString, Glyph> table = {
        {QStringLiteral("general"),
         {"............", ".###........", "############", ".###........", "............", ".......###..",
          "############", ".......###..", "............", "....###.....", "############", "....###....."}},
        {QStringLiteral("companions"),
         {"############", "#..........#", "#...####...#", "#...####...#", "#...####...#", "#....##....#",
          "#..######..#", "#.########.#", "#.########.#", "#.########.#", "#..........#", "############"}},
        {QStringLiteral("growth"),
         {".....##.....", ".....##.....", "....####....", "############", ".##########.", "..########..",
          "...######...", "...######...", "..###..###..", "..##....##..", ".##......##.", "............"}},
        {QStringLiteral("dressup"),
         {"...##..##...", ".####..####.", "############", "############", "#.########.#", "..########..",
          "..########..", "..########..", "..########..", "..########..", "..########..", "............"}},
        {QStringLiteral("ignored"),
         {"##..........", ".##.........", "..######....", "..###...##..", ".#..##.#..#.", "#...####...#",
          "#...#####..#", ".#...##.###.", "..##....###.", "....####..##", "...........#", "............"}},
        {QStringLiteral("rules"),
         {"############", "#..........#", "#.....##...#", "#....##....#", "#...##.....#", "#..######..#",
          "#.....##...#", "#....##....#", ".#..##....#.", "..#......#..", "...#....#...", "....####...."}},
        {QStringLiteral("shield"),
         {"############", "#..........#", "#..........#", "#..........#", "#..........#", "#..........#",
          "#..........#", "#..........#", ".#........#.", "..#......#..", "...#....#...", "....####...."}},
        {QStringLiteral("trash"),
         {"....####....", "############", "............", ".##########.", ".#.#.##.#.#.", ".#.#.##.#.#.",
          ".#.#.##.#.#.", ".#.#.##.#.#.", ".#.#.##.#.#.", ".#.#.##.#.#.", ".##########.", "............"}},
        {QStringLiteral("check-seal"),
         {"....####....", "..########..", ".##########.", ".#######..#.", "#######..###", "##.###..####",
          "##..#..#####", "###...######", "####.#######", ".##########.", "..########..", "....####...."}},
        {QStringLiteral("exclamation"),
         {"....####....", "..########..", ".####..####.", ".####..####.", "#####..#####", "#####..#####",
          "#####..#####", "#####..#####", ".##########.", ".####..####.", "..########..", "....####...."}},
        {QStringLiteral("arrow-down-line"),
         {".....##.....", ".....##.....", ".....##.....", ".....##.....", "..#..##..#..", "..##.##.##..",
          "...######...", "....####....", ".....##.....", "............", "############", "############"}},
        {QStringLiteral("arrow-up-right"),
         {"....########", ".......#####", "......######", ".....###.###", "....###..###", "...###...###",
          "..###.....##", ".###........", "###.........", "##..........", "............", "............"}},
        {QStringLiteral("close"),
         {"##........##", "###......###", ".###....###.", "..###..###..", "...######...", "....####....",
          "....####....", "...######...", "..###..###..", ".###....###.", "###......###", "##........##"}},
    };
    return table;
}

}  // namespace

QPixmap VelmControlStyle::symbol(const QString& name, const QColor& color, int pixelSize)
{
    const auto it = glyphs().find(name);
    if (it == glyphs().end() || pixelSize <= 0)
        return {};
    const int factor = std::max(1, pixelSize / 12);
    const int side = std::max(pixelSize, 12);
    const int offset = (side - 12 * factor) / 2;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    for (int y = 0; y < 12; ++y) {
        const char* row = it->second[static_cast<size_t>(y)];
        for (int x = 0; x < 12 && row[x]; ++x) {
            if (row[x] == '#')
                p.fillRect(offset + x * factor, offset + y * factor, factor, factor, color);
        }
    }
    return pixmap;
}

QIcon VelmControlStyle::symbolIcon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon icon;
    icon.addPixmap(symbol(name, color, pixelSize), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(0.4f);
    icon.addPixmap(symbol(name, faded, pixelSize), QIcon::Disabled);
    return icon;
}

}  // namespace pellwick
