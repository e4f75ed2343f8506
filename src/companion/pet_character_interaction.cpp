// The click-or-drag surface over the companion's picture, for her compact content.
#include "companion/pet_character_interaction.h"

#include "core/localization.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace pellwick {

namespace {

// A button to screen readers, whose press action clicks the surface.
class SurfaceAccessible : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(PetCharacterInteractionView* view) : QAccessibleWidget(view, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<PetCharacterInteractionView*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* surfaceFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("pellwick::PetCharacterInteractionView") && object && object->isWidgetType())
        return new SurfaceAccessible(static_cast<PetCharacterInteractionView*>(object));
    return nullptr;
}

}  // namespace

QPointF windowOriginAt(const QWidget* receiver, const QMouseEvent* event)
{
    // From the event itself (the pointer on the screen less the pointer in the window), which
    // is where the window really is even while the toolkit's idea of it lags behind.
    const QWidget* w = receiver->window();
    const QPointF client = event->globalPosition() - QPointF(receiver->mapTo(w, event->position().toPoint()))
                           - (event->position() - event->position().toPoint());
    // The frame's corner: the client area's less the frame's border (none on a borderless window).
    return client - QPointF(w->geometry().topLeft() - w->pos());
}

std::optional<QPointF> PetDragSession::origin(QPointF pointer)
{
    const QPointF d = pointer - pressPoint;
    if (std::hypot(d.x(), d.y()) >= dragDistance)
        isDragging = true;
    else if (!isDragging)
        return std::nullopt;
    return windowOrigin + d;
}

PetCharacterInteractionView::PetCharacterInteractionView(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(surfaceFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("companionSurface"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    retranslate();
}

void PetCharacterInteractionView::click()
{
    if (onClick_)
        onClick_();
}

void PetCharacterInteractionView::retranslate()
{
    setAccessibleName(L("CPU 관리 열기"));
    setAccessibleDescription(L("클릭하면 CPU 관리, 누른 채 드래그하면 캐릭터 이동"));
}

void PetCharacterInteractionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    QWidget* w = window();
    if (!w || w == this)
        return;
    drag_ = PetDragSession{event->globalPosition(), windowOriginAt(this, event), false};
}

void PetCharacterInteractionView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* w = window();
    if (!w || w == this) {
        drag_.reset();
        return;
    }
    if (!drag_)
        return;
    event->accept();
    if (const std::optional<QPointF> o = drag_->origin(event->globalPosition()))
        w->move(o->toPoint());
}

void PetCharacterInteractionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !drag_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    QWidget* w = window();
    PetDragSession session = *drag_;
    drag_.reset();
    if (!w || w == this)
        return;
    if (const std::optional<QPointF> o = session.origin(event->globalPosition())) {
        w->move(o->toPoint());
        return;
    }
    if (rect().contains(mapFromGlobal(event->globalPosition()).toPoint()))
        click();
}

void PetCharacterInteractionView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PetCharacterInteractionView::changeEvent(QEvent* event)
{
    // Moving to another window ends a press in progress.
    if (event->type() == QEvent::ParentChange)
        drag_.reset();
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PetCharacterInteractionView::hideEvent(QHideEvent* event)
{
    drag_.reset();
    QWidget::hideEvent(event);
}

}  // namespace pellwick
