// The real user defaults: one JSON file under the XDG config folder
// (pellwick/defaults.json), rewritten atomically on every change the user makes. Counters
// set with setValueLater are written at most once a minute, and at flush(): a power cut
// loses at most that minute of them.
#pragma once

#include "platform/key_value_store.h"

#include <QTimer>

namespace pellwick {

class JsonFileStore : public KeyValueStore {
public:
    // The largest settings file that is read. What the program writes stays far below it (a
    // thousand rules and a thousand ignored programs take about half a megabyte).
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    // How many unreadable files are kept beside the settings at most.
    static constexpr int maximumSetAside = 999;

    // Loads `filePath`. A file that cannot be read as a store (not a regular file, larger
    // than maximumFileSize, or not the format) is moved aside (same name +
    // ".unreadable-<n>"; when all are taken, the oldest of them makes room) and the store
    // starts empty.
    explicit JsonFileStore(QString filePath, int laterMilliseconds = 60'000);
    // Writes what is pending.
    ~JsonFileStore() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void setValueLater(const QString& key, const QVariant& value) override;
    void setValueLazily(const QString& key, std::function<QVariant()> produce) override;
    void flush() override;

    // While one lives, setValue and remove only keep their changes in memory; the last one
    // to end writes them all at once (the start-up sets many keys in a row). flush() still
    // writes at once.
    class WriteBatch {
    public:
        explicit WriteBatch(JsonFileStore& store);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

    private:
        JsonFileStore& store_;
    };

    // Whether setValueLater or setValueLazily left something unwritten.
    bool hasPendingChanges() const { return pending_ || !producers_.empty(); }
    // How many times the file was written; for measurements.
    quint64 writes() const { return writes_; }

    const QString& filePath() const { return path_; }
    // Where an unreadable file was moved at load, or empty.
    const QString& setAsidePath() const { return setAside_; }

    // $XDG_CONFIG_HOME/pellwick/defaults.json (or ~/.config/...).
    static QString defaultPath();

    // The file format, exposed for tests: values keep their kinds.
    static QByteArray encode(const std::map<QString, QVariant>& values);
    static std::optional<std::map<QString, QVariant>> decode(const QByteArray& bytes);

private:
    // Stores the value; false when it was already there.
    bool assign(const QString& key, const QVariant& value);
    // Makes the lazily set values and stores them; true when one changed.
    bool settle();
    void save();
    // save(), or only noted while a WriteBatch lives.
    void saveUnlessBatched();
    void load();
    void setAside();

    QString path_;
    QString setAside_;
    std::map<QString, QVariant> values_;
    std::map<QString, std::function<QVariant()>> producers_;
    bool pending_ = false;
    int batches_ = 0;
    quint64 writes_ = 0;
    QTimer later_;
};

}  // namespace pellwick
