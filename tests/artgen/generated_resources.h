// Where the suite finds the generated pictures: PELLWICK_BUILD_DIR/resources when that is set,
// the build's resources folder otherwise.
#pragma once

#include <QByteArray>
#include <QString>

inline QString resourcesDir() {
    const QByteArray build = qgetenv("PELLWICK_BUILD_DIR");
    if (!build.isEmpty()) {
        return QString::fromLocal8Bit(build) + QStringLiteral("/resources");
    }
    return QStringLiteral(PELLWICK_GENERATED_RESOURCES);
}
