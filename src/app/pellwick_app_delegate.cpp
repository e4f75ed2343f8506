// The last steps of start-up (window icon, the companion at launch, the welcome window) and the
// answers to the model's show requests; run by the composition root.
#include "app/pellwick_app_delegate.h"

#include "core/app_settings.h"
#include "cpu_panel/pellwick_app_model.h"
#include "platform/resource_bundle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

namespace pellwick {

PellwickAppDelegate::PellwickAppDelegate(PellwickAppModel& model, Windows windows, const ResourceBundle& resources,
                                         QObject* parent)
    : QObject(parent), model_(model), windows_(std::move(windows)), resources_(resources)
{
}

QImage PellwickAppDelegate::applicationIconImage(const ResourceBundle& resources)
{
    const QString path = resources.path(QStringLiteral("pellwick-lavender-app-icon-v1"), QStringLiteral("png"));
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    return reader.read();
}

void PellwickAppDelegate::applicationDidFinishLaunching()
{
    if (launched_)
        return;
    launched_ = true;

    // A missing or unreadable icon leaves the platform's default, silently.
    if (const QImage icon = applicationIconImage(resources_); !icon.isNull())
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    connect(&model_, &PellwickAppModel::showWelcomeRequested, this, &PellwickAppDelegate::showWelcomeAgain);
    connect(&model_, &PellwickAppModel::showPetRequested, this, &PellwickAppDelegate::showFloatingPet);

    if (model_.settings().showFloatingPetAtLaunch())
        showFloatingPet();
    if (windows_.showWelcome)
        windows_.showWelcome(false);
}

void PellwickAppDelegate::showFloatingPet()
{
    if (windows_.showFloatingPet)
        windows_.showFloatingPet();
}

void PellwickAppDelegate::showWelcomeAgain()
{
    if (windows_.showWelcome)
        windows_.showWelcome(true);
}

}  // namespace pellwick
