// The tray icon's picture: which label shows, the companion's small picture and the percentage
// composed into one square icon at each tray size, for the tray item.
#include "tray/menu_bar_status_label.h"

#include "art/character_artwork_store.h"
#include "art/picture_scaling.h"
#include "art/premium_character_art.h"
#include "art/static_character_artwork.h"
#include "art/system_symbols.h"
#include "core/whole_number.h"
#include "platform/resource_bundle.h"

#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace pellwick {

QString MenuBarStatus::percentage(double totalCPU)
{
    return QString::number(WholeNumber::rounded(totalCPU, 1e6)) + QLatin1Char('%');
}

MenuBarContent MenuBarStatus::content(bool showCharacter, bool showPercentage)
{
    if (showCharacter && showPercentage)
        return MenuBarContent::pictureAndPercentage;
    if (showCharacter)
        return MenuBarContent::picture;
    if (showPercentage)
        return MenuBarContent::percentage;
    return MenuBarContent::cpuSymbol;
}

QImage MenuBarArtwork::menuSheetColumn(const QImage& sheet, ThermalMood mood)
{
    const int w = sheet.width() / 4;
    if (sheet.isNull() || w <= 0)
        return {};
    return sheet.copy(w * ThermalMoods::spriteIndex(mood), 0, w, sheet.height());
}

QRect MenuBarArtwork::premiumHeadSquare(QPointF head)
{
    const QRectF square = StaticCharacterArtwork::headSquare(head);
    const double x = std::floor(std::clamp(square.x(), -1e6, 1e6));
    const double y = std::floor(std::clamp(square.y(), -1e6, 1e6));
    return QRect(static_cast<int>(x), static_cast<int>(y), StaticCharacterArtwork::headSquareSide,
                 StaticCharacterArtwork::headSquareSide);
}

QString MenuBarArtwork::premiumHeadsResource(MuseCharacter character)
{
    return QStringLiteral("premium-") + MuseCharacters::rawValue(character) + QStringLiteral("-menu-icons-v1");
}

namespace {

// Column `mood` of a menu sheet of the bundle, or null when the sheet is missing or unreadable.
// The sheet is read from disk once per path: the label is redrawn whenever the percentage
// changes, and decoding the file each time would cost more than the redraw itself.
QImage menuColumn(const QString& resource, ThermalMood mood, const ResourceBundle& resources)
{
    const QString path = resources.path(resource, QStringLiteral("png"));
    if (path.isEmpty())
        return {};
    static QHash<QString, QImage> sheets;
    auto sheet = sheets.find(path);
    if (sheet == sheets.end())
        sheet = sheets.insert(path, QImageReader(path).read());
    return MenuBarArtwork::menuSheetColumn(*sheet, mood);
}

}  // namespace

MenuBarArtwork::Picture MenuBarArtwork::image(MuseCharacter character, ThermalMood mood, CharacterArtworkStore& artwork,
                                              const ResourceBundle& resources)
{
    if (MuseCharacters::isPremium(character)) {
        // Her heads drawn for the tray, like the free pair's; without them the head square of
        // her picture.
        const QImage heads = menuColumn(premiumHeadsResource(character), mood, resources);
        if (!heads.isNull())
            return {Picture::Kind::picture, heads};
        const QImage picture = artwork.image(character, mood);
        if (!picture.isNull()) {
            const QRect square =
                premiumHeadSquare(MuseCharacters::headCenter(character, ThermalMoods::spriteIndex(mood)))
                    .intersected(picture.rect());
            if (square.isEmpty())
                return {Picture::Kind::empty, {}};
            return {Picture::Kind::picture, picture.copy(square)};
        }
        return {Picture::Kind::cpuSymbol, {}};
    }
    const QImage column = menuColumn(MuseCharacters::menuResource(character), mood, resources);
    if (column.isNull())
        return {Picture::Kind::cpuSymbol, {}};
    return {Picture::Kind::picture, column};
}

namespace {

// Glyph rows, '#' on. The small set is 3 × 5, the large one 5 × 7.
struct Glyph {
    char ch;
    std::array<std::string_view, 7> rows;
};

constexpr std::array<Glyph, 11> smallGlyphs = {{
    {'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}},
    {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}},
    {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}},
    {'7', {"###", "..#", "..#", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "###"}},
    {'%', {"#.#", "..#", ".#.", "#..", "#.#"}},
}};

constexpr std::array<Glyph, 11> largeGlyphs = {{
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'%', {"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},
}};

const Glyph* glyphFor(QChar c, bool large)
{
    const auto& set = large ? largeGlyphs : smallGlyphs;
    for (const Glyph& g : set)
        if (QChar(QLatin1Char(g.ch)) == c)
            return &g;
    return nullptr;
}

int glyphWidth(bool large) { return large ? 5 : 3; }
int glyphHeight(bool large) { return large ? 7 : 5; }

// Width of `text` in glyph pixels at scale 1, with one empty column between glyphs.
int textColumns(const QString& text, bool large)
{
    return text.isEmpty() ? 0 : static_cast<int>(text.size()) * (glyphWidth(large) + 1) - 1;
}

const QColor digitColor(255, 255, 255);
const QColor outlineColor(0x26, 0x22, 0x38);

}  // namespace

