// A drop zone for process rows: a small pixel-framed tile with a symbol and a caption that
// turns solid while a row hovers over it. It accepts only drags that started inside this
// program and carry the program's own process type, so that text dragged in from another
// program can never add an ignore entry or an auto-close rule.
#pragma once

#include "cpu_panel/process_drag_payload.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace pellwick {

class PetDropZone : public QWidget {
    Q_OBJECT
public:
    PetDropZone(QString icon, QString title, QColor color, std::function<void(const ProcessDragPayload&)> action,
                QWidget* parent = nullptr);

    void setTitle(const QString& title);

    // Whether a drag of `data` from `source` (null: from another program) may drop here.
    static bool accepts(const QMimeData* data, const QObject* source);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool on);

    QString icon_;
    QString title_;
    QColor color_;
    std::function<void(const ProcessDragPayload&)> action_;
    bool targeted_ = false;
};

}  // namespace pellwick
