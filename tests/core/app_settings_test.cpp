#include "core/app_settings.h"

#include "platform/key_value_store.h"
#include "support/counting_store.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace pellwick;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using pellwick::testing::CountingStore;

// A login service whose status is set by the test and whose operations are recorded.
struct ScriptedLogin {
    LoginItemStatus status = LoginItemStatus::notRegistered;
    std::optional<LoginItemError> registerError;
    std::optional<LoginItemError> unregisterError;
    int statusCalls = 0;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int openCalls = 0;
    std::function<void()> onStatus;

    LoginItemService service()
    {
        LoginItemService s;
        s.status = [this] {
            ++statusCalls;
            if (onStatus)
                onStatus();
            return status;
        };
        s.registerItem = [this] {
            ++registerCalls;
            return registerError;
        };
        s.unregisterItem = [this] {
            ++unregisterCalls;
            return unregisterError;
        };
        s.openSettings = [this] { ++openCalls; };
        return s;
    }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStandardDefaults(&store);
        L10n::resetForTesting();
    }
    void TearDown() override
    {
        installStandardDefaults(nullptr);
        L10n::resetForTesting();
    }

    std::unique_ptr<AppSettings> make() { return std::make_unique<AppSettings>(store, login.service()); }

    CountingStore store;
    ScriptedLogin login;
};

QVariantList texts(std::initializer_list<const char*> items)
{
    QVariantList out;
    for (const char* s : items)
        out.append(QString::fromUtf8(s));
    return out;
}

ProcessSample sampleOf(const QString& path, const QString& name = QStringLiteral("worker"))
{
    ProcessSample s;
    s.pid = 77;
    s.name = name;
    s.executablePath = path;
    return s;
}

const QStringList kAllKeys{
    "interfaceLanguage_v1", "samplingInterval",     "cpuThreshold",       "requiredDuration",
    "recentUseProtection",  "notificationsEnabled", "characterStyle",     "characterScale",
    "showMenuBarCharacter", "showMenuBarPercentage", "showFloatingPetAtLaunch", "petWalkEnabled",
    "petAlwaysShowCPU",     "warmMoodThreshold",    "hotMoodThreshold",   "overloadMoodThreshold",
    "characterStageCustomModes_v1", "ignoredIdentities", "autoTerminationRules"};

}  // namespace

TEST_F(SettingsTest, EmptyStoreGivesDefaultsAndWritesEveryKey)
{
    const auto settings = make();
    EXPECT_EQ(settings->language(), AppLanguage::english);
    EXPECT_EQ(L10n::language(), AppLanguage::english);
    EXPECT_EQ(settings->samplingInterval(), 3);
    EXPECT_EQ(settings->cpuThreshold(), 80);
    EXPECT_EQ(settings->requiredDuration(), 120);
    EXPECT_EQ(settings->recentUseProtection(), 300);
    EXPECT_TRUE(settings->notificationsEnabled());
    EXPECT_EQ(settings->characterStyle(), MuseCharacter::blonde);
    EXPECT_EQ(settings->characterScale(), 1.0);
    EXPECT_TRUE(settings->showMenuBarCharacter());
    EXPECT_TRUE(settings->showMenuBarPercentage());
    EXPECT_TRUE(settings->showFloatingPetAtLaunch());
    EXPECT_TRUE(settings->petWalkEnabled());
    EXPECT_FALSE(settings->petAlwaysShowCPU());
    EXPECT_EQ(settings->characterStages(), CharacterStages::defaults());
    EXPECT_TRUE(settings->customCharacterStages().empty());
    EXPECT_TRUE(settings->ignoredIdentities().isEmpty());
    EXPECT_TRUE(settings->rules().isEmpty());
    EXPECT_EQ(settings->selectedSettingsPage(), SettingsPage::general);

    for (const QString& key : kAllKeys)
        EXPECT_TRUE(store.contains(key)) << key.toStdString();
    EXPECT_EQ(store.boolean("animationsEnabled"), false);
    EXPECT_EQ(store.boolean("heatEffectsEnabled"), false);
    EXPECT_EQ(store.text("interfaceLanguage_v1"), QStringLiteral("en"));
    EXPECT_EQ(store.number("overloadMoodThreshold"), 600.0);
    EXPECT_EQ(store.array("characterStageCustomModes_v1"), QVariantList());
    EXPECT_EQ(store.data("autoTerminationRules"), QByteArray("[]"));
    // Nothing was unreadable, so nothing was kept aside.
    for (const QString& key : store.keys())
        EXPECT_FALSE(key.endsWith(AppSettings::unreadableSuffix)) << key.toStdString();
}

