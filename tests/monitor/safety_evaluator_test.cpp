/*
 * Feeds made-up process samples to the safety evaluator and checks which protection it reports, in
 * what wording, and whether automatic and manual quitting are blocked. A fixture joins a settable
 * clock, a fake kernel and a scripted foreground source to an activity tracker, so past use can be
 * staged without waiting. A sample goes through the evaluator together with the settings, the
 * tracker, the front pid and two family flags. Separate tests cover the walk up a chain of parent
 * pids and the text form of the protection kinds.
 */
#include "monitor/safety_evaluator.h"

#include "core/localization.h"
#include "support/fakes.h"
#include "support/monitor_fakes.h"
#include "support/process_samples.h"

#include <gtest/gtest.h>

#include <map>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// The evaluator is built with this user id, so samples owned by 0 or 1001 count as somebody else's
// and are expected to be system processes.
constexpr quint32 kMe = 1000;
constexpr qint32 kOwnPID = 777;
// One fixed instant serves both as the fake clock's time and as the time passed to the evaluator.
// The two must agree, or the ages of recent use would be off.
constexpr double kNow = 1'700'000'000;

// Builds a process with parent 1 and a fixed start time. With `verified` false the identity is
// dropped afterwards, but the path must survive in the sample: the unverified row with
// /usr/lib/node is expected to match a development token that its name, "app", does not hold.
ProcessSample sample(QString name, QString path, qint32 pid = 500, quint32 uid = kMe, bool verified = true)
{
    ProcessSample s = pellwick::testing::verifiedSample(ProcessInstance{pid, uid, 1, 1'600'000'000, 0, path}, name);
    s.state.clear();
    if (!verified)
        s.instance.reset();
    return s;
}

// The tracker is declared after the clock, kernel and source it is given, so it is destroyed
// before them. It keeps following the source and the clock after construction, which is what lets
// a test stage use later on.
struct World {
    FakeClock clock{kNow};
    FakeProcessKernel kernel;
    ScriptedForegroundSource source;
    std::optional<ActivityTracker> tracker;
    SafetyEvaluator evaluator{kMe, kOwnPID};
    SafetySettings settings;

    World()
    {
        // These pids are known to the kernel before the tracker is created. A test that stages
        // activity has to pick one of them; 500 is also the default pid of a sample.
        for (qint32 pid : {500, 501, 502})
            kernel.add(pid, kMe, 1);
        tracker.emplace(source, clock, &kernel);
    }
    // Puts `pid` in front `secondsAgo` before now, then something else in front.
    void usedAgo(qint32 pid, double secondsAgo)
    {
        // Both foreground changes must happen while the clock shows the past. With 299 the use is
        // dated kNow - 299; restoring the clock before the second change would let the use end at
        // kNow, with an age of 0.
        clock.set(kNow - secondsAgo);
        source.setActive(pid);
        source.setActive(std::nullopt);
        clock.set(kNow);
    }
    // `front` is handed to the evaluator directly and is independent of what the source reports,
    // so a test can put a process in front without touching the tracker.
    SafetyDecision evaluate(const ProcessSample& s, std::optional<qint32> front = std::nullopt, bool fgFamily = false,
                            bool recentFamily = false)
    {
        return evaluator.evaluate(s, settings, *tracker, front, kNow, fgFamily, recentFamily);
    }
};


}  // namespace

// Each row has one expected outcome, and several rows would fit two rules, so the table also fixes
// which rule wins.
TEST(SafetyEvaluator, DecisionsInOrder)
{
    struct Case {
        const char* what;
        ProcessSample sample;
        ProtectionKind kind;
        // The two flags follow the kind in this table: system blocks both ways of quitting, while
        // development, audio and remote access block the automatic one and leave the manual one
        // open.
        bool automatic;
        bool manual;
    };
    // Folder rules match from the start of the path, slash included: /usr/local/libexec/ is no
    // match for /usr/libexec/, and neither is the /usr/libexec2/ of the gnome-terminal row, which
    // therefore reaches the development rule. Protected names are compared with their case,
    // whereas tokens are sought in lowercased text, so "Digital" matches through "git". A token
    // also outranks a missing identity: the unverified node row is development, not system.
    const std::vector<Case> cases = {
        {"pid 1", sample("app", "/usr/bin/app", 1), ProtectionKind::system, true, true},
        {"root", sample("app", "/usr/bin/app", 500, 0), ProtectionKind::system, true, true},
        {"another user", sample("app", "/usr/bin/app", 500, 1001), ProtectionKind::system, true, true},
        {"this program", sample("app", "/usr/bin/app", kOwnPID), ProtectionKind::system, true, true},
        {"a protected name", sample("launchd", "/home/u/launchd"), ProtectionKind::system, true, true},
        {"the name's case matters", sample("Launchd", "/home/u/x"), ProtectionKind::none, false, false},
        {"/usr/libexec/", sample("helper", "/usr/libexec/helper"), ProtectionKind::system, true, true},
        {"/usr/local/libexec is not", sample("helper", "/usr/local/libexec/helper"), ProtectionKind::none, false,
         false},
        {"/usr/sbin/", sample("d", "/usr/sbin/d"), ProtectionKind::system, true, true},
        {"/sbin/", sample("d", "/sbin/d"), ProtectionKind::system, true, true},
        {"/System/", sample("d", "/System/d"), ProtectionKind::system, true, true},
        // This desktop's session-critical processes, by the executable's file name.
        {"the desktop shell", sample("gnome-shell", "/usr/bin/gnome-shell"), ProtectionKind::system, true, true},
        {"a name cut at 15 characters", sample("gnome-session-b", "/opt/gnome/gnome-session-binary"),
         ProtectionKind::system, true, true},
        {"the sound server", sample("pipewire-pulse", "/usr/bin/pipewire-pulse"), ProtectionKind::system, true,
         true},
        {"the bus", sample("dbus-daemon", "/usr/bin/dbus-daemon"), ProtectionKind::system, true, true},
        {"the X server", sample("Xorg", "/usr/lib/xorg/Xorg"), ProtectionKind::system, true, true},
        {"the user's service manager", sample("systemd", "/usr/lib/systemd/systemd"), ProtectionKind::system, true,
         true},
        {"a user unit helper", sample("x", "/usr/lib/systemd/systemd-x"), ProtectionKind::system, true, true},
        {"a lookalike file name", sample("theme", "/home/u/bin/openbox-theme"), ProtectionKind::none, false, false},
        // A process is matched by its name too: its path may be unreadable or renamed.
        {"a session name from an unusual file", sample("openbox", "/home/u/bin/openbox-theme"),
         ProtectionKind::system, true, true},
        {"KDE's session manager", sample("ksmserver", "/usr/bin/ksmserver"), ProtectionKind::system, true, true},
        {"Cinnamon's session", sample("cinnamon-sessio", "/usr/bin/cinnamon-session"), ProtectionKind::system, true,
         true},
        {"MATE's session", sample("mate-session", "/usr/bin/mate-session"), ProtectionKind::system, true, true},
        {"LXQt's session", sample("lxqt-session", "/usr/bin/lxqt-session"), ProtectionKind::system, true, true},
        {"sway", sample("sway", "/usr/bin/sway"), ProtectionKind::system, true, true},
        {"i3", sample("i3", "/usr/bin/i3"), ProtectionKind::system, true, true},
        {"the input method", sample("ibus-daemon", "/usr/bin/ibus-daemon"), ProtectionKind::system, true, true},
        {"fcitx5", sample("fcitx5", "/usr/bin/fcitx5"), ProtectionKind::system, true, true},
        // This desktop's terminals and tool chains.
        {"konsole", sample("konsole", "/usr/bin/konsole"), ProtectionKind::development, true, false},
        {"kitty", sample("kitty", "/usr/bin/kitty"), ProtectionKind::development, true, false},
        {"alacritty", sample("alacritty", "/usr/bin/alacritty"), ProtectionKind::development, true, false},
        {"gnome-terminal", sample("gnome-terminal-", "/usr/libexec2/gnome-terminal-server"),
         ProtectionKind::development, true, false},
        {"xterm", sample("xterm", "/usr/bin/xterm"), ProtectionKind::development, true, false},
        {"foot", sample("foot", "/usr/bin/foot"), ProtectionKind::development, true, false},
        {"wezterm", sample("wezterm-gui", "/usr/bin/wezterm-gui"), ProtectionKind::development, true, false},
        {"the compiler", sample("cc1plus", "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus"), ProtectionKind::development,
         true, false},
        {"the driver", sample("x86_64-linux-gnu-gcc-12", "/usr/bin/x86_64-linux-gnu-gcc-12"),
         ProtectionKind::development, true, false},
        {"make", sample("make", "/usr/bin/make"), ProtectionKind::development, true, false},
        {"ninja", sample("ninja", "/usr/bin/ninja"), ProtectionKind::development, true, false},
        // Tokens, after lowercasing name and path together.
        {"Digital holds git", sample("Digital", "/opt/d/run"), ProtectionKind::development, true, false},
        {"audio is searched before development", sample("x", "/opt/zoom/docker"), ProtectionKind::audio, true,
         false},
        {"remote", sample("AnyDesk", "/opt/a/b"), ProtectionKind::remoteAccess, true, false},
        {"a token across name and path", sample("pro", "tools/x"), ProtectionKind::audio, true, false},
        {"unverified, no token", sample("app", "/usr/bin/app", 500, kMe, false), ProtectionKind::system, true, true},
        {"unverified, with a token", sample("app", "/usr/lib/node", 500, kMe, false), ProtectionKind::development,
         true, false},
        {"verified but no path", sample("app", ""), ProtectionKind::system, true, true},
        {"nothing applies", sample("app", "/usr/bin/app"), ProtectionKind::none, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for every row keeps activity and settings from carrying over to the next
        // one.
        World w;
        const SafetyDecision d = w.evaluate(c.sample);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.blocksAutomaticTermination, c.automatic);
        EXPECT_EQ(d.blocksManualTermination, c.manual);
    }
    World w;
    // The kind alone can't tell the system rules apart, since three different reasons share it.
    // The texts checked here show which rule answered.
    EXPECT_EQ(w.evaluate(sample("app", "/usr/bin/app", 1)).reason, L("컴퓨터 동작에 필요한 시스템 프로세스입니다."));
    // The desktop's own list says so in its own words.
    EXPECT_EQ(w.evaluate(sample("pipewire", "/usr/bin/pipewire")).reason, L("데스크톱 세션을 유지하는 프로세스입니다."));
    EXPECT_FALSE(L("데스크톱 세션을 유지하는 프로세스입니다.").contains("macOS"));
    EXPECT_EQ(w.evaluate(sample("app", "/usr/bin/app", 500, kMe, false)).reason,
              L("실행 정보를 확인할 수 없어 종료하지 않습니다."));
    EXPECT_EQ(w.evaluate(sample("app", "/usr/bin/app")), SafetyDecision::allowed());
}

TEST(SafetyEvaluator, IgnoredForegroundAndRecentUse)
{
    World w;
    const ProcessSample app = sample("app", "/usr/bin/app", 500);
    // The ignore rule is a callback over the whole sample. Here it compares the identity, which
    // for this verified sample equals its executable path.
    w.settings.isIgnored = [](const ProcessSample& s) { return s.identity() == "/usr/bin/app"; };
    // Ignored wins over being in front.
    EXPECT_EQ(w.evaluate(app, 500).kind, ProtectionKind::ignored);
    EXPECT_EQ(w.evaluate(app, 500).reason, L("사용자가 무시 목록에 추가했습니다."));
    // An empty callback ignores nobody. Without this reset the ignore rule would keep winning and
    // hide the foreground results below.
    w.settings.isIgnored = {};

    EXPECT_EQ(w.evaluate(app, 500).kind, ProtectionKind::foreground);
    // Pid 501 is in front, not the sample's 500, so the family flag alone protects it. The next
    // check drops the flag and the protection goes with it.
    EXPECT_EQ(w.evaluate(app, 501, true).kind, ProtectionKind::foreground);
    EXPECT_EQ(w.evaluate(app, 501).kind, ProtectionKind::none);

    w.settings.recentUseProtection = 300;
    // One second inside the limit of 300: the age is 299, and the same figure has to appear in the
    // reason.
    w.usedAgo(500, 299);
    const SafetyDecision recent = w.evaluate(app);
    EXPECT_EQ(recent.kind, ProtectionKind::recentlyUsed);
    EXPECT_EQ(recent.reason, L(compactDuration(299), " 전에 사용했습니다."));
    EXPECT_FALSE(recent.blocksManualTermination);
    // This use is dated a second earlier than the one staged before it. The tracker must take the
    // latest report even so; keeping the larger time would leave the age at 299 and the process
    // still protected.
    w.usedAgo(500, 300);
    EXPECT_EQ(w.evaluate(app).kind, ProtectionKind::none) << "exactly the protection time is no longer recent";
    // The process's own use has just expired, so the protection comes from the family flag, which
    // has its own wording without an age.
    EXPECT_EQ(w.evaluate(app, std::nullopt, false, true).reason, L("최근 사용한 앱에 속한 프로세스입니다."));
}

// The sample would be a candidate for quitting if the source worked. Not knowing what is in front
// is treated like being in front, but a person may still quit the process by hand.
TEST(SafetyEvaluator, WithoutAForegroundSourceNothingIsQuitAutomatically)
{
    World w;
    w.source.setAvailable(false);
    const SafetyDecision d = w.evaluate(sample("app", "/usr/bin/app"));
    EXPECT_EQ(d.kind, ProtectionKind::foreground);
    EXPECT_EQ(d.reason, L("사용 중인 앱을 확인할 수 없어 자동 종료하지 않습니다."));
    EXPECT_TRUE(d.blocksAutomaticTermination);
    EXPECT_FALSE(d.blocksManualTermination);
}

TEST(SafetyEvaluator, AncestorChainsEnd)
{
    std::map<qint32, qint32> parent;
    // The map is captured by reference, so each new set of links below is seen by the same lookup.
    // A pid without an entry yields no parent.
    const auto parentOf = [&](qint32 pid) -> std::optional<qint32> {
        const auto it = parent.find(pid);
        return it == parent.end() ? std::nullopt : std::optional(it->second);
    };
    // 10 -> 11 -> 12 -> 10: a loop ends at the first repeat.
    parent = {{10, 11}, {11, 12}, {12, 10}};
    // The starting pid is not counted as already seen: 10 is added as the parent of 12, and the
    // walk stops when 10 leads to 11 again.
    EXPECT_EQ(ancestorPIDs(10, parentOf), QList<qint32>({11, 12, 10}));
    // A 100-deep chain gives its 64 nearest ancestors.
    parent.clear();
    // Links 1000 to 1001 and so on up to 1099 to 1100. The walk keeps 1001 through 1064, which is
    // 64 pids, so the limit cuts off the far end and not the near one.
    for (qint32 p = 1000; p < 1100; ++p)
        parent[p] = p + 1;
    const QList<qint32> deep = ancestorPIDs(1000, parentOf);
    ASSERT_EQ(deep.size(), 64);
    EXPECT_EQ(deep.first(), 1001);
    EXPECT_EQ(deep.last(), 1064);
    // An unknown parent is kept and ends the chain; 0 ends it unkept; an unknown pid has none.
    parent = {{20, 21}, {21, 99}, {30, 0}};
    // 99 has no entry of its own, yet it was named as the parent of 21 and so stays in the result.
    EXPECT_EQ(ancestorPIDs(20, parentOf), QList<qint32>({21, 99}));
    EXPECT_TRUE(ancestorPIDs(30, parentOf).isEmpty());
    EXPECT_TRUE(ancestorPIDs(40, parentOf).isEmpty());
    // A process that is its own parent.
    parent = {{50, 50}};
    // The pid is listed once as its own parent; the second time it is a repeat and ends the walk.
    EXPECT_EQ(ancestorPIDs(50, parentOf), QList<qint32>({50}));
}

TEST(ProtectionKind, RawValuesAndTitles)
{
    // The round trip also requires distinct raw values, because two kinds sharing one text could
    // not both be read back.
    for (ProtectionKind k : ProtectionKinds::allCases())
        EXPECT_EQ(ProtectionKinds::fromRawValue(ProtectionKinds::rawValue(k)), k);
    EXPECT_EQ(ProtectionKinds::rawValue(ProtectionKind::recentlyUsed), "recentlyUsed");
    // Reading a raw value is case-sensitive, and unknown text gives no kind instead of falling
    // back to a default.
    EXPECT_FALSE(ProtectionKinds::fromRawValue("Recentlyused").has_value());
    EXPECT_EQ(SafetyDecision::allowed().kind, ProtectionKind::none);
    EXPECT_EQ(ProtectionKinds::title(ProtectionKind::none), L("종료 후보"));
    // Even the decision that blocks nothing carries a reason, which says why the process is a
    // candidate.
    EXPECT_EQ(SafetyDecision::allowed().reason, L("백그라운드에서 기준을 초과했습니다."));
}
