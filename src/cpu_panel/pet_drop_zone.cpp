// The CPU panel's drop zones for process rows: only the program's own drags are taken; for the
// panel beside the companion.
#include "cpu_panel/pet_drop_zone.h"

#include "art/system_symbols.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "style/panel_style.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace pellwick {

PetDropZone::PetDropZone(QString icon, QString title, QColor color,
                         std::function<void(const ProcessDragPayload&)> action, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), color_(std::move(color)), action_(std::move(action))
{
    setFixedSize(92, 44);
    setAcceptDrops(true);
    setToolTip(L("프로세스 행을 여기에 끌어놓기"));
    setAccessibleName(title_);
}

void PetDropZone::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title_);
    setToolTip(L("프로세스 행을 여기에 끌어놓기"));
    update();
}

bool PetDropZone::accepts(const QMimeData* data, const QObject* source)
{
    // A drag from another program has no source here; ours always has its row.
    return data && source && data->hasFormat(ProcessDragPayload::mimeType());
}

void PetDropZone::setTargeted(bool on)
{
    if (targeted_ == on)
        return;
    targeted_ = on;
    update();
}

void PetDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!accepts(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setTargeted(true);
}

void PetDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    if (!accepts(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PetDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

void PetDropZone::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    if (!accepts(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const auto payload =
        ProcessDragPayload::decode(QString::fromLatin1(event->mimeData()->data(ProcessDragPayload::mimeType())));
    if (!payload)
        return;  // accepted, and nothing happens
    // The action runs after the drop finished, on the main thread.
    QTimer::singleShot(0, this, [this, p = *payload] {
        if (action_)
            action_(p);
    });
}

void PetDropZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r(rect());
    const QPainterPath shape = VelmPixelShape(3).path(r.adjusted(0.5, 0.5, -0.5, -0.5));
    QColor fill = color_;
    if (!targeted_)
        fill.setAlphaF(0.13);
    p.fillPath(shape, fill);
    if (!targeted_) {
        QColor stroke = color_;
        stroke.setAlphaF(0.35);
        p.setPen(QPen(stroke, 1));
        p.drawPath(shape);
    }
    const QColor fg = targeted_ ? QColor(Qt::white) : color_;
    const QPixmap symbol = SystemSymbols::shared().pixmap(icon_, fg, 16, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - 16) / 2.0, 6), symbol);
    p.setPen(fg);
    p.setFont(PanelStyle::font(10, QFont::DemiBold));
    p.drawText(QRect(0, 24, width(), 16), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title_);
}

}  // namespace pellwick
