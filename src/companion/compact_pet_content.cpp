// The companion as drawn inside her window: the layout and painting of her picture, bubble,
// CPU badge, gift button and drag handle, for her floating view.
#include "companion/compact_pet_content.h"

#include "art/character_views.h"
#include "art/system_symbols.h"
#include "core/localization.h"
#include "core/pet_sizing.h"
#include "core/velm_theme.h"
#include "core/whole_number.h"
#include "companion/pet_character_interaction.h"
#include "companion/pet_window.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

std::optional<double> pictureScale(double scale)
{
    const std::int64_t percent = WholeNumber::rounded(PetSizing::clamped(scale) * 100, 1e6);
    if (percent == 100)
        return 0.25;
    if (percent == 200)
        return 0.5;
    return std::nullopt;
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

// A spring answering in 0.4 s with damping fraction 0.6, from 0 to 1 over `progress` of its
// run (it passes 1 a little before it settles).
constexpr double springResponse = 0.4;
constexpr double springDamping = 0.6;
constexpr int springMs = 700;  // by then it is within a thousandth of its end

qreal spring(qreal progress)
{
    const double t = progress * springMs / 1000.0;
    const double w0 = 2 * std::numbers::pi / springResponse;
    const double decay = springDamping * w0;
    const double wd = w0 * std::sqrt(1 - springDamping * springDamping);
    return 1 - std::exp(-decay * t) * (std::cos(wd * t) + decay / wd * std::sin(wd * t));
}

// Every pixel of `mask` with any alpha, grown by `margin` pixels in each direction.
QRegion grownRegion(const QImage& mask, int margin)
{
    const int w = mask.width();
    const int h = mask.height();
    std::vector<quint8> on(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            on[static_cast<size_t>(y) * w + x] = qAlpha(line[x]) > 0;
    }
    // A square grows as a row pass then a column pass.
    std::vector<quint8> across(on.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!on[static_cast<size_t>(y) * w + x])
                continue;
            for (int d = std::max(0, x - margin); d <= std::min(w - 1, x + margin); ++d)
                across[static_cast<size_t>(y) * w + d] = 1;
        }
    }
    QImage grown(w, h, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!across[static_cast<size_t>(y) * w + x])
                continue;
            for (int d = std::max(0, y - margin); d <= std::min(h - 1, y + margin); ++d)
                reinterpret_cast<QRgb*>(grown.scanLine(d))[x] = 0xff000000u;
        }
    }
    return PetWindow::opaqueRegion(grown);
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
    // The 16-pixel gift symbol with 6 points of padding on every side.
    const int side = SystemSymbols::side + 2 * padding;
    return {side, side};
}

void PetGiftButton::setAppearance(double appearance)
{
    if (appearance == appearance_)
        return;
    appearance_ = appearance;
    update();
}

QRect PetGiftButton::symbolRect() const
{
    return QRect((width() - SystemSymbols::side) / 2, (height() - SystemSymbols::side) / 2, SystemSymbols::side,
                 SystemSymbols::side);
}

