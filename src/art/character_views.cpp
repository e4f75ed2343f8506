// The views of a companion's still picture (whole, portrait, silhouette, by CPU mood, posed),
// for the CPU panel, the floating companion and the welcome window.
#include "art/character_views.h"

#include "art/character_artwork_store.h"
#include "art/pet_motion_player.h"
#include "art/pet_outfit_store.h"
#include "art/pet_pose_art.h"
#include "art/picture_scaling.h"
#include "art/premium_character_art.h"
#include "art/static_character_artwork.h"
#include "art/system_symbols.h"
#include "art/unpooled_image.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/whole_number.h"
#include "growth/dressup_store.h"
#include "platform/key_value_store.h"
#include "platform/resource_bundle.h"

#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace pellwick {

namespace {

// The placeholder: the generated person symbol when the resources carry it, else a small
// head-and-shoulders shape drawn here.
void paintPlaceholder(QPainter& painter, const QRectF& area)
{
    const QColor secondary(128, 128, 128, 160);
    const double side = std::min(area.width(), area.height()) * 0.4;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    static const QImage symbol = [] {
        const QString path = FolderResourceBundle::shared().path(QStringLiteral("pellwick-symbol-person-v1"),
                                                                 QStringLiteral("png"));
        return path.isEmpty() ? QImage() : QImageReader(path).read();
    }();
    if (!symbol.isNull()) {
        painter.drawImage(box, alphaFilled(symbol, secondary));
        return;
    }
    painter.save();
    painter.setPen(QPen(secondary, std::max(1.0, side / 16)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setBrush(secondary);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(box.center().x() - side * 0.15, box.top() + side * 0.18, side * 0.3, side * 0.3));
    painter.drawChord(QRectF(box.left() + side * 0.2, box.top() + side * 0.55, side * 0.6, side * 0.7), 0, 180 * 16);
    painter.restore();
}

qint64 truncatedCpu(double cpu)
{
    if (!std::isfinite(cpu))
        return 0;
    const double t = std::trunc(cpu);
    if (t >= 9.2e18 || t <= -9.2e18)
        return t > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

class PictureWidget : public QWidget {
public:
    explicit PictureWidget(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!paint)
            return;
        QPainter p(this);
        paint(p);
    }
};

}  // namespace

// ---- StaticCharacterView ----

StaticCharacterView::StaticCharacterView(CharacterArtworkStore& store, MuseCharacter character, ThermalMood mood,
                                         QWidget* parent)
    : QWidget(parent), store_(store), character_(character), mood_(mood)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&store_, &CharacterArtworkStore::revisionChanged, this, qOverload<>(&QWidget::update));
    if (&store_ == &CharacterArtworkStore::shared()) {
        connect(&PetOutfitStore::shared(), &PetOutfitStore::selectionsChanged, this, qOverload<>(&QWidget::update));
        connect(&DressupStore::shared(), &DressupStore::stateChanged, this, qOverload<>(&QWidget::update));
    }
}

namespace {

// Sets `field` and redraws `view`, only when the value changes: the CPU picture is told the
// companion and mood on every tick, and an unchanged picture must cost nothing.
template <typename T>
void setAndRedraw(QWidget* view, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    view->update();
}

}  // namespace

void StaticCharacterView::setCharacter(MuseCharacter character) { setAndRedraw(this, character_, character); }
void StaticCharacterView::setMood(ThermalMood mood) { setAndRedraw(this, mood_, mood); }
void StaticCharacterView::setPortrait(bool portrait) { setAndRedraw(this, portrait_, portrait); }
void StaticCharacterView::setSilhouette(bool silhouette) { setAndRedraw(this, silhouette_, silhouette); }
void StaticCharacterView::setPictureScale(std::optional<double> scale) { setAndRedraw(this, pictureScale_, scale); }

QRect StaticCharacterView::portraitSquare(QPointF head)
{
    const QRectF square = StaticCharacterArtwork::headSquare(head);
    QImage probe(StaticCharacterArtwork::width, StaticCharacterArtwork::height, QImage::Format_Alpha8);
    return StaticCharacterArtwork::clippedCut(probe, square);
}

