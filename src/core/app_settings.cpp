// The user's choices while the program runs and their writer to the user defaults; read and
// changed by the monitor, every window and the settings pages.
#include "core/app_settings.h"

#include "core/pet_sizing.h"
#include "core/setting_range.h"
#include "platform/key_value_store.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellwick {

const QString AppSettings::samplingIntervalKey = QStringLiteral("samplingInterval");
const QString AppSettings::cpuThresholdKey = QStringLiteral("cpuThreshold");
const QString AppSettings::requiredDurationKey = QStringLiteral("requiredDuration");
const QString AppSettings::recentUseProtectionKey = QStringLiteral("recentUseProtection");
const QString AppSettings::notificationsEnabledKey = QStringLiteral("notificationsEnabled");
const QString AppSettings::characterStyleKey = QStringLiteral("characterStyle");
const QString AppSettings::characterScaleKey = QStringLiteral("characterScale");
const QString AppSettings::showMenuBarCharacterKey = QStringLiteral("showMenuBarCharacter");
const QString AppSettings::showMenuBarPercentageKey = QStringLiteral("showMenuBarPercentage");
const QString AppSettings::showFloatingPetAtLaunchKey = QStringLiteral("showFloatingPetAtLaunch");
const QString AppSettings::petWalkEnabledKey = QStringLiteral("petWalkEnabled");
const QString AppSettings::petAlwaysShowCPUKey = QStringLiteral("petAlwaysShowCPU");
const QString AppSettings::warmMoodThresholdKey = QStringLiteral("warmMoodThreshold");
const QString AppSettings::hotMoodThresholdKey = QStringLiteral("hotMoodThreshold");
const QString AppSettings::overloadMoodThresholdKey = QStringLiteral("overloadMoodThreshold");
const QString AppSettings::characterStageCustomModesKey = QStringLiteral("characterStageCustomModes_v1");
const QString AppSettings::ignoredIdentitiesKey = QStringLiteral("ignoredIdentities");
const QString AppSettings::autoTerminationRulesKey = QStringLiteral("autoTerminationRules");
const QString AppSettings::unreadableSuffix = QStringLiteral(".unreadable");

namespace {

// Keys of settings that are no longer used; written once per start and never read.
const char* const kRetiredKeys[] = {"animationsEnabled", "heatEffectsEnabled"};

}  // namespace

AppSettings& AppSettings::shared()
{
    // Lives for the rest of the process, like every store.
    static AppSettings* const instance = new AppSettings(standardDefaults());
    return *instance;
}

AppSettings::AppSettings(KeyValueStore& defaults, std::optional<LoginItemService> loginItems, QObject* parent)
    : QObject(parent), defaults_(defaults), loginItems_(loginItems ? std::move(*loginItems) : LoginItemService::live())
{
    load();
    L10n::setLanguage(language_);
    for (const char* key : kRetiredKeys)
        defaults_.setValue(QString::fromLatin1(key), false);
    persist();
    refreshLaunchAtLoginStatus();

    // Coming back to the program may follow a change made elsewhere to the autostart entry.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        activationObserver_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                                      [this](Qt::ApplicationState state) {
                                          if (state == Qt::ApplicationActive)
                                              refreshLaunchAtLoginStatus();
                                      });
    }
}

AppSettings::~AppSettings() = default;

void AppSettings::keepAside(const QString& key)
{
    const QVariant stored = defaults_.value(key);
    if (!stored.isValid())
        return;
    // An earlier, different unreadable value keeps its place: the next one goes to "-2" and on.
    const QString base = key + unreadableSuffix;
    for (int n = 1;; ++n) {
        const QString side = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QVariant existing = defaults_.value(side);
        if (!existing.isValid()) {
            defaults_.setValue(side, stored);
            return;
        }
        if (existing == stored)
            return;
    }
}

