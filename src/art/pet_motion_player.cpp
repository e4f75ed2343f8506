// The first companion's short animations (wave, stretch): their sheets, when one may play, the
// player and its view; driven by her window and the composition root.
#include "art/pet_motion_player.h"

#include "art/dressup_tint.h"
#include "art/pet_outfit_store.h"
#include "art/picture_scaling.h"
#include "art/static_character_artwork.h"
#include "art/unpooled_image.h"
#include "core/enum_names.h"
#include "core/whole_number.h"
#include "growth/dressup_store.h"
#include "platform/resource_bundle.h"

#include <QPainter>
#include <QPointer>

namespace pellwick {

namespace PetMotions {

namespace {
constexpr auto names = enumNames<PetMotion>({"wave", "stretch"});
}  // namespace

const std::array<PetMotion, 2>& allCases() { return names.cases(); }
QString rawValue(PetMotion motion) { return names.name(motion); }
std::optional<PetMotion> fromRawValue(const QString& raw) { return names.value(raw); }

const std::vector<int>& sequence(PetMotion motion)
{
    static const std::vector<int> wave{0, 1, 2, 3, 4, 5, 4, 5, 6, 7};
    static const std::vector<int> stretch{0, 1, 2, 3, 4, 4, 5, 6, 6, 7};
    return motion == PetMotion::wave ? wave : stretch;
}

double frameSeconds(PetMotion motion) { return motion == PetMotion::wave ? 0.14 : 0.2; }

double duration(PetMotion motion) { return static_cast<double>(sequence(motion).size()) * frameSeconds(motion); }

std::optional<QString> resource(PetMotion motion, MuseCharacter character, PetOutfit outfit)
{
    if (character != MuseCharacter::blonde)
        return std::nullopt;
    return QStringLiteral("thermal-muse-motion-") + rawValue(motion) + PetOutfits::motionSuffix(outfit) +
           QStringLiteral("-v1");
}

}  // namespace PetMotions

namespace PetMotionLayout {

std::vector<QImage> loadFrames(const QString& resource, const ResourceBundle& bundle, const DressupLook& look)
{
    const QImage sheet = DressupTint::loadSheet(resource, bundle, look);
    const int cw = static_cast<int>(cell.width());
    const int ch = static_cast<int>(cell.height());
    if (sheet.isNull() || sheet.width() != PetMotions::frameCount * cw || sheet.height() != ch)
        return {};
    const QImage rgba = convertedUnpooled(sheet, QImage::Format_RGBA8888_Premultiplied);
    std::vector<QImage> frames;
    for (int i = 0; i < PetMotions::frameCount; ++i) {
        QImage cut = rgba.copy(i * cw, 0, cw, ch);
        if (cut.isNull())
            return {};
        frames.push_back(std::move(cut));
    }
    return frames;
}

}  // namespace PetMotionLayout

PetMotionPlayer::PetMotionPlayer(Scheduler& scheduler, const ResourceBundle& bundle, OutfitProvider outfit,
                                 LookProvider look, std::function<void()> clearPose, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , bundle_(bundle)
    , outfit_(std::move(outfit))
    , look_(std::move(look))
    , clearPose_(std::move(clearPose))
    , conditions_([](PetMotion) {
        PetMotionConditions c;
        c.petVisible = false;
        return c;
    })
    , character_([] { return MuseCharacter::blonde; })
{
}

PetMotionPlayer::~PetMotionPlayer()
{
    if (task_)
        scheduler_.cancel(*task_);
    if (clearTask_)
        scheduler_.cancel(*clearTask_);
}

PetMotionPlayer& PetMotionPlayer::shared()
{
    static PetMotionPlayer* player = new PetMotionPlayer(
        TimerScheduler::shared(), FolderResourceBundle::shared(),
        [](MuseCharacter c) { return PetOutfitStore::shared().outfit(c); }, [] { return DressupStore::shared().look(); },
        nullptr);
    return *player;
}

PetMotionConditions PetMotionPlayer::conditions(PetMotion motion) const
{
    PetMotionConditions c = conditions_ ? conditions_(motion) : PetMotionConditions{};
    if (reduceMotion_ && reduceMotion_())
        c.reduceMotion = true;
    if (lowPower_ && lowPower_())
        c.lowPower = true;
    return c;
}

void PetMotionPlayer::setFrame(const QImage& frame)
{
    if (frame.cacheKey() == frame_.cacheKey() && frame.isNull() == frame_.isNull())
        return;
    frame_ = frame;
    emit frameChanged(frame_);
}

void PetMotionPlayer::setCurrent(std::optional<PetMotion> motion)
{
    if (motion == current_)
        return;
    current_ = motion;
    emit currentChanged(current_);
}

bool PetMotionPlayer::play(PetMotion motion, const ResourceBundle* bundle)
{
    if (current_)
        return false;
    if (!conditions(motion).canPlay())
        return false;
    const MuseCharacter character = character_ ? character_() : MuseCharacter::blonde;
    const PetOutfit outfit = outfit_ ? outfit_(character) : PetOutfit::classic;
    const std::optional<QString> name = PetMotions::resource(motion, character, outfit);
    if (!name)
        return false;
    const DressupLook look = character == MuseCharacter::blonde && look_ ? look_() : DressupLook();
    std::vector<QImage> frames = PetMotionLayout::loadFrames(*name, bundle ? *bundle : bundle_, look);
    if (frames.empty())
        return false;

    const quint64 run = ++run_;
    setCurrent(motion);
    if (clearPose_)
        clearPose_();
    const std::vector<int>& order = PetMotions::sequence(motion);
    setFrame(frames[static_cast<size_t>(order.front())]);
    QPointer<PetMotionPlayer> self(this);
    task_ = scheduler_.schedule(PetMotions::frameSeconds(motion), [self, motion, frames, run] {
        if (self)
            self->step(motion, frames, 1, run);
    });
    return true;
}

void PetMotionPlayer::step(PetMotion motion, std::vector<QImage> frames, size_t index, quint64 run)
{
    if (run != run_)
        return;  // stopped meanwhile
    task_.reset();
    const std::vector<int>& order = PetMotions::sequence(motion);
    if (index >= order.size()) {
        finish();
        return;
    }
    if (!conditions(motion).canPlay()) {
        finish();
        return;
    }
    setFrame(frames[static_cast<size_t>(order[index])]);
    QPointer<PetMotionPlayer> self(this);
    task_ = scheduler_.schedule(PetMotions::frameSeconds(motion), [self, motion, frames = std::move(frames), index, run] {
        if (self)
            self->step(motion, frames, index + 1, run);
    });
}

void PetMotionPlayer::finish()
{
    task_.reset();
    setCurrent(std::nullopt);
    const bool hadFrame = !frame_.isNull();
    const qint64 shown = frame_.cacheKey();
    QPointer<PetMotionPlayer> self(this);
    clearTask_ = scheduler_.schedule(clearDelaySeconds, [self, hadFrame, shown] {
        if (!self)
            return;
        self->clearTask_.reset();
        if (self->current_)
            return;
        // Only the very picture shown when the motion ended is cleared.
        if (hadFrame && !self->frame_.isNull() && self->frame_.cacheKey() == shown)
            self->setFrame(QImage());
    });
}

void PetMotionPlayer::stop()
{
    ++run_;
    if (task_)
        scheduler_.cancel(*task_);
    task_.reset();
    setCurrent(std::nullopt);
    setFrame(QImage());
}

PetMotionFrameView::PetMotionFrameView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PetMotionFrameView::setFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void PetMotionFrameView::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void PetMotionFrameView::setPictureScale(std::optional<double> scale)
{
    if (scale == pictureScale_)
        return;
    pictureScale_ = scale;
    scaled_ = QImage();
    update();
}

QRectF PetMotionFrameView::shownCellRect() const
{
    const QSizeF area(size());
    const QRectF box = pictureScale_
                           ? PictureScaling::centred(area, PetMotionLayout::canvas, *pictureScale_, devicePixelRatioF())
                           : canvasBox(area);
    return box.isEmpty() ? QRectF() : cellRect(box);
}

QRectF PetMotionFrameView::canvasBox(QSizeF area)
{
    const double ratio = PetMotionLayout::canvas.width() / PetMotionLayout::canvas.height();
    double w = area.width();
    double h = w / ratio;
    if (h > area.height()) {
        h = area.height();
        w = h * ratio;
    }
    return QRectF((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

QRectF PetMotionFrameView::cellRect(const QRectF& box)
{
    const double sx = box.width() / PetMotionLayout::canvas.width();
    const double sy = box.height() / PetMotionLayout::canvas.height();
    return QRectF(box.left() - PetMotionLayout::origin.x() * sx, box.top() - PetMotionLayout::origin.y() * sy,
                  PetMotionLayout::cell.width() * sx, PetMotionLayout::cell.height() * sy);
}

void PetMotionFrameView::paintEvent(QPaintEvent*)
{
    if (frame_.isNull() || opacity_ <= 0.0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    const QRectF cell = shownCellRect();
    const double ratio = devicePixelRatioF();
    const QSize device = WholeNumber::size(cell.size() * ratio);
    const double scale = static_cast<double>(device.height()) / frame_.height();
    if (!pictureScale_ || device.isEmpty() || !PictureScaling::landsOnWholePixels(scale, StaticCharacterArtwork::artGrid)) {
        drawImageSmoothly(painter, cell, frame_);
        return;
    }
    if (scaledKey_ != frame_.cacheKey() || scaled_.size() != device) {
        scaled_ = PictureScaling::scaled(frame_, device, PictureScaling::Sampling::nearest);
        scaled_.setDevicePixelRatio(ratio);
        scaledKey_ = frame_.cacheKey();
    }
    painter.drawImage(cell.topLeft(), scaled_);
}

}  // namespace pellwick
