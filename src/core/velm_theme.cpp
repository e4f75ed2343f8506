// The shared colours, fonts and pixel-art frame, for the style folder and every window.
#include "core/velm_theme.h"

#include "platform/resource_bundle.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellwick {

namespace VelmTheme {

QColor color(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                           static_cast<int>(rgb & 0xFF));
}

#define PELLWICK_VELM_TOKEN(name, value)       \
    const QColor& name()                       \
    {                                          \
        static const QColor token = (value);   \
        return token;                          \
    }

PELLWICK_VELM_TOKEN(ink, color(0x373754))
PELLWICK_VELM_TOKEN(muted, color(0x756C86))
PELLWICK_VELM_TOKEN(accent, color(0x6B4CAC))
PELLWICK_VELM_TOKEN(sky, color(0xE3EDFA))
PELLWICK_VELM_TOKEN(paper, color(0xF8F5FF))
PELLWICK_VELM_TOKEN(lavender, color(0xDDD1EF))
PELLWICK_VELM_TOKEN(mint, color(0xE4F0E9))
PELLWICK_VELM_TOKEN(edge, color(0x8A7E9E))
PELLWICK_VELM_TOKEN(line, color(0xD0C8DF))
PELLWICK_VELM_TOKEN(speech, color(0xFFF8E7))
PELLWICK_VELM_TOKEN(cool, color(0x677CA9))
PELLWICK_VELM_TOKEN(calm, color(0x47745F))
PELLWICK_VELM_TOKEN(warm, color(0x946127))
PELLWICK_VELM_TOKEN(hot, color(0xB54D63))
PELLWICK_VELM_TOKEN(ember, QColor::fromRgbF(1.0f, 0.82f, 0.35f))
PELLWICK_VELM_TOKEN(flame, QColor::fromRgbF(1.0f, 0.39f, 0.18f))
PELLWICK_VELM_TOKEN(soot, QColor::fromRgbF(0.18f, 0.13f, 0.11f))

#undef PELLWICK_VELM_TOKEN

const QColor& pressureColor(double totalPercent)
{
    // Strict comparisons; NaN fails every one of them and lands on hot.
    if (totalPercent < 100)
        return calm();
    if (totalPercent < 300)
        return cool();
    if (totalPercent < 600)
        return warm();
    return hot();
}

QColor characterTint(MuseCharacter character)
{
    switch (character) {
    case MuseCharacter::blonde:
        return color(0xFAEED4);
    case MuseCharacter::midnight:
        return color(0xE0E8F5);
    case MuseCharacter::lavender:
        return color(0xE5DCEE);
    case MuseCharacter::chestnut:
        return color(0xEEE2D6);
    case MuseCharacter::rose:
        break;
    }
    return color(0xF2E1E9);
}

const QString& pixelFontResourceName()
{
    static const QString name = QStringLiteral("Silkscreen-Regular");
    return name;
}

HeadingFontSpec headingSpec(int pixelSize, AppLanguage language, const QString& pixelFamily)
{
    HeadingFontSpec spec;
    spec.pixelSize = std::max(1, pixelSize);
    if (language == AppLanguage::english && !pixelFamily.isEmpty()) {
        spec.family = pixelFamily;
        spec.weight = QFont::Normal;
        spec.pixelFont = true;
    } else {
        spec.weight = QFont::DemiBold;
    }
    return spec;
}