TEST_F(SettingsTest, StoredValuesOfTheWrongKindOrFormGiveDefaults)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QVariant>> stored;
        std::function<void(const AppSettings&, const KeyValueStore&)> check;
        QStringList keptAside;
    };
    const std::vector<Case> cases = {
        {"language ko", {{"interfaceLanguage_v1", "ko"}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_EQ(s.language(), AppLanguage::korean);
             EXPECT_EQ(L10n::language(), AppLanguage::korean);
         },
         {}},
        {"language KO", {{"interfaceLanguage_v1", "KO"}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.language(), AppLanguage::english);
             EXPECT_EQ(d.text("interfaceLanguage_v1"), QStringLiteral("en"));
         },
         {"interfaceLanguage_v1"}},
        {"language number", {{"interfaceLanguage_v1", 1.0}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_EQ(s.language(), AppLanguage::english); },
         {"interfaceLanguage_v1"}},
        {"style rose", {{"characterStyle", "rose"}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_EQ(s.characterStyle(), MuseCharacter::rose); }, {}},
        {"style Rose", {{"characterStyle", "Rose"}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.characterStyle(), MuseCharacter::blonde);
             EXPECT_EQ(d.text("characterStyle"), QStringLiteral("blonde"));
         },
         {"characterStyle"}},
        {"scale 5", {{"characterScale", 5.0}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.characterScale(), 2.0);
             EXPECT_EQ(d.number("characterScale"), 2.0);
         },
         {}},
        {"scale text", {{"characterScale", "big"}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.characterScale(), 1.0);
             EXPECT_EQ(d.number("characterScale"), 1.0);
         },
         {"characterScale"}},
        {"number keys take numbers in range unchanged, integers too",
         {{"samplingInterval", 2.5}, {"cpuThreshold", 45.0}, {"requiredDuration", qint64(70)}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_EQ(s.samplingInterval(), 2.5);
             EXPECT_EQ(s.cpuThreshold(), 45.0);
             EXPECT_EQ(s.requiredDuration(), 70.0);
         },
         {}},
        {"text in a number key", {{"samplingInterval", "fast"}, {"recentUseProtection", true}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.samplingInterval(), 3);
             EXPECT_EQ(s.recentUseProtection(), 300);
             EXPECT_EQ(d.number("samplingInterval"), 3.0);
         },
         {"samplingInterval", "recentUseProtection"}},
        {"number in a switch key", {{"notificationsEnabled", 0.0}, {"petAlwaysShowCPU", true}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_TRUE(s.notificationsEnabled());
             EXPECT_TRUE(s.petAlwaysShowCPU());
         },
         {"notificationsEnabled"}},
        {"thresholds out of order",
         {{"warmMoodThreshold", 300.0}, {"hotMoodThreshold", 100.0}, {"overloadMoodThreshold", 600.0}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.characterStages(), CharacterStages::defaults());
             EXPECT_EQ(d.number("warmMoodThreshold"), 100.0);
             EXPECT_EQ(d.number("hotMoodThreshold"), 300.0);
         },
         {"warmMoodThreshold", "hotMoodThreshold", "overloadMoodThreshold"}},
        {"threshold above the range",
         {{"warmMoodThreshold", 100.0}, {"hotMoodThreshold", 300.0}, {"overloadMoodThreshold", 20000.0}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_EQ(s.characterStages(), CharacterStages::defaults());
         },
         {"warmMoodThreshold", "hotMoodThreshold", "overloadMoodThreshold"}},
        {"custom thresholds kept",
         {{"warmMoodThreshold", 120.0}, {"hotMoodThreshold", 300.0}, {"overloadMoodThreshold", 600.0}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.warmMoodThreshold(), 120.0);
             EXPECT_EQ(s.customCharacterStages(), (std::set<int>{2}));
             EXPECT_EQ(d.array("characterStageCustomModes_v1"), QVariantList{qint64(2)});
         },
         {}},
        {"custom stages with a text", {{"characterStageCustomModes_v1", QVariantList{qint64(2), QString("x")}}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_TRUE(s.customCharacterStages().empty()); },
         {"characterStageCustomModes_v1"}},
        {"custom stages 3 and 9", {{"characterStageCustomModes_v1", QVariantList{qint64(3), qint64(9)}}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_EQ(s.customCharacterStages(), (std::set<int>{3}));
         },
         {}},
        {"custom stages with huge and fractional numbers",
         {{"characterStageCustomModes_v1", QVariantList{1e300, 4.0}}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_TRUE(s.customCharacterStages().empty()); },
         {"characterStageCustomModes_v1"}},
        {"custom stages far outside int", {{"characterStageCustomModes_v1", QVariantList{qint64(1) << 40, 4.0}}},
         [](const AppSettings& s, const KeyValueStore&) {
             EXPECT_EQ(s.customCharacterStages(), (std::set<int>{4}));
         },
         {}},
        {"custom stages stored as text", {{"characterStageCustomModes_v1", QString("2,3")}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_TRUE(s.customCharacterStages().empty());
             EXPECT_EQ(d.array("characterStageCustomModes_v1"), QVariantList());
         },
         {"characterStageCustomModes_v1"}},
        {"custom stages stored as a dictionary",
         {{"characterStageCustomModes_v1", QVariantMap{{"warm", qint64(2)}}}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_TRUE(s.customCharacterStages().empty()); },
         {"characterStageCustomModes_v1"}},
        {"ignore list stored as text", {{"ignoredIdentities", QString("/usr/bin/yes")}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_TRUE(s.ignoredIdentities().isEmpty());
             EXPECT_EQ(d.array("ignoredIdentities"), QVariantList());
         },
         {"ignoredIdentities"}},
        {"ignore list stored as data", {{"ignoredIdentities", QByteArray("[\"a\"]")}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_TRUE(s.ignoredIdentities().isEmpty()); },
         {"ignoredIdentities"}},
        {"ignore list unsorted", {{"ignoredIdentities", texts({"b", "a"})}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_EQ(s.ignoredIdentities(), (QSet<QString>{"a", "b"}));
             EXPECT_EQ(d.array("ignoredIdentities"), texts({"a", "b"}));
         },
         {}},
        {"ignore list with a number", {{"ignoredIdentities", QVariantList{QString("a"), 1.0}}},
         [](const AppSettings& s, const KeyValueStore&) { EXPECT_TRUE(s.ignoredIdentities().isEmpty()); },
         {"ignoredIdentities"}},
        {"rules stored as text", {{"autoTerminationRules", "[]"}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_TRUE(s.rules().isEmpty());
             EXPECT_EQ(d.data("autoTerminationRules"), QByteArray("[]"));
         },
         {"autoTerminationRules"}},
        {"rules data that is not rules", {{"autoTerminationRules", QByteArray("[{\"id\":1}]")}},
         [](const AppSettings& s, const KeyValueStore& d) {
             EXPECT_TRUE(s.rules().isEmpty());
             EXPECT_EQ(d.data("autoTerminationRules"), QByteArray("[]"));
             EXPECT_EQ(d.data(QStringLiteral("autoTerminationRules") + AppSettings::unreadableSuffix),
                       QByteArray("[{\"id\":1}]"));
         },
         {"autoTerminationRules"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeyValueStore defaults;
        installStandardDefaults(&defaults);
        L10n::resetForTesting();
        for (const auto& [key, value] : c.stored)
            defaults.setValue(key, value);
        AppSettings settings(defaults, login.service());
        c.check(settings, defaults);
        for (const QString& key : c.keptAside) {
            EXPECT_EQ(defaults.value(key + AppSettings::unreadableSuffix),
                      [&] {
                          for (const auto& [k, v] : c.stored)
                              if (k == key)
                                  return v;
                          return QVariant();
                      }())
                << key.toStdString();
        }
        int sideKeys = 0;
        for (const QString& key : defaults.keys())
            sideKeys += key.endsWith(AppSettings::unreadableSuffix) ? 1 : 0;
        EXPECT_EQ(sideKeys, c.keptAside.size());
    }
}

