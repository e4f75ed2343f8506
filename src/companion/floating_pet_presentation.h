// Whether the floating CPU panel beside the companion is open, shared between the window
// coordinator that writes it and the companion view that reads it (and flips it before
// asking for the panel).
#pragma once

#include <QObject>

namespace pellwick {

class FloatingPetPresentation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isExpanded() const { return isExpanded_; }
    // Publishes on every assignment.
    void setExpanded(bool expanded)
    {
        isExpanded_ = expanded;
        emit isExpandedChanged(expanded);
    }

signals:
    void isExpandedChanged(bool expanded);

private:
    bool isExpanded_ = false;
};

}  // namespace pellwick
