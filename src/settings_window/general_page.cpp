// The General page of the settings window: language, detection, actions, tray and companion
// display, walks, stages and the update check.
#include "settings_window/general_page.h"

#include "core/app_settings.h"
#include "core/setting_range.h"
#include "core/update_service.h"
#include "core/whole_number.h"
#include "settings_window/launch_at_login_control.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "settings_window/character_stage_control.h"
#include "settings_window/update_check_control.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace pellwick {

namespace {

struct Entry {
    QString label;
    double seconds;
};

QComboBox* secondsPicker(const std::vector<Entry>& entries, const QString& name, QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setObjectName(name);
    picker->setFixedWidth(140);
    for (const Entry& e : entries)
        VelmControlStyle::addPickerEntry(picker, e.label, e.seconds);
    return picker;
}

VelmSwitch* formSwitch(const QString& title, const QString& name, QWidget* parent)
{
    auto* s = new VelmSwitch(title, parent);
    s->setObjectName(name);
    return s;
}

constexpr int kSliderMinimum = static_cast<int>(SettingRanges::cpuThreshold.minimum / 10);  // x 10 percent
constexpr int kSliderMaximum = static_cast<int>(SettingRanges::cpuThreshold.maximum / 10);

}  // namespace

QString GeneralSettingsPage::thresholdText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("–%");
    return QString::number(WholeNumber::truncated(percent, 1e15)) + QLatin1Char('%');
}

