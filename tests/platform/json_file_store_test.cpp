#include "platform/json_file_store.h"

#include "platform/unix_signal_watcher.h"
#include "support/child_routine.h"
#include "support/file_size_limit.h"
#include "support/test_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace pellwick;

namespace {

// The kind of what stands at `path` itself (a link is not followed).
bool isKind(const QString& path, mode_t kind)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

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

// A program's life in a process of its own: a setting made, a counter changed, then it
// waits for its end through the event loop as the program does.
const pellwick::testing::ChildRoutine storeChild("json-file-store-until-signal", [](int argc, char** argv) {
    QCoreApplication app(argc, argv);
    UnixSignalWatcher signals_;
    QObject::connect(&signals_, &UnixSignalWatcher::terminationRequested, &app, [] { QCoreApplication::quit(); });
    JsonFileStore store(QString::fromLocal8Bit(qgetenv("STORE_PATH")));
    store.setValue(QStringLiteral("theme"), QStringLiteral("dark"));
    store.setValueLater(QStringLiteral("companionSeconds"), 1234.5);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
});

// Opens the store at STORE_PATH in a process of its own, which a test can end if it hangs or
// grows; prints where the file went and how many keys were read.
const pellwick::testing::ChildRoutine openChild("json-file-store-open", [](int, char**) {
    JsonFileStore store(QString::fromLocal8Bit(qgetenv("STORE_PATH")));
    std::printf("aside=%s\nkeys=%d\n", QFile::encodeName(store.setAsidePath()).constData(),
                static_cast<int>(store.keys().size()));
    return 0;
});

struct Opened {
    bool finished = false;
    QString aside;
    int keys = -1;
};

Opened openInChild(const QString& path)
{
    QProcess child;
    pellwick::testing::startChild(child, "json-file-store-open", {QStringLiteral("STORE_PATH=") + path});
    Opened out;
    out.finished = child.waitForFinished(15000);
    if (!out.finished) {
        child.kill();
        child.waitForFinished();
        return out;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("aside="))
            out.aside = QFile::decodeName(line.mid(6));
        else if (line.startsWith("keys="))
            out.keys = line.mid(5).toInt();
    }
    return out;
}

}  // namespace

TEST(JsonFileStore, ASettingAndTheCountersSurviveATerminationSignal)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    QProcess child;
    pellwick::testing::startChild(child, "json-file-store-until-signal", {"STORE_PATH=" + path});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray said;
    while (!said.contains("ready") && child.waitForReadyRead(20'000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << child.readAllStandardError().toStdString();

    // The setting is on disk at once; the counter waits for its minute.
    auto written = JsonFileStore::decode(readAll(path));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("theme"), QVariant(QStringLiteral("dark")));
    EXPECT_FALSE(written->count("companionSeconds"));

    // A moment later the session ends the program.
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(20'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    written = JsonFileStore::decode(readAll(path));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("theme"), QVariant(QStringLiteral("dark")));
    EXPECT_EQ(written->at("companionSeconds").toDouble(), 1234.5);
}

TEST(JsonFileStore, CountersAreWrittenAtMostOnceAWhileAndUnchangedValuesNever)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        JsonFileStore store(path, 300);
        store.setValue("a", 1);
        EXPECT_EQ(store.writes(), 1u);
        store.setValue("a", 1);  // settings are written back whole: no change, no write
        EXPECT_EQ(store.writes(), 1u);

        for (int i = 0; i < 50; ++i)
            store.setValueLater("seconds", 3.0 * i);
        EXPECT_EQ(store.writes(), 1u);
        EXPECT_TRUE(store.hasPendingChanges());
        EXPECT_EQ(store.value("seconds").toDouble(), 147.0) << "readers see the value at once";
        ASSERT_TRUE(pellwick::testing::waitFor([&] { return !store.hasPendingChanges(); }));
        EXPECT_EQ(store.writes(), 2u);
        EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 147.0);

        // A change the user makes takes the pending counters with it.
        store.setValueLater("seconds", 150.0);
        store.setValue("theme", QStringLiteral("light"));
        EXPECT_FALSE(store.hasPendingChanges());
        EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 150.0);

        store.setValueLater("seconds", 153.0);
    }
    // Pending at the end: written when the store goes.
    EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 153.0);
}