TEST_F(SettingsTest, EachDifferentUnreadableValueIsKept)
{
    store.setValue("autoTerminationRules", "first");
    make();
    store.setValue("autoTerminationRules", "second");
    make();
    store.setValue("autoTerminationRules", "second");
    make();
    EXPECT_EQ(store.text("autoTerminationRules.unreadable"), QStringLiteral("first"));
    EXPECT_EQ(store.text("autoTerminationRules.unreadable-2"), QStringLiteral("second"));
    EXPECT_FALSE(store.contains("autoTerminationRules.unreadable-3"));
    EXPECT_EQ(store.data("autoTerminationRules"), QByteArray("[]"));
}

// A number edited into the file is brought into the range the settings window offers for it
// (its nearest end), and written back so.
TEST_F(SettingsTest, StoredNumbersAreLimitedToTheRangesTheWindowOffers)
{
    const struct {
        QString key;
        double (AppSettings::*read)() const;
        double low, high;
    } settingsKeys[] = {
        {"samplingInterval", &AppSettings::samplingInterval, 2, 10},
        {"cpuThreshold", &AppSettings::cpuThreshold, 20, 400},
        {"requiredDuration", &AppSettings::requiredDuration, 30, 600},
        {"recentUseProtection", &AppSettings::recentUseProtection, 120, 1800},
    };
    const double denormal = std::numeric_limits<double>::denorm_min();
    for (const auto& k : settingsKeys) {
        const struct {
            QVariant stored;
            double loaded;
        } values[] = {
            {0.0, k.low},       {-0.0, k.low},       {-1.0, k.low},       {qint64(-5), k.low},
            {denormal, k.low},  {-denormal, k.low},  {1e308, k.high},     {-1e308, k.low},
            {k.low, k.low},     {k.high, k.high},    {k.high + 1e-9, k.high},
        };
        for (const auto& v : values) {
            SCOPED_TRACE(k.key.toStdString() + " = " + v.stored.toString().toStdString());
            store.setValue(k.key, v.stored);
            const auto settings = make();
            EXPECT_EQ(((*settings).*k.read)(), v.loaded);
            EXPECT_EQ(store.number(k.key), v.loaded);
            EXPECT_FALSE(store.contains(k.key + AppSettings::unreadableSuffix)) << "a number is not unreadable";
        }
    }

    // A rule's threshold and durations likewise, to its three steppers' ranges.
    const AutoTerminationRule wild(QStringLiteral("/usr/bin/a"), QStringLiteral("a"), -1, 0, 1e308);
    const AutoTerminationRule tame(QStringLiteral("/usr/bin/b"), QStringLiteral("b"), 90, 600, 900);
    store.setValue("autoTerminationRules", *AutoTerminationRule::encodeList({wild, tame}));
    const auto settings = make();
    ASSERT_EQ(settings->rules().size(), 2);
    EXPECT_EQ(settings->rules()[0].cpuThreshold, 20);
    EXPECT_EQ(settings->rules()[0].requiredDuration, 30);
    EXPECT_EQ(settings->rules()[0].requiredBackgroundDuration, 3600);
    EXPECT_EQ(settings->rules()[0].id, wild.id);
    EXPECT_EQ(settings->rules()[1], tame);
}