void PetGiftButton::paintEvent(QPaintEvent*)
{
    if (appearance_ <= 0)
        return;
    QPainter p(this);
    if (appearance_ < 1) {
        // Coming in or going out: smaller about its centre and faded (a spring's overshoot is
        // not drawn beyond the button's own size).
        p.setOpacity(appearance_);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(appearance_, appearance_);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintPixelFrame(p, frame, 3, VelmTheme::speech(), VelmTheme::edge(), 1);
    // The program's own gift picture, as every other place that shows a gift draws it.
    p.drawPixmap(symbolRect().topLeft(),
                 SystemSymbols::shared().pixmap(QStringLiteral("gift.fill"), VelmTheme::accent(), SystemSymbols::side,
                                                devicePixelRatioF()));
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
    gift_ = new PetGiftButton(this);
    gift_->hide();
    retranslate();
    connect(gift_, &QAbstractButton::clicked, this, [this] {
        if (openGift_)
            openGift_();
    });

    bubbleFade_ = new QVariantAnimation(this);
    bubbleFade_->setDuration(350);
    bubbleFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(bubbleFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        if (message_)
            bubbleOpacity_ = t;
        leavingOpacity_ = leavingStart_ * (1 - t);
        update(pixelRect(bubbleRect()).united(pixelRect(leavingRect_)).adjusted(-4, -4, 4, 4));
    });
    connect(bubbleFade_, &QVariantAnimation::finished, this, [this] {
        if (leavingBubble_.isNull())
            return;
        const QRect gone = pixelRect(leavingRect_).adjusted(-4, -4, 4, 4);
        leavingBubble_ = QImage();
        leavingRect_ = QRectF();
        leavingOpacity_ = 0;
        update(gone);
    });
    hoverFade_ = new QVariantAnimation(this);
    hoverFade_->setDuration(200);
    hoverFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverOpacity_ = v.toDouble();
        update(handleArea());
    });
    badgeFade_ = new QVariantAnimation(this);
    badgeFade_->setDuration(200);
    badgeFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(badgeFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        badgeOpacity_ = v.toDouble();
        update(pixelRect(badgeRect()).adjusted(-2, -2, 2, 2));
    });
    giftSpring_ = new QVariantAnimation(this);
    giftSpring_->setDuration(springMs);
    QEasingCurve springCurve;
    springCurve.setCustomType(spring);
    giftSpring_->setEasingCurve(springCurve);
    giftSpring_->setStartValue(0.0);
    giftSpring_->setEndValue(1.0);
    connect(giftSpring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double target = showsGift_ ? 1 : 0;
        gift_->setAppearance(giftFrom_ + (target - giftFrom_) * v.toDouble());
    });
    connect(giftSpring_, &QVariantAnimation::finished, this, [this] {
        gift_->setAppearance(showsGift_ ? 1 : 0);
        if (!showsGift_)
            gift_->hide();
    });
    place();
    // Her picture and prop tell of every change of what they show by repainting.
    if (picture_)
        watchPaints(picture_);
    watchPaints(prop_);
    gift_->installEventFilter(this);
}

CompactPetContent::~CompactPetContent() = default;

void CompactPetContent::retranslate()
{
    surface_->retranslate();
    surface_->setToolTip(L("클릭: CPU 관리 · 드래그: 캐릭터 이동"));
    gift_->setToolTip(L("선물 열기"));
    gift_->setAccessibleName(L("선물 열기"));
}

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
    if (badgeText(cpu_) == before)
        return;
    if (badgeShown() || badgeOpacity_ > 0)
        update(pixelRect(badgeRect()).adjusted(-40, -2, 40, 2));
    // Only a badge of another width changes where she takes the pointer.
    if (badgeShown() && badgeRect().width() != cutBadgeWidth_)
        scheduleCut();
}

void CompactPetContent::setMessage(const std::optional<QString>& message)
{
    if (message == message_)
        return;  // the same text does not replay the bubble
    const QRect before = pixelRect(bubbleRect()).united(pixelRect(leavingRect_));
    bubbleFade_->stop();
    // The bubble shown leaves as it is (from the opacity it has reached), while the new one
    // comes in; shown nowhere yet, both simply change.
    leavingBubble_ = QImage();
    leavingRect_ = QRectF();
    leavingOpacity_ = 0;
    if (message_ && isVisible() && bubbleOpacity_ > 0) {
        const QRectF r = bubbleRect();
        leavingBubble_ = bubblePicture(pixelRect(r));
        leavingRect_ = r;
        leavingStart_ = bubbleOpacity_;
        leavingOpacity_ = bubbleOpacity_;
    }
    message_ = message;
    bubblePicture_ = QImage();
    bubbleWidth_ = message_ ? std::ceil(QFontMetricsF(bubbleFont()).horizontalAdvance(*message_)) + 20 : 0;
    if (windowCutToDrawing()) {
        // Drawn solid, a fade would show nothing until half-way and then all at once: the
        // bubble comes and goes with its line.
        leavingBubble_ = QImage();
        leavingRect_ = QRectF();
        leavingOpacity_ = 0;
        bubbleOpacity_ = 1;
    } else {
        bubbleOpacity_ = message_ ? 0 : 1;
        if (isVisible() || message_) {
            bubbleFade_->setStartValue(0.0);
            bubbleFade_->setEndValue(1.0);
            bubbleFade_->start();
        }
    }
    update(before.united(pixelRect(bubbleRect())).adjusted(-4, -4, 4, 4));
    scheduleCut();
}

