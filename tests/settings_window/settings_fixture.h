// What the settings window's tests share: a settings store over a JSON file in a temporary
// folder (so a test can read what was stored), a scripted login service, and lookups of
// controls by object name.
#pragma once

#include "core/app_settings.h"
#include "core/localization.h"
#include "platform/json_file_store.h"

#include "support/test_application.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::testing {

struct ScriptedLoginItems {
    LoginItemStatus status = LoginItemStatus::notRegistered;
    std::optional<LoginItemError> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int openCalls = 0;

    LoginItemService service()
    {
        LoginItemService s;
        s.status = [this] { return status; };
        s.registerItem = [this]() -> std::optional<LoginItemError> {
            ++registerCalls;
            if (failure)
                return failure;
            status = LoginItemStatus::enabled;
            return std::nullopt;
        };
        s.unregisterItem = [this]() -> std::optional<LoginItemError> {
            ++unregisterCalls;
            if (failure)
                return failure;
            status = LoginItemStatus::notRegistered;
            return std::nullopt;
        };
        s.openSettings = [this] { ++openCalls; };
        return s;
    }
};

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication(ApplicationKind::widgets);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("defaults.json"));
        store = std::make_unique<JsonFileStore>(path);
        settings = std::make_unique<AppSettings>(*store, login.service());
        settings->setLanguage(AppLanguage::korean);
    }
    void TearDown() override
    {
        settings.reset();
        store.reset();
        L10n::setLanguage(AppLanguage::korean);
        deliverQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A value as the stored file holds it now, read afresh from disk.
    QVariant stored(const QString& key) const { return JsonFileStore(path).value(key); }

    // Deletes pages the window has let go of, so lookups see only the live ones.
    static void settle()
    {
        deliverQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QWidget>
    static T* find(const QWidget* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }

    QTemporaryDir dir;
    QString path;
    ScriptedLoginItems login;
    std::unique_ptr<JsonFileStore> store;
    std::unique_ptr<AppSettings> settings;
};

}  // namespace pellwick::testing
