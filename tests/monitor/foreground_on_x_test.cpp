// Automatic quitting on a real X server: when the process in front cannot be known, no
// process may be quit automatically.
#include "core/localization.h"
#include "monitor/activity_tracker.h"
#include "monitor/safety_evaluator.h"
#include "platform/x11_foreground_source.h"
#include "support/fakes.h"
#include "support/monitor_fakes.h"
#include "support/desktop_requirement.h"
#include "support/private_x_server.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

constexpr qint32 kBystander = 4000;  // a process the user is not working with
constexpr quint32 kUser = 1000;       // whoever runs the tests, root included

class AutomaticQuitOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString reason;
        PELLWICK_NEEDS_DESKTOP(server.start(reason), reason.toStdString());
        kernel.add(kBystander, kUser, 1, QStringLiteral("/usr/bin/bystander"));
        kernel.add(::getpid(), kUser, 1, QStringLiteral("/usr/bin/editor"));
    }
    ProcessSample sample(qint32 pid)
    {
        ProcessSample s;
        s.pid = pid;
        s.parentPID = 1;
        s.userID = kUser;
        s.name = QStringLiteral("worker");
        s.executablePath = QStringLiteral("/usr/bin/worker");
        s.instance = ProcessInstance{pid, s.userID, 1, 1'600'000'000, 0, s.executablePath};
        return s;
    }
    SafetyDecision judge(ForegroundSource& source, qint32 pid)
    {
        ActivityTracker tracker(source, clock, &kernel);
        // This test program is the client of the window in front; the evaluator must not
        // take it for the monitor itself.
        return SafetyEvaluator(kUser, 1).evaluate(sample(pid), SafetySettings{}, tracker,
                                                       tracker.frontmostPID(), clock.now());
    }

    PrivateXServer server;
    FakeClock clock;
    FakeProcessKernel kernel;
};

}  // namespace

TEST_F(AutomaticQuitOnX, AWindowManagerWithoutAnActiveWindowRefusesEveryAutomaticQuit)
{
    X11ForegroundSource source(server.display());
    const SafetyDecision d = judge(source, kBystander);
    EXPECT_TRUE(d.blocksAutomaticTermination);
    EXPECT_FALSE(d.blocksManualTermination);
    EXPECT_EQ(d.reason, L("사용 중인 앱을 확인할 수 없어 자동 종료하지 않습니다."));
}

TEST_F(AutomaticQuitOnX, AWindowWithoutAPid)
{
    FakeWindowManager wm(server.display().constData());
    wm.activate(wm.window);

    // The server names the window's client: that process is protected, a bystander is not.
    X11ForegroundSource source(server.display());
    ASSERT_TRUE(waitFor([&] { return source.activeProcess() == ::getpid(); }, 20'000));
    EXPECT_EQ(judge(source, ::getpid()).kind, ProtectionKind::foreground);
    EXPECT_FALSE(judge(source, kBystander).blocksAutomaticTermination);

    // Where the server cannot say, nobody may be quit automatically.
    X11ForegroundSource::Options options;
    options.askServerForClientPid = false;
    X11ForegroundSource blind(server.display(), options);
    const SafetyDecision d = judge(blind, kBystander);
    EXPECT_TRUE(d.blocksAutomaticTermination);
    EXPECT_EQ(d.reason, L("사용 중인 앱을 확인할 수 없어 자동 종료하지 않습니다."));
}
