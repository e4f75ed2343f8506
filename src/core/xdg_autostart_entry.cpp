// The program's own XDG autostart entry, read, written and removed, for the login item service.
#include "core/xdg_autostart_entry.h"

#include "core/localization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <vector>

namespace pellwick {

namespace {

constexpr qint64 kMaximumEntrySize = 64 * 1024;

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// Undoes the escapes of a string value: \s \n \t \r \\.
QString unescapeValue(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// Splits an unescaped Exec value into arguments by the quoting rules and turns %% into %.
std::optional<QStringList> splitExec(const QString& value)
{
    QStringList args;
    QString current;
    bool inArgument = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"')) {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= value.size())
                    return std::nullopt;  // unterminated quote
                const QChar q = value[i];
                if (q == QLatin1Char('"'))
                    break;
                if (q == QLatin1Char('\\') && i + 1 < value.size()) {
                    const QChar e = value[i + 1];
                    if (e == QLatin1Char('"') || e == QLatin1Char('`') || e == QLatin1Char('$') ||
                        e == QLatin1Char('\\')) {
                        current += e;
                        ++i;
                        continue;
                    }
                }
                current += q;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                args.append(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        args.append(current);
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

}  // namespace

XdgAutostartEntry::XdgAutostartEntry(std::function<QString()> configHome,
                                     std::function<std::optional<QString>()> executablePath)
    : configHome_(std::move(configHome)), executablePath_(std::move(executablePath))
{
}

XdgAutostartEntry XdgAutostartEntry::forRunningProgram()
{
    return XdgAutostartEntry(&XdgAutostartEntry::environmentConfigHome, &XdgAutostartEntry::runningExecutable);
}

const char* XdgAutostartEntry::markerKey()
{
    return "X-Pellwick-Autostart";
}

QString XdgAutostartEntry::environmentConfigHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory specification ignores relative paths.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    return QDir::homePath() + QStringLiteral("/.config");
}

std::optional<QString> XdgAutostartEntry::runningExecutable()
{
    std::vector<char> buffer(1024);
    while (buffer.size() <= 65536) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<size_t>(n) < buffer.size()) {
            QByteArray raw(buffer.data(), static_cast<qsizetype>(n));
            // A replaced executable shows as "<path> (deleted)"; the path may hold its successor.
            static const QByteArray deleted = " (deleted)";
            if (raw.endsWith(deleted) && !QFileInfo::exists(QFile::decodeName(raw)))
                raw.chop(deleted.size());
            const QString path = QFile::decodeName(raw);
            // A path that is not valid UTF-8 cannot be written into a desktop entry.
            if (QFile::encodeName(path) != raw || !QDir::isAbsolutePath(path))
                return std::nullopt;
            return path;
        }
        buffer.resize(buffer.size() * 2);  // the result filled the buffer: it may be cut short
    }
    return std::nullopt;
}

QString XdgAutostartEntry::folder() const
{
    return configHome_() + QStringLiteral("/autostart");
}

QString XdgAutostartEntry::entryPath() const
{
    return folder() + QStringLiteral("/pellwick.desktop");
}

std::optional<QString> XdgAutostartEntry::execValue(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (isControl(c))
            return std::nullopt;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    // The string-value escape is undone before the quoting rules are applied.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

std::optional<QByteArray> XdgAutostartEntry::contents(const QString& path)
{
    const auto exec = execValue(path);
    if (!exec)
        return std::nullopt;
    QByteArray out;
    out += "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=Pellwick\n";
    out += "Exec=" + exec->toUtf8() + "\n";
    out += "Terminal=false\n";
    out += "X-GNOME-Autostart-enabled=true\n";
    out += QByteArray(markerKey()) + "=true\n";
    return out;
}

std::optional<XdgAutostartEntry::Entry> XdgAutostartEntry::read() const
{
    QFile file(entryPath());
    if (!file.exists())
        return std::nullopt;
    Entry entry;
    if (!file.open(QIODevice::ReadOnly))
        return entry;  // there, but unreadable: not ours to touch
    const QString text = QString::fromUtf8(file.read(kMaximumEntrySize));
    bool inMainGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Blanks around the equals sign do not count.
        QStringView rawValue = QStringView(line).mid(eq + 1);
        while (!rawValue.isEmpty() && (rawValue.front() == QLatin1Char(' ') || rawValue.front() == QLatin1Char('\t')))
            rawValue = rawValue.mid(1);
        const QString value = unescapeValue(rawValue);
        if (key == QLatin1String(markerKey()))
            entry.ours = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            entry.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            entry.disabled = value == QLatin1String("false");
        else if (key == QLatin1String("Exec"))
            entry.exec = splitExec(value).value_or(QStringList());
    }
    return entry;
}

LoginItemStatus XdgAutostartEntry::status() const
{
    if (!executablePath_())
        return LoginItemStatus::notFound;
    const auto entry = read();
    if (!entry || !entry->ours || entry->hidden || entry->disabled || entry->exec.isEmpty())
        return LoginItemStatus::notRegistered;
    return isExecutableFile(entry->exec.first()) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

std::optional<LoginItemError> XdgAutostartEntry::install() const
{
    const auto path = executablePath_();
    if (!path)
        return LoginItemError{L("실행 파일 경로를 확인할 수 없습니다.")};
    const auto data = contents(*path);
    if (!data)
        return LoginItemError{L("이 실행 파일 경로는 자동 실행 항목에 쓸 수 없습니다.")};
    const QString target = entryPath();
    if (const auto existing = read(); existing && !existing->ours)
        return LoginItemError{L("Pellwick이 만들지 않은 자동 실행 항목이 이미 있습니다: ", target)};
    if (!QDir().mkpath(folder()))
        return LoginItemError{L("자동 실행 폴더를 만들지 못했습니다: ", folder())};
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return LoginItemError{file.errorString()};
    if (file.write(*data) != data->size() || !file.flush()) {  // a full disk fails at the flush
        const QString error = file.errorString();
        file.cancelWriting();
        return LoginItemError{error};
    }
    if (!file.commit())
        return LoginItemError{file.errorString()};
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartEntry::remove() const
{
    const auto entry = read();
    if (!entry || !entry->ours)
        return std::nullopt;
    QFile file(entryPath());
    if (!file.remove())
        return LoginItemError{file.errorString()};
    return std::nullopt;
}

}  // namespace pellwick
