/*
 * Exercises the autostart entry, the login item service and the settings switch on real files
 * below a temporary config home, then reads the written desktop file back with a parser that
 * shares no code with the writer. The fixture redirects XDG_CONFIG_HOME and the standard defaults,
 * which are process-wide, and puts them back after the test. Most tests build an entry through
 * entryFor, which injects the program path; the last two go through AppSettings. On the way back
 * parseEntry undoes the string escapes and passes Exec on to splitArguments, so a round trip must
 * survive both layers in that order.
 */
#include "core/app_settings.h"
#include "core/login_item_service.h"
#include "core/xdg_autostart_entry.h"

#include "platform/key_value_store.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pellwick;

namespace {

// An independent reader of desktop entries, following the Desktop Entry rules: string
// escapes are undone first, then the Exec value is split by its quoting rules.
struct ParsedEntry {
    std::map<QString, QString> keys;  // of the [Desktop Entry] group, values unescaped
    QStringList execArguments;
    // Stays false when Exec is missing as well as when it breaks the quoting rules. In the second
    // case execArguments may hold the arguments read before the error, so check this first.
    bool execValid = false;
};

// Removes one layer of escaping. A literal backslash in a program path takes four in the file:
// this function turns four into two, and splitArguments turns those two into one.
QString unescapeString(const QString& raw)
{
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        // A single backslash at the very end has nothing to escape and falls through to the plain
        // branch, which keeps it.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const QChar n = raw[++i];
            if (n == 's')
                out += ' ';
            else if (n == 'n')
                out += '\n';
            else if (n == 't')
                out += '\t';
            else if (n == 'r')
                out += '\r';
            else if (n == '\\')
                out += '\\';
            else
                return QStringLiteral("<invalid escape>");
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Splits an unescaped Exec value with a three-state scan, then resolves percent signs in the
// finished arguments. On false, args may already hold some of them.
bool splitArguments(const QString& exec, QStringList& args)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    enum { between, bare, quoted } state = between;
    QString current;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (state == quoted) {
            // A closing quote leads to bare, not between, so text right after it joins the same
            // argument and "" still counts as an empty one.
            if (c == '"') {
                state = bare;
            } else if (c == '\\') {
                if (i + 1 >= exec.size())
                    return false;
                const QChar n = exec[++i];
                if (n != '"' && n != '`' && n != '$' && n != '\\')
                    return false;  // only these may be escaped inside quotes
                current += n;
            } else if (c == '`' || c == '$') {
                return false;  // must have been escaped
            } else {
                current += c;
            }
        } else if (c == ' ') {
            // Only the first space of a run ends an argument; the state is then between, so
            // further spaces add no empty ones.
            if (state == bare)
                args << current;
            current.clear();
            state = between;
        } else if (c == '"') {
            // The text gathered so far is kept, so a"b c" reads as the single argument ab c.
            state = quoted;
        } else if (reserved.contains(c)) {
            return false;  // reserved characters only appear quoted
        } else {
            current += c;
            state = bare;
        }
    }
    if (state == quoted)
        return false;
    // The last argument has no space after it to push it out, so it is added here.
    if (state == bare)
        args << current;
    // Field codes: %% is a literal percent; any other code would be expanded by the launcher.
    for (QString& a : args) {
        QString expanded;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i] == '%') {
                if (i + 1 >= a.size() || a[i + 1] != '%')
                    return false;
                // Skips the first percent sign of the pair and lets the line below append the
                // second: 100%% becomes 100%.
                ++i;
            }
            expanded += a[i];
        }
        a = expanded;
    }
    return true;
}

ParsedEntry parseEntry(const QByteArray& bytes)
{
    ParsedEntry entry;
    QString group;
    for (const QString& line : QString::fromUtf8(bytes).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            group = line;
            continue;
        }
        // Keys before the first group header or in another group are dropped, so an Exec under
        // some other heading cannot pass for the main one.
        if (group != QLatin1String("[Desktop Entry]"))
            continue;
        // Splits at the first equals sign, so a value may contain more of them.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // Trimming comes before unescaping; otherwise a space written as \s at either end of the
        // value would be lost. A repeated key replaces the earlier value.
        entry.keys[line.left(eq).trimmed()] = unescapeString(line.mid(eq + 1).trimmed());
    }
    entry.execValid = entry.keys.count("Exec") && splitArguments(entry.keys["Exec"], entry.execArguments);
    return entry;
}