QRectF StaticCharacterView::fitted(QSizeF pictureSize, const QRectF& area)
{
    if (pictureSize.isEmpty() || area.isEmpty())
        return QRectF();
    const QSizeF size = pictureSize.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

StaticCharacterView::Content StaticCharacterView::content(QSizeF size) const
{
    const QImage picture = store_.image(character_, mood_);
    const QRectF area(QPointF(0, 0), size);
    if (picture.isNull())
        return {QImage(), area};
    const int pose = ThermalMoods::spriteIndex(mood_);
    // At an exact scale a cut keeps its pixels' size and stands at the view's centre.
    const double ratio = devicePixelRatioF();
    const auto exact = [&](QSizeF cut) { return PictureScaling::centred(size, cut, *pictureScale_, ratio); };
    if (portrait_) {
        const QRect square = portraitSquare(MuseCharacters::headCenter(character_, pose));
        if (!square.isEmpty()) {
            const QImage cut = picture.copy(square);
            const QRectF target = pictureScale_ ? exact(QSizeF(cut.size())) : fitted(QSizeF(cut.size()), area);
            return {cut, target, picture.cacheKey(), square};
        }
    }
    if (MuseCharacters::isPremium(character_)) {
        QRect crop = StaticCharacterArtwork::clippedCut(
            picture, PremiumCharacterArt::info(character_, pose).presentationCrop());
        if (!crop.isEmpty()) {
            QRectF target;
            if (pictureScale_) {
                crop = PictureScaling::alignedToGrid(crop, StaticCharacterArtwork::artGrid) & picture.rect();
                target = exact(QSizeF(crop.size()));
            } else {
                const QSizeF frame = PremiumCharacterArt::presentationSize(character_, pose, size);
                target = QRectF(size.width() / 2 - frame.width() / 2, size.height() / 2 - frame.height() / 2,
                                frame.width(), frame.height());
            }
            return {picture.copy(crop), target, picture.cacheKey(), crop};
        }
    }
    const QRectF target = pictureScale_ ? exact(QSizeF(picture.size())) : fitted(QSizeF(picture.size()), area);
    return {picture, target, picture.cacheKey(), picture.rect()};
}

void StaticCharacterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Content shown = content(QSizeF(size()));
    if (shown.picture.isNull()) {
        paintPlaceholder(painter, rect());
        return;
    }
    // Whole device pixels, so that nearest-scaled art lands on the screen's grid.
    const double ratio = devicePixelRatioF();
    const QRect device = WholeNumber::rect(QRectF(shown.target.topLeft() * ratio, shown.target.size() * ratio));
    if (device.isEmpty())
        return;
    if (shown.key != scaled_.key || shown.cut != scaled_.cut || device.size() != scaled_.device ||
        silhouette_ != scaled_.silhouette) {
        const double scale = static_cast<double>(device.height()) / shown.picture.height();
        const double artPixel = StaticCharacterArtwork::artPixel(character_, ThermalMoods::spriteIndex(mood_));
        QImage image = PictureScaling::scaled(shown.picture, device.size(), PictureScaling::samplingFor(scale, artPixel));
        if (silhouette_ && !image.isNull())
            image = alphaFilled(image, QColor(128, 128, 128));
        image.setDevicePixelRatio(ratio);
        scaled_ = {shown.key, shown.cut, device.size(), silhouette_, std::move(image)};
    }
    painter.drawImage(QPointF(device.left() / ratio, device.top() / ratio), scaled_.image);
}

// ---- ThermalMuseView ----

ThermalMuseView::ThermalMuseView(CharacterArtworkStore& store, KeyValueStore& settings, double cpu, QWidget* parent)
    : QWidget(parent), settings_(settings), cpu_(cpu)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_ = new StaticCharacterView(store, shownCharacter(), shownMood(), this);
    refresh();
}

