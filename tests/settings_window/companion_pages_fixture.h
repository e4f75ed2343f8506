// The companion pages over real stores: one settings file in a temporary folder read by the
// settings, growth, gift, dress-up and outfit stores, the program's generated pictures, and a
// clock set by the test. Progress and gifts are prepared by writing their stored state first.
#pragma once

#include "art/character_artwork_store.h"
#include "art/pet_outfit_store.h"
#include "core/app_settings.h"
#include "core/localization.h"
#include "growth/dressup_store.h"
#include "growth/event_hub.h"
#include "growth/gift_state.h"
#include "growth/gift_store.h"
#include "growth/growth_state.h"
#include "growth/growth_store.h"
#include "growth/item_id.h"
#include "platform/json_file_store.h"
#include "platform/resource_bundle.h"
#include "settings_window/companion_page_stores.h"
#include "support/companion_store_set.h"
#include "support/fakes.h"
#include "support/growth_moments.h"
#include "support/quiet_login_items.h"
#include "support/test_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::testing {

class CompanionPagesTest : public ::testing::Test {
protected:
    CompanionPagesTest() : clock(localNoon()), random({0.5, 0.5, 0.5, 0.5})
    {
        ensureApplication(ApplicationKind::widgets);
        path = dir.filePath(QStringLiteral("defaults.json"));
        GiftState gifts;
        gifts.firstDay = GrowthStore::dayKey(clock.now(), clock.timeZone());
        gifts.legacyMigrated = true;  // no outfits handed over for former level rewards
        giftState = gifts;
    }
    ~CompanionPagesTest() override { L10n::resetForTesting(); }

    static double localNoon() { return 1'718'280'000.0; }  // 2024-06-13 12:00 UTC

    // Builds every store over the settings file, with the prepared growth and gift states.
    void start(AppLanguage language = AppLanguage::korean)
    {
        defaults = std::make_unique<JsonFileStore>(path);
        defaults->setValue(QStringLiteral("interfaceLanguage_v1"), AppLanguages::rawValue(language));
        defaults->setValue(GrowthStore::storageKey(), growthState.encode());
        defaults->setValue(GiftStore::storageKey(), giftState.encode());
        settings = std::make_unique<AppSettings>(*defaults, quietLoginItems());
        settings->setLanguage(language);
        companion = std::make_unique<CompanionStoreSet>(*defaults, clock, random, hub);
        growth = companion->growth.get();
        gifts = companion->gifts.get();
        dressup = companion->dressup.get();
        outfits = companion->outfits.get();
        artwork = companion->artwork.get();
    }

    CompanionPageStores stores() { return companion->pageStores(); }

    void setLevel(MuseCharacter c, int level) { growthState.xpByCharacter[MuseCharacters::rawValue(c)] = xpAtLevel(level); }

    // The settings file as another launch would read it.
    std::unique_ptr<JsonFileStore> reread() const { return std::make_unique<JsonFileStore>(path); }

    bool hasArt() const
    {
        return FolderResourceBundle::shared().contains(QStringLiteral("thermal-muse-sprites-v2"), QStringLiteral("png"));
    }

    template <typename T>
    static T* named(QWidget& root, const QString& name)
    {
        return root.findChild<T*>(name);
    }

    // Where screenshots of the pages go (never committed).
    static QString shotFolder()
    {
        const QString folder = QString::fromLocal8Bit(qgetenv("PELLWICK_BUILD_DIR")) +
                               QStringLiteral("/test-output/settings_window");
        QDir().mkpath(folder);
        return folder;
    }

    QTemporaryDir dir;
    QString path;
    FakeClock clock;
    ScriptedRandom random;
    EventHub hub;
    GrowthState growthState;
    GiftState giftState;
    std::unique_ptr<JsonFileStore> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<CompanionStoreSet> companion;
    GrowthStore* growth = nullptr;
    GiftStore* gifts = nullptr;
    DressupStore* dressup = nullptr;
    PetOutfitStore* outfits = nullptr;
    CharacterArtworkStore* artwork = nullptr;
};

}  // namespace pellwick::testing
