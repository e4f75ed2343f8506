// The user's choices while the program runs, and their one writer to the user defaults.
// Every setting is a property whose change signal fires on every assignment; assigning a
// persisted setting rewrites the whole set of keys at once.
#pragma once

#include "core/auto_termination_rule.h"
#include "core/character_stage_preferences.h"
#include "core/localization.h"
#include "core/login_item_service.h"
#include "core/muse_character.h"
#include "core/process_sample.h"
#include "core/settings_page.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <set>

namespace pellwick {

class KeyValueStore;

class AppSettings : public QObject {
    Q_OBJECT

public:
    // The running program's store over the standard defaults and the live login service.
    static AppSettings& shared();

    // Loads every setting (a missing or wrong-kind value gives its default), writes them
    // all back, reads the launch-at-login state and follows the application becoming
    // active. Without a login service the live one is used.
    explicit AppSettings(KeyValueStore& defaults, std::optional<LoginItemService> loginItems = std::nullopt,
                         QObject* parent = nullptr);
    ~AppSettings() override;

    // Persisted keys, in the order they are read and written.
    static const QString samplingIntervalKey;
    static const QString cpuThresholdKey;
    static const QString requiredDurationKey;
    static const QString recentUseProtectionKey;
    static const QString notificationsEnabledKey;
    static const QString characterStyleKey;
    static const QString characterScaleKey;
    static const QString showMenuBarCharacterKey;
    static const QString showMenuBarPercentageKey;
    static const QString showFloatingPetAtLaunchKey;
    static const QString petWalkEnabledKey;
    static const QString petAlwaysShowCPUKey;
    static const QString warmMoodThresholdKey;
    static const QString hotMoodThresholdKey;
    static const QString overloadMoodThresholdKey;
    static const QString characterStageCustomModesKey;
    static const QString ignoredIdentitiesKey;
    static const QString autoTerminationRulesKey;
    // Where an unreadable stored value is kept before the default replaces it: key + this
    // (then "-2", "-3" and on when an earlier, different value is already kept there).
    static const QString unreadableSuffix;

    SettingsPage selectedSettingsPage() const { return selectedSettingsPage_; }
    AppLanguage language() const { return language_; }
    double samplingInterval() const { return samplingInterval_; }
    double cpuThreshold() const { return cpuThreshold_; }
    double requiredDuration() const { return requiredDuration_; }
    double recentUseProtection() const { return recentUseProtection_; }
    bool notificationsEnabled() const { return notificationsEnabled_; }
    const QSet<QString>& ignoredIdentities() const { return ignoredIdentities_; }
    const QList<AutoTerminationRule>& rules() const { return rules_; }
    MuseCharacter characterStyle() const { return characterStyle_; }
    double characterScale() const { return characterScale_; }
    bool showMenuBarCharacter() const { return showMenuBarCharacter_; }
    bool showMenuBarPercentage() const { return showMenuBarPercentage_; }
    bool showFloatingPetAtLaunch() const { return showFloatingPetAtLaunch_; }
    bool petWalkEnabled() const { return petWalkEnabled_; }
    bool petAlwaysShowCPU() const { return petAlwaysShowCPU_; }
    const CharacterStagePreferences& characterStagePreferences() const { return characterStagePreferences_; }
    bool launchAtLoginEnabled() const { return launchAtLoginEnabled_; }
    bool launchAtLoginNeedsApproval() const { return launchAtLoginNeedsApproval_; }
    const std::optional<QString>& lastSettingsError() const { return lastSettingsError_; }

    const CharacterStages& characterStages() const { return characterStagePreferences_.stages(); }
    const std::set<int>& customCharacterStages() const { return characterStagePreferences_.customStages(); }
    double warmMoodThreshold() const { return characterStages().warm(); }
    double hotMoodThreshold() const { return characterStages().hot(); }
    double overloadMoodThreshold() const { return characterStages().overload(); }

    // Only publishes.
    void setSelectedSettingsPage(SettingsPage page);
    // Installs the language for every text first, then publishes, persists and refreshes
    // the launch-at-login state so that its message is rendered in the new language.
    void setLanguage(AppLanguage language);
    // Each publishes and persists, also when the value did not change.
    void setSamplingInterval(double seconds);
    void setCpuThreshold(double percent);
    void setRequiredDuration(double seconds);
    void setRecentUseProtection(double seconds);
    void setNotificationsEnabled(bool on);
    void setIgnoredIdentities(const QSet<QString>& identities);
    void setRules(const QList<AutoTerminationRule>& rules);
    void setCharacterStyle(MuseCharacter character);
    // The value is published as given; the stored one is limited to 0.7 ... 2.0.
    void setCharacterScale(double scale);
    void setShowMenuBarCharacter(bool on);
    void setShowMenuBarPercentage(bool on);
    void setShowFloatingPetAtLaunch(bool on);
    void setPetWalkEnabled(bool on);
    void setPetAlwaysShowCPU(bool on);
    void setCharacterStagePreferences(const CharacterStagePreferences& preferences);

