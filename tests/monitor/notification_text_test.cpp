#include "monitor/notification_service.h"

#include "core/localization.h"
#include "platform/dbus_notifier.h"
#include "support/fakes.h"
#include "support/outside_names.h"
#include "support/private_notification_bus.h"

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

// What a server that reads the body as markup shows: entities back to their characters, and
// no tag left to interpret.
QString readAsMarkup(QString body)
{
    EXPECT_FALSE(body.contains(QLatin1Char('<'))) << body.toStdString();
    body.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
    return body.replace("&amp;", "&");
}

}  // namespace

// A process picks its own name: the notification shows it as the text it is, whether the
// server reads the body as markup or as plain text.
TEST_F(PrivateBus, ProcessNamesReachTheNotificationAsWritten)
{
    const std::vector<pellwick::testing::OutsideName> cases = pellwick::testing::outsideNames();
    for (const bool markup : {true, false}) {
        FakeNotificationServer fake;
        fake.capabilities = markup ? QStringList{"body", "body-markup"} : QStringList{"body"};
        serve(fake);
        DBusNotifier notifier(*client);
        FakeClock clock;
        NotificationService service(notifier, clock);
        qint32 pid = 100;
        for (const auto& c : cases) {
            service.notifyCandidate(pid++, c.name, 125);
            service.notifyAutomaticTermination(pid++, c.name);
        }
        ASSERT_TRUE(waitFor([&] { return fake.received.size() == 2 * cases.size(); }));
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name.toStdString() + (markup ? " (markup)" : " (plain)"));
            const auto& warning = fake.received[2 * i];
            const auto& report = fake.received[2 * i + 1];
            const QString warned = markup ? readAsMarkup(warning.body) : warning.body;
            const QString reported = markup ? readAsMarkup(report.body) : report.body;
            EXPECT_EQ(warned, L(cases[i].shown, "이(가) ", compactDuration(125),
                                " 동안 평균 기준을 넘었습니다. Pellwick에서 확인하세요."));
            EXPECT_TRUE(reported.startsWith(cases[i].shown)) << reported.toStdString();
            EXPECT_EQ(warning.summary, L("CPU를 오래 사용 중입니다"));
        }
        ASSERT_TRUE(server->unregisterService("org.freedesktop.Notifications"));
        server->unregisterObject("/org/freedesktop/Notifications");
    }
}
