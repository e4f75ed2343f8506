#include "platform/json_file_store.h"

#include "platform/unix_signal_watcher.h"
#include "support/child_routine.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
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

// The lines the store said on the error output while `act` ran.
QStringList linesSaid(const std::function<void()>& act)
{
    ::testing::internal::CaptureStderr();
    act();
    QStringList said;
    for (const QString& line : QString::fromStdString(::testing::internal::GetCapturedStderr()).split('\n')) {
        if (line.startsWith(QLatin1String("pellwick:")))
            said.append(line);
    }
    return said;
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
    std::vector<JsonFileStore::SaveFailure> told;
    store.setSaveFailureHandler([&](const JsonFileStore::SaveFailure& f) { told.push_back(f); });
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
    // Four writes failed in one spell: the user is told once.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].problem, JsonFileStore::SaveProblem::cannotWrite);
    EXPECT_FALSE(told[0].detail.isEmpty());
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

// An unreadable file is never lost, not even when the places beside it cannot take it: with
// every place taken and the oldest a folder (the store itself sets folders aside there), the
// next oldest file makes room; where no place can take it, the store runs on the defaults and
// writes nothing, so the file stays as it was.
TEST(JsonFileStore, AnUnreadableFileThatCannotBeSetAsideIsNeverOverwritten)
{
    pellwick::testing::ensureApplication();
    for (const bool everyPlaceAFolder : {false, true}) {
        SCOPED_TRACE(everyPlaceAFolder ? "every place a folder" : "the oldest place a folder");
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        const auto aside = [&](int n) { return path + QStringLiteral(".unreadable-") + QString::number(n); };
        for (int n = 1; n <= JsonFileStore::maximumSetAside; ++n) {
            if (everyPlaceAFolder || n == 500) {
                ASSERT_TRUE(QDir().mkdir(aside(n)));
                writeAll(aside(n) + "/kept", QByteArray::number(n));
            } else {
                writeAll(aside(n), QByteArray::number(n));
            }
            // The oldest at 500, the next oldest at 7.
            const qint64 age = n == 500 ? 0 : n == 7 ? 1 : n + 1000;
            const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(1'600'000'000 + age), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(aside(n)).constData(), times, 0), 0);
        }
        writeAll(path, "{broken");
        std::vector<JsonFileStore::SaveFailure> told;
        const QStringList said = linesSaid([&] {
            JsonFileStore store(path);
            EXPECT_TRUE(store.keys().isEmpty());
            // Told when the telling is wired, after the load.
            store.setSaveFailureHandler([&](const JsonFileStore::SaveFailure& f) { told.push_back(f); });
            store.setValue("k", true);
            store.setValueLater("seconds", 12.0);
            store.flush();
            EXPECT_EQ(store.saveFailing(), everyPlaceAFolder);
            if (!everyPlaceAFolder) {
                EXPECT_EQ(store.setAsidePath(), aside(7));
                EXPECT_EQ(JsonFileStore(path).boolean("k"), true) << "a file set aside is written over";
            }
        });
        if (everyPlaceAFolder) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].problem, JsonFileStore::SaveProblem::unreadableKept);
            ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
            EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();
        } else {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        }
        EXPECT_EQ(readAll(aside(500) + "/kept"), QByteArray("500")) << "the folder set aside earlier is kept";
        if (everyPlaceAFolder) {
            EXPECT_EQ(readAll(path), QByteArray("{broken")) << "the unreadable file was overwritten";
            // No temporary file beside it either.
            EXPECT_EQ(QDir(dir.path()).entryList({"defaults.json*"}, QDir::Files), QStringList{"defaults.json"});
        } else {
            EXPECT_EQ(readAll(aside(7)), QByteArray("{broken"));
        }
    }
}

// What the store writes it reads again: a file just under the size limit, written back with a
// few more keys, either still fits and loads again, or is not written at all (the earlier file
// stays) where it would grow past the limit.
TEST(JsonFileStore, WhatItWritesAlwaysLoadsAgain)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // The start-up of an empty profile adds about one and a half kilobytes.
    const QString added(1500, QChar('n'));
    for (const qint64 size : {JsonFileStore::maximumFileSize - 800, JsonFileStore::maximumFileSize - 4000}) {
        SCOPED_TRACE(size);
        const qsizetype frame = JsonFileStore::encode({{"big", QString()}}).size();
        const QByteArray bytes = JsonFileStore::encode({{"big", QString(static_cast<qsizetype>(size - frame), QChar('x'))}});
        ASSERT_EQ(bytes.size(), size);
        writeAll(path, bytes);
        const bool fits = size + 1600 <= JsonFileStore::maximumFileSize;
        std::vector<JsonFileStore::SaveFailure> told;
        {
            JsonFileStore store(path);
            store.setSaveFailureHandler([&](const JsonFileStore::SaveFailure& f) { told.push_back(f); });
            ASSERT_EQ(store.keys().size(), 1);
            store.setValue("note", added);
            store.setValue("other", true);
        }
        EXPECT_LE(QFileInfo(path).size(), JsonFileStore::maximumFileSize);
        if (fits) {
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(readAll(path), bytes) << "the earlier file was not kept";
            ASSERT_EQ(told.size(), 1u) << "told once, though three writes failed";
            EXPECT_EQ(told[0].problem, JsonFileStore::SaveProblem::tooLarge);
        }
        const Opened opened = openInChild(path);
        ASSERT_TRUE(opened.finished);
        EXPECT_TRUE(opened.aside.isEmpty()) << "the store set its own file aside";
        EXPECT_EQ(opened.keys, fits ? 3 : 1);
    }
}

