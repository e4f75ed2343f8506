#include "platform/json_file_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellwick;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(JsonFileStore, KeepsEveryKindAcrossARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pellwick/defaults.json");
    {
        JsonFileStore store(path);
        store.setValue("flag", true);
        store.setValue("whole", qint64(42));
        store.setValue("fraction", 0.5);
        store.setValue("text", QStringLiteral("42"));
        store.setValue("list", QVariantList{qint64(2), QStringLiteral("x"), false});
        store.setValue("dict", QVariantMap{{"a", qint64(1)}, {"data", QStringLiteral("not data")}});
        store.setValue("blob", QByteArray("\x00\xff{\"data\":1}", 13));
    }
    JsonFileStore reopened(path);
    EXPECT_EQ(reopened.boolean("flag"), true);
    EXPECT_FALSE(reopened.number("flag"));  // a boolean is not a number
    EXPECT_EQ(reopened.integer("whole"), 42);
    EXPECT_EQ(reopened.number("fraction"), 0.5);
    EXPECT_FALSE(reopened.integer("fraction"));
    EXPECT_EQ(reopened.text("text"), QStringLiteral("42"));
    EXPECT_FALSE(reopened.number("text"));  // a text where a number is expected
    const auto list = reopened.array("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3);
    EXPECT_EQ(KeyValueStore::asInteger(list->at(0)), 2);
    EXPECT_EQ(list->at(1).toString(), "x");
    EXPECT_EQ(list->at(2).typeId(), QMetaType::Bool);
    const auto dict = reopened.dictionary("dict");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->value("data").typeId(), QMetaType::QString);  // a key named "data" stays a text
    EXPECT_EQ(reopened.data("blob"), QByteArray("\x00\xff{\"data\":1}", 13));
    EXPECT_FALSE(reopened.text("blob"));
}

TEST(JsonFileStore, SetsAnUnreadableFileAsideAndStartsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"format\":1,\"values\":{\"k\":{\"x\":1}}}"),
                                  QByteArray("{\"format\":2,\"values\":{}}")}) {
        writeAll(path, bad);
        JsonFileStore store(path);
        EXPECT_TRUE(store.keys().isEmpty()) << bad.constData();
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_EQ(readAll(store.setAsidePath()), bad);
        EXPECT_FALSE(QFile::exists(path));
        store.setValue("k", true);
        EXPECT_EQ(JsonFileStore(path).boolean("k"), true);
        QFile::remove(path);
    }
}

TEST(JsonFileStore, WritesWholeFilesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    for (int i = 0; i < 50; ++i) {
        store.setValue(QStringLiteral("key%1").arg(i), QString(1000, QChar('a' + i % 26)));
        // After every change the file on disk is a complete, readable store with every key so far.
        const auto decoded = JsonFileStore::decode(readAll(path));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), static_cast<size_t>(i + 1));
    }
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(JsonFileStore, DropsNumbersJsonCannotHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    store.setValue("ok", 1.5);
    store.setValue("nan", std::numeric_limits<double>::quiet_NaN());
    store.setValue("list", QVariantList{1.0, std::numeric_limits<double>::infinity()});
    JsonFileStore reopened(path);
    EXPECT_EQ(reopened.number("ok"), 1.5);
    EXPECT_FALSE(reopened.contains("nan"));
    EXPECT_FALSE(reopened.contains("list"));
    EXPECT_TRUE(reopened.setAsidePath().isEmpty());
}

TEST(JsonFileStore, DefaultPathFollowsXdgConfigHome)
{
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-test");
    EXPECT_EQ(JsonFileStore::defaultPath(), "/tmp/cfg-test/pellwick/defaults.json");
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_TRUE(JsonFileStore::defaultPath().endsWith("/.config/pellwick/defaults.json"));
    qunsetenv("XDG_CONFIG_HOME");
}