// A file that cannot be opened reads as empty, the same as an empty file. Where that matters, the
// caller has to check for emptiness itself.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool makeExecutable(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset variable and for an empty one; this flag
        // lets TearDown tell them apart.
        hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // The folder is only named here, not created, so a first install has to make it together
        // with autostart.
        configHome = home.path() + QStringLiteral("/config home");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        installStandardDefaults(&store);
        L10n::resetForTesting();
    }
    void TearDown() override
    {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // The store is a member of the fixture and dies with it, so the pointer handed out in
        // SetUp is withdrawn while the store still exists.
        installStandardDefaults(nullptr);
        L10n::resetForTesting();
    }

    // The lambda holds its own copy of the path, since it outlives this call. Passing nullopt
    // plays a process that cannot find its own executable.
    XdgAutostartEntry entryFor(std::optional<QString> program)
    {
        return XdgAutostartEntry(&XdgAutostartEntry::environmentConfigHome, [program] { return program; });
    }

    QTemporaryDir home;
    QString configHome;
    QByteArray savedConfigHome;
    bool hadConfigHome = false;
    MemoryKeyValueStore store;
};

}  // namespace

TEST_F(AutostartTest, AwkwardPathRoundTripsThroughTheEntry)
{
    const QString folder = home.path() + QStringLiteral("/Apps \"quoted\" 'single' $HOME 100% back\\slash `tick`");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Unless escaped, %u would count as a field code and $ would be refused inside quotes, so both
    // parser layers are put to work.
    const QString program = folder + QStringLiteral("/pell wick %u $1");
    ASSERT_TRUE(makeExecutable(program));

    const XdgAutostartEntry entry = entryFor(program);
    EXPECT_EQ(entry.folder(), configHome + QStringLiteral("/autostart"));
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    // install() and remove() return an error or nothing, so a false result means success
    // throughout these tests.
    ASSERT_FALSE(entry.install());
    EXPECT_EQ(entry.status(), LoginItemStatus::enabled);

    const ParsedEntry parsed = parseEntry(readAll(entry.entryPath()));
    EXPECT_EQ(parsed.keys.at("Type"), QStringLiteral("Application"));
    ASSERT_TRUE(parsed.execValid) << parsed.keys.at("Exec").toStdString();
    // Comparing with a one-element list also shows that the path was not split at its spaces.
    EXPECT_EQ(parsed.execArguments, QStringList{program});

    // Installing again rewrites our own entry.
    EXPECT_FALSE(entry.install());
    EXPECT_EQ(entry.status(), LoginItemStatus::enabled);
}

TEST_F(AutostartTest, AFullDiskLeavesTheEarlierEntryAndSaysSo)
{
    const QString program = home.path() + QStringLiteral("/pellwick");
    ASSERT_TRUE(makeExecutable(program));
    const XdgAutostartEntry entry = entryFor(program);
    ASSERT_FALSE(entry.install());
    const QByteArray before = readAll(entry.entryPath());
    ASSERT_FALSE(before.isEmpty());
    {
        // The limit lives only inside these braces, so the checks below run after it is gone.
        pellwick::testing::FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        EXPECT_TRUE(entry.install()) << "a write that did not reach the disk is no success";
    }
    EXPECT_EQ(readAll(entry.entryPath()), before);
    // A partial copy left beside the entry under a visible name would show up here as a second
    // item.
    EXPECT_EQ(QDir(entry.folder()).entryList(QDir::Files), QStringList{"pellwick.desktop"});
}