    // In-place changes of the collections; publish and persist afterwards.
    void updateIgnoredIdentities(const std::function<void(QSet<QString>&)>& change);
    void updateRules(const std::function<void(QList<AutoTerminationRule>&)>& change);

    bool isIgnored(const ProcessSample& sample) const;
    void ignore(const QString& identity);
    void ignore(const ProcessSample& sample);
    void stopIgnoring(const QString& identity);

    // The first enabled rule, in list order, that matches the sample.
    std::optional<AutoTerminationRule> rule(const ProcessSample& sample) const;
    // Adds an enabled rule for the identity unless any rule (even a disabled one) has it.
    void allowAutomaticTermination(const QString& identity, const QString& displayName);
    void allowAutomaticTermination(const ProcessSample& sample);
    void removeRule(const QUuid& id);

    // Normalizes the custom set (see CharacterStagePreferences) and persists.
    void setCharacterStages(const CharacterStages& stages, const std::set<int>& customStages = {});

    void refreshLaunchAtLoginStatus();
    void setLaunchAtLogin(bool on);
    void openLoginItemsSettings();

signals:
    void selectedSettingsPageChanged(pellwick::SettingsPage page);
    void languageChanged(pellwick::AppLanguage language);
    void samplingIntervalChanged(double seconds);
    void cpuThresholdChanged(double percent);
    void requiredDurationChanged(double seconds);
    void recentUseProtectionChanged(double seconds);
    void notificationsEnabledChanged(bool on);
    void ignoredIdentitiesChanged(const QSet<QString>& identities);
    void rulesChanged(const QList<pellwick::AutoTerminationRule>& rules);
    void characterStyleChanged(pellwick::MuseCharacter character);
    void characterScaleChanged(double scale);
    void showMenuBarCharacterChanged(bool on);
    void showMenuBarPercentageChanged(bool on);
    void showFloatingPetAtLaunchChanged(bool on);
    void petWalkEnabledChanged(bool on);
    void petAlwaysShowCPUChanged(bool on);
    void characterStagePreferencesChanged(const pellwick::CharacterStagePreferences& preferences);
    void launchAtLoginEnabledChanged(bool on);
    void launchAtLoginNeedsApprovalChanged(bool on);
    void lastSettingsErrorChanged(const std::optional<QString>& message);

private:
    void load();
    void persist();
    void keepAside(const QString& key);
    void indexRules();
    void setLastSettingsError(std::optional<QString> message);

    KeyValueStore& defaults_;
    LoginItemService loginItems_;
    QMetaObject::Connection activationObserver_;

    SettingsPage selectedSettingsPage_ = SettingsPage::general;
    AppLanguage language_ = AppLanguage::english;
    double samplingInterval_ = 3;
    double cpuThreshold_ = 80;
    double requiredDuration_ = 120;
    double recentUseProtection_ = 300;
    bool notificationsEnabled_ = true;
    QSet<QString> ignoredIdentities_;
    QList<AutoTerminationRule> rules_;
    // Each assignment of a list moves its count; persist() writes a list out only when its
    // count moved since the last write, so that a change of another setting does not cost the
    // length of a long list.
    quint64 ignoredIdentitiesChanges_ = 1;
    quint64 ignoredIdentitiesWritten_ = 0;
    quint64 rulesChanges_ = 1;
    quint64 rulesWritten_ = 0;
    // The position of the first enabled rule of each identity, for rule(sample).
    QHash<QString, qsizetype> firstEnabledRule_;
    MuseCharacter characterStyle_ = MuseCharacter::blonde;
    double characterScale_ = 1.0;
    bool showMenuBarCharacter_ = true;
    bool showMenuBarPercentage_ = true;
    bool showFloatingPetAtLaunch_ = true;
    bool petWalkEnabled_ = true;
    bool petAlwaysShowCPU_ = false;
    CharacterStagePreferences characterStagePreferences_;
    bool launchAtLoginEnabled_ = false;
    bool launchAtLoginNeedsApproval_ = false;
    std::optional<QString> lastSettingsError_;
};

}  // namespace pellwick