MuseCharacter ThermalMuseView::shownCharacter() const
{
    if (characterOverride_)
        return *characterOverride_;
    const auto style = settings_.text(QStringLiteral("characterStyle"));
    return style ? MuseCharacters::fromRawValue(*style).value_or(MuseCharacter::blonde) : MuseCharacter::blonde;
}

ThermalMood ThermalMuseView::shownMood() const
{
    if (moodOverride_)
        return *moodOverride_;
    const double warm = settings_.number(QStringLiteral("warmMoodThreshold")).value_or(100.0);
    const double hot = settings_.number(QStringLiteral("hotMoodThreshold")).value_or(300.0);
    const double overload = settings_.number(QStringLiteral("overloadMoodThreshold")).value_or(600.0);
    return ThermalMoods::from(cpu_, warm, hot, overload);
}

double ThermalMuseView::aspectRatio() const
{
    return aspectRatio(shownCharacter());
}

double ThermalMuseView::aspectRatio(MuseCharacter character)
{
    return MuseCharacters::isPremium(character) ? 31.0 / 37.0 : 0.5;
}

QString ThermalMuseView::accessibilityLabel() const
{
    return accessibilityLabel(shownCharacter(), shownMood());
}

QString ThermalMuseView::accessibilityLabel(MuseCharacter character, ThermalMood mood) const
{
    const QString message = MuseCharacters::isPremium(character) ? ThermalMoods::compactMessage(mood, character)
                                                                 : ThermalMoods::message(mood);
    return L("열관리 캐릭터 ", MuseCharacters::displayName(character), ". ", message, " CPU ", truncatedCpu(cpu_),
             " 퍼센트");
}

void ThermalMuseView::setCpu(double cpu) { cpu_ = cpu; refresh(); }
void ThermalMuseView::setCharacterOverride(std::optional<MuseCharacter> c) { characterOverride_ = c; refresh(); }
void ThermalMuseView::setMoodOverride(std::optional<ThermalMood> m) { moodOverride_ = m; refresh(); }

void ThermalMuseView::setPictureScale(std::optional<double> scale)
{
    picture_->setPictureScale(scale);
    place();
}

void ThermalMuseView::refresh()
{
    const MuseCharacter character = shownCharacter();
    const ThermalMood mood = shownMood();
    picture_->setCharacter(character);
    picture_->setMood(mood);
    const Named named{character, mood, truncatedCpu(cpu_), L10n::language()};
    if (named != named_) {
        named_ = named;
        if (const QString label = accessibilityLabel(character, mood); label != accessibleName()) {
            setAccessibleName(label);
            picture_->setAccessibleName(label);
        }
    }
    place(character);
}

void ThermalMuseView::watch(AppSettings& settings)
{
    connect(&settings, &AppSettings::characterStyleChanged, this, &ThermalMuseView::refresh);
    connect(&settings, &AppSettings::characterStagePreferencesChanged, this, &ThermalMuseView::refresh);
}

void ThermalMuseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ThermalMuseView::place()
{
    place(shownCharacter());
}

void ThermalMuseView::place(MuseCharacter character)
{
    const double ratio = aspectRatio(character);
    // At an exact scale the picture centres itself in the whole view, as the pose, walk and
    // motion pictures over it do.
    const QRect fitted = picture_->pictureScale()
                             ? rect()
                             : StaticCharacterView::fitted(QSizeF(ratio * 1000, 1000), QRectF(rect())).toRect();
    // Every tick's refresh comes here: the same box again must not invalidate her fade effect.
    if (picture_->geometry() != fitted)
        picture_->setGeometry(fitted);
}

// ---- PetPoseView ----