// A write the folder refuses (read-only here; a full disk alike) is not lost: it is tried
// again with the next change and on a timer while it waits, and the first write that
// succeeds takes every change made meanwhile. The user is told once per spell of failures:
// the handler once, and one line on the error output.
TEST(JsonFileStore, AFailedWriteIsToldOnceAndTriedAgainUntilItIsWritten)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString folder = dir.filePath("pellwick");
    const QString path = folder + "/defaults.json";
    JsonFileStore store(path, 200);
    std::vector<JsonFileStore::SaveFailure> told;
    store.setSaveFailureHandler([&](const JsonFileStore::SaveFailure& f) { told.push_back(f); });
    store.setValue("language", QStringLiteral("ko"));
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());

    const QStringList said = linesSaid([&] {
        pellwick::testing::ReadOnlyFolder readOnly(folder);
        ASSERT_TRUE(readOnly.active());
        store.setValue("threshold", 95.0);
        EXPECT_TRUE(store.saveFailing());
        EXPECT_TRUE(store.hasPendingChanges());
        store.setValue("note", QStringLiteral("x"));
        store.setValueLater("seconds", 3.0);
        store.flush();
        EXPECT_EQ(readAll(path), before);
        // Writable again: the timer writes it all, with no further change.
        readOnly.release();
        EXPECT_TRUE(pellwick::testing::waitFor([&] { return !store.hasPendingChanges(); }));
    });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].problem, JsonFileStore::SaveProblem::cannotWrite);
    EXPECT_FALSE(told[0].detail.isEmpty());
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(path) && said[0].contains(told[0].detail)) << said[0].toStdString();
    EXPECT_FALSE(store.saveFailing());
    const auto written = JsonFileStore::decode(readAll(path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at("threshold").toDouble(), 95.0);
    EXPECT_EQ(written->at("note").toString(), QStringLiteral("x"));
    EXPECT_EQ(written->at("seconds").toDouble(), 3.0);

    // A later spell is told again, once; the next change after it is written.
    {
        pellwick::testing::ReadOnlyFolder readOnly(folder);
        ASSERT_TRUE(readOnly.active());
        store.setValue("threshold", 90.0);
        store.setValue("threshold", 85.0);
    }
    EXPECT_EQ(told.size(), 2u);
    store.setValue("threshold", 80.0);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_EQ(JsonFileStore(path).number("threshold"), 80.0);
}

// The file is written from each value's part as it was last encoded, and only a value that
// changed is encoded again; whatever changed, the file is byte for byte what an encoding of
// all the values at once gives.
TEST(JsonFileStore, WritesTheSameBytesAsAnEncodingOfEveryValue)
{
    pellwick::testing::ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    std::map<QString, QVariant> expected;
    const auto set = [&](const QString& key, const QVariant& value) {
        store.setValue(key, value);
        expected[key] = value;
    };
    const auto remove = [&](const QString& key) {
        store.remove(key);
        expected.erase(key);
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"every kind",
         [&] {
             JsonFileStore::WriteBatch batch(store);
             set("flag", true);
             set("whole", qint64(42));
             set("fraction", 0.1);
             set("huge", 1e300);
             set("text", QStringLiteral("\"quoted\" \\ line\nbreak\t\u0001 é 😀"));
             set("list", QVariantList{qint64(1), QVariantList{}, QVariantMap{{"z", false}, {"a", 2.5}}});
             set("dict", QVariantMap{{"b", QStringLiteral("x")}, {"a", QVariantList{true}}});
             set("blob", QByteArray("\x00\xff{}", 4));
             set("empty list", QVariantList{});
             set("empty dict", QVariantMap{});
             set("", QStringLiteral("a key with no name"));
         }},
        // Keys whose order by UTF-16 units differs from their order by characters.
        {"keys of every sort",
         [&] {
             JsonFileStore::WriteBatch batch(store);
             for (const QString& key : {QStringLiteral("Zebra"), QStringLiteral("zebra"), QStringLiteral("é"),
                                        QStringLiteral("\uFFFD"), QStringLiteral("😀"), QStringLiteral("\"q\"")})
                 set(key, key);
         }},
        {"one value changed", [&] { set("fraction", 0.25); }},
        {"a counter written later",
         [&] {
             store.setValueLater("seconds", 3.5);
             expected["seconds"] = 3.5;
             store.flush();
         }},
        {"a counter made when written",
         [&] {
             store.setValueLazily("lazy", [] { return QVariant(QVariantMap{{"n", qint64(7)}}); });
             expected["lazy"] = QVariantMap{{"n", qint64(7)}};
             store.flush();
         }},
        {"a value the file cannot hold", [&] { set("nan", std::numeric_limits<double>::quiet_NaN()); }},
        {"a value the file can hold again", [&] { set("nan", 1.0); }},
        {"a key removed", [&] { remove("text"); }},
        {"back to a value written before", [&] { set("fraction", 0.1); }},
        {"every key removed",
         [&] {
             JsonFileStore::WriteBatch batch(store);
             for (const QString& key : store.keys())
                 remove(key);
         }},
    };
    for (const auto& step : steps) {
        const quint64 writes = store.writes();
        step.act();
        ASSERT_GT(store.writes(), writes) << step.what;
        const QByteArray file = readAll(path);
        EXPECT_EQ(file, JsonFileStore::encode(expected)) << step.what;
        EXPECT_EQ(JsonFileStore(path).keys().size(), JsonFileStore::decode(JsonFileStore::encode(expected))->size())
            << step.what;
    }
}
