// The welcome window of the first launch: a welcome with the companion, then a ready step that
// offers launching at login. Closing it in any way records that it was shown, so it never
// comes back at launch; the CPU panel's menu can still bring it back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QRect>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pellwick {

class AppSettings;
class KeyValueStore;

class WelcomeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 520;
    static constexpr int windowHeight = 560;

    // `picture` builds the companion's picture for the first step (82 x 164).
    WelcomeWindow(AppSettings& settings, std::function<QWidget*(QWidget*)> picture, QWidget* parent = nullptr);

    int step() const { return step_; }
    void setStep(int step);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    AppSettings& settings_;
    std::function<QWidget*(QWidget*)> picture_;
    int step_ = 0;
    QWidget* page_;  // scrolls inside the window where the screen is lower than the window
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

class WelcomeWindowCoordinator : public QObject {
    Q_OBJECT
public:
    static const QString& hasShownKey();  // "hasShownPurchaseOnboarding_v1"

    // `defaults` keeps the flag; without a picture factory the stored companion is drawn from
    // the shared artwork store.
    WelcomeWindowCoordinator(AppSettings& settings, KeyValueStore& defaults,
                             std::function<QWidget*(QWidget*)> picture = {}, QObject* parent = nullptr);
    ~WelcomeWindowCoordinator() override;

    // At launch with `force` false: nothing once the window was shown before. With an open
    // window only brings it to the front, at the step it shows.
    void show(bool force);
    WelcomeWindow* window() const { return window_; }
    // The frame (Qt global) of a window of the program that floats above the others and that
    // the welcome window should not lie under (the companion's), if one is shown.
    void setAvoidedArea(std::function<std::optional<QRect>()> area) { avoided_ = std::move(area); }

private:
    AppSettings& settings_;
    KeyValueStore& defaults_;
    std::function<QWidget*(QWidget*)> picture_;
    QPointer<WelcomeWindow> window_;
    std::function<std::optional<QRect>()> avoided_;
};

}  // namespace pellwick