void AppSettings::load()
{
    const auto readNumber = [this](const QString& key, double fallback) {
        if (const auto v = defaults_.number(key))
            return *v;
        keepAside(key);
        return fallback;
    };
    const auto readBool = [this](const QString& key, bool fallback) {
        if (const auto v = defaults_.boolean(key))
            return *v;
        keepAside(key);
        return fallback;
    };

    const auto languageText = defaults_.text(L10n::preferenceKey());
    const auto storedLanguage = languageText ? AppLanguages::fromRawValue(*languageText) : std::nullopt;
    if (!storedLanguage)
        keepAside(L10n::preferenceKey());
    language_ = storedLanguage == AppLanguage::korean ? AppLanguage::korean : AppLanguage::english;

    // Limited to what the settings window offers: a threshold of 0 or a duration of 0 edited
    // into the file would warn about every process on the machine at once.
    const auto readInRange = [&](const QString& key, const SettingRange& range, double fallback) {
        return range.clamped(readNumber(key, fallback), fallback);
    };
    samplingInterval_ = readInRange(samplingIntervalKey, SettingRanges::samplingInterval, 3);
    cpuThreshold_ = readInRange(cpuThresholdKey, SettingRanges::cpuThreshold, 80);
    requiredDuration_ = readInRange(requiredDurationKey, SettingRanges::requiredDuration, 120);
    recentUseProtection_ = readInRange(recentUseProtectionKey, SettingRanges::recentUseProtection, 300);
    notificationsEnabled_ = readBool(notificationsEnabledKey, true);

    const auto styleText = defaults_.text(characterStyleKey);
    const auto style = styleText ? MuseCharacters::fromRawValue(*styleText) : std::nullopt;
    if (!style)
        keepAside(characterStyleKey);
    characterStyle_ = style.value_or(MuseCharacter::blonde);

    characterScale_ = PetSizing::clamped(readNumber(characterScaleKey, 1.0));
    showMenuBarCharacter_ = readBool(showMenuBarCharacterKey, true);
    showMenuBarPercentage_ = readBool(showMenuBarPercentageKey, true);
    showFloatingPetAtLaunch_ = readBool(showFloatingPetAtLaunchKey, true);
    petWalkEnabled_ = readBool(petWalkEnabledKey, true);
    petAlwaysShowCPU_ = readBool(petAlwaysShowCPUKey, false);

    // One bad threshold resets all three.
    const double warm = readNumber(warmMoodThresholdKey, 100);
    const double hot = readNumber(hotMoodThresholdKey, 300);
    const double overload = readNumber(overloadMoodThresholdKey, 600);
    auto stages = CharacterStages::make(warm, hot, overload);
    if (!stages) {
        keepAside(warmMoodThresholdKey);
        keepAside(hotMoodThresholdKey);
        keepAside(overloadMoodThresholdKey);
        stages = CharacterStages::defaults();
    }

    std::set<int> custom;
    if (const auto array = defaults_.array(characterStageCustomModesKey)) {
        bool allIntegers = true;
        for (const QVariant& element : *array) {
            const auto n = KeyValueStore::asInteger(element);
            if (!n) {
                allIntegers = false;
                break;
            }
            // Only 2, 3 and 4 mean anything; the rest is dropped without narrowing it.
            if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
                custom.insert(static_cast<int>(*n));
        }
        if (!allIntegers) {
            keepAside(characterStageCustomModesKey);
            custom.clear();
        }
    } else {
        keepAside(characterStageCustomModesKey);
    }
    characterStagePreferences_ = CharacterStagePreferences(*stages, custom);

    ignoredIdentities_.clear();
    if (const auto array = defaults_.array(ignoredIdentitiesKey)) {
        QSet<QString> identities;
        bool allTexts = true;
        for (const QVariant& element : *array) {
            if (element.typeId() != QMetaType::QString) {
                allTexts = false;
                break;
            }
            identities.insert(element.toString());
        }
        if (allTexts)
            ignoredIdentities_ = identities;
        else
            keepAside(ignoredIdentitiesKey);
    } else {
        keepAside(ignoredIdentitiesKey);
    }

    rules_.clear();
    const auto data = defaults_.data(autoTerminationRulesKey);
    const auto decoded = data ? AutoTerminationRule::decodeList(*data) : std::nullopt;
    if (decoded) {
        rules_ = *decoded;
        for (AutoTerminationRule& rule : rules_) {
            rule.cpuThreshold = SettingRanges::ruleCpuThreshold.clamped(rule.cpuThreshold, 80);
            rule.requiredDuration = SettingRanges::ruleRequiredDuration.clamped(rule.requiredDuration, 120);
            rule.requiredBackgroundDuration =
                SettingRanges::ruleBackgroundDuration.clamped(rule.requiredBackgroundDuration, 300);
        }
    } else {
        keepAside(autoTerminationRulesKey);
    }
    indexRules();
}

void AppSettings::indexRules()
{
    firstEnabledRule_.clear();
    firstEnabledRule_.reserve(rules_.size());
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        if (rules_[i].isEnabled && !firstEnabledRule_.contains(rules_[i].executableIdentity))
            firstEnabledRule_.insert(rules_[i].executableIdentity, i);
    }
}

