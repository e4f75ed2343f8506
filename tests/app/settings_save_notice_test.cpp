// Tests of the desktop notification that the settings could not be saved: told once per
// spell of failed writes of the real settings file, and why, in the interface language.
#include "app/settings_save_notice.h"

#include "support/file_size_limit.h"
#include "support/language_guard.h"
#include "support/monitor_fakes.h"
#include "support/read_only_folder.h"
#include "support/test_application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

bool hasHangul(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3)
            return true;
    }
    return false;
}

}  // namespace

// A full disk: the first failed write of a spell shows one notification, whatever else fails
// before the next write succeeds; a later spell shows another. Once the telling stops, a
// failure shows nothing.
TEST(SettingsSaveNotice, AFullDiskIsToldOncePerSpellOfFailures)
{
    ensureApplication(ApplicationKind::widgets);  // as the rest of this suite
    LanguageGuard english(AppLanguage::english);
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    JsonFileStore store(path);
    RecordingNotifier notifier;
    SettingsSaveNotice::tellThrough(store, notifier);
    store.setValue("threshold", 80.0);
    ASSERT_TRUE(notifier.posted.empty());

    const auto failingSpell = [&](double first) {
        FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        store.setValue("threshold", first);
        store.setValue("threshold", first + 1);
        store.flush();
    };
    failingSpell(90);
    ASSERT_EQ(notifier.posted.size(), 1u);
    const RecordingNotifier::Posted& told = notifier.posted[0];
    EXPECT_EQ(told.key, QString::fromLatin1(SettingsSaveNotice::key));
    EXPECT_EQ(told.title, QStringLiteral("Settings could not be saved"));
    EXPECT_TRUE(told.body.contains(path) && told.body.contains(QLatin1String("cannot be written"))) << told.body.toStdString();
    EXPECT_FALSE(hasHangul(told.title + told.body));

    store.setValue("threshold", 70.0);  // room again: saved, nothing shown
    EXPECT_FALSE(store.saveFailing());
    EXPECT_EQ(notifier.posted.size(), 1u);
    failingSpell(60);
    EXPECT_EQ(notifier.posted.size(), 2u);

    store.setValue("threshold", 50.0);
    SettingsSaveNotice::stopTelling(store);
    failingSpell(40);
    EXPECT_EQ(notifier.posted.size(), 2u);
}

// An unreadable file in a folder that cannot take it aside: the spell began at the start,
// before the notifier was there, and is told as soon as the telling is wired, in Korean when
// the interface is Korean.
TEST(SettingsSaveNotice, AnUnreadableFileKeptInPlaceIsToldWhenTheNotifierComes)
{
    ensureApplication(ApplicationKind::widgets);  // as the rest of this suite
    LanguageGuard korean(AppLanguage::korean);
    QTemporaryDir dir;
    const QString folder = dir.filePath("pellwick");
    const QString path = folder + "/defaults.json";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{broken");
    }
    ReadOnlyFolder readOnly(folder);
    ASSERT_TRUE(readOnly.active());
    JsonFileStore store(path);
    RecordingNotifier notifier;
    SettingsSaveNotice::tellThrough(store, notifier);
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_TRUE(hasHangul(notifier.posted[0].title));
    EXPECT_TRUE(notifier.posted[0].body.contains(path)) << notifier.posted[0].body.toStdString();
    readOnly.release();
    // Writable now, but the unreadable file is never written over while the program runs.
    store.setValue("threshold", 80.0);
    EXPECT_EQ(notifier.posted.size(), 1u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{broken"));
}
