// The small props drawn beside the first companion, the store that shows one for a moment and
// its view; for her compact content and floating view.
#include "art/pet_prop_store.h"

#include "art/picture_scaling.h"
#include "art/unpooled_image.h"
#include "core/whole_number.h"
#include "growth/vessa_rewards.h"
#include "platform/resource_bundle.h"

#include <QImageReader>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace pellwick {

namespace PetProps {

const std::array<PetProp, 3>& allCases()
{
    static const std::array<PetProp, 3> cases{PetProp::fan, PetProp::iceCream, PetProp::mug};
    return cases;
}

int rawValue(PetProp prop) { return static_cast<int>(prop); }

std::optional<PetProp> fromRawValue(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<PetProp>(raw);
}

int level(PetProp prop)
{
    switch (prop) {
    case PetProp::fan: return VessaRewards::miniFan;
    case PetProp::iceCream: return VessaRewards::iceCream;
    case PetProp::mug: return VessaRewards::morningMug;
    }
    return VessaRewards::miniFan;
}

std::optional<PetProp> ambient(ThermalMood mood, int level)
{
    if (mood == ThermalMood::warm && level >= VessaRewards::miniFan)
        return PetProp::fan;
    return std::nullopt;
}

}  // namespace PetProps

PetPropStore::PetPropStore(Scheduler& scheduler, const ResourceBundle& bundle, QObject* parent)
    : QObject(parent), scheduler_(scheduler), bundle_(bundle)
{
}

PetPropStore& PetPropStore::shared()
{
    static PetPropStore* store = new PetPropStore(TimerScheduler::shared(), FolderResourceBundle::shared());
    return *store;
}

void PetPropStore::setMoment(std::optional<PetProp> prop)
{
    moment_ = prop;
    emit momentChanged(moment_);
}

void PetPropStore::show(PetProp prop, double seconds)
{
    setMoment(prop);
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
    clearTask_.reset();
    if (std::isinf(seconds) && seconds > 0)
        return;  // held until cleared
    const double delay = seconds >= 0 ? seconds : 0.0;  // NaN and negatives clear at once
    clearTask_ = scheduler_.schedule(delay, [this] {
        clearTask_.reset();
        setMoment(std::nullopt);
    });
}

void PetPropStore::clear()
{
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
    clearTask_.reset();
    setMoment(std::nullopt);
}

QImage PetPropStore::image(PetProp prop)
{
    if (const auto it = images_.find(prop); it != images_.end())
        return it->second;
    const QString path = bundle_.path(PetProps::resource(), QStringLiteral("png"));
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path, "png");
    const QImage sheet = reader.read();
    if (sheet.isNull() || sheet.width() != 3 * PetProps::cell || sheet.height() != PetProps::cell)
        return QImage();
    const QImage rgba = convertedUnpooled(sheet, QImage::Format_RGBA8888_Premultiplied);
    for (PetProp each : PetProps::allCases()) {
        const QImage cut = rgba.copy(PetProps::rawValue(each) * PetProps::cell, 0, PetProps::cell, PetProps::cell);
        if (cut.isNull())
            images_.erase(each);
        else
            images_[each] = cut;
    }
    const auto it = images_.find(prop);
    return it == images_.end() ? QImage() : it->second;
}

PetPropView::PetPropView(PetPropStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(250);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
}

void PetPropView::setProp(std::optional<PetProp> prop)
{
    if (prop == prop_)
        return;
    prop_ = prop;
    if (isVisible() && prop_) {
        opacity_ = 0.0;
        fade_->stop();
        fade_->start();
    } else {
        opacity_ = 1.0;
    }
    update();
}

QRectF PetPropView::propRect(QSizeF size)
{
    const double side = 0.3 * size.width();
    const QPointF centre(size.width() - 0.55 * side, size.height() - 0.62 * side);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

void PetPropView::setWholeArtPixels(bool whole)
{
    if (whole == wholeArtPixels_)
        return;
    wholeArtPixels_ = whole;
    update();
}

QRectF PetPropView::wholePixelRect(QSizeF size, QSize pictureSize, int artPixel, double devicePixelRatio)
{
    const QRectF square = propRect(size);
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    if (pictureSize.isEmpty() || artPixel < 1 || square.isEmpty())
        return QRectF();
    // Screen pixels per art pixel: the whole number nearest to what the square asks for.
    const double artPixels = static_cast<double>(pictureSize.width()) / artPixel;
    const double wanted = square.width() * ratio / artPixels;
    const double each = std::round(wanted);
    if (!(each >= 1) || std::abs(each - wanted) > 0.15 * wanted)
        return QRectF();
    const QSizeF shown(artPixels * each / ratio, static_cast<double>(pictureSize.height()) / artPixel * each / ratio);
    const auto corner = [ratio](double centre, double extent) {
        return WholeNumber::coordinate((centre - extent / 2) * ratio) / ratio;
    };
    return QRectF(corner(square.center().x(), shown.width()), corner(square.center().y(), shown.height()), shown.width(),
                  shown.height());
}

void PetPropView::paintEvent(QPaintEvent*)
{
    if (!prop_)
        return;
    const QImage picture = store_.image(*prop_);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    if (wholeArtPixels_) {
        const double ratio = devicePixelRatioF();
        if (scaled_.key != picture.cacheKey()) {
            // Props are drawn enlarged by a whole number; the art pixel is read off the picture
            // once, so a redrawn sheet of another grid still lands on whole pixels.
            scaled_ = {picture.cacheKey(), PictureScaling::artGrid(picture, 16), QSize(), QImage()};
        }
        const QRectF target = wholePixelRect(QSizeF(size()), picture.size(), scaled_.artPixel, ratio);
        const QSize device = WholeNumber::size(target.size() * ratio);
        if (!device.isEmpty()) {
            if (scaled_.device != device) {
                scaled_.image = PictureScaling::scaled(picture, device, PictureScaling::Sampling::nearest);
                scaled_.image.setDevicePixelRatio(ratio);
                scaled_.device = device;
            }
            painter.drawImage(target.topLeft(), scaled_.image);
            return;
        }
    }
    drawImageSmoothly(painter, propRect(QSizeF(size())), picture);
}

}  // namespace pellwick