const std::vector<int>& TrayIconPainter::sizes()
{
    static const std::vector<int> list = {16, 22, 24, 32, 48};
    return list;
}

QImage TrayIconPainter::pixelText(const QString& text, int scale, bool large)
{
    scale = std::clamp(scale, 1, 64);
    const int w = textColumns(text, large) * scale + 2;
    const int h = glyphHeight(large) * scale + 2;
    QImage glyphs(w, h, QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        QPainter p(&glyphs);
        int x = 1;
        for (QChar c : text) {
            if (const Glyph* g = glyphFor(c, large)) {
                for (int row = 0; row < glyphHeight(large); ++row)
                    for (int col = 0; col < glyphWidth(large); ++col)
                        if (g->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#')
                            p.fillRect(x + col * scale, 1 + row * scale, scale, scale, digitColor);
            }
            x += (glyphWidth(large) + 1) * scale;
        }
    }
    // The outline: every pixel next to a digit pixel (eight neighbours) that is not one itself.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRgb outline = outlineColor.rgba();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (qAlpha(glyphs.pixel(x, y)) > 0) {
                out.setPixel(x, y, glyphs.pixel(x, y));
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < w && ny < h && qAlpha(glyphs.pixel(nx, ny)) > 0;
                }
            if (near)
                out.setPixel(x, y, outline);
        }
    }
    return out;
}

namespace {

// The size of the squares a picture is drawn in (4, 3 or 2 pixels each, from its top-left
// corner), 1 when it is not pixel art of such squares.
int artSquare(const QImage& source)
{
    for (int g : {4, 3, 2}) {
        if (source.width() % g != 0 || source.height() % g != 0)
            continue;
        bool whole = true;
        for (int y = 0; y < source.height() && whole; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            const QRgb* first = reinterpret_cast<const QRgb*>(source.constScanLine(y - y % g));
            for (int x = 0; x < source.width() && whole; ++x)
                whole = line[x] == first[x - x % g];
        }
        if (whole)
            return g;
    }
    return 1;
}

QImage trimmedAndScaled(const QImage& picture, int size, bool cropToArt)
{
    QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Trim to the visible pixels so that the figure fills the icon.
    int left = source.width(), top = source.height(), right = -1, bottom = -1;
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    // Trimmed to whole squares of the picture's art, as it was drawn.
    const int g = artSquare(source);
    left -= left % g;
    top -= top % g;
    source = source.copy(left, top, (right - left) / g * g + g, (bottom - top) / g * g + g);
    const int longest = std::max(source.width(), source.height());
    if (cropToArt && g > 1 && longest > size && longest / g > size / 2 && longest / g <= size + 4) {
        // Pixel art a little larger than the icon at one icon pixel per art pixel (a tray head
        // of 18 in a 16-pixel icon): shown crisp, its edges trimmed (the sides evenly, the
        // bottom before the top), rather than averaged into a blur.
        source = PictureScaling::scaled(source, source.size() / g, PictureScaling::Sampling::nearest);
        const int w = std::min(size, source.width());
        const int h = std::min(size, source.height());
        return source.copy((source.width() - w) / 2, 0, w, h);
    }
    if (longest > size) {
        // Down by the smallest whole divisor that fits, each icon pixel the average of what it
        // stands for: art drawn in squares of that size keeps its pixels exactly, and a finer
        // picture (a premium head) is averaged, never thinned out to every n-th pixel.
        const int divisor = (longest + size - 1) / size;
        const QSize shrunk(std::max(1, source.width() / divisor), std::max(1, source.height() / divisor));
        source = PictureScaling::scaled(source, shrunk, PictureScaling::Sampling::area);
    }
    const int factor = std::max(1, size / std::max(source.width(), source.height()));
    return PictureScaling::scaled(source, QSize(source.width() * factor, source.height() * factor),
                                  PictureScaling::Sampling::nearest);
}

}  // namespace

QImage TrayIconPainter::fittedPicture(const QImage& picture, int size, bool cropToArt)
{
    if (picture.isNull() || size <= 0)
        return {};
    // The icon is drawn again whenever the percentage changes, with the same picture: it is
    // trimmed and scaled once per picture and size.
    struct Fitted {
        qint64 key;
        int size;
        bool crop;
        QImage image;
    };
    static std::vector<Fitted> fitted;
    const qint64 key = picture.cacheKey();
    for (const Fitted& kept : fitted)
        if (kept.key == key && kept.size == size && kept.crop == cropToArt)
            return kept.image;
    QImage image = trimmedAndScaled(picture, size, cropToArt);
    constexpr size_t keep = 8;
    if (fitted.size() >= keep)
        fitted.erase(fitted.begin());
    fitted.push_back({key, size, cropToArt, image});
    return image;
}