TEST_F(AutostartTest, StatusFollowsTheEntry)
{
    const QString program = home.path() + QStringLiteral("/pellwick");
    ASSERT_TRUE(makeExecutable(program));
    const XdgAutostartEntry entry = entryFor(program);
    ASSERT_FALSE(entry.install());

    // Hidden or disabled by the desktop's own autostart settings: not registered.
    for (const char* line : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        QByteArray contents = readAll(entry.entryPath());
        QFile f(entry.entryPath());
        // Appending keeps the installed lines as they were, so the added line alone accounts for
        // the change of status.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(line);
        f.close();
        EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered) << line;
        // Reinstalling drops the appended line, which gives the next round an enabled entry to
        // start from.
        EXPECT_FALSE(entry.install());
        EXPECT_EQ(entry.status(), LoginItemStatus::enabled);
    }

    // The program the entry points at is gone.
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(makeExecutable(program));

    // Without our own path nothing can be registered.
    const XdgAutostartEntry lost = entryFor(std::nullopt);
    // The valid file from entry is still on disk, yet the unknown program path decides the result.
    EXPECT_EQ(lost.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(lost.install());

    ASSERT_FALSE(entry.remove());
    EXPECT_FALSE(QFile::exists(entry.entryPath()));
    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(entry.remove());  // removing an absent entry succeeds
}

TEST_F(AutostartTest, AnEntryThatIsNotOursIsNeverTouched)
{
    const QString program = home.path() + QStringLiteral("/pellwick");
    ASSERT_TRUE(makeExecutable(program));
    const XdgAutostartEntry entry = entryFor(program);
    ASSERT_TRUE(QDir().mkpath(entry.folder()));
    // The file name and the program are both the expected ones, so neither is enough to make an
    // entry count as ours.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=" + QFile::encodeName(program) + "\n";
    QFile f(entry.entryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(foreign);
    f.close();

    EXPECT_EQ(entry.status(), LoginItemStatus::notRegistered);
    const auto error = entry.install();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->description.contains(entry.entryPath()));
    // Removal reports no error here although the file stays; the byte comparison below proves that
    // it was left alone.
    EXPECT_FALSE(entry.remove());
    EXPECT_EQ(readAll(entry.entryPath()), foreign);
}

TEST_F(AutostartTest, PathsThatCannotBeWrittenAreRefused)
{
    for (const QString& program : {home.path() + QStringLiteral("/a\nb"), home.path() + QStringLiteral("/tab\there"),
                                   home.path() + QStringLiteral("/del\x7f"), QStringLiteral("relative/pellwick")}) {
        // An empty result means the path has no valid Exec form: the first three hold control
        // characters and the last is not absolute.
        EXPECT_FALSE(XdgAutostartEntry::execValue(program));
        const XdgAutostartEntry entry = entryFor(program);
        EXPECT_TRUE(entry.install());
        EXPECT_FALSE(QFile::exists(entry.entryPath()));
    }
}

TEST_F(AutostartTest, LiveServiceRegistersTheRunningProgram)
{
    const LoginItemService live = LoginItemService::live();
    EXPECT_EQ(live.status(), LoginItemStatus::notRegistered);

    AppSettings settings(store);  // the live service
    EXPECT_FALSE(settings.launchAtLoginEnabled());
    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(settings.launchAtLoginEnabled());
    EXPECT_FALSE(settings.lastSettingsError());

    const QString entryPath = configHome + QStringLiteral("/autostart/pellwick.desktop");
    const ParsedEntry parsed = parseEntry(readAll(entryPath));
    ASSERT_TRUE(parsed.execValid);
    char self[4096] = {};
    // readlink adds no terminating zero, so n gives the length and the path is built from exactly
    // that many bytes.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(parsed.execArguments, QStringList{QFile::decodeName(QByteArray(self, n))});

    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(settings.launchAtLoginEnabled());
    EXPECT_FALSE(QFile::exists(entryPath));
}

TEST_F(AutostartTest, FailureIsReportedWithItsDescription)
{
    // The autostart folder cannot be made: a file stands in its place.
    ASSERT_TRUE(QDir().mkpath(configHome));
    QFile blocker(configHome + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    L10n::setLanguage(AppLanguage::korean);
    AppSettings settings(store);
    settings.setLanguage(AppLanguage::korean);
    settings.setLaunchAtLogin(true);
    // The switch must fall back to off when registration fails, rather than keep the requested
    // value.
    EXPECT_FALSE(settings.launchAtLoginEnabled());
    ASSERT_TRUE(settings.lastSettingsError());
    EXPECT_TRUE(settings.lastSettingsError()->startsWith(QStringLiteral("로그인 시 실행을 변경하지 못했습니다: ")));
    EXPECT_TRUE(settings.lastSettingsError()->contains(configHome + QStringLiteral("/autostart")));
}