TEST_F(SettingsTest, StoredRulesLoadInOrder)
{
    const AutoTerminationRule a(QStringLiteral("/usr/bin/a"), QStringLiteral("a"), 90, 120, 300);
    const AutoTerminationRule b(QStringLiteral("/usr/bin/b"), QStringLiteral("b"), 50, 600, 900, false);
    store.setValue("autoTerminationRules", *AutoTerminationRule::encodeList({a, b}));
    const auto settings = make();
    EXPECT_EQ(settings->rules(), (QList<AutoTerminationRule>{a, b}));
}

TEST_F(SettingsTest, EveryAssignmentPublishesAndPersists)
{
    const auto settings = make();
    int published = 0;
    const auto count = [&] { ++published; };
    for (const auto& signal : {&AppSettings::samplingIntervalChanged, &AppSettings::cpuThresholdChanged,
                               &AppSettings::requiredDurationChanged, &AppSettings::recentUseProtectionChanged,
                               &AppSettings::characterScaleChanged})
        QObject::connect(settings.get(), signal, count);
    for (const auto& signal : {&AppSettings::notificationsEnabledChanged, &AppSettings::showMenuBarCharacterChanged,
                               &AppSettings::showMenuBarPercentageChanged,
                               &AppSettings::showFloatingPetAtLaunchChanged, &AppSettings::petWalkEnabledChanged,
                               &AppSettings::petAlwaysShowCPUChanged})
        QObject::connect(settings.get(), signal, count);
    QObject::connect(settings.get(), &AppSettings::ignoredIdentitiesChanged, count);
    QObject::connect(settings.get(), &AppSettings::rulesChanged, count);
    QObject::connect(settings.get(), &AppSettings::characterStyleChanged, count);
    QObject::connect(settings.get(), &AppSettings::characterStagePreferencesChanged, count);

    const auto stages = *CharacterStages::make(150, 400, 800);
    const struct {
        const char* name;
        std::function<void()> assign;
        QString key;
        QVariant stored;
    } cases[] = {
        {"sampling", [&] { settings->setSamplingInterval(5); }, "samplingInterval", 5.0},
        {"sampling again", [&] { settings->setSamplingInterval(5); }, "samplingInterval", 5.0},
        {"threshold", [&] { settings->setCpuThreshold(150); }, "cpuThreshold", 150.0},
        {"duration", [&] { settings->setRequiredDuration(30); }, "requiredDuration", 30.0},
        {"recent use", [&] { settings->setRecentUseProtection(60); }, "recentUseProtection", 60.0},
        {"notifications", [&] { settings->setNotificationsEnabled(false); }, "notificationsEnabled", false},
        {"style", [&] { settings->setCharacterStyle(MuseCharacter::chestnut); }, "characterStyle", "chestnut"},
        {"scale", [&] { settings->setCharacterScale(1.5); }, "characterScale", 1.5},
        {"menu character", [&] { settings->setShowMenuBarCharacter(false); }, "showMenuBarCharacter", false},
        {"menu percent", [&] { settings->setShowMenuBarPercentage(false); }, "showMenuBarPercentage", false},
        {"pet at launch", [&] { settings->setShowFloatingPetAtLaunch(false); }, "showFloatingPetAtLaunch", false},
        {"walk", [&] { settings->setPetWalkEnabled(false); }, "petWalkEnabled", false},
        {"always cpu", [&] { settings->setPetAlwaysShowCPU(true); }, "petAlwaysShowCPU", true},
        {"stages", [&] { settings->setCharacterStages(stages, {4}); }, "overloadMoodThreshold", 800.0},
        {"ignored", [&] { settings->setIgnoredIdentities({"z", "y"}); }, "ignoredIdentities", texts({"y", "z"})},
        {"ignored in place", [&] { settings->updateIgnoredIdentities([](QSet<QString>& s) { s.insert("x"); }); },
         "ignoredIdentities", texts({"x", "y", "z"})},
        {"ignore again", [&] { settings->ignore(QStringLiteral("x")); }, "ignoredIdentities", texts({"x", "y", "z"})},
        {"stop ignoring absent", [&] { settings->stopIgnoring(QStringLiteral("q")); }, "ignoredIdentities",
         texts({"x", "y", "z"})},
        {"rules", [&] { settings->setRules({}); }, "autoTerminationRules", QByteArray("[]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every persist rewrites the language key, whatever was assigned.
        const int writesBefore = store.writes["interfaceLanguage_v1"];
        const int publishedBefore = published;
        c.assign();
        EXPECT_EQ(store.writes["interfaceLanguage_v1"], writesBefore + 1);
        EXPECT_EQ(published, publishedBefore + 1);
        EXPECT_EQ(store.value(c.key), c.stored);
    }
    EXPECT_EQ(settings->customCharacterStages(), (std::set<int>{4}));
    EXPECT_EQ(store.array("characterStageCustomModes_v1"), QVariantList{qint64(4)});

    // The settings page and the launch-at-login values only publish.
    const int writesBefore = store.writes["interfaceLanguage_v1"];
    settings->setSelectedSettingsPage(SettingsPage::rules);
    settings->refreshLaunchAtLoginStatus();
    EXPECT_EQ(store.writes["interfaceLanguage_v1"], writesBefore);
}

TEST_F(SettingsTest, ScaleIsPublishedAsGivenAndStoredClamped)
{
    const auto settings = make();
    double published = 0;
    QObject::connect(settings.get(), &AppSettings::characterScaleChanged, [&](double s) { published = s; });
    settings->setCharacterScale(3);
    EXPECT_EQ(published, 3);
    EXPECT_EQ(settings->characterScale(), 3);
    EXPECT_EQ(store.number("characterScale"), 2.0);
    settings->setCharacterScale(kNaN);
    EXPECT_EQ(store.number("characterScale"), 1.0);
}

TEST_F(SettingsTest, NonFiniteNumbersKeepTheirPreviousStoredValue)
{
    const auto settings = make();
    settings->setRequiredDuration(45);
    settings->setRequiredDuration(kNaN);
    EXPECT_EQ(store.number("requiredDuration"), 45.0);

    settings->allowAutomaticTermination(QStringLiteral("/usr/bin/a"), QStringLiteral("a"));
    const QByteArray before = *store.data("autoTerminationRules");
    settings->updateRules([](QList<AutoTerminationRule>& rules) {
        rules.first().cpuThreshold = std::numeric_limits<double>::infinity();
    });
    settings->setSamplingInterval(9);
    EXPECT_EQ(store.data("autoTerminationRules"), before);
    EXPECT_EQ(store.number("samplingInterval"), 9.0);  // the other keys are still written
}

TEST_F(SettingsTest, LanguageChangeInstallsPublishesPersistsAndRefreshes)
{
    const auto settings = make();
    std::vector<std::string> events;
    QObject::connect(settings.get(), &AppSettings::languageChanged, [&](AppLanguage language) {
        EXPECT_EQ(language, AppLanguage::korean);
        events.push_back(L10n::language() == AppLanguage::korean ? "published after install" : "published before");
        events.push_back(store.text("interfaceLanguage_v1") == QStringLiteral("ko") ? "already stored" : "not stored");
    });
    login.onStatus = [&] {
        events.push_back(store.text("interfaceLanguage_v1") == QStringLiteral("ko") ? "refresh after persist"
                                                                                    : "refresh before persist");
    };
    settings->setLanguage(AppLanguage::korean);
    EXPECT_EQ(events, (std::vector<std::string>{"published after install", "not stored", "refresh after persist"}));

    // The same language again still does all of it.
    events.clear();
    settings->setLanguage(AppLanguage::korean);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(L10n::language(), AppLanguage::korean);
}

TEST_F(SettingsTest, IgnoreListAndRuleLookup)
{
    const auto settings = make();
    const ProcessSample sample = sampleOf(QStringLiteral("/opt/app/bin/app"));
    EXPECT_FALSE(settings->isIgnored(sample));
    settings->ignore(sample);
    EXPECT_TRUE(settings->isIgnored(sample));
    EXPECT_FALSE(settings->isIgnored(sampleOf(QStringLiteral("/opt/app/bin/app "))));
    settings->stopIgnoring(QStringLiteral("/opt/app/bin/app"));
    EXPECT_FALSE(settings->isIgnored(sample));

    const AutoTerminationRule disabled(sample.identity(), QStringLiteral("old"), 50, 60, 60, false);
    const AutoTerminationRule enabled(sample.identity(), QStringLiteral("new"), 70, 60, 60, true);
    const AutoTerminationRule later(sample.identity(), QStringLiteral("later"), 90, 60, 60, true);
    settings->setRules({disabled, enabled, later});
    EXPECT_EQ(settings->rule(sample), enabled);
    EXPECT_FALSE(settings->rule(sampleOf(QString(), QStringLiteral("other"))));

    // Removing an id no rule has leaves the list alone but still rewrites the store.
    const int writes = store.writes["autoTerminationRules"];
    settings->removeRule(QUuid::createUuid());
    EXPECT_EQ(settings->rules().size(), 3);
    EXPECT_EQ(store.writes["autoTerminationRules"], writes + 1);
    settings->removeRule(enabled.id);
    EXPECT_EQ(settings->rules(), (QList<AutoTerminationRule>{disabled, later}));
    EXPECT_EQ(settings->rule(sample), later);
}

TEST_F(SettingsTest, ListsAreWrittenOnlyWhenTheyChange)
{
    store.setValue("ignoredIdentities", texts({"/usr/bin/a", "/usr/bin/b"}));
    const AutoTerminationRule rule(QStringLiteral("/usr/bin/a"), QStringLiteral("a"), 90, 120, 300);
    store.setValue("autoTerminationRules", *AutoTerminationRule::encodeList({rule}));
    const auto settings = make();
    const int identityWrites = store.writes["ignoredIdentities"];
    const int ruleWrites = store.writes["autoTerminationRules"];

    // Other settings change: the lists are not handed to the store again.
    settings->setNotificationsEnabled(false);
    settings->setCpuThreshold(120);
    settings->setLanguage(AppLanguage::korean);
    EXPECT_EQ(store.writes["ignoredIdentities"], identityWrites);
    EXPECT_EQ(store.writes["autoTerminationRules"], ruleWrites);

    // Each list goes out on its own change, whole and current.
    settings->ignore(QStringLiteral("/usr/bin/c"));
    EXPECT_EQ(store.writes["ignoredIdentities"], identityWrites + 1);
    EXPECT_EQ(store.writes["autoTerminationRules"], ruleWrites);
    EXPECT_EQ(store.array("ignoredIdentities"), texts({"/usr/bin/a", "/usr/bin/b", "/usr/bin/c"}));
    settings->allowAutomaticTermination(QStringLiteral("/usr/bin/b"), QStringLiteral("b"));
    EXPECT_EQ(store.writes["autoTerminationRules"], ruleWrites + 1);
    EXPECT_EQ(store.writes["ignoredIdentities"], identityWrites + 1);
    EXPECT_EQ(AutoTerminationRule::decodeList(*store.data("autoTerminationRules")), settings->rules());
    settings->setShowMenuBarCharacter(false);
    EXPECT_EQ(store.writes["autoTerminationRules"], ruleWrites + 1);

    // A list read at start that had to be put right is written by the start itself.
    store.setValue("autoTerminationRules", QByteArray("not rules"));
    const int before = store.writes["autoTerminationRules"];
    make();
    EXPECT_EQ(store.writes["autoTerminationRules"], before + 1);
    EXPECT_EQ(store.data("autoTerminationRules"), QByteArray("[]"));
}

TEST_F(SettingsTest, TheRuleForASampleFollowsEveryChangeOfTheList)
{
    const auto settings = make();
    const ProcessSample a = sampleOf(QStringLiteral("/usr/bin/a"));
    const AutoTerminationRule off(a.identity(), QStringLiteral("off"), 50, 60, 60, false);
    const AutoTerminationRule on(a.identity(), QStringLiteral("on"), 70, 60, 60, true);
    settings->setRules({off, on});
    EXPECT_EQ(settings->rule(a), on);
    settings->updateRules([](QList<AutoTerminationRule>& rules) { rules[0].isEnabled = true; });
    EXPECT_EQ(settings->rule(a)->id, off.id);
    settings->removeRule(off.id);
    EXPECT_EQ(settings->rule(a), on);
    settings->updateRules([](QList<AutoTerminationRule>& rules) { rules[0].executableIdentity = "/usr/bin/b"; });
    EXPECT_FALSE(settings->rule(a));
    EXPECT_EQ(settings->rule(sampleOf(QStringLiteral("/usr/bin/b")))->id, on.id);
    // Rules read from the store at start are found too.
    EXPECT_EQ(make()->rule(sampleOf(QStringLiteral("/usr/bin/b")))->id, on.id);
}

TEST_F(SettingsTest, AllowingAutomaticTerminationUsesFloorsAndNeverDuplicates)
{
    const auto settings = make();
    settings->setCpuThreshold(95);
    settings->setRequiredDuration(60);
    settings->setRecentUseProtection(100);
    settings->allowAutomaticTermination(sampleOf(QStringLiteral("/usr/bin/a"), QStringLiteral("A")));
    ASSERT_EQ(settings->rules().size(), 1);
    const AutoTerminationRule first = settings->rules().first();
    EXPECT_EQ(first.executableIdentity, QStringLiteral("/usr/bin/a"));
    EXPECT_EQ(first.displayName, QStringLiteral("A"));
    EXPECT_EQ(first.cpuThreshold, 95);
    EXPECT_EQ(first.requiredDuration, 120);
    EXPECT_EQ(first.requiredBackgroundDuration, 300);
    EXPECT_TRUE(first.isEnabled);

    settings->setRequiredDuration(600);
    settings->setRecentUseProtection(900);
    settings->allowAutomaticTermination(QStringLiteral("/usr/bin/b"), QStringLiteral("B"));
    EXPECT_EQ(settings->rules().last().requiredDuration, 600);
    EXPECT_EQ(settings->rules().last().requiredBackgroundDuration, 900);

    // A rule for the identity exists, even disabled: nothing changes and nothing is written.
    settings->updateRules([](QList<AutoTerminationRule>& rules) { rules.first().isEnabled = false; });
    const int writes = store.writes["autoTerminationRules"];
    int published = 0;
    QObject::connect(settings.get(), &AppSettings::rulesChanged, [&] { ++published; });
    settings->allowAutomaticTermination(QStringLiteral("/usr/bin/a"), QStringLiteral("A again"));
    EXPECT_EQ(settings->rules().size(), 2);
    EXPECT_FALSE(settings->rules().first().isEnabled);
    EXPECT_EQ(store.writes["autoTerminationRules"], writes);
    EXPECT_EQ(published, 0);

    // The rules survive a restart.
    AppSettings reloaded(store, login.service());
    EXPECT_EQ(reloaded.rules(), settings->rules());
}

TEST_F(SettingsTest, LaunchAtLoginStatusAndMessages)
{
    const struct {
        LoginItemStatus status;
        bool enabled;
        bool approval;
        std::optional<LocalizedCopy> message;
    } cases[] = {
        {LoginItemStatus::enabled, true, false, std::nullopt},
        {LoginItemStatus::notRegistered, false, false, std::nullopt},
        {LoginItemStatus::requiresApproval, false, true,
         LocalizedCopy("자동 실행을 켜려면 시스템 설정의 로그인 항목에서 Pellwick를 허용해 주세요.")},
        {LoginItemStatus::notFound, false, false,
         LocalizedCopy("앱을 응용 프로그램 폴더에 설치한 뒤 자동 실행을 다시 설정해 주세요.")},
    };
    for (const auto& c : cases) {
        login.status = c.status;
        const auto settings = make();
        EXPECT_EQ(settings->launchAtLoginEnabled(), c.enabled);
        EXPECT_EQ(settings->launchAtLoginNeedsApproval(), c.approval);
        if (c.message)
            EXPECT_EQ(settings->lastSettingsError(), L(*c.message));
        else
            EXPECT_FALSE(settings->lastSettingsError());
    }
}

TEST_F(SettingsTest, SwitchingLaunchAtLogin)
{
    const LocalizedCopy failure = Lc("로그인 시 실행을 변경하지 못했습니다: ", QStringLiteral("disk full"));

    for (const LoginItemStatus already : {LoginItemStatus::enabled, LoginItemStatus::requiresApproval}) {
        login = ScriptedLogin();
        login.status = already;
        const auto settings = make();
        const int statusCalls = login.statusCalls;
        settings->setLaunchAtLogin(true);
        EXPECT_EQ(login.registerCalls, 0);
        EXPECT_GT(login.statusCalls, statusCalls + 1);  // read, then refreshed
    }

    login = ScriptedLogin();
    login.unregisterError = LoginItemError{QStringLiteral("disk full")};
    const auto settings = make();
    settings->setLaunchAtLogin(false);
    EXPECT_EQ(login.unregisterCalls, 1);
    EXPECT_EQ(settings->lastSettingsError(), L(failure));

    login.status = LoginItemStatus::notFound;
    login.registerError = LoginItemError{QStringLiteral("disk full")};
    settings->setLaunchAtLogin(true);
    EXPECT_EQ(login.registerCalls, 1);
    EXPECT_EQ(settings->lastSettingsError(), L(failure));
    settings->refreshLaunchAtLoginStatus();
    EXPECT_EQ(settings->lastSettingsError(), L("앱을 응용 프로그램 폴더에 설치한 뒤 자동 실행을 다시 설정해 주세요."));

    login.status = LoginItemStatus::notRegistered;
    login.registerError.reset();
    settings->setLaunchAtLogin(true);
    EXPECT_EQ(login.registerCalls, 2);
    EXPECT_FALSE(settings->lastSettingsError());

    settings->openLoginItemsSettings();
    EXPECT_EQ(login.openCalls, 1);
}

TEST_F(SettingsTest, LanguageChangeRendersTheLoginMessageAgain)
{
    login.status = LoginItemStatus::requiresApproval;
    const auto settings = make();
    const LocalizedCopy approval("자동 실행을 켜려면 시스템 설정의 자동 실행에서 Pellwick를 허용해 주세요.");
    settings->setLanguage(AppLanguage::korean);
    EXPECT_EQ(settings->lastSettingsError(), L10n::render(approval, AppLanguage::korean));
    settings->setLanguage(AppLanguage::english);
    EXPECT_EQ(settings->lastSettingsError(), L10n::render(approval, AppLanguage::english));
}

TEST_F(SettingsTest, BecomingActiveRefreshesLaunchAtLogin)
{
    int argc = 1;
    char name[] = "tests_core";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    login.status = LoginItemStatus::notRegistered;
    auto settings = make();
    EXPECT_FALSE(settings->launchAtLoginEnabled());
    login.status = LoginItemStatus::enabled;
    emit app.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(settings->launchAtLoginEnabled());
    const int calls = login.statusCalls;
    emit app.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(login.statusCalls, calls);
    // The subscription ends with the store.
    settings.reset();
    emit app.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(login.statusCalls, calls);
}

TEST(SettingsPage, RawValuesAndTitles)
{
    QStringList raws;
    for (const SettingsPage p : SettingsPages::allCases()) {
        raws << SettingsPages::rawValue(p);
        EXPECT_EQ(SettingsPages::fromRawValue(SettingsPages::id(p)), p);
        EXPECT_FALSE(SettingsPages::title(p).isEmpty());
    }
    EXPECT_EQ(raws, (QStringList{"general", "companions", "growth", "dressup", "ignored", "rules"}));
    EXPECT_FALSE(SettingsPages::fromRawValue(QStringLiteral("General")));
    EXPECT_EQ(L10n::render(LocalizedCopy("무시 목록"), AppLanguage::korean), QStringLiteral("무시 목록"));
}
