#include "settings_window/rules_page.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "core/outside_text.h"
#include "core/whole_number.h"
#include "style/velm_control_style.h"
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

    connect(&settings_, &AppSettings::rulesChanged, this, [this](const QList<AutoTerminationRule>& rules) {
        // The same rules in the same order: redraw the numbers in place, so that the stepper
        // being pressed stays where it is.
        bool same = static_cast<size_t>(rules.size()) == rows_.size() && !rows_.empty();
        for (size_t i = 0; same && i < rows_.size(); ++i)
            same = rows_[i].id == rules[static_cast<qsizetype>(i)].id;
        if (!same) {
            rebuild();
            return;
        }
        for (size_t i = 0; i < rows_.size(); ++i)
            fill(rows_[i], rules[static_cast<qsizetype>(i)]);
    });
    rebuild();
}

void RulesSettingsPage::rebuild()
{
    rows_.clear();
    if (content_) {
        // May hold the delete button whose press brought us here.
        body_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    const QList<AutoTerminationRule>& rules = settings_.rules();
    if (rules.isEmpty()) {
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("rules-empty"));
        auto* empty = new QVBoxLayout(content_);
        empty->setContentsMargins(0, 0, 0, 0);
        empty->setSpacing(10);
        empty->addStretch(1);
        auto* shield = new QLabel(content_);
        shield->setPixmap(VelmControlStyle::symbol(QStringLiteral("rules"), VelmTheme::cool(), 30));
        shield->setAlignment(Qt::AlignCenter);
        empty->addWidget(shield);
        QLabel* none = VelmControlStyle::label(L("허용된 자동 종료 규칙이 없습니다."), VelmTextStyle::body, false, content_);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        empty->addWidget(none);
        QLabel* how = VelmControlStyle::label(L("메뉴의 프로세스 오른쪽 ···에서 직접 허용할 수 있습니다."),
                                              VelmTextStyle::caption, true, content_);
        how->setAlignment(Qt::AlignCenter);
        how->setWordWrap(true);
        empty->addWidget(how);
        empty->addStretch(1);
        body_->addWidget(content_);
        return;
    }

    auto* list = new VelmScrollList(this);
    list->setObjectName(QStringLiteral("rules-list"));
    content_ = list;
    QWidget* inner = list->widget();
    for (const AutoTerminationRule& rule : rules) {
        Row row;
        row.id = rule.id;
        auto* card = new VelmPanel(inner);
        row.card = card;
        card->setObjectName(controlName("row", rule.id));
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(12, 9, 12, 9);
        v->setSpacing(8);

        auto* top = new QHBoxLayout;
        row.toggle = new VelmSwitch(QString(), card);
        row.toggle->setObjectName(controlName("toggle", rule.id));
        row.toggle->setTitleFont(VelmControlStyle::font(VelmTextStyle::headline));
        top->addWidget(row.toggle, 1);
        auto* remove = new QPushButton(card);
        remove->setObjectName(controlName("delete", rule.id));
        remove->setProperty("velmBorderless", true);
        remove->setIcon(VelmControlStyle::symbolIcon(QStringLiteral("trash"), VelmTheme::hot(), 14));
        remove->setIconSize(QSize(14, 14));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(L("규칙 삭제"));
        remove->setToolTip(remove->accessibleName());
        top->addWidget(remove);
        v->addLayout(top);

        row.identity = new VelmElidedLabel(QString(), card);
        row.identity->setObjectName(controlName("identity", rule.id));
        row.identity->setFont(VelmControlStyle::font(VelmTextStyle::caption2));
        row.identity->setSecondary(true);
        v->addWidget(row.identity);

        const auto stepper = [&](const char* what, double minimum, double maximum, double step) {
            auto* s = new VelmStepper(card);
            s->setObjectName(controlName(what, rule.id));
            s->setRange(minimum, maximum, step);
            s->setTextFont(VelmControlStyle::font(VelmTextStyle::caption));
            v->addWidget(s);
            return s;
        };
        row.cpu = stepper("cpu", 20, 400, 10);
        row.duration = stepper("duration", 30, 1800, 30);
        row.background = stepper("background", 60, 3600, 60);

        const QUuid id = rule.id;
        connect(row.toggle, &QAbstractButton::toggled, this,
                [this, id](bool on) { edit(id, [on](AutoTerminationRule& r) { r.isEnabled = on; }); });
        connect(row.cpu, &VelmStepper::valueStepped, this,
                [this, id](double v) { edit(id, [v](AutoTerminationRule& r) { r.cpuThreshold = v; }); });
        connect(row.duration, &VelmStepper::valueStepped, this,
                [this, id](double v) { edit(id, [v](AutoTerminationRule& r) { r.requiredDuration = v; }); });
        connect(row.background, &VelmStepper::valueStepped, this, [this, id](double v) {
            edit(id, [v](AutoTerminationRule& r) { r.requiredBackgroundDuration = v; });
        });
        connect(remove, &QAbstractButton::clicked, this, [this, id] { settings_.removeRule(id); });

        fill(row, rule);
        list->rows()->addWidget(card);
        rows_.push_back(row);
    }
    body_->addWidget(content_);
}

void RulesSettingsPage::fill(Row& row, const AutoTerminationRule& rule)
{
    {
        const QSignalBlocker block(row.toggle);
        row.toggle->setChecked(rule.isEnabled);
    }
    row.toggle->setText(OutsideText::shown(rule.displayName));
    row.toggle->setAccessibleName(rule.displayName);
    row.toggle->update();
    row.identity->setText(OutsideText::shown(rule.executableIdentity));
    row.cpu->setValue(rule.cpuThreshold);
    row.cpu->setText(cpuText(rule.cpuThreshold));
    row.duration->setValue(rule.requiredDuration);
    row.duration->setText(L("지속 ", durationText(rule.requiredDuration)));
    row.background->setValue(rule.requiredBackgroundDuration);
    row.background->setText(L("백그라운드 ", durationText(rule.requiredBackgroundDuration)));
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
