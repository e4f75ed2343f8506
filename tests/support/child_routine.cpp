#include "support/child_routine.h"

#include "support/desktop_requirement.h"
#include "support/private_x_server.h"

#include <QProcessEnvironment>

#include <cstdlib>
#include <map>
#include <string>

namespace pellwick::testing {

namespace {
constexpr const char* kVariable = "PELLWICK_TEST_CHILD_ROUTINE";

std::map<std::string, std::function<int(int, char**)>>& routines()
{
    static std::map<std::string, std::function<int(int, char**)>> all;
    return all;
}
}  // namespace

ChildRoutine::ChildRoutine(const char* name, std::function<int(int, char**)> routine)
{
    routines()[name] = std::move(routine);
}

void startChild(QProcess& process, const char* name, const QStringList& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kVariable), QString::fromLatin1(name));
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/proc/self/exe"), {});
}

bool runChildRoutineIfAsked(int argc, char** argv, int& status)
{
    const char* name = std::getenv(kVariable);
    if (!name || !*name)
        return false;
    const auto it = routines().find(name);
    status = it == routines().end() ? 127 : it->second(argc, argv);
    return true;
}

void runChildOnPrivateXServer(const char* name)
{
    PrivateXServer server;
    QString reason;
    PELLWICK_NEEDS_DESKTOP(server.start(reason), reason.toStdString());
    QProcess child;
    startChild(child, name, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + QString::fromLocal8Bit(server.display())});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
}

}  // namespace pellwick::testing