// Counters change on every tick, more often than they are written: the wait runs from the
// first unwritten change, so they reach the disk while the ticks keep coming, whether set
// outright or handed over as a way to make them.
TEST(JsonFileStore, CountersReachTheDiskWhileTicksKeepComing)
{
    pellwick::testing::ensureApplication();
    for (const bool lazily : {false, true}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        JsonFileStore store(path, 200);
        QElapsedTimer ticking;
        ticking.start();
        double seconds = 0;
        // Ticks four times as often as the wait, for up to ten waits.
        while (store.writes() == 0 && ticking.elapsed() < 2000) {
            seconds += 1;
            const double now = seconds;
            if (lazily)
                store.setValueLazily("seconds", [now] { return QVariant(now); });
            else
                store.setValueLater("seconds", now);
            pellwick::testing::waitFor([] { return false; }, 50);
        }
        ASSERT_GE(store.writes(), 1u) << "lazily " << lazily << ": nothing written after " << seconds << " ticks";
        const auto written = JsonFileStore::decode(readAll(path));
        ASSERT_TRUE(written.has_value());
        EXPECT_GE(written->at("seconds").toDouble(), 1.0) << "lazily " << lazily;
    }
}

// A counter handed over as a way to make it: made only when it is read or written out,
// never written when it comes back unchanged, dropped when the key is set outright.
TEST(JsonFileStore, LazyCountersAreMadeOnlyWhenReadOrWritten)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    int made = 0;
    double seconds = 10;
    const auto produce = [&] {
        ++made;
        return QVariant(seconds);
    };
    {
        JsonFileStore store(path, 300);
        for (int i = 0; i < 20; ++i) {
            seconds += 3;
            store.setValueLazily("seconds", produce);
        }
        EXPECT_EQ(made, 0) << "nothing is made on a tick";
        EXPECT_TRUE(store.hasPendingChanges());
        EXPECT_EQ(store.value("seconds").toDouble(), 70.0) << "readers see the value at once";
        EXPECT_TRUE(store.keys().contains("seconds"));
        ASSERT_TRUE(pellwick::testing::waitFor([&] { return !store.hasPendingChanges(); }));
        EXPECT_EQ(store.writes(), 1u);
        EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 70.0);

        // Unchanged: no write. A value that cannot be made leaves the stored one.
        store.setValueLazily("seconds", produce);
        store.flush();
        EXPECT_EQ(store.writes(), 1u);
        store.setValueLazily("seconds", [] { return QVariant(); });
        EXPECT_EQ(store.value("seconds").toDouble(), 70.0);
        store.flush();
        EXPECT_EQ(store.writes(), 1u);

        // A user's change writes the counter as it stands with it.
        seconds = 80;
        store.setValueLazily("seconds", produce);
        store.setValue("theme", QStringLiteral("light"));
        EXPECT_FALSE(store.hasPendingChanges());
        EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 80.0);

        // Set outright, the key forgets how it was made.
        store.setValueLazily("seconds", produce);
        store.setValueLater("seconds", 5.0);
        made = 0;
        seconds = 99;
        store.flush();
        EXPECT_EQ(made, 0);
        EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 5.0);

        seconds = 120;
        store.setValueLazily("seconds", produce);
    }
    // Pending at the end: made and written when the store goes.
    EXPECT_EQ(JsonFileStore::decode(readAll(path))->at("seconds").toDouble(), 120.0);
}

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

