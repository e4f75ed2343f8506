// Whether one sampled process is protected and why, for the monitor engine.
#include "monitor/safety_evaluator.h"

#include "core/localization.h"

#include <unistd.h>

namespace pellwick {

QList<qint32> ancestorPIDs(qint32 pid, const std::function<std::optional<qint32>(qint32)>& parentOf)
{
    constexpr qsizetype kMaxAncestors = 64;
    QList<qint32> chain;
    std::optional<qint32> parent = parentOf(pid);
    while (parent && *parent > 0 && !chain.contains(*parent) && chain.size() < kMaxAncestors) {
        chain.append(*parent);
        parent = parentOf(*parent);
    }
    return chain;
}

SafetyEvaluator::SafetyEvaluator() : SafetyEvaluator(::getuid(), ::getpid()) {}

SafetyEvaluator::SafetyEvaluator(quint32 ownUserID, qint32 ownPID) : ownUserID_(ownUserID), ownPID_(ownPID) {}

const QSet<QString>& SafetyEvaluator::protectedSystemNames()
{
    static const QSet<QString> names{
        "kernel_task", "launchd", "WindowServer", "loginwindow",   "powerd",   "coreaudiod",    "bluetoothd",
        "mds",         "mdworker", "opendirectoryd", "trustd",     "securityd", "tccd",         "distnoted",
        "runningboardd", "notifyd", "configd",    "fseventsd",     "diskarbitrationd",
    };
    return names;
}

const QStringList& SafetyEvaluator::protectedSystemPrefixes()
{
    static const QStringList prefixes{"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/"};
    return prefixes;
}

const QStringList& SafetyEvaluator::audioTokens()
{
    static const QStringList tokens{"audio", "music",   "spotify", "logic", "garageband", "ableton",
                                    "pro tools", "zoom", "facetime", "teams", "discord",   "obs"};
    return tokens;
}

const QStringList& SafetyEvaluator::remoteTokens()
{
    static const QStringList tokens{"screensharing", "screen sharing", "sshd",      "remoted",
                                    "parsec",        "anydesk",        "teamviewer"};
    return tokens;
}

const QStringList& SafetyEvaluator::developmentTokens()
{
    static const QStringList tokens{
        "xcode",  "swiftc",    "clang",  "sourcekit", "git",   "docker",         "colima", "qemu",
        "simulator", "language_server", "chrome-devtools-mcp", "codex", "antigravity", "cursor",
        "visual studio code", "node", "python", "npm", "cargo", "rustc", "terminal", "iterm",
        // This desktop's terminals and tool chains.
        "konsole", "kitty", "alacritty", "gnome-terminal-server", "xterm", "foot", "wezterm",
        "gcc", "cc1plus", "make", "ninja",
    };
    return tokens;
}

const QSet<QString>& SafetyEvaluator::sessionCriticalExecutables()
{
    // Desktop shells, display servers and window managers, session and service managers,
    // the message bus, the sound server, the portal daemons and the input methods.
    static const QSet<QString> names{
        "gnome-shell",   "gnome-session-binary", "Xorg",          "Xwayland",         "systemd",
        "plasmashell",   "kwin_x11",             "kwin_wayland",  "ksmserver",        "xfce4-session",
        "xfwm4",         "openbox",              "cinnamon",      "cinnamon-session", "muffin",
        "mate-session",  "marco",                "lxqt-session",  "sway",             "i3",
        "pipewire",      "wireplumber",          "pipewire-pulse", "pulseaudio",      "dbus-daemon",
        "dbus-broker",   "xdg-desktop-portal",   "ibus-daemon",   "fcitx5",
    };
    return names;
}

const QStringList& SafetyEvaluator::sessionCriticalPrefixes()
{
    static const QStringList prefixes{"/usr/lib/systemd/", "/usr/lib/xorg/"};
    return prefixes;
}

std::optional<SafetyEvaluator::SystemList> SafetyEvaluator::systemList(const ProcessSample& s) const
{
    if (s.pid <= 1 || s.userID == 0 || s.userID != ownUserID_ || s.pid == ownPID_)
        return SystemList::system;
    if (protectedSystemNames().contains(s.name))
        return SystemList::system;
    for (const QString& prefix : protectedSystemPrefixes())
        if (s.executablePath.startsWith(prefix))
            return SystemList::system;
    // This desktop's own list, kept apart from the one above. The executable's file name
    // is whole where the process name is cut at 15 characters; a process may also have
    // renamed itself, so both are tried.
    if (sessionCriticalExecutables().contains(s.name) ||
        (!s.executablePath.isEmpty() &&
         sessionCriticalExecutables().contains(s.executablePath.section(QLatin1Char('/'), -1))))
        return SystemList::session;
    for (const QString& prefix : sessionCriticalPrefixes())
        if (s.executablePath.startsWith(prefix))
            return SystemList::session;
    return std::nullopt;
}

SafetyDecision SafetyEvaluator::evaluate(const ProcessSample& s, const SafetySettings& settings,
                                         const ActivityTracker& activity, std::optional<qint32> frontmostPID,
                                         double now, bool relatedToForegroundApp, bool relatedToRecentlyUsedApp) const
{
    if (const auto list = systemList(s)) {
        if (*list == SystemList::session)
            return {ProtectionKind::system, L("데스크톱 세션을 유지하는 프로세스입니다."), true, true};
        return {ProtectionKind::system, L("컴퓨터 동작에 필요한 시스템 프로세스입니다."), true, true};
    }

    if (settings.isIgnored && settings.isIgnored(s))
        return {ProtectionKind::ignored, L("사용자가 무시 목록에 추가했습니다."), true, false};

    if ((frontmostPID && *frontmostPID == s.pid) || relatedToForegroundApp)
        return {ProtectionKind::foreground, L("현재 화면에서 사용 중인 앱입니다."), true, false};

    // Without a foreground source the application the user is typing into is unknown:
    // nothing may be quit automatically.
    if (!activity.isAvailable())
        return {ProtectionKind::foreground, L("사용 중인 앱을 확인할 수 없어 자동 종료하지 않습니다."), true, false};

    if (const auto since = activity.secondsSinceForegroundUse(s.pid, now);
        since && settings.recentUseProtection > *since)
        return {ProtectionKind::recentlyUsed, L(compactDuration(*since), " 전에 사용했습니다."), true, false};

    if (relatedToRecentlyUsedApp)
        return {ProtectionKind::recentlyUsed, L("최근 사용한 앱에 속한 프로세스입니다."), true, false};

    const QString text = (s.name + QLatin1Char(' ') + s.executablePath).toLower();
    for (const QString& token : audioTokens())
        if (text.contains(token))
            return {ProtectionKind::audio, L("재생·녹음 중일 수 있어 자동 종료하지 않습니다."), true, false};
    for (const QString& token : remoteTokens())
        if (text.contains(token))
            return {ProtectionKind::remoteAccess, L("원격 연결을 끊을 수 있어 자동 종료하지 않습니다."), true, false};
    for (const QString& token : developmentTokens())
        if (text.contains(token))
            return {ProtectionKind::development, L("빌드나 개발 작업 중일 수 있어 자동 종료하지 않습니다."), true,
                    false};

    if (!s.instance || s.executablePath.isEmpty())
        return {ProtectionKind::system, L("실행 정보를 확인할 수 없어 종료하지 않습니다."), true, true};

    return SafetyDecision::allowed();
}

}  // namespace pellwick
