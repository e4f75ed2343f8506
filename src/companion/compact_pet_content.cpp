// The companion as drawn inside her window: the layout and painting of her picture, bubble,
// CPU badge, gift button and drag handle, for her floating view.
#include "companion/compact_pet_content.h"

#include "core/localization.h"
#include "core/pet_sizing.h"
#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "companion/pet_character_interaction.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace pellwick {

namespace CompactPetLayout {

Geometry geometry(double scale)
{
    Geometry g;
    g.panel = PetSizing::panel(scale);
    g.canvas = PetSizing::canvas(scale);
    const double W = g.panel.width();
    const double H = g.panel.height();
    const double w = g.canvas.width();
    const double h = g.canvas.height();
    g.bubble = {W / 2, 15};
    g.companion = {W / 2, h / 2 + 36};
    g.gift = {W / 2 - w / 2 + 4, h * 0.62 + 36};
    g.badge = {W / 2, h + 50};
    g.handle = {W / 2, H - 10};
    return g;
}

}  // namespace CompactPetLayout

namespace {

QRectF centred(QPointF centre, QSizeF size)
{
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

QRect pixelRect(const QRectF& r)
{
    return QRect(static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top())),
                 static_cast<int>(std::ceil(r.width())), static_cast<int>(std::ceil(r.height())));
}

}  // namespace

PetGiftButton::PetGiftButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("companionGiftButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PetGiftButton::sizeHint() const
{
    return {27, 27};  // a 15-point symbol with 6 points of padding on every side
}

void PetGiftButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintPixelFrame(p, frame, 3, VelmTheme::speech(), VelmTheme::edge(), 1);
    // A gift box drawn in whole pixels: lid, body and the ribbon crossing both.
    const QColor accent = VelmTheme::accent();
    const int s = 15;
    const int ox = (width() - s) / 2;
    const int oy = (height() - s) / 2;
    p.fillRect(ox + 1, oy + 4, 13, 4, accent);        // lid
    p.fillRect(ox + 2, oy + 8, 11, 7, accent);        // body
    p.fillRect(ox + 6, oy + 4, 3, 11, VelmTheme::speech());  // ribbon
    p.fillRect(ox + 3, oy + 1, 3, 3, accent);         // bow
    p.fillRect(ox + 9, oy + 1, 3, 3, accent);
    if (hasFocus()) {
        p.setPen(QPen(VelmTheme::accent(), 1, Qt::DotLine));
        p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    }
}

CompactPetContent::CompactPetContent(QWidget* picture, PetPropStore& props, QWidget* parent)
    : QWidget(parent), picture_(picture)
{
    setObjectName(QStringLiteral("companionContent"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(false);
    if (picture_) {
        picture_->setParent(this);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    prop_ = new PetPropView(props, this);
    prop_->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface_ = new PetCharacterInteractionView(this);
    surface_->setToolTip(L("클릭: CPU 관리 · 드래그: 캐릭터 이동"));
    gift_ = new PetGiftButton(this);
    gift_->setToolTip(L("선물 열기"));
    gift_->setAccessibleName(L("선물 열기"));
    gift_->hide();
    connect(gift_, &QAbstractButton::clicked, this, [this] {
        if (openGift_)
            openGift_();
    });

    bubbleFade_ = new QVariantAnimation(this);
    bubbleFade_->setDuration(350);
    bubbleFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(bubbleFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        bubbleOpacity_ = v.toDouble();
        update(pixelRect(bubbleRect()).adjusted(-4, -4, 4, 4));
    });
    hoverFade_ = new QVariantAnimation(this);
    hoverFade_->setDuration(200);
    hoverFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverOpacity_ = v.toDouble();
        update();
    });
    place();
}

CompactPetContent::~CompactPetContent() = default;

QString CompactPetContent::badgeText(double cpu)
{
    return QStringLiteral("CPU ") + QString::number(WholeNumber::rounded(cpu, 1e9)) + QLatin1Char('%');
}

QFont CompactPetContent::bubbleFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont CompactPetContent::badgeFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

void CompactPetContent::setCpu(double cpu)
{
    if (cpu == cpu_)
        return;
    const QString before = badgeText(cpu_);
    cpu_ = cpu;
    if (badgeText(cpu_) != before && (badgeShown() || hoverOpacity_ > 0))
        update(pixelRect(badgeRect()).adjusted(-40, -2, 40, 2));
}

void CompactPetContent::setMessage(const std::optional<QString>& message)
{
    if (message == message_)
        return;  // the same text does not replay the bubble
    const QRect before = pixelRect(bubbleRect());
    message_ = message;
    bubblePicture_ = QImage();
    bubbleWidth_ = message_ ? std::ceil(QFontMetricsF(bubbleFont()).horizontalAdvance(*message_)) + 20 : 0;
    if (message_) {
        bubbleFade_->stop();
        bubbleFade_->setStartValue(0.0);
        bubbleFade_->setEndValue(1.0);
        bubbleOpacity_ = 0;
        bubbleFade_->start();
    }
    update(before.united(pixelRect(bubbleRect())).adjusted(-4, -4, 4, 4));
}

void CompactPetContent::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    bubblePicture_ = QImage();
    place();
    update();
}

void CompactPetContent::setAlwaysShowCPU(bool always)
{
    if (always == alwaysShowCPU_)
        return;
    alwaysShowCPU_ = always;
    hoverOpacity_ = badgeShown() ? 1 : 0;
    update();
}

void CompactPetContent::setProp(std::optional<PetProp> prop)
{
    prop_->setProp(prop);
}