// What stands at the settings path may be no file at all: a named pipe (whose open would
// wait for a writer for ever), a link to an endless device, a folder. It is set aside as
// it is, without being read or written, and the store starts empty.
TEST(JsonFileStore, SetsASpecialFileAsideUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QString pipeElsewhere = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeElsewhere).constData(), 0600), 0);
    const struct {
        const char* what;
        std::function<bool()> make;
        std::function<bool(const QString&)> keptAsItWas;
    } cases[] = {
        {"named pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         [](const QString& aside) { return isKind(aside, S_IFIFO); }},
        {"link to /dev/zero", [&] { return QFile::link(QStringLiteral("/dev/zero"), path); },
         [](const QString& aside) { return QFileInfo(aside).symLinkTarget() == QStringLiteral("/dev/zero"); }},
        {"link to a named pipe", [&] { return QFile::link(pipeElsewhere, path); },
         [&](const QString& aside) { return QFileInfo(aside).symLinkTarget() == pipeElsewhere; }},
        {"folder", [&] { return QDir().mkdir(path); }, [](const QString& aside) { return QFileInfo(aside).isDir(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const Opened opened = openInChild(path);
        ASSERT_TRUE(opened.finished) << "the store did not open within fifteen seconds";
        EXPECT_EQ(opened.keys, 0);
        ASSERT_FALSE(opened.aside.isEmpty());
        EXPECT_TRUE(c.keptAsItWas(opened.aside));
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        // The next write makes a plain file of its own.
        {
            JsonFileStore store(path);
            store.setValue("k", true);
        }
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        EXPECT_TRUE(isKind(QStringLiteral("/dev/zero"), S_IFCHR));
        EXPECT_TRUE(isKind(pipeElsewhere, S_IFIFO));
        QFile::remove(path);
        for (const QString& leftover : QDir(dir.path()).entryList({"defaults.json.*"}, QDir::AllEntries | QDir::System)) {
            const QString file = dir.filePath(leftover);
            if (QFileInfo(file).isDir() && !QFileInfo(file).isSymLink())
                QDir(file).removeRecursively();
            else
                QFile::remove(file);
        }
    }
}

// A settings file above the size limit is set aside byte for byte, whatever it holds; one
// at the limit is read.
TEST(JsonFileStore, SetsAFileOverTheSizeLimitAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QByteArray head = "{\"format\": 1, \"values\": {\"k\": true}";
    for (const qint64 size : {JsonFileStore::maximumFileSize, JsonFileStore::maximumFileSize + 1}) {
        SCOPED_TRACE(size);
        QByteArray bytes = head + QByteArray(static_cast<qsizetype>(size - head.size() - 1), ' ') + "}";
        ASSERT_EQ(bytes.size(), size);
        writeAll(path, bytes);
        const Opened opened = openInChild(path);
        ASSERT_TRUE(opened.finished);
        if (size <= JsonFileStore::maximumFileSize) {
            EXPECT_EQ(opened.keys, 1);
            EXPECT_TRUE(opened.aside.isEmpty());
        } else {
            EXPECT_EQ(opened.keys, 0);
            EXPECT_TRUE(readAll(opened.aside) == bytes) << "the file set aside differs from the one written";
        }
    }
}

// With every place for unreadable files taken, the oldest kept one makes room: the newest
// is never lost to the next save.
TEST(JsonFileStore, TheNewestUnreadableFileIsKeptWhenEveryPlaceIsTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const auto aside = [&](int n) { return path + QStringLiteral(".unreadable-") + QString::number(n); };
    for (int n = 1; n <= JsonFileStore::maximumSetAside; ++n) {
        writeAll(aside(n), QByteArray::number(n));
        // Kept over the years, the oldest at 500.
        const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000 + (n == 500 ? 0 : n + 1000), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(aside(n)).constData(), times, 0), 0);
    }
    writeAll(path, "{broken");
    {
        JsonFileStore store(path);
        EXPECT_EQ(store.setAsidePath(), aside(500));
        store.setValue("k", true);
    }
    EXPECT_EQ(readAll(aside(500)), QByteArray("{broken"));
    EXPECT_EQ(readAll(aside(499)), QByteArray("499"));
    EXPECT_EQ(readAll(aside(JsonFileStore::maximumSetAside)), QByteArray::number(JsonFileStore::maximumSetAside));
    EXPECT_FALSE(QFileInfo::exists(aside(JsonFileStore::maximumSetAside + 1)));
}

// Many changes in a row (a start-up) cost one write when made in a batch.
TEST(JsonFileStore, ABatchOfChangesIsWrittenOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    {
        JsonFileStore::WriteBatch batch(store);
        {
            JsonFileStore::WriteBatch inner(store);
            for (int i = 0; i < 25; ++i)
                store.setValue(QStringLiteral("key%1").arg(i), qint64(i));
        }
        store.remove(QStringLiteral("key3"));
        EXPECT_EQ(store.writes(), 0u);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(store.integer(QStringLiteral("key24")), 24);
    }
    EXPECT_EQ(store.writes(), 1u);
    EXPECT_EQ(JsonFileStore(path).keys().size(), 24);
    {
        JsonFileStore::WriteBatch unchanged(store);
        store.setValue(QStringLiteral("key1"), qint64(1));
    }
    EXPECT_EQ(store.writes(), 1u) << "a batch that changed nothing writes nothing";
    store.setValue(QStringLiteral("key1"), qint64(2));
    EXPECT_EQ(store.writes(), 2u) << "outside a batch a change is written at once";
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

TEST(JsonFileStore, AFullDiskKeepsTheEarlierFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    store.setValue("language", QStringLiteral("ko"));
    store.setValue("threshold", 80.0);
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());
    {
        // Room for nothing at all, then for less than the new file.
        for (rlim_t room : {rlim_t(0), rlim_t(before.size() / 2)}) {
            pellwick::testing::FileSizeLimit full(room);
            ASSERT_TRUE(full.active());
            store.setValue("threshold", 95.0);
            store.setValue("note", QString(4000, QChar('x')));
            EXPECT_EQ(readAll(path), before) << "room for " << room << " bytes";
        }
    }
    // No half-written temporary file is left beside it, and the store still saves afterwards.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"defaults.json"});
    store.setValue("threshold", 70.0);
    EXPECT_EQ(JsonFileStore(path).number("threshold"), 70.0);
    EXPECT_EQ(JsonFileStore(path).text("note"), QString(4000, QChar('x')));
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