PetPoseView::PetPoseView(PetPoseSources sources, PetMotionPlayer& motion, PetPoseArt& poses,
                         CharacterArtworkStore& artwork, KeyValueStore& settings, double cpu, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), motion_(motion), poses_(poses), cpu_(cpu)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    releaseScaled_.setSingleShot(true);
    releaseScaled_.setInterval(keepScaledFramesMs);
    connect(&releaseScaled_, &QTimer::timeout, this, [this] {
        if (branch_ != Branch::walk)
            scaledWalkFrames_.clear();
    });
    showerBehind_ = new ShowerWaterView(ShowerWaterView::Kind::overhead, ShowerLayer::behind, ShowerGeometry::defaultHead(), this);
    auto* picture = new PictureWidget(this);
    picture->paint = [this, picture](QPainter& p) {
        if (posePicture_.isNull())
            return;
        const bool shower = shownPose_ == PetPose::shower;
        const double ratio = picture->devicePixelRatioF();
        if (pictureScale_) {
            const QRectF target = posePictureRect(QSizeF(picture->size()), QSizeF(posePicture_.size()), *pictureScale_, ratio);
            const QSize device = WholeNumber::size(target.size() * ratio);
            const double scale = device.isEmpty() ? 0 : static_cast<double>(device.height()) / posePicture_.height();
            if (PictureScaling::landsOnWholePixels(scale, StaticCharacterArtwork::artGrid)) {
                if (scaledPose_.key != posePicture_.cacheKey() || scaledPose_.device != device) {
                    QImage image = PictureScaling::scaled(posePicture_, device, PictureScaling::Sampling::nearest);
                    image.setDevicePixelRatio(ratio);
                    scaledPose_ = {posePicture_.cacheKey(), device, std::move(image)};
                }
                p.drawImage(target.topLeft(), scaledPose_.image);
                return;
            }
            drawImageSmoothly(p, target, posePicture_);
            return;
        }
        drawImageSmoothly(p, posePictureRect(QSizeF(picture->size()), QSizeF(posePicture_.size()), shower), posePicture_);
    };
    posePictureView_ = picture;
    showerFront_ = new ShowerWaterView(ShowerWaterView::Kind::overhead, ShowerLayer::inFront, ShowerGeometry::defaultHead(), this);
    mood_ = new ThermalMuseView(artwork, settings, cpu, this);
    moodOpacity_ = new QGraphicsOpacityEffect(mood_);
    moodOpacity_->setOpacity(1.0);
    mood_->setGraphicsEffect(moodOpacity_);
    motionFrame_ = new PetMotionFrameView(this);
    motionFrame_->setOpacity(0.0);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(static_cast<int>(PetMotionPlayer::fadeSeconds * 1000));
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double m = v.toDouble();  // the motion frame's opacity
        moodOpacity_->setOpacity(1.0 - m);
        motionFrame_->setOpacity(m);
    });
    connect(&motion_, &PetMotionPlayer::frameChanged, this, &PetPoseView::refresh);
    connect(&motion_, &PetMotionPlayer::currentChanged, this, &PetPoseView::refresh);
    refresh();
}

void PetPoseView::setCpu(double cpu) { cpu_ = cpu; mood_->setCpu(cpu); }
void PetPoseView::setCharacterOverride(std::optional<MuseCharacter> c) { characterOverride_ = c; refresh(); }
void PetPoseView::setMoodOverride(std::optional<ThermalMood> m) { moodOverride_ = m; refresh(); }

void PetPoseView::setPictureScale(std::optional<double> scale)
{
    if (scale == pictureScale_)
        return;
    pictureScale_ = scale;
    scaledWalkFrames_.clear();
    scaledPose_ = {};
    mood_->setPictureScale(scale);
    motionFrame_->setPictureScale(scale);
    place();
    posePictureView_->update();
    update();
}

QRectF PetPoseView::pictureBox() const
{
    const QSizeF area(size());
    return pictureScale_ ? PictureScaling::centred(area, PetMotionLayout::canvas, *pictureScale_, devicePixelRatioF())
                         : PetMotionFrameView::canvasBox(area);
}

ShowerWaterView* PetPoseView::showerView(ShowerLayer layer) const
{
    return layer == ShowerLayer::behind ? showerBehind_ : showerFront_;
}

