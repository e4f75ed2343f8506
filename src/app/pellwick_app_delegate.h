// The last steps of start-up, once the application object, the model and the tray exist:
// the window icon, answering the model's "show the companion" and "show the welcome window
// again" requests, the companion at launch when the user wants her, then the welcome window.
//
// The windows themselves are built elsewhere; the composition root hands in how to show them.
// Nothing here changes how the program shows in the taskbar: the companion's window keeps
// itself out of it, the welcome window is an ordinary window.
#pragma once

#include <QImage>
#include <QObject>

#include <functional>

namespace pellwick {

class PellwickAppModel;
class ResourceBundle;

class PellwickAppDelegate : public QObject {
    Q_OBJECT
public:
    struct Windows {
        std::function<void()> showFloatingPet;          // open the companion, or bring her to the front
        std::function<void(bool force)> showWelcome;    // force: even when it was closed before
    };

    PellwickAppDelegate(PellwickAppModel& model, Windows windows, const ResourceBundle& resources,
                        QObject* parent = nullptr);

    // The launch steps, in order: window icon, the two requests, the companion when
    // "showFloatingPetAtLaunch" is on, the welcome window unless it was closed before.
    // Requests made before this are not seen.
    void applicationDidFinishLaunching();

    void showFloatingPet();
    void showWelcomeAgain();

    // The application icon of the resources, or a null icon when it is missing or unreadable.
    static QImage applicationIconImage(const ResourceBundle& resources);

private:
    PellwickAppModel& model_;
    Windows windows_;
    const ResourceBundle& resources_;
    bool launched_ = false;
};

}  // namespace pellwick
