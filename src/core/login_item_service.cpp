// Launch at login as three operations over the XDG autostart entry, for the settings store.
#include "core/login_item_service.h"

#include "core/xdg_autostart_entry.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>

namespace pellwick {

LoginItemService LoginItemService::live()
{
    // The environment and our own path are looked up afresh by every operation.
    LoginItemService service;
    service.status = [] { return XdgAutostartEntry::forRunningProgram().status(); };
    service.registerItem = [] { return XdgAutostartEntry::forRunningProgram().install(); };
    service.unregisterItem = [] { return XdgAutostartEntry::forRunningProgram().remove(); };
    service.openSettings = [] {
        const QString folder = XdgAutostartEntry::forRunningProgram().folder();
        QDir().mkpath(folder);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return service;
}

}  // namespace pellwick
