// The folder of pictures and fonts the program ships (generated at build time).
#pragma once

#include <QByteArray>
#include <QString>

namespace pellwick {

class ResourceBundle {
public:
    virtual ~ResourceBundle() = default;
    // Full path of `name`.`type` (type without the dot), or empty when the bundle lacks it.
    virtual QString path(const QString& name, const QString& type) const = 0;

    bool contains(const QString& name, const QString& type) const { return !path(name, type).isEmpty(); }
    QByteArray read(const QString& name, const QString& type) const;  // empty when missing
};

class FolderResourceBundle : public ResourceBundle {
public:
    explicit FolderResourceBundle(QString folder);
    QString path(const QString& name, const QString& type) const override;
    const QString& folder() const { return folder_; }

    // The program's own resources: $PELLWICK_RESOURCES, else the build tree's folder,
    // else the installed one beside the executable (../share/pellwick/resources).
    static FolderResourceBundle& shared();
    static QString locateFolder();

private:
    QString folder_;
};

}  // namespace pellwick
