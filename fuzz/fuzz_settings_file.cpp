// The settings file and the settings read from it. The file format decodes, encodes and
// decodes to the same values, and the store writes what an encoding of all its values gives;
// an unreadable file is moved aside byte for byte; and the settings store loses nothing: every
// stored value it cannot use as its own kind is still there afterwards, under its key or kept
// aside, and every setting it publishes lies in the range the settings window offers for it. Besides the values in the input, every input
// also puts the numbers at the edges of a double (0, -0, negatives, denormals, 1e308) into
// the numeric settings and into the rules, chosen by its bytes.
#include "core/app_settings.h"
#include "core/setting_range.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"

#include "fuzz_check.h"

#include <QCoreApplication>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <iterator>

using namespace pellwick;

namespace {

enum class Kind { number, boolean, text, array, data };

bool hasKind(const QVariant& value, Kind kind)
{
    switch (kind) {
    case Kind::number:
        return KeyValueStore::isNumber(value);
    case Kind::boolean:
        return value.typeId() == QMetaType::Bool;
    case Kind::text:
        return value.typeId() == QMetaType::QString;
    case Kind::array:
        return value.typeId() == QMetaType::QVariantList;
    case Kind::data:
        return value.typeId() == QMetaType::QByteArray;
    }
    return false;
}

// Whether `value` is still somewhere under `key`: in place or kept aside.
bool keptSomewhere(const KeyValueStore& store, const QString& key, const QVariant& value)
{
    if (store.value(key) == value)
        return true;
    for (const QString& other : store.keys())
        if (other.startsWith(key + AppSettings::unreadableSuffix) && store.value(other) == value)
            return true;
    return false;
}

LoginItemService noLoginItems()
{
    LoginItemService s;
    s.status = [] { return LoginItemStatus::notRegistered; };
    s.registerItem = [] { return std::optional<LoginItemError>(); };
    s.unregisterItem = [] { return std::optional<LoginItemError>(); };
    s.openSettings = [] {};
    return s;
}

// Every number the settings publish lies in its range.
void checkRanges(const AppSettings& settings)
{
    FUZZ_CHECK(SettingRanges::samplingInterval.contains(settings.samplingInterval()), "the sampling interval is in range");
    FUZZ_CHECK(SettingRanges::cpuThreshold.contains(settings.cpuThreshold()), "the CPU threshold is in range");
    FUZZ_CHECK(SettingRanges::requiredDuration.contains(settings.requiredDuration()), "the duration is in range");
    FUZZ_CHECK(SettingRanges::recentUseProtection.contains(settings.recentUseProtection()),
               "the recent-use protection is in range");
    FUZZ_CHECK(settings.characterScale() >= 0.7 && settings.characterScale() <= 2.0, "the scale is in range");
    const auto& stages = settings.characterStages();
    FUZZ_CHECK(stages.warm() >= 0 && stages.warm() <= stages.hot() && stages.hot() <= stages.overload() &&
                   stages.overload() <= 10000,
               "stages are ordered and in range");
    for (const AutoTerminationRule& rule : settings.rules()) {
        FUZZ_CHECK(SettingRanges::ruleCpuThreshold.contains(rule.cpuThreshold), "a rule's threshold is in range");
        FUZZ_CHECK(SettingRanges::ruleRequiredDuration.contains(rule.requiredDuration), "a rule's duration is in range");
        FUZZ_CHECK(SettingRanges::ruleBackgroundDuration.contains(rule.requiredBackgroundDuration),
                   "a rule's background time is in range");
    }
}

// Numbers at the edges of a double, and just outside the settings' ranges.
constexpr double kSpecialNumbers[] = {
    0.0, -0.0, -1.0, 1.0, -1e308, 1e308, 4.9406564584124654e-324, -4.9406564584124654e-324,
    2.2250738585072009e-308, 1e-310, 0.5, 1.9999999999999998, 10.000000000000002, 19.999999, 400.00000001,
    9007199254740993.0, -9007199254740993.0, 4294967296.0, 1e15, 3.0,
};

// The numeric settings and three rules, each number picked from kSpecialNumbers by the
// input's bytes.
void checkSpecialNumbers(const uint8_t* data, size_t size)
{
    const auto pick = [&](size_t i) {
        const size_t byte = size == 0 ? i : data[i % size] + i;
        return kSpecialNumbers[byte % std::size(kSpecialNumbers)];
    };
    MemoryKeyValueStore store;
    size_t i = 0;
    for (const QString& key : {AppSettings::samplingIntervalKey, AppSettings::cpuThresholdKey,
                               AppSettings::requiredDurationKey, AppSettings::recentUseProtectionKey,
                               AppSettings::characterScaleKey, AppSettings::warmMoodThresholdKey,
                               AppSettings::hotMoodThresholdKey, AppSettings::overloadMoodThresholdKey})
        store.setValue(key, pick(i++));
    QList<AutoTerminationRule> rules;
    for (int r = 0; r < 3; ++r, i += 3)
        rules.append(AutoTerminationRule(QStringLiteral("/usr/bin/r%1").arg(r), QStringLiteral("r"), pick(i),
                                         pick(i + 1), pick(i + 2)));
    const auto encoded = AutoTerminationRule::encodeList(rules);
    FUZZ_CHECK(encoded.has_value(), "rules with finite numbers encode");
    store.setValue(AppSettings::autoTerminationRulesKey, *encoded);

    installStandardDefaults(&store);
    {
        AppSettings settings(store, noLoginItems());
        checkRanges(settings);
        FUZZ_CHECK(settings.rules().size() == 3, "rules with numbers out of range are kept, in range");
        // What it wrote back loads as the same settings.
        AppSettings again(store, noLoginItems());
        FUZZ_CHECK(again.samplingInterval() == settings.samplingInterval() &&
                       again.cpuThreshold() == settings.cpuThreshold() &&
                       again.requiredDuration() == settings.requiredDuration() &&
                       again.recentUseProtection() == settings.recentUseProtection() &&
                       again.rules() == settings.rules(),
                   "the values written back load unchanged");
    }
    installStandardDefaults(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings_file";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    checkSpecialNumbers(data, size);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto decoded = JsonFileStore::decode(bytes);

    // The file itself.
    const QString path = pellwick::fuzz::scratchFolder() + QStringLiteral("/defaults.json");
    for (const QString& leftover : QDir(pellwick::fuzz::scratchFolder()).entryList({"defaults.json*"}))
        QFile::remove(pellwick::fuzz::scratchFolder() + QLatin1Char('/') + leftover);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly), "the scratch file opens");
        file.write(bytes);
    }
    {
        JsonFileStore store(path);
        if (decoded) {
            FUZZ_CHECK(store.setAsidePath().isEmpty(), "a readable file stays in place");
            FUZZ_CHECK(store.keys().size() == qsizetype(decoded->size()), "every stored key is loaded");
            // One value changed: the file written from the values kept encoded is an encoding
            // of them all, byte for byte.
            const QString changed = QStringLiteral("fuzzWritten");
            auto expected = *decoded;
            expected[changed] = store.boolean(changed) != true;
            store.setValue(changed, expected[changed]);
            QFile written(path);
            FUZZ_CHECK(written.open(QIODevice::ReadOnly) && written.readAll() == JsonFileStore::encode(expected),
                       "the file written is an encoding of every value");
        } else {
            FUZZ_CHECK(!store.setAsidePath().isEmpty(), "an unreadable file is moved aside");
            QFile aside(store.setAsidePath());
            FUZZ_CHECK(aside.open(QIODevice::ReadOnly) && aside.readAll() == bytes,
                       "the file moved aside holds exactly the unreadable bytes");
            FUZZ_CHECK(store.keys().isEmpty(), "an unreadable file gives an empty store");
        }
    }
    if (!decoded)
        return 0;

    const auto again = JsonFileStore::decode(JsonFileStore::encode(*decoded));
    FUZZ_CHECK(again.has_value(), "what the store writes it can read");
    FUZZ_CHECK(*again == *decoded, "decode, encode, decode gives the same values");

    // The settings over those values.
    MemoryKeyValueStore store;
    for (const auto& [key, value] : *decoded)
        store.setValue(key, value);
    const std::vector<std::pair<QString, Kind>> kinds{
        {QStringLiteral("interfaceLanguage_v1"), Kind::text},
        {AppSettings::samplingIntervalKey, Kind::number},
        {AppSettings::cpuThresholdKey, Kind::number},
        {AppSettings::requiredDurationKey, Kind::number},
        {AppSettings::recentUseProtectionKey, Kind::number},
        {AppSettings::notificationsEnabledKey, Kind::boolean},
        {AppSettings::characterStyleKey, Kind::text},
        {AppSettings::characterScaleKey, Kind::number},
        {AppSettings::showMenuBarCharacterKey, Kind::boolean},
        {AppSettings::showMenuBarPercentageKey, Kind::boolean},
        {AppSettings::showFloatingPetAtLaunchKey, Kind::boolean},
        {AppSettings::petWalkEnabledKey, Kind::boolean},
        {AppSettings::petAlwaysShowCPUKey, Kind::boolean},
        {AppSettings::warmMoodThresholdKey, Kind::number},
        {AppSettings::hotMoodThresholdKey, Kind::number},
        {AppSettings::overloadMoodThresholdKey, Kind::number},
        {AppSettings::characterStageCustomModesKey, Kind::array},
        {AppSettings::ignoredIdentitiesKey, Kind::array},
        {AppSettings::autoTerminationRulesKey, Kind::data},
    };
    installStandardDefaults(&store);
    {
        AppSettings settings(store, noLoginItems());
        for (const auto& [key, kind] : kinds) {
            const auto original = decoded->find(key);
            if (original == decoded->end() || hasKind(original->second, kind))
                continue;
            FUZZ_CHECK(keptSomewhere(store, key, original->second), "a value of the wrong kind is kept");
        }
        const auto rules = decoded->find(AppSettings::autoTerminationRulesKey);
        if (rules != decoded->end() && hasKind(rules->second, Kind::data) &&
            !AutoTerminationRule::decodeList(rules->second.toByteArray()))
            FUZZ_CHECK(keptSomewhere(store, rules->first, rules->second), "unreadable rules are kept");
        const auto ignored = decoded->find(AppSettings::ignoredIdentitiesKey);
        if (ignored != decoded->end() && hasKind(ignored->second, Kind::array)) {
            bool allTexts = true;
            for (const QVariant& element : ignored->second.toList())
                allTexts = allTexts && element.typeId() == QMetaType::QString;
            if (!allTexts)
                FUZZ_CHECK(keptSomewhere(store, ignored->first, ignored->second), "an unreadable ignore list is kept");
        }
        checkRanges(settings);
    }
    installStandardDefaults(nullptr);
    return 0;
}