QRectF PetPoseView::posePictureRect(QSizeF viewSize, QSizeF pictureSize, bool shower)
{
    const QRectF box = PetMotionFrameView::canvasBox(viewSize);
    QRectF r = StaticCharacterView::fitted(pictureSize, QRectF(QPointF(0, 0), box.size()));
    if (!shower) {
        const double w = r.width() * 0.97;
        r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
    }
    return r;
}

QRectF PetPoseView::posePictureRect(QSizeF viewSize, QSizeF pictureSize, double scale, double devicePixelRatio)
{
    return PictureScaling::centred(viewSize, pictureSize, scale, devicePixelRatio);
}

void PetPoseView::refresh()
{
    const bool free = isFree();
    const PetOutfit outfit = sources_.outfit ? sources_.outfit() : PetOutfit::classic;
    walkFrame_ = free && sources_.walkFrame ? sources_.walkFrame() : QImage();
    facingLeft_ = sources_.facingLeft && sources_.facingLeft();
    if (walkFrame_.isNull() && !scaledWalkFrames_.empty()) {
        if (!releaseScaled_.isActive())
            releaseScaled_.start();
    } else if (!walkFrame_.isNull()) {
        releaseScaled_.stop();
    }
    posePicture_ = QImage();
    shownPose_.reset();

    if (!walkFrame_.isNull()) {
        branch_ = Branch::walk;
    } else {
        branch_ = Branch::mood;
        const std::optional<PetPose> pose = free && !motion_.current() && sources_.pose ? sources_.pose() : std::nullopt;
        if (pose) {
            const QImage picture = poses_.image(*pose, outfit, sources_.look ? sources_.look() : DressupLook());
            if (!picture.isNull()) {
                branch_ = Branch::pose;
                posePicture_ = picture;
                shownPose_ = pose;
            }
        }
    }

    const bool shower = branch_ == Branch::pose && shownPose_ == PetPose::shower;
    if (shower) {
        const auto kind = PetPoses::overheadShowerOutfits().count(outfit) ? ShowerWaterView::Kind::overhead
                                                                          : ShowerWaterView::Kind::handheld;
        const QPointF head = poses_.showerHead(outfit);
        for (ShowerWaterView* view : {showerBehind_, showerFront_}) {
            if (view->kind() != kind) {
                const ShowerLayer layer = view->layer();
                auto* replacement = new ShowerWaterView(kind, layer, head, this);
                if (view == showerBehind_) {
                    replacement->stackUnder(posePictureView_);
                    showerBehind_ = replacement;
                } else {
                    replacement->stackUnder(mood_);
                    showerFront_ = replacement;
                }
                view->deleteLater();
            } else {
                view->setHead(head);
            }
        }
    }
    showerBehind_->setVisible(shower);
    showerFront_->setVisible(shower);
    posePictureView_->setVisible(branch_ == Branch::pose);
    mood_->setVisible(branch_ == Branch::mood);
    motionFrame_->setVisible(branch_ == Branch::mood && free);

    mood_->setCharacterOverride(characterOverride_);
    mood_->setMoodOverride(moodOverride_ ? moodOverride_ : (sources_.mood ? std::optional(sources_.mood()) : std::nullopt));
    motionFrame_->setFrame(free ? motion_.frame() : QImage());
    setPlaying(free && walkFrame_.isNull() && motion_.current().has_value());
    place();
    posePictureView_->update();
    update();
}

void PetPoseView::setPlaying(bool playing)
{
    if (!isFree()) {
        fade_->stop();
        moodOpacity_->setOpacity(1.0);
        motionFrame_->setOpacity(0.0);
        playing_ = false;
        return;
    }
    if (playing == playing_)
        return;
    playing_ = playing;
    fade_->stop();
    fade_->setStartValue(motionFrame_->isVisible() ? (playing ? 0.0 : 1.0) : (playing ? 1.0 : 0.0));
    fade_->setEndValue(playing ? 1.0 : 0.0);
    if (isVisible()) {
        fade_->start();
    } else {
        moodOpacity_->setOpacity(playing ? 0.0 : 1.0);
        motionFrame_->setOpacity(playing ? 1.0 : 0.0);
    }
}

