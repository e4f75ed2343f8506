// The real user defaults: one JSON file under the XDG config folder
// (pellwick/defaults.json), rewritten atomically on every change.
#pragma once

#include "platform/key_value_store.h"

namespace pellwick {

class JsonFileStore : public KeyValueStore {
public:
    // Loads `filePath`. A file that cannot be read as a store is moved aside
    // (same name + ".unreadable-<n>") and the store starts empty.
    explicit JsonFileStore(QString filePath);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    const QString& filePath() const { return path_; }
    // Where an unreadable file was moved at load, or empty.
    const QString& setAsidePath() const { return setAside_; }

    // $XDG_CONFIG_HOME/pellwick/defaults.json (or ~/.config/...).
    static QString defaultPath();

    // The file format, exposed for tests: values keep their kinds.
    static QByteArray encode(const std::map<QString, QVariant>& values);
    static std::optional<std::map<QString, QVariant>> decode(const QByteArray& bytes);

private:
    void save() const;

    QString path_;
    QString setAside_;
    std::map<QString, QVariant> values_;
};

}  // namespace pellwick