void CompactPetContent::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    bubblePicture_ = QImage();
    leavingBubble_ = QImage();
    leavingRect_ = QRectF();
    place();
    update();
    scheduleCut(true);
}

void CompactPetContent::setAlwaysShowCPU(bool always)
{
    if (always == alwaysShowCPU_)
        return;
    alwaysShowCPU_ = always;
    fadeBadge();
}

void CompactPetContent::fadeBadge()
{
    const double target = badgeShown() ? 1 : 0;
    if (badgeFade_->state() == QAbstractAnimation::Running && badgeFade_->endValue().toDouble() == target)
        return;
    badgeFade_->stop();
    if (!isVisible() || windowCutToDrawing()) {
        // Nothing shown yet, or drawn solid (where a fade would only show as a late jump):
        // the badge simply is as it should be.
        badgeOpacity_ = target;
        update(pixelRect(badgeRect()).adjusted(-2, -2, 2, 2));
    } else if (badgeOpacity_ != target) {
        badgeFade_->setStartValue(badgeOpacity_);
        badgeFade_->setEndValue(target);
        badgeFade_->start();
    }
    // Shown or not, the badge takes the pointer as it will stand.
    if (badgeShown() != (cutBadgeWidth_ >= 0))
        scheduleCut();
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
    giftSpring_->stop();
    // A leaving button takes no press; it is hidden once it has gone.
    gift_->setEnabled(gift);
    if (gift) {
        gift_->show();
        gift_->raise();
    }
    if (!isVisible() || windowCutToDrawing()) {
        gift_->setAppearance(gift ? 1 : 0);
        gift_->setVisible(gift);
    } else {
        giftFrom_ = std::clamp(gift_->appearance(), 0.0, 1.0);
        if (gift && giftFrom_ >= 1)
            giftFrom_ = 0;  // shown anew after it went
        gift_->setAppearance(giftFrom_);
        giftSpring_->start();
    }
    scheduleCut();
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
    const std::optional<double> exact = CompactPetLayout::pictureScale(scale_);
    if (auto* pose = qobject_cast<PetPoseView*>(picture_))
        pose->setPictureScale(exact);
    prop_->setWholeArtPixels(exact.has_value());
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
    if (cutting_)
        return;
    QPainter p(this);
    // A bubble coming in or going out is drawn smaller about its bottom edge (from 0.92) and
    // faded; at rest it is drawn as it is.
    const auto drawBubble = [&p](const QImage& bubble, const QRectF& r, double opacity) {
        if (opacity < 1) {
            p.setOpacity(opacity);
            const double s = 0.92 + 0.08 * opacity;
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(r.center().x(), r.bottom());
            p.scale(s, s);
            p.translate(-r.center().x(), -r.bottom());
        }
        p.drawImage(pixelRect(r).topLeft(), bubble);
        p.resetTransform();
        p.setOpacity(1);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    };
    if (!leavingBubble_.isNull() && leavingOpacity_ > 0)
        drawBubble(leavingBubble_, leavingRect_, leavingOpacity_);
    if (message_) {
        const QRectF r = bubbleRect();
        drawBubble(bubblePicture(pixelRect(r)), r, bubbleOpacity_);
    }
    const double badgeOpacity = badgeOpacity_;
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
        // Faint where the desktop shows through; drawn solid, a pixel under half opacity would
        // not show at all, so the bar is drawn in its full colour there.
        QColor handle = VelmTheme::edge();
        handle.setAlphaF(static_cast<float>((windowCutToDrawing() ? 1.0 : 0.35) * hoverOpacity_));
        p.fillRect(centred(geometry_.handle, {CompactPetLayout::handleWidth, CompactPetLayout::handleHeight}), handle);
    }
}