void PetPoseView::refreshWalkFrame()
{
    QImage next = branch_ == Branch::walk && isFree() && sources_.walkFrame ? sources_.walkFrame() : QImage();
    if (next.isNull()) {
        refresh();
        return;
    }
    const QRectF before = walkFrameRect(walkFrame_);
    walkFrame_ = std::move(next);
    facingLeft_ = sources_.facingLeft && sources_.facingLeft();
    const QRectF after = walkFrameRect(walkFrame_);
    update(before.united(after).toAlignedRect());
}

void PetPoseView::place()
{
    const QRect box = pictureBox().toRect();
    for (QWidget* w : {static_cast<QWidget*>(showerBehind_), posePictureView_, static_cast<QWidget*>(showerFront_)})
        w->setGeometry(box);
    mood_->setGeometry(rect());
    motionFrame_->setGeometry(rect());
}

void PetPoseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PetPoseView::paintEvent(QPaintEvent*)
{
    if (branch_ != Branch::walk || walkFrame_.isNull())
        return;
    // Eight frames at eight a second: each is scaled once to the pixels it covers, then
    // copied as it is.
    const QRectF target = walkFrameRect(walkFrame_);
    const double ratio = devicePixelRatioF();
    const QSize device = WholeNumber::size(target.size() * ratio);
    if (device.isEmpty())
        return;
    const QImage& picture = scaledWalkFrame(device);
    QPainter painter(this);
    const QPointF corner(std::round(target.left() * ratio) / ratio, std::round(target.top() * ratio) / ratio);
    painter.drawImage(corner, picture);
}

QRectF PetPoseView::walkFrameRect(const QImage& frame) const
{
    if (pictureScale_)
        return PictureScaling::centred(QSizeF(size()), QSizeF(frame.size()), *pictureScale_, devicePixelRatioF());
    return StaticCharacterView::fitted(QSizeF(frame.size()), QRectF(rect()));
}

const QImage& PetPoseView::scaledWalkFrame(QSize deviceSize)
{
    if (deviceSize != scaledWalkFrameSize_) {
        scaledWalkFrames_.clear();
        scaledWalkFrameSize_ = deviceSize;
    }
    const qint64 key = walkFrame_.cacheKey();
    for (const ScaledWalkFrame& kept : scaledWalkFrames_) {
        if (kept.key == key && kept.mirrored == facingLeft_)
            return kept.image;
    }
    // A walk shows at most eight frames, facing one way; room for both ways.
    constexpr size_t keep = 16;
    if (scaledWalkFrames_.size() >= keep)
        scaledWalkFrames_.erase(scaledWalkFrames_.begin());
    const double scale = static_cast<double>(deviceSize.height()) / walkFrame_.height();
    QImage scaled;
    if (pictureScale_ && PictureScaling::landsOnWholePixels(scale, StaticCharacterArtwork::artGrid)) {
        // At an exact scale each art pixel becomes whole screen pixels: nearest sampling.
        scaled = PictureScaling::scaled(walkFrame_, deviceSize, PictureScaling::Sampling::nearest);
        if (facingLeft_)
            scaled = scaled.mirrored(true, false);
        scaled.setDevicePixelRatio(devicePixelRatioF());
        scaledWalkFrames_.push_back({key, facingLeft_, std::move(scaled)});
        return scaledWalkFrames_.back().image;
    }
    // Drawn as the frame was always drawn (smooth sampling, no averaging that would turn the
    // art's fine patterns into a grain), once.
    scaled = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
        QPainter painter(&scaled);
        if (facingLeft_) {
            painter.translate(deviceSize.width(), 0);
            painter.scale(-1, 1);
        }
        drawImageSmoothly(painter, QRectF(QPointF(0, 0), QSizeF(deviceSize)), walkFrame_);
    }
    scaled.setDevicePixelRatio(devicePixelRatioF());
    scaledWalkFrames_.push_back({key, facingLeft_, std::move(scaled)});
    return scaledWalkFrames_.back().image;
}

}  // namespace pellwick