GeneralSettingsPage::GeneralSettingsPage(AppSettings& settings, UpdateService& updates,
                                         PetWalkSettingsControl::WalkNow walkNow, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("general-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new VelmFormPage(this);
    form->setObjectName(QStringLiteral("general-form"));
    outer->addWidget(form);
    QWidget* content = form->content();

    // 1. Language.
    VelmFormSection* language = form->addSection(L("언어"));
    language_ = new QComboBox(content);
    language_->setObjectName(QStringLiteral("general-language-picker"));
    for (const AppLanguage lang : AppLanguages::allCases())
        VelmControlStyle::addPickerEntry(language_, AppLanguages::title(lang), AppLanguages::rawValue(lang));
    language->addRow(L("앱 언어"), language_);
    QLabel* languageNote = VelmControlStyle::label(L("언어 선택은 저장되며 다음 실행에도 유지됩니다."),
                                                   VelmTextStyle::caption, true, content);
    languageNote->setWordWrap(true);
    language->addRow(languageNote);

    // 2. Detection criteria.
    VelmFormSection* detection = form->addSection(L("감지 기준"));
    auto* thresholdBox = new QWidget(content);
    auto* thresholdRow = new QHBoxLayout(thresholdBox);
    thresholdRow->setContentsMargins(0, 0, 0, 0);
    threshold_ = new QSlider(Qt::Horizontal, thresholdBox);
    threshold_->setObjectName(QStringLiteral("general-cpu-threshold-slider"));
    threshold_->setRange(kSliderMinimum, kSliderMaximum);
    threshold_->setSingleStep(1);
    threshold_->setPageStep(1);
    threshold_->setFixedWidth(220);
    thresholdRow->addWidget(threshold_);
    thresholdValue_ = new QLabel(thresholdBox);
    thresholdValue_->setObjectName(QStringLiteral("general-cpu-threshold-value"));
    thresholdValue_->setTextFormat(Qt::PlainText);
    thresholdValue_->setFont(VelmControlStyle::monospaced(12));
    thresholdValue_->setFixedWidth(48);
    thresholdValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    thresholdRow->addWidget(thresholdValue_);
    detection->addRow(L("CPU 사용량"), thresholdBox);
    threshold_->setAccessibleName(L("CPU 사용량"));

    duration_ = secondsPicker({{L("30초"), 30}, {L("1분"), 60}, {L("2분"), 120}, {L("5분"), 300}, {L("10분"), 600}},
                              QStringLiteral("general-duration-picker"), content);
    detection->addRow(L("지속 시간"), duration_);
    recentUse_ = secondsPicker({{L("2분"), 120}, {L("5분"), 300}, {L("10분"), 600}, {L("30분"), 1800}},
                               QStringLiteral("general-recent-use-picker"), content);
    detection->addRow(L("최근 사용 보호"), recentUse_);
    interval_ = secondsPicker({{L("2초"), 2}, {L("3초"), 3}, {L("5초"), 5}, {L("10초"), 10}},
                              QStringLiteral("general-check-interval-picker"), content);
    detection->addRow(L("확인 간격"), interval_);

    // 3. Actions.
    VelmFormSection* actions = form->addSection(L("동작"));
    notifications_ = formSwitch(L("알림 보내기"), QStringLiteral("general-notifications-toggle"), content);
    actions->addRow(notifications_);
    actions->addRow(new LaunchAtLoginControl(settings_, std::nullopt, content));

    // 4. What the tray shows.
    VelmFormSection* tray = form->addSection(L("트레이 표시"));
    trayCharacter_ = formSwitch(L("캐릭터 아이콘 표시"), QStringLiteral("general-tray-character-toggle"), content);
    tray->addRow(trayCharacter_);
    trayPercentage_ =
        formSwitch(L("실시간 CPU 퍼센트 표시"), QStringLiteral("general-tray-percentage-toggle"), content);
    tray->addRow(trayPercentage_);

    // 5. The companion on the desktop.
    VelmFormSection* companion = form->addSection(L("캐릭터 표시"));
    companionAtLaunch_ = formSwitch(L("앱 실행 시 플로팅 캐릭터 표시"),
                                    QStringLiteral("general-companion-at-launch-toggle"), content);
    companion->addRow(companionAtLaunch_);
    alwaysShowCpu_ = formSwitch(L("캐릭터 아래에 CPU 수치 항상 표시"),
                                QStringLiteral("general-always-show-cpu-toggle"), content);
    companion->addRow(alwaysShowCpu_);
    QLabel* badgeNote = VelmControlStyle::label(
        L("끄면 캐릭터에 마우스를 올렸을 때만 보여요. 말풍선은 할 말이 있을 때만 떴다가 사라져요."),
        VelmTextStyle::caption, true, content);
    badgeNote->setWordWrap(true);
    companion->addRow(badgeNote);
    companion->addRow(new PetWalkSettingsControl(settings_, std::move(walkNow), content));

    // 6. The companion's CPU stages.
    form->addSection(L("캐릭터 CPU 단계"))->addRow(new CharacterStageControl(settings_, content));

    // 7. Updates.
    form->addSection(L("업데이트"))->addRow(new UpdateCheckControl(settings_, updates, content));

    // 8. What "CPU 100%" means.
    form->addFootnote(L("CPU 100%는 코어 1개를 완전히 사용하는 상태입니다. 기본 동작은 알림이며, 자동 종료는 자동 종료 탭에서 "
                        "직접 허용한 실행 파일에만 적용됩니다."));

    // Controls write the store; the store's changes (from here or elsewhere) redraw them.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        if (const auto lang = AppLanguages::fromRawValue(language_->itemData(index).toString()))
            settings_.setLanguage(*lang);
    });
    connect(threshold_, &QSlider::valueChanged, this,
            [this](int tens) { settings_.setCpuThreshold(static_cast<double>(tens) * 10.0); });
    connect(duration_, &QComboBox::activated, this,
            [this](int i) { settings_.setRequiredDuration(duration_->itemData(i).toDouble()); });
    connect(recentUse_, &QComboBox::activated, this,
            [this](int i) { settings_.setRecentUseProtection(recentUse_->itemData(i).toDouble()); });
    connect(interval_, &QComboBox::activated, this,
            [this](int i) { settings_.setSamplingInterval(interval_->itemData(i).toDouble()); });
    connect(notifications_, &QAbstractButton::toggled, this, [this](bool on) { settings_.setNotificationsEnabled(on); });
    connect(trayCharacter_, &QAbstractButton::toggled, this, [this](bool on) { settings_.setShowMenuBarCharacter(on); });
    connect(trayPercentage_, &QAbstractButton::toggled, this,
            [this](bool on) { settings_.setShowMenuBarPercentage(on); });
    connect(companionAtLaunch_, &QAbstractButton::toggled, this,
            [this](bool on) { settings_.setShowFloatingPetAtLaunch(on); });
    connect(alwaysShowCpu_, &QAbstractButton::toggled, this, [this](bool on) { settings_.setPetAlwaysShowCPU(on); });

    for (auto signal : {&AppSettings::cpuThresholdChanged, &AppSettings::requiredDurationChanged,
                        &AppSettings::recentUseProtectionChanged, &AppSettings::samplingIntervalChanged})
        connect(&settings_, signal, this, [this] { sync(); });
    for (auto signal : {&AppSettings::notificationsEnabledChanged, &AppSettings::showMenuBarCharacterChanged,
                        &AppSettings::showMenuBarPercentageChanged, &AppSettings::showFloatingPetAtLaunchChanged,
                        &AppSettings::petAlwaysShowCPUChanged})
        connect(&settings_, signal, this, [this] { sync(); });
    sync();
}

void GeneralSettingsPage::sync()
{
    VelmControlStyle::selectPickerValue(language_, AppLanguages::rawValue(settings_.language()));
    const double cpu = settings_.cpuThreshold();
    {
        const QSignalBlocker block(threshold_);
        const std::int64_t tens = WholeNumber::rounded(cpu / 10.0, kSliderMaximum, kSliderMinimum);
        threshold_->setValue(std::clamp(static_cast<int>(tens), kSliderMinimum, kSliderMaximum));
    }
    thresholdValue_->setText(thresholdText(cpu));
    VelmControlStyle::selectPickerValue(duration_, settings_.requiredDuration());
    VelmControlStyle::selectPickerValue(recentUse_, settings_.recentUseProtection());
    VelmControlStyle::selectPickerValue(interval_, settings_.samplingInterval());
    const auto set = [](VelmSwitch* s, bool on) {
        const QSignalBlocker block(s);
        s->setChecked(on);
    };
    set(notifications_, settings_.notificationsEnabled());
    set(trayCharacter_, settings_.showMenuBarCharacter());
    set(trayPercentage_, settings_.showMenuBarPercentage());
    set(companionAtLaunch_, settings_.showFloatingPetAtLaunch());
    set(alwaysShowCpu_, settings_.petAlwaysShowCPU());
}

}  // namespace pellwick
