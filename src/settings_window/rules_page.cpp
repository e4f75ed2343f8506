// The auto-close rules page of the settings window.
#include "settings_window/rules_page.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "core/whole_number.h"
#include "settings_window/lazy_row_list.h"
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_symbols.h"
#include "style/velm_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pellwick {

namespace {

QString cpuText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("CPU –%");
    return QStringLiteral("CPU ") + QString::number(WholeNumber::truncated(percent, 1e15)) + QLatin1Char('%');
}

QString durationText(double seconds)
{
    return std::isfinite(seconds) ? compactDuration(seconds) : QStringLiteral("–");
}

}  // namespace

QString RulesSettingsPage::controlName(const char* what, const QUuid& id)
{
    return QStringLiteral("rule-") + QString::fromLatin1(what) + QLatin1Char('-') + id.toString(QUuid::WithoutBraces);
}

// One rule's card: its switch and delete button, its executable, its three steppers. A card
// shows one rule at a time and is handed on to another as the list scrolls.
class RuleRow : public VelmPanel {
public:
    explicit RuleRow(QWidget* parent) : VelmPanel(parent)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(12, 9, 12, 9);
        v->setSpacing(8);

        auto* top = new QHBoxLayout;
        toggle = new VelmSwitch(QString(), this);
        toggle->setTitleFont(VelmControlStyle::font(VelmTextStyle::headline));
        toggle->setTitleWraps(true);
        top->addWidget(toggle, 1);
        remove = new QPushButton(this);
        remove->setProperty("velmBorderless", true);
        remove->setIcon(VelmControlStyle::symbolIcon(QStringLiteral("trash"), VelmTheme::hot(), 14));
        remove->setIconSize(QSize(14, 14));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(L("규칙 삭제"));
        remove->setToolTip(remove->accessibleName());
        top->addWidget(remove);
        v->addLayout(top);

        identity = new VelmElidedLabel(QString(), this);
        identity->setFont(VelmControlStyle::font(VelmTextStyle::caption2));
        identity->setSecondary(true);
        v->addWidget(identity);

        const auto stepper = [&](double minimum, double maximum, double step) {
            auto* s = new VelmStepper(this);
            s->setRange(minimum, maximum, step);
            s->setTextFont(VelmControlStyle::font(VelmTextStyle::caption));
            v->addWidget(s);
            return s;
        };
        cpu = stepper(20, 400, 10);
        duration = stepper(30, 1800, 30);
        background = stepper(60, 3600, 60);
    }

    void bind(const AutoTerminationRule& rule)
    {
        if (rule.id != id || objectName().isEmpty())
            name(rule.id);
        {
            const QSignalBlocker block(toggle);
            toggle->setChecked(rule.isEnabled);
        }
        toggle->setText(OutsideText::shown(rule.displayName));
        toggle->setAccessibleName(rule.displayName);
        toggle->update();
        identity->setText(OutsideText::shown(rule.executableIdentity));
        cpu->setValue(rule.cpuThreshold);
        cpu->setText(cpuText(rule.cpuThreshold));
        duration->setValue(rule.requiredDuration);
        duration->setText(L("지속 ", durationText(rule.requiredDuration)));
        background->setValue(rule.requiredBackgroundDuration);
        background->setText(L("백그라운드 ", durationText(rule.requiredBackgroundDuration)));
    }

    // Out of view: the card no longer answers to its rule's names.
    void release()
    {
        id = QUuid();
        for (QWidget* w : std::initializer_list<QWidget*>{this, toggle, remove, identity, cpu, duration, background})
            w->setObjectName(QString());
    }

    QUuid id;
    VelmSwitch* toggle;
    QPushButton* remove;
    VelmElidedLabel* identity;
    VelmStepper* cpu;
    VelmStepper* duration;
    VelmStepper* background;

private:
    void name(const QUuid& ruleId)
    {
        id = ruleId;
        setObjectName(RulesSettingsPage::controlName("row", id));
        toggle->setObjectName(RulesSettingsPage::controlName("toggle", id));
        remove->setObjectName(RulesSettingsPage::controlName("delete", id));
        identity->setObjectName(RulesSettingsPage::controlName("identity", id));
        cpu->setObjectName(RulesSettingsPage::controlName("cpu", id));
        duration->setObjectName(RulesSettingsPage::controlName("duration", id));
        background->setObjectName(RulesSettingsPage::controlName("background", id));
    }
};

