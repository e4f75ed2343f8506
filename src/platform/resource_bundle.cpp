// The shipped pictures and fonts folder, for the art, the icons and the windows.
#include "platform/resource_bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellwick {

// Empty also when the file cannot be opened, so a caller cannot tell a missing file from an empty
// one.
QByteArray ResourceBundle::read(const QString& name, const QString& type) const
{
    const QString p = path(name, type);
    if (p.isEmpty())
        return {};
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

FolderResourceBundle::FolderResourceBundle(QString folder) : folder_(std::move(folder)) {}

QString FolderResourceBundle::path(const QString& name, const QString& type) const
{
    // Names come from the program's own tables; still refuse anything that leaves the folder.
    if (folder_.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')) || type.contains(QLatin1Char('/')))
        return {};
    // With an empty type the name stands alone: "cat" and "png" give "cat.png", "cat" and "" give
    // "cat".
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString full = QDir(folder_).filePath(file);
    return QFileInfo(full).isFile() ? full : QString();
}

// The first existing folder wins: the environment's, the one beside the executable, then the build
// tree's. The compiled-in install path comes back unchecked, so it may not exist.
QString FolderResourceBundle::locateFolder()
{
    const QByteArray env = qgetenv("PELLWICK_RESOURCES");
    if (!env.isEmpty() && QFileInfo(QString::fromLocal8Bit(env)).isDir())
        return QString::fromLocal8Bit(env);
    // applicationDirPath() needs an application object; without one the folder beside the
    // executable is skipped.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!appDir.isEmpty()) {
        const QString installed = QDir(appDir).filePath(QStringLiteral("../share/pellwick/resources"));
        if (QFileInfo(installed).isDir() && QDir(appDir).exists(QStringLiteral("../share/pellwick")))
            return QDir::cleanPath(installed);
    }
    const QString build = QStringLiteral(PELLWICK_BUILD_RESOURCES_DIR);
    if (QFileInfo(build).isDir())
        return build;
    return QStringLiteral(PELLWICK_INSTALL_RESOURCES_DIR);
}

FolderResourceBundle& FolderResourceBundle::shared()
{
    // Looked up once, at the first call: a later change of the variable, or an application object
    // created afterwards, has no effect.
    static FolderResourceBundle bundle(locateFolder());
    return bundle;
}

}  // namespace pellwick