void CompactPetContent::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    hoverFade_->stop();
    if (!isVisible() || windowCutToDrawing()) {
        hoverOpacity_ = hovering ? 1.0 : 0.0;
        update(handleArea());
    } else {
        hoverFade_->setStartValue(hoverOpacity_);
        hoverFade_->setEndValue(hovering ? 1.0 : 0.0);
        hoverFade_->start();
    }
    fadeBadge();
}

void CompactPetContent::recheckHover()
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const bool onHer = inputRegion_.isEmpty() ? rect().contains(pointer) : inputRegion_.contains(pointer);
    if (hovering_ && !onHer)
        setHovering(false);
}

QRect CompactPetContent::handleArea() const
{
    return pixelRect(centred(geometry_.handle, {CompactPetLayout::handleWidth, CompactPetLayout::handleHeight}));
}

void CompactPetContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Her window cut to what it draws needs no region of hers; once a compositor takes over
    // again it does.
    if (auto* w = qobject_cast<PetWindow*>(window()); w && !cutWatch_) {
        cutWatch_ = true;
        connect(w, &PetWindow::shapeChanged, this, [this] { scheduleCut(true); });
    }
    scheduleCut(true);
}

void CompactPetContent::watchPaints(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool CompactPetContent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // The gift button counts where it stands, not as drawn half-way through its spring.
        if (watched == gift_)
            return cutting_;
        if (!cutting_)
            scheduleCut(true);
    } else if (event->type() == QEvent::ChildAdded && watched != gift_) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watchPaints(child);
    }
    return QWidget::eventFilter(watched, event);
}

bool CompactPetContent::windowCutToDrawing() const
{
    const auto* w = qobject_cast<const PetWindow*>(window());
    return w && w->shape().has_value();
}

void CompactPetContent::scheduleCut(bool picture)
{
    pictureStale_ = pictureStale_ || picture;
    // Once the current event is handled: a change of several parts at once cuts once.
    if (cutPending_ || !isVisible() || windowCutToDrawing())
        return;
    cutPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        cutPending_ = false;
        if (isVisible() && !windowCutToDrawing())
            cutInput();
    }, Qt::QueuedConnection);
}

void CompactPetContent::cutInput()
{
    ++inputCutCount_;
    if (pictureStale_) {
        pictureStale_ = false;
        // Her picture and prop as they are drawn now, without the parts this view paints itself
        // or the gift button: the picture's own repaints are what calls for a new reading.
        // Only their box is read, with room around it to grow into.
        QRect box = prop_->geometry();
        if (picture_)
            box |= picture_->geometry();
        box &= rect();
        QImage drawn(box.size() + QSize(2 * inputMargin, 2 * inputMargin), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        cutting_ = true;
        p.drawPixmap(inputMargin, inputMargin, grab(box));
        cutting_ = false;
        p.end();
        pictureRegion_ = grownRegion(drawn, inputMargin).translated(box.topLeft() - QPoint(inputMargin, inputMargin));
    }
    // The other parts where they stand once their transitions end.
    QRegion region = pictureRegion_;
    const auto add = [&region](const QRectF& part) {
        region += pixelRect(part).adjusted(-inputMargin, -inputMargin, inputMargin, inputMargin);
    };
    if (message_)
        add(bubbleRect());
    cutBadgeWidth_ = badgeShown() ? badgeRect().width() : -1;
    if (badgeShown())
        add(badgeRect());
    if (showsGift_)
        add(QRectF(gift_->geometry()));
    add(QRectF(handleArea()));
    inputRegion_ = region & rect();
    if (auto* w = qobject_cast<PetWindow*>(window()))
        w->setInputRegion(inputRegion_.translated(mapTo(w, QPoint(0, 0))));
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
