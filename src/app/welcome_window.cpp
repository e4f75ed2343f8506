// The first launch's welcome window and the coordinator that shows it at launch and again on
// request, for the composition root.
#include "app/welcome_window.h"

#include "art/character_artwork_store.h"
#include "art/character_views.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "core/velm_theme.h"
#include "settings_window/launch_at_login_control.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_symbols.h"
#include "style/velm_widgets.h"
#include "style/window_fit.h"
#include "platform/key_value_store.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace pellwick {

namespace {

class StepBar : public QWidget {
public:
    StepBar(bool lit, QWidget* parent) : QWidget(parent), lit_(lit) { setFixedHeight(4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), lit_ ? VelmTheme::accent() : VelmTheme::line());
    }

private:
    bool lit_;
};

QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---- WelcomeWindow -------------------------------------------------------------------------

WelcomeWindow::WelcomeWindow(AppSettings& settings, std::function<QWidget*(QWidget*)> picture, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , settings_(settings)
    , picture_(std::move(picture))
{
    setObjectName(QStringLiteral("welcome-window"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(windowWidth, windowHeight);
    VelmControlStyle::apply(this);
    setAutoFillBackground(true);
    setWindowTitle(L("Pellwick 시작하기"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("welcome-page"));
    page_->setMinimumHeight(windowHeight);
    outer->addWidget(VelmControlStyle::scrolling(page_, this));
    layout_ = new QVBoxLayout(page_);
    layout_->setContentsMargins(32, 32, 32, 32);
    layout_->setSpacing(20);
    connect(&settings_, &AppSettings::languageChanged, this, [this] {
        setWindowTitle(L("Pellwick 시작하기"));
        build();
    });
    build();
}

void WelcomeWindow::setStep(int step)
{
    step_ = step;
    build();
}

void WelcomeWindow::build()
{
    if (content_) {
        // The button that changed the step may be inside: delete once its handler returned.
        layout_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(page_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // The step bars stand 20 above the step's content, and the two are centred together.
    column->addStretch(1);
    auto* bars = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        auto* bar = new StepBar(i <= step_, content_);
        bar->setObjectName(QStringLiteral("welcome-step-bar-%1").arg(i));
        bars->addWidget(bar);
    }
    column->addLayout(bars);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(step_ == 0 ? 20 : 18);
    column->addLayout(v);

    if (step_ == 0) {
        QWidget* picture = picture_ ? picture_(content_) : nullptr;
        if (picture) {
            picture->setObjectName(QStringLiteral("welcome-picture"));
            picture->setFixedSize(82, 164);
            v->addWidget(picture, 0, Qt::AlignHCenter);
        }
        QLabel* title = centred(VelmControlStyle::label(L("Pellwick에 오신 것을 환영해요"), VelmTextStyle::body, false,
                                                        content_));
        title->setObjectName(QStringLiteral("welcome-title"));
        title->setFont(VelmTheme::heading(22));
        v->addWidget(title);
        QLabel* text = centred(VelmControlStyle::label(
            L("캐릭터가 컴퓨터의 CPU 상태를 보여주고,\n오래 과열된 프로세스를 안전하게 찾아줍니다."), VelmTextStyle::body,
            true, content_));
        v->addWidget(text);
        auto* next = new VelmButton(L("시작하기"), VelmButtonStyle(true), content_);
        next->setObjectName(QStringLiteral("welcome-next"));
        next->setAccessibleName(next->text());
        next->setMinimumWidth(160);
        v->addWidget(next, 0, Qt::AlignHCenter);
        connect(next, &QAbstractButton::clicked, this, [this] { setStep(1); });
        next->setFocus();
    } else {
        auto* seal = new QLabel(content_);
        seal->setPixmap(VelmControlStyle::symbol(QStringLiteral("check-seal"), VelmTheme::cool(), 52));
        seal->setAlignment(Qt::AlignHCenter);
        v->addWidget(seal);
        QLabel* title =
            centred(VelmControlStyle::label(L("바로 사용할 수 있어요"), VelmTextStyle::body, false, content_));
        title->setObjectName(QStringLiteral("welcome-title"));
        title->setFont(VelmTheme::heading(22));
        v->addWidget(title);
        auto* launch = new LaunchAtLoginControl(settings_, Lc("컴퓨터 로그인 시 자동 실행"), content_);
        launch->setMaximumWidth(360);
        v->addWidget(launch, 0, Qt::AlignHCenter);
        QLabel* note = centred(VelmControlStyle::label(L("자동 실행은 선택 사항이며 설정에서 언제든 바꿀 수 있어요."),
                                                       VelmTextStyle::caption, true, content_));
        v->addWidget(note);
        auto* done = new VelmButton(L("Pellwick 사용하기"), VelmButtonStyle(true), content_);
        done->setObjectName(QStringLiteral("welcome-done"));
        done->setAccessibleName(done->text());
        done->setMinimumWidth(160);
        v->addWidget(done, 0, Qt::AlignHCenter);
        connect(done, &QAbstractButton::clicked, this, [this] { close(); });
        done->setFocus();
    }
    column->addStretch(1);
    layout_->addWidget(content_);
}

void WelcomeWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The default action of each step.
        if (step_ == 0)
            setStep(1);
        else
            close();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WelcomeWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

// ---- WelcomeWindowCoordinator --------------------------------------------------------------

const QString& WelcomeWindowCoordinator::hasShownKey()
{
    static const QString key = QStringLiteral("hasShownPurchaseOnboarding_v1");
    return key;
}

WelcomeWindowCoordinator::WelcomeWindowCoordinator(AppSettings& settings, KeyValueStore& defaults,
                                                   std::function<QWidget*(QWidget*)> picture, QObject* parent)
    : QObject(parent), settings_(settings), defaults_(defaults), picture_(std::move(picture))
{
    if (!picture_) {
        picture_ = [this](QWidget* parent) -> QWidget* {
            auto* view = new ThermalMuseView(CharacterArtworkStore::shared(), defaults_, 38, parent);
            view->watch(settings_);
            return view;
        };
    }
}

WelcomeWindowCoordinator::~WelcomeWindowCoordinator()
{
    delete window_.data();
}

void WelcomeWindowCoordinator::show(bool force)
{
    if (!force && defaults_.boolean(hasShownKey()).value_or(false))
        return;
    if (!window_) {
        window_ = new WelcomeWindow(settings_, picture_);
        connect(window_, &WelcomeWindow::closed, this, [this] {
            defaults_.setValue(hasShownKey(), true);
            if (window_) {
                // The next show builds a new window that starts at the first step.
                window_->deleteLater();
                window_ = nullptr;
            }
        });
        // Centred in the usable area (beside her when she stands where it would open), and
        // no taller than that area.
        WindowFit::centre(window_, QSize(WelcomeWindow::windowWidth, WelcomeWindow::windowHeight), avoided_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace pellwick