void AppSettings::persist()
{
    const auto writeNumber = [this](const QString& key, double v) {
        // A number that is not finite has no stored form: the key keeps its previous value.
        if (std::isfinite(v))
            defaults_.setValue(key, v);
    };

    defaults_.setValue(L10n::preferenceKey(), AppLanguages::rawValue(language_));
    writeNumber(samplingIntervalKey, samplingInterval_);
    writeNumber(cpuThresholdKey, cpuThreshold_);
    writeNumber(requiredDurationKey, requiredDuration_);
    writeNumber(recentUseProtectionKey, recentUseProtection_);
    defaults_.setValue(notificationsEnabledKey, notificationsEnabled_);
    defaults_.setValue(characterStyleKey, MuseCharacters::rawValue(characterStyle_));
    writeNumber(characterScaleKey, PetSizing::clamped(characterScale_));
    defaults_.setValue(showMenuBarCharacterKey, showMenuBarCharacter_);
    defaults_.setValue(showMenuBarPercentageKey, showMenuBarPercentage_);
    defaults_.setValue(showFloatingPetAtLaunchKey, showFloatingPetAtLaunch_);
    defaults_.setValue(petWalkEnabledKey, petWalkEnabled_);
    defaults_.setValue(petAlwaysShowCPUKey, petAlwaysShowCPU_);
    writeNumber(warmMoodThresholdKey, warmMoodThreshold());
    writeNumber(hotMoodThresholdKey, hotMoodThreshold());
    writeNumber(overloadMoodThresholdKey, overloadMoodThreshold());

    QVariantList custom;
    for (const int n : customCharacterStages())  // a std::set is already ascending
        custom.append(static_cast<qint64>(n));
    defaults_.setValue(characterStageCustomModesKey, custom);

    if (ignoredIdentitiesWritten_ != ignoredIdentitiesChanges_) {
        ignoredIdentitiesWritten_ = ignoredIdentitiesChanges_;
        QStringList identities(ignoredIdentities_.begin(), ignoredIdentities_.end());
        std::sort(identities.begin(), identities.end());
        QVariantList identityArray;
        identityArray.reserve(identities.size());
        for (const QString& identity : identities)
            identityArray.append(identity);
        defaults_.setValue(ignoredIdentitiesKey, identityArray);
    }

    // A rule that cannot be encoded leaves the stored rules as they were.
    if (rulesWritten_ != rulesChanges_) {
        rulesWritten_ = rulesChanges_;
        if (const auto encoded = AutoTerminationRule::encodeList(rules_))
            defaults_.setValue(autoTerminationRulesKey, *encoded);
    }
}

void AppSettings::setSelectedSettingsPage(SettingsPage page)
{
    selectedSettingsPage_ = page;
    emit selectedSettingsPageChanged(page);
}

void AppSettings::setLanguage(AppLanguage language)
{
    language_ = language;
    // Texts rendered by observers of the change must already come out in the new language.
    L10n::setLanguage(language);
    emit languageChanged(language);
    persist();
    refreshLaunchAtLoginStatus();
}

void AppSettings::setSamplingInterval(double seconds)
{
    samplingInterval_ = seconds;
    emit samplingIntervalChanged(seconds);
    persist();
}

void AppSettings::setCpuThreshold(double percent)
{
    cpuThreshold_ = percent;
    emit cpuThresholdChanged(percent);
    persist();
}

void AppSettings::setRequiredDuration(double seconds)
{
    requiredDuration_ = seconds;
    emit requiredDurationChanged(seconds);
    persist();
}

void AppSettings::setRecentUseProtection(double seconds)
{
    recentUseProtection_ = seconds;
    emit recentUseProtectionChanged(seconds);
    persist();
}

void AppSettings::setNotificationsEnabled(bool on)
{
    notificationsEnabled_ = on;
    emit notificationsEnabledChanged(on);
    persist();
}

void AppSettings::setIgnoredIdentities(const QSet<QString>& identities)
{
    ignoredIdentities_ = identities;
    ++ignoredIdentitiesChanges_;
    emit ignoredIdentitiesChanged(ignoredIdentities_);
    persist();
}

void AppSettings::setRules(const QList<AutoTerminationRule>& rules)
{
    rules_ = rules;
    ++rulesChanges_;
    indexRules();
    emit rulesChanged(rules_);
    persist();
}

void AppSettings::setCharacterStyle(MuseCharacter character)
{
    characterStyle_ = character;
    emit characterStyleChanged(character);
    persist();
}

void AppSettings::setCharacterScale(double scale)
{
    characterScale_ = scale;
    emit characterScaleChanged(scale);
    persist();
}

void AppSettings::setShowMenuBarCharacter(bool on)
{
    showMenuBarCharacter_ = on;
    emit showMenuBarCharacterChanged(on);
    persist();
}

void AppSettings::setShowMenuBarPercentage(bool on)
{
    showMenuBarPercentage_ = on;
    emit showMenuBarPercentageChanged(on);
    persist();
}

void AppSettings::setShowFloatingPetAtLaunch(bool on)
{
    showFloatingPetAtLaunch_ = on;
    emit showFloatingPetAtLaunchChanged(on);
    persist();
}

void AppSettings::setPetWalkEnabled(bool on)
{
    petWalkEnabled_ = on;
    emit petWalkEnabledChanged(on);
    persist();
}

