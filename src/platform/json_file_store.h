// The real user defaults: one JSON file under the XDG config folder
// (pellwick/defaults.json), rewritten atomically on every change the user makes. Counters
// set with setValueLater are written at most once a minute, and at flush(): a power cut
// loses at most that minute of them. A write that fails is tried again; the user hears of it
// once per spell of failures.
#pragma once

#include "platform/key_value_store.h"

#include <QTimer>

#include <functional>
#include <map>

namespace pellwick {

class JsonFileStore : public KeyValueStore {
public:
    // The largest settings file that is read, and so the largest that is written: a change
    // that would make the file larger is not written, and the earlier file stays.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    // How many unreadable files are kept beside the settings at most.
    static constexpr int maximumSetAside = 999;

    // Why the settings did not reach the disk.
    enum class SaveProblem {
        // The folder or the disk refused (read-only, full, gone); tried again later.
        cannotWrite,
        // The file would be larger than maximumFileSize and could not be read again.
        tooLarge,
        // An unreadable file stands at the path and could not be moved aside: it is never
        // written over, so nothing is written while the program runs.
        unreadableKept,
    };
    struct SaveFailure {
        SaveProblem problem = SaveProblem::cannotWrite;
        // The system's words for a refusal (cannotWrite, unreadableKept), or empty.
        QString detail;
    };

    // Loads `filePath`. A file that cannot be read as a store (not a regular file, larger
    // than maximumFileSize, or not the format) is moved aside (same name +
    // ".unreadable-<n>"; when all are taken, the oldest of them that can take it makes room)
    // and the store starts empty. Where no place can take it, the store starts empty too but
    // writes nothing, and says so in one line on the error output.
    // `laterMilliseconds` is the wait before counters are written, and before a failed write
    // is tried again.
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

    // Told once at the start of each spell of failed writes (a spell ends with the next write
    // that succeeds), with why; when set during a spell that was not told yet, at once. Each
    // spell also gets one line on the error output, whether or not a handler is set. An empty
    // handler stops the telling (before what it tells through goes away).
    void setSaveFailureHandler(std::function<void(const SaveFailure&)> handler);
    // Whether the last write (or the load, for an unreadable file kept in place) failed.
    bool saveFailing() const { return failing_; }

    // Whether something is not on disk yet: left by setValueLater or setValueLazily, or by
    // a write that failed.
    bool hasPendingChanges() const { return pending_ || !producers_.empty(); }
    // How many times the file was written; for measurements.
    quint64 writes() const { return writes_; }

    const QString& filePath() const { return path_; }
    // Where an unreadable file was moved at load, or empty.
    const QString& setAsidePath() const { return setAside_; }

    // $XDG_CONFIG_HOME/pellwick/defaults.json (or ~/.config/...).
    static QString defaultPath();

    // The file format, exposed for tests: values keep their kinds. The store writes the
    // same bytes as encode() of its values, while encoding again only the values that
    // changed since the last write.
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
    // Writes the file from the encoded values; the failure when it did not.
    std::optional<SaveFailure> write();
    void failed(const SaveFailure& failure);
    void load();
    // Moves the unreadable file aside; false when no place took it.
    bool setAside(QString& why);

    QString path_;
    QString setAside_;
    std::map<QString, QVariant> values_;
    // Each value's part of the file as last written ("key": value, indented as in the file);
    // dropped when the value changes, so an unchanged value is never encoded again. An empty
    // part marks a value the file cannot hold (a number that is not finite).
    std::map<QString, QByteArray> encoded_;
    std::map<QString, std::function<QVariant()>> producers_;
    std::function<void(const SaveFailure&)> failureHandler_;
    bool pending_ = false;
    // The unreadable file could not be moved aside: nothing is written over it.
    bool keepingUnreadable_ = false;
    bool failing_ = false;
    bool failureTold_ = false;
    std::optional<SaveFailure> failure_;
    int batches_ = 0;
    quint64 writes_ = 0;
    QTimer later_;
};

}  // namespace pellwick
