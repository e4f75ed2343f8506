// The program's own XDG autostart desktop entry: $XDG_CONFIG_HOME/autostart/pellwick.desktop.
// Only an entry carrying our marker key is ever treated as ours, rewritten or removed.
#pragma once

#include "core/login_item_service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellwick {

class XdgAutostartEntry {
public:
    // configHome: the XDG config folder; executablePath: the program to launch (nothing
    // when it cannot be determined). Both are asked afresh on every call.
    XdgAutostartEntry(std::function<QString()> configHome, std::function<std::optional<QString>()> executablePath);

    // Over $XDG_CONFIG_HOME (or ~/.config) and /proc/self/exe.
    static XdgAutostartEntry forRunningProgram();

    QString folder() const;     // <config home>/autostart
    QString entryPath() const;  // <folder>/pellwick.desktop

    // notFound without our own path; enabled when our entry is there, not hidden or
    // disabled, and its program is an existing executable; otherwise notRegistered.
    LoginItemStatus status() const;
    std::optional<LoginItemError> install() const;
    // Removes our entry only; an absent entry, or one that is not ours, is left as it is.
    std::optional<LoginItemError> remove() const;

    // The Exec value launching `path` with no arguments: quoted, with the characters that
    // quoting reserves escaped, % doubled, then escaped as a string value. Nothing for a
    // path that is not absolute or holds a control character.
    static std::optional<QString> execValue(const QString& path);
    // The contents written for `path`; nothing when execValue refuses it.
    static std::optional<QByteArray> contents(const QString& path);

    // The XDG config folder of the current environment.
    static QString environmentConfigHome();
    // The running program's executable, from /proc/self/exe.
    static std::optional<QString> runningExecutable();

    static const char* markerKey();  // X-Pellwick-Autostart

private:
    struct Entry {
        bool ours = false;
        bool hidden = false;
        bool disabled = false;
        QStringList exec;  // the Exec arguments, unquoted
    };
    std::optional<Entry> read() const;

    std::function<QString()> configHome_;
    std::function<std::optional<QString>()> executablePath_;
};

}  // namespace pellwick
