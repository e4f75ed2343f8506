// The user defaults: a store of named values that keeps each value's kind
// (number, boolean, text, array, dictionary, data), so that a reader can tell a
// text stored where a number was expected from the number itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

namespace pellwick {

// Values are QVariants of these kinds only: bool, qint64 or double (numbers), QString,
// QVariantList (arrays of values), QVariantMap (dictionaries of values), QByteArray (data).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The stored value, or an invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    // For counters that change on every tick: the value is current at once for readers,
    // and reaches the disk at the latest a while later (a minute for the file), at the next
    // setValue, or at flush(). Where nothing is written later, the same as setValue.
    virtual void setValueLater(const QString& key, const QVariant& value) { setValue(key, value); }
    // The same for a value that is costly to make and changes on every tick: `produce` is
    // called only when the value is read or written out. What it gives then is the value;
    // an invalid QVariant leaves the stored one as it was. The caller keeps `produce`
    // callable until it sets or removes the key, or until flush(). Where nothing is written
    // later, the value is made and set at once.
    virtual void setValueLazily(const QString& key, std::function<QVariant()> produce);
    // Writes whatever setValueLater left pending. Called at quit, on a termination signal
    // and when the session ends.
    virtual void flush() {}

    bool contains(const QString& key) const { return value(key).isValid(); }

    // Typed reads: nothing when the key is absent or holds another kind.
    std::optional<double> number(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;  // a number with no fraction
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // Kind tests on single values, shared by the typed reads and by readers of arrays.
    static bool isNumber(const QVariant& v);
    static std::optional<qint64> asInteger(const QVariant& v);
};

// Keeps everything in memory; used by tests and as the fallback when nothing else is installed.
class MemoryKeyValueStore : public KeyValueStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

private:
    std::map<QString, QVariant> values_;
};

// The store the running program reads and writes ("the standard user defaults").
// The composition root installs the real one; until then an in-memory store serves.
KeyValueStore& standardDefaults();
void installStandardDefaults(KeyValueStore* store);

}  // namespace pellwick