QString registerPixelFont(const ResourceBundle& bundle)
{
    const QString file = bundle.path(pixelFontResourceName(), QStringLiteral("ttf"));
    if (file.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QString pixelFontFamily()
{
    // Registered once per process, whoever asks first, and only once the application that owns
    // the font database exists; a failed registration is final for this run.
    static QString family;
    static std::mutex mutex;
    static bool attempted = false;
    const std::lock_guard lock(mutex);
    if (!attempted && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        attempted = true;
        family = registerPixelFont(FolderResourceBundle::shared());
    }
    return family;
}

QFont font(const HeadingFontSpec& spec)
{
    QFont f;
    if (!spec.family.isEmpty())
        f = QFont(spec.family);
    f.setPixelSize(std::max(1, spec.pixelSize));
    f.setWeight(spec.weight);
    return f;
}

QFont heading(int pixelSize)
{
    const AppLanguage language = L10n::language();
    const QString family = language == AppLanguage::english ? pixelFontFamily() : QString();
    return font(headingSpec(pixelSize, language, family));
}

}  // namespace VelmTheme

double VelmPixelShape::effectiveCut(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    const double wanted = cut > 0 ? cut : 0.0;  // NaN and negative cuts count as 0
    if (!std::isfinite(half) || half <= 0)
        return 0;
    return std::min(wanted, half);
}

std::array<QPointF, 12> VelmPixelShape::points(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    const double c = effectiveCut(r);
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    return {QPointF(x0 + c, y0), QPointF(x1 - c, y0), QPointF(x1 - c, y0 + c), QPointF(x1, y0 + c),
            QPointF(x1, y1 - c), QPointF(x1 - c, y1 - c), QPointF(x1 - c, y1),  QPointF(x0 + c, y1),
            QPointF(x0 + c, y1 - c), QPointF(x0, y1 - c), QPointF(x0, y0 + c), QPointF(x0 + c, y0 + c)};
}

QPainterPath VelmPixelShape::path(const QRectF& rect) const
{
    const auto corners = points(rect);
    QPainterPath p;
    p.moveTo(corners[0]);
    for (std::size_t i = 1; i < corners.size(); ++i)
        p.lineTo(corners[i]);
    p.closeSubpath();
    return p;
}

VelmButtonAppearance VelmButtonStyle::appearance(bool enabled, bool pressed) const
{
    VelmButtonAppearance a;
    a.fontWeight = QFont::Medium;
    a.fontPixelSize = 12;
    a.padding = QMarginsF(13, 9, 13, 9);
    a.textColor = prominent ? QColor(Qt::white) : VelmTheme::ink();
    a.fill = prominent ? VelmTheme::accent() : VelmTheme::paper();
    a.outline = VelmTheme::edge();
    a.outlineWidth = 1;
    a.cut = 3;
    a.opacity = !enabled ? 0.45 : (pressed ? 0.78 : 1.0);
    return a;
}

QFont VelmButtonStyle::labelFont() const
{
    const VelmButtonAppearance a = appearance(true, false);
    QFont f;
    f.setPixelSize(a.fontPixelSize);
    f.setWeight(a.fontWeight);
    return f;
}

void paintPixelFrame(QPainter& painter, const QRectF& rect, double cut, const QColor& fill, const QColor& outline,
                     double outlineWidth, double outlineOpacity)
{
    const VelmPixelShape shape(cut);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(shape.path(rect), fill);
    if (outlineWidth > 0 && std::isfinite(outlineWidth)) {
        // Centre the stroke half a line inside the rectangle so it lands on whole pixels.
        const double inset = outlineWidth / 2;
        const QRectF inner = rect.normalized().adjusted(inset, inset, -inset, -inset);
        if (inner.width() >= 0 && inner.height() >= 0) {
            QPen pen(outline, outlineWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setOpacity(painter.opacity() * std::clamp(outlineOpacity, 0.0, 1.0));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(VelmPixelShape(std::max(0.0, shape.effectiveCut(rect) - inset)).path(inner));
        }
    }
    painter.restore();
}

void paintVelmPanel(QPainter& painter, const QRectF& rect, const VelmPanelStyle& style)
{
    paintPixelFrame(painter, rect, style.cut, style.fill, style.outline, style.outlineWidth, style.outlineOpacity);
}

void paintVelmButton(QPainter& painter, const QRectF& rect, const VelmButtonStyle& style, bool enabled, bool pressed,
                     const QString& text)
{
    const VelmButtonAppearance a = style.appearance(enabled, pressed);
    painter.save();
    painter.setOpacity(painter.opacity() * a.opacity);
    paintPixelFrame(painter, rect, a.cut, a.fill, a.outline, a.outlineWidth);
    painter.setPen(a.textColor);
    painter.setFont(style.labelFont());
    painter.drawText(rect.marginsRemoved(a.padding), Qt::AlignCenter | Qt::TextShowMnemonic, text);
    painter.restore();
}

}  // namespace pellwick