QImage TrayIconPainter::compose(MenuBarContent content, const MenuBarArtwork::Picture& picture,
                                const QString& percentage, const SystemSymbols& symbols, int size)
{
    size = std::clamp(size, 1, 1024);
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);

    auto drawCentred = [&](const QImage& img, bool top = false) {
        if (!img.isNull())
            p.drawImage((size - img.width()) / 2, top ? 0 : (size - img.height()) / 2, img);
    };
    // The CPU symbol in light ink with the digits' dark outline, so it reads on any panel.
    auto drawSymbol = [&] {
        const QImage mask = symbols.image(QStringLiteral("cpu"), outlineColor, size);
        const QImage light = symbols.image(QStringLiteral("cpu"), digitColor, size);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    p.drawImage(dx, dy, mask);
        p.drawImage(0, 0, light);
    };
    // With the percentage below her the picture stands at the top, so the digits cover no more
    // than her chin and the eyes and mouth stay clear.
    auto drawPicture = [&](bool top) {
        switch (picture.kind) {
        case MenuBarArtwork::Picture::Kind::picture:
            // Alone she may fill the icon at one pixel per art pixel; above the digits she is
            // shrunk whole, so that her face stays clear of them.
            drawCentred(fittedPicture(picture.image, size, !top), top);
            break;
        case MenuBarArtwork::Picture::Kind::empty:
            break;
        case MenuBarArtwork::Picture::Kind::cpuSymbol:
            drawSymbol();
            break;
        }
    };

    switch (content) {
    case MenuBarContent::cpuSymbol:
        drawSymbol();
        break;
    case MenuBarContent::picture:
        drawPicture(false);
        break;
    case MenuBarContent::percentage: {
        // The largest glyphs that fit, the '%' given up only when even the smallest do not.
        QImage best;
        for (const QString& text : {percentage, QString(percentage).remove(QLatin1Char('%'))}) {
            for (bool large : {true, false}) {
                for (int scale = 16; scale >= 1; --scale) {
                    const int w = textColumns(text, large) * scale + 2;
                    const int h = glyphHeight(large) * scale + 2;
                    if (w <= size && h <= size) {
                        if (best.isNull() || h > best.height())
                            best = pixelText(text, scale, large);
                        break;
                    }
                }
            }
            if (!best.isNull())
                break;
        }
        if (best.isNull())
            best = pixelText(percentage, 1);
        drawCentred(best);
        break;
    }
    case MenuBarContent::pictureAndPercentage: {
        drawPicture(true);
        // The digits over the lower third: the largest scale whose height stays within 40 % of
        // the icon; the outline may fall off the icon's sides.
        int scale = 1;
        for (int s = 8; s >= 1; --s) {
            if (textColumns(percentage, false) * s <= size && glyphHeight(false) * s + 2 <= std::max(7, size * 2 / 5)) {
                scale = s;
                break;
            }
        }
        QString text = percentage;
        if (textColumns(text, false) * scale > size)
            text.remove(QLatin1Char('%'));
        const QImage digits = pixelText(text, scale);
        p.drawImage((size - digits.width()) / 2, size - digits.height() + 1, digits);
        break;
    }
    }
    p.end();
    return out;
}

namespace {

// The tray icon of one label, drawn at a size only when that size is asked for: a tray that
// embeds the icon asks for the one size it shows, a tray host that reads pixmaps asks for
// the sizes it is offered.
class TrayIconEngine final : public QIconEngine {
public:
    TrayIconEngine(MenuBarContent content, MenuBarArtwork::Picture picture, QString percentage,
                   const SystemSymbols& symbols)
        : content_(content), picture_(std::move(picture)), percentage_(std::move(percentage)), symbols_(symbols)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::clamp(std::min(size.width(), size.height()), 1, 512);
        auto it = drawn_.constFind(side);
        if (it == drawn_.constEnd())
            it = drawn_.insert(side, QPixmap::fromImage(
                                         TrayIconPainter::compose(content_, picture_, percentage_, symbols_, side)));
        return it.value();
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        const int pixels = WholeNumber::coordinate(std::ceil(side * ratio), side);
        painter->drawPixmap(square, pixmap(QSize(pixels, pixels), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> out;
        for (int size : TrayIconPainter::sizes())
            out.append(QSize(size, size));
        return out;
    }

    QIconEngine* clone() const override { return new TrayIconEngine(*this); }
    QString key() const override { return QStringLiteral("PellwickTrayIcon"); }

private:
    MenuBarContent content_;
    MenuBarArtwork::Picture picture_;
    QString percentage_;
    const SystemSymbols& symbols_;
    QHash<int, QPixmap> drawn_;
};

}  // namespace

QIcon TrayIconPainter::icon(MenuBarContent content, const MenuBarArtwork::Picture& picture, const QString& percentage,
                            const SystemSymbols& symbols)
{
    return QIcon(new TrayIconEngine(content, picture, percentage, symbols));
}

}  // namespace pellwick