void CompactPetContent::setGift(bool gift)
{
    if (gift == showsGift_)
        return;
    showsGift_ = gift;
    gift_->setVisible(gift);
    if (gift)
        gift_->raise();
}

void CompactPetContent::setOpenDashboard(std::function<void()> action)
{
    surface_->setOnClick(std::move(action));
}

void CompactPetContent::setOpenGift(std::function<void()> action)
{
    openGift_ = std::move(action);
}

void CompactPetContent::place()
{
    geometry_ = CompactPetLayout::geometry(scale_);
    setFixedSize(geometry_.panel.toSize());
    const QRect box = pixelRect(centred(geometry_.companion, geometry_.canvas));
    if (picture_)
        picture_->setGeometry(box);
    prop_->setGeometry(box);
    surface_->setGeometry(box);
    gift_->setGeometry(pixelRect(centred(geometry_.gift, QSizeF(gift_->sizeHint()))));
    surface_->raise();
    gift_->raise();
}

QRectF CompactPetContent::bubbleRect() const
{
    if (!message_)
        return {};
    return centred(geometry_.bubble, QSizeF(bubbleWidth_, 14 + 8));
}

const QImage& CompactPetContent::bubblePicture(const QRect& area)
{
    const qreal ratio = devicePixelRatioF();
    if (bubblePicture_.isNull() || bubblePicture_.devicePixelRatio() != ratio ||
        bubblePicture_.deviceIndependentSize() != QSizeF(area.size())) {
        const QSize pixels(WholeNumber::coordinate(std::ceil(area.width() * ratio)),
                           WholeNumber::coordinate(std::ceil(area.height() * ratio)));
        bubblePicture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        bubblePicture_.setDevicePixelRatio(ratio);
        bubblePicture_.fill(Qt::transparent);
        QPainter p(&bubblePicture_);
        p.translate(-area.topLeft());
        const QRectF r = bubbleRect();
        paintPixelFrame(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 3, VelmTheme::speech(), VelmTheme::edge(), 1);
        p.setFont(bubbleFont());
        p.setPen(VelmTheme::ink());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, *message_);
    }
    return bubblePicture_;
}

QRectF CompactPetContent::badgeRect() const
{
    const QFontMetricsF metrics(badgeFont());
    const QSizeF size(std::ceil(metrics.horizontalAdvance(badgeText(cpu_))) + 18, std::ceil(metrics.height()) + 8);
    return centred(geometry_.badge, size);
}

void CompactPetContent::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (message_) {
        const QRectF r = bubbleRect();
        const QRect area = pixelRect(r);
        const QImage& bubble = bubblePicture(area);
        if (bubbleOpacity_ < 1) {
            p.setOpacity(bubbleOpacity_);
            // Scale in from 0.92, anchored at the bottom, as the bubble fades in.
            const double s = 0.92 + 0.08 * bubbleOpacity_;
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(r.center().x(), r.bottom());
            p.scale(s, s);
            p.translate(-r.center().x(), -r.bottom());
        }
        p.drawImage(area.topLeft(), bubble);
        p.resetTransform();
        p.setOpacity(1);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    const double badgeOpacity = alwaysShowCPU_ ? 1.0 : hoverOpacity_;
    if (badgeOpacity > 0) {
        const QRectF r = badgeRect();
        p.setOpacity(badgeOpacity);
        paintPixelFrame(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 2, VelmTheme::lavender(), VelmTheme::edge(), 1);
        p.setFont(badgeFont());
        p.setPen(VelmTheme::ink());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, badgeText(cpu_));
        p.setOpacity(1);
    }
    if (hoverOpacity_ > 0) {
        QColor handle = VelmTheme::edge();
        handle.setAlphaF(static_cast<float>(0.35 * hoverOpacity_));
        p.fillRect(centred(geometry_.handle, {CompactPetLayout::handleWidth, CompactPetLayout::handleHeight}), handle);
    }
}

void CompactPetContent::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    hoverFade_->stop();
    hoverFade_->setStartValue(hoverOpacity_);
    hoverFade_->setEndValue(hovering ? 1.0 : 0.0);
    hoverFade_->start();
}

void CompactPetContent::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void CompactPetContent::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

// A press on an empty part drags the whole window, as the companion's own surface does, but
// never clicks.
void CompactPetContent::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !window() || window() == this) {
        QWidget::mousePressEvent(event);
        return;
    }
    backgroundDrag_ = std::make_unique<PetDragSession>(
        PetDragSession{event->globalPosition(), windowOriginAt(this, event), false});
    event->accept();
}

void CompactPetContent::mouseMoveEvent(QMouseEvent* event)
{
    if (!backgroundDrag_ || !window() || window() == this)
        return;
    if (const std::optional<QPointF> o = backgroundDrag_->origin(event->globalPosition()))
        window()->move(o->toPoint());
}

void CompactPetContent::mouseReleaseEvent(QMouseEvent* event)
{
    if (backgroundDrag_ && window() && window() != this) {
        if (const std::optional<QPointF> o = backgroundDrag_->origin(event->globalPosition()))
            window()->move(o->toPoint());
    }
    backgroundDrag_.reset();
}

bool CompactPetContent::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRectF handleArea = centred(geometry_.handle, {CompactPetLayout::handleWidth + 16, 16});
        if (handleArea.contains(help->pos()))
            QToolTip::showText(help->globalPos(), L("캐릭터나 빈 공간을 드래그해 이동"), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::FontChange && message_) {
        bubbleWidth_ = std::ceil(QFontMetricsF(bubbleFont()).horizontalAdvance(*message_)) + 20;
        bubblePicture_ = QImage();
    }
    return QWidget::event(event);
}

}  // namespace pellwick