void AppSettings::setPetAlwaysShowCPU(bool on)
{
    petAlwaysShowCPU_ = on;
    emit petAlwaysShowCPUChanged(on);
    persist();
}

void AppSettings::setCharacterStagePreferences(const CharacterStagePreferences& preferences)
{
    characterStagePreferences_ = preferences;
    emit characterStagePreferencesChanged(characterStagePreferences_);
    persist();
}

void AppSettings::updateIgnoredIdentities(const std::function<void(QSet<QString>&)>& change)
{
    QSet<QString> identities = ignoredIdentities_;
    change(identities);
    setIgnoredIdentities(identities);
}

void AppSettings::updateRules(const std::function<void(QList<AutoTerminationRule>&)>& change)
{
    QList<AutoTerminationRule> rules = rules_;
    change(rules);
    setRules(rules);
}

bool AppSettings::isIgnored(const ProcessSample& sample) const
{
    return ignoredIdentities_.contains(sample.identity());
}

void AppSettings::ignore(const QString& identity)
{
    updateIgnoredIdentities([&](QSet<QString>& set) { set.insert(identity); });
}

void AppSettings::ignore(const ProcessSample& sample)
{
    ignore(sample.identity());
}

void AppSettings::stopIgnoring(const QString& identity)
{
    updateIgnoredIdentities([&](QSet<QString>& set) { set.remove(identity); });
}

std::optional<AutoTerminationRule> AppSettings::rule(const ProcessSample& sample) const
{
    const auto found = firstEnabledRule_.constFind(sample.identity());
    if (found == firstEnabledRule_.cend())
        return std::nullopt;
    return rules_[*found];
}

void AppSettings::allowAutomaticTermination(const QString& identity, const QString& displayName)
{
    const bool exists = std::any_of(rules_.begin(), rules_.end(),
                                    [&](const AutoTerminationRule& r) { return r.executableIdentity == identity; });
    if (exists)
        return;
    AutoTerminationRule rule(identity, displayName, cpuThreshold_, std::max(120.0, requiredDuration_),
                             std::max(300.0, recentUseProtection_), true);
    updateRules([&](QList<AutoTerminationRule>& rules) { rules.append(rule); });
}

void AppSettings::allowAutomaticTermination(const ProcessSample& sample)
{
    allowAutomaticTermination(sample.identity(), sample.name);
}

void AppSettings::removeRule(const QUuid& id)
{
    updateRules([&](QList<AutoTerminationRule>& rules) {
        rules.removeIf([&](const AutoTerminationRule& r) { return r.id == id; });
    });
}

void AppSettings::setCharacterStages(const CharacterStages& stages, const std::set<int>& customStages)
{
    setCharacterStagePreferences(CharacterStagePreferences(stages, customStages));
}

void AppSettings::setLastSettingsError(std::optional<QString> message)
{
    lastSettingsError_ = std::move(message);
    emit lastSettingsErrorChanged(lastSettingsError_);
}

void AppSettings::refreshLaunchAtLoginStatus()
{
    const LoginItemStatus status = loginItems_.status ? loginItems_.status() : LoginItemStatus::notRegistered;
    launchAtLoginEnabled_ = status == LoginItemStatus::enabled;
    emit launchAtLoginEnabledChanged(launchAtLoginEnabled_);
    launchAtLoginNeedsApproval_ = status == LoginItemStatus::requiresApproval;
    emit launchAtLoginNeedsApprovalChanged(launchAtLoginNeedsApproval_);
    switch (status) {
    case LoginItemStatus::notFound:
        setLastSettingsError(L("앱을 응용 프로그램 폴더에 설치한 뒤 자동 실행을 다시 설정해 주세요."));
        break;
    case LoginItemStatus::requiresApproval:
        setLastSettingsError(L("자동 실행을 켜려면 시스템 설정의 자동 실행에서 Pellwick를 허용해 주세요."));
        break;
    default:
        setLastSettingsError(std::nullopt);
        break;
    }
}

void AppSettings::setLaunchAtLogin(bool on)
{
    const LoginItemStatus status = loginItems_.status ? loginItems_.status() : LoginItemStatus::notRegistered;
    if (on && (status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval)) {
        refreshLaunchAtLoginStatus();
        return;
    }
    const auto& operation = on ? loginItems_.registerItem : loginItems_.unregisterItem;
    const std::optional<LoginItemError> error = operation ? operation() : std::nullopt;
    refreshLaunchAtLoginStatus();
    if (error)
        setLastSettingsError(L("로그인 시 실행을 변경하지 못했습니다: ", error->description));
}

void AppSettings::openLoginItemsSettings()
{
    if (loginItems_.openSettings)
        loginItems_.openSettings();
}

}  // namespace pellwick