RulesSettingsPage::RulesSettingsPage(AppSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    setObjectName(QStringLiteral("rules-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    QLabel* intro = VelmControlStyle::label(
        L("자동 종료는 아래에 직접 추가한 실행 파일만 대상으로 하며, 시스템·포그라운드·최근 사용·오디오·원격·개발 보호가 "
          "항상 우선합니다."),
        VelmTextStyle::callout, true, this);
    intro->setObjectName(QStringLiteral("rules-intro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_, 1);

    // Never shown: it gives the rows their heights without a card per rule.
    measuringRow_ = new RuleRow(this);
    measuringRow_->hide();

    connect(&settings_, &AppSettings::rulesChanged, this,
            [this](const QList<AutoTerminationRule>& rules) { showRules(rules); });
    showRules(settings_.rules());
}

RulesSettingsPage::~RulesSettingsPage() = default;

void RulesSettingsPage::showRules(const QList<AutoTerminationRule>& rules)
{
    rules_ = rules;
    if (rules_.isEmpty()) {
        showEmptyState();
        return;
    }
    if (!list_) {
        LazyRowList::Rows rows;
        rows.make = [this](QWidget* parent) {
            auto* row = new RuleRow(parent);
            connect(row->toggle, &QAbstractButton::toggled, this, [this, row](bool on) {
                edit(row->id, [on](AutoTerminationRule& r) { r.isEnabled = on; });
            });
            connect(row->cpu, &VelmStepper::valueStepped, this, [this, row](double v) {
                edit(row->id, [v](AutoTerminationRule& r) { r.cpuThreshold = v; });
            });
            connect(row->duration, &VelmStepper::valueStepped, this, [this, row](double v) {
                edit(row->id, [v](AutoTerminationRule& r) { r.requiredDuration = v; });
            });
            connect(row->background, &VelmStepper::valueStepped, this, [this, row](double v) {
                edit(row->id, [v](AutoTerminationRule& r) { r.requiredBackgroundDuration = v; });
            });
            connect(row->remove, &QAbstractButton::clicked, this, [this, row] {
                const QUuid id = row->id;  // removing hands this row on to another rule
                settings_.removeRule(id);
            });
            return row;
        };
        rows.bind = [this](QWidget* row, int index) { static_cast<RuleRow*>(row)->bind(rules_.at(index)); };
        rows.release = [](QWidget* row) { static_cast<RuleRow*>(row)->release(); };
        rows.height = [this](int index, int width) { return rowHeight(index, width); };
        list_ = new LazyRowList(std::move(rows), this);
        list_->setObjectName(QStringLiteral("rules-list"));
        list_->setSpacing(8);
        replaceListArea(body_, content_, list_);
    }
    list_->reset(static_cast<int>(rules_.size()));
}

void RulesSettingsPage::showEmptyState()
{
    if (content_ && !list_)
        return;  // already shown
    list_ = nullptr;
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("rules-empty"));
    auto* empty = new QVBoxLayout(area);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(10);
    empty->addStretch(1);
    auto* shield = new QLabel(area);
    shield->setPixmap(VelmControlStyle::symbol(QStringLiteral("rules"), VelmTheme::cool(), 30));
    shield->setAlignment(Qt::AlignCenter);
    empty->addWidget(shield);
    QLabel* none = VelmControlStyle::label(L("허용된 자동 종료 규칙이 없습니다."), VelmTextStyle::body, false, area);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    empty->addWidget(none);
    QLabel* how = VelmControlStyle::label(L("메뉴의 프로세스 오른쪽 ···에서 직접 허용할 수 있습니다."),
                                          VelmTextStyle::caption, true, area);
    how->setAlignment(Qt::AlignCenter);
    how->setWordWrap(true);
    empty->addWidget(how);
    empty->addStretch(1);
    replaceListArea(body_, content_, area);
}

int RulesSettingsPage::rowHeight(int index, int width)
{
    if (width != measuredWidth_) {
        // Every card is the same but for its title's lines.
        measuredWidth_ = width;
        titleHeights_.clear();
        measuringRow_->toggle->setText(QStringLiteral("x"));
        oneLineRowHeight_ = std::max(measuringRow_->heightForWidth(width), 0);
        measuringRow_->layout()->setGeometry(QRect(0, 0, width, oneLineRowHeight_));
        titleWidth_ = measuringRow_->toggle->width();
        oneLineTitleHeight_ = VelmSwitch::wrappedHeight(QStringLiteral("x"), measuringRow_->toggle->font(), titleWidth_);
    }
    const QString title = OutsideText::shown(rules_.at(index).displayName);
    auto it = titleHeights_.find(title);
    if (it == titleHeights_.end())
        it = titleHeights_.insert(title, VelmSwitch::wrappedHeight(title, measuringRow_->toggle->font(), titleWidth_));
    return oneLineRowHeight_ - oneLineTitleHeight_ + *it;
}

void RulesSettingsPage::edit(const QUuid& id, const std::function<void(AutoTerminationRule&)>& change)
{
    settings_.updateRules([&](QList<AutoTerminationRule>& rules) {
        for (AutoTerminationRule& r : rules) {
            if (r.id == id)
                change(r);
        }
    });
}

}  // namespace pellwick
