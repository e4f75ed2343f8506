#include "platform/dbus_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "support/private_notification_bus.h"
#include "support/test_application.h"

#include <gtest/gtest.h>

using namespace pellwick;
using pellwick::testing::FakeNotificationServer;
using pellwick::testing::PrivateBus;
using pellwick::testing::waitFor;

TEST_F(PrivateBus, RepeatReplacesAndMarkupIsEscaped)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body", "body-markup"};
    serve(fake);
    DBusNotifier notifier(*client);
    notifier.post("candidate-7", "Title <i>", "evil <b>name</b> & co");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1 && notifier.serverId("candidate-7") != 0; }));
    EXPECT_EQ(fake.received[0].replaces, 0u);
    EXPECT_EQ(fake.received[0].summary, "Title <i>");
    EXPECT_EQ(fake.received[0].body, "evil &lt;b&gt;name&lt;/b&gt; &amp; co");

    notifier.post("candidate-7", "Title", "again");
    notifier.post("candidate-8", "Title", "other");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 3; }));
    EXPECT_EQ(fake.received[1].replaces, notifier.serverId("candidate-7"));
    EXPECT_EQ(fake.received[2].replaces, 0u);
}

TEST_F(PrivateBus, TwoQuickPostsUnderOneKeyShowOnce)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    DBusNotifier notifier(*client);
    // Both posted before any answer: the later ones replace the first by the id it gets.
    notifier.post("candidate-9", "T", "first");
    notifier.post("candidate-9", "T", "second");
    notifier.post("candidate-9", "T", "third");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() >= 2 && notifier.serverId("candidate-9") != 0; }));
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 200; });
    ASSERT_EQ(fake.received.size(), 2u);
    EXPECT_EQ(fake.received[0].replaces, 0u);
    EXPECT_EQ(fake.received[1].replaces, notifier.serverId("candidate-9"));
    EXPECT_EQ(fake.received[1].body, "third");
}

TEST_F(PrivateBus, PlainServerGetsPlainText)
{
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    DBusNotifier notifier(*client);
    notifier.post("k", "T", "a <b> & c");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1; }));
    EXPECT_EQ(fake.received[0].body, "a <b> & c");
}

TEST_F(PrivateBus, NoServerIsNoFailure)
{
    DBusNotifier notifier(*client);
    notifier.post("k", "T", "b");
    notifier.post("k", "T", "b");
    QElapsedTimer timer;  // let the failed calls come back
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    EXPECT_EQ(notifier.serverId("k"), 0u);

    // A server that appears later gets the next notification.
    FakeNotificationServer fake;
    fake.capabilities = {"body"};
    serve(fake);
    notifier.post("k", "T", "late");
    ASSERT_TRUE(waitFor([&] { return fake.received.size() == 1; }));
    EXPECT_EQ(fake.received[0].body, "late");
}

