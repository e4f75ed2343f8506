// The walking switch of the General page, its explanation, and a "walk now" button that asks
// the walk controller for one walk and shows why it did not start.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pellwick {

class AppSettings;
class VelmButton;
class VelmSwitch;

class PetWalkSettingsControl : public QWidget {
    Q_OBJECT
public:
    // Asks for one walk at once; gives the rendered reason it could not start, or nothing when
    // a walk started or there was nothing to start.
    using WalkNow = std::function<std::optional<QString>()>;

    // The program's way of asking for a walk, set once by the composition root. Without one
    // the button asks nothing and shows no reason.
    static void setDefaultWalkNow(WalkNow walkNow);
    static const WalkNow& defaultWalkNow();

    explicit PetWalkSettingsControl(AppSettings& settings, WalkNow walkNow = defaultWalkNow(),
                                    QWidget* parent = nullptr);

    // The reason shown beside the button; empty while none is shown.
    QString notice() const;

private:
    void sync();

    AppSettings& settings_;
    WalkNow walkNow_;
    VelmSwitch* toggle_;
    VelmButton* walkButton_;
    QLabel* notice_;
};

}  // namespace pellwick
