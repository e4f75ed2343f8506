#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "support/test_application.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>

using namespace pellwick;

namespace {

QCoreApplication& app()
{
    return pellwick::testing::ensureApplication();
}

// Delivers `word` from another thread while this one runs the first instance's event loop.
bool deliver(const SingleInstance& second, const QString& word)
{
    auto result = std::async(std::launch::async, [&] { return second.sendToPrimary(word, 3000); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        app().processEvents();
    app().processEvents();
    return result.get();
}

}  // namespace

TEST(SingleInstance, SecondStartHandsOverOnlyAcceptedWords)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    SingleInstance first(dir.path(), {QStringLiteral("show")});
    ASSERT_TRUE(first.becomePrimary());
    QSignalSpy received(&first, &SingleInstance::commandReceived);

    SingleInstance second(dir.path(), {QStringLiteral("show")});
    EXPECT_FALSE(second.becomePrimary());
    EXPECT_TRUE(deliver(second, QStringLiteral("show")));
    EXPECT_FALSE(deliver(second, QStringLiteral("quit")));
    EXPECT_FALSE(deliver(second, QStringLiteral("show; rm -rf ~")));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), "show");
}

TEST(SingleInstance, RefusesAFolderOthersCanEnter)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    SingleInstance instance(dir.path(), {QStringLiteral("show")});
    EXPECT_FALSE(instance.becomePrimary());
}

TEST(SingleInstance, TakesOverAfterTheFirstEnds)
{
    app();
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    {
        SingleInstance first(dir.path(), {QStringLiteral("show")});
        ASSERT_TRUE(first.becomePrimary());
    }
    SingleInstance next(dir.path(), {QStringLiteral("show")});
    EXPECT_TRUE(next.becomePrimary());
}
