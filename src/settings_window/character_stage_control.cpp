// The editor of the three CPU stage thresholds, for the General page.
#include "settings_window/character_stage_control.h"

#include "core/app_settings.h"
#include "core/localization.h"
#include "style/velm_control_style.h"
#include "style/velm_symbols.h"
#include "style/velm_widgets.h"
#include "settings_window/companion_page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace pellwick {

namespace {

const QString kCustom = QStringLiteral("custom");

QString percentText(double value)
{
    return CharacterStages::text(value) + QLatin1Char('%');
}

QString stageTitle(int stage)
{
    switch (stage) {
    case kWarmStage:
        return L("부채질 시작");
    case kHotStage:
        return L("더워함 시작");
    default:
        return L("최고 과열");
    }
}

void setInvalid(QLineEdit* field, bool invalid)
{
    if (field->property("velmInvalid").toBool() == invalid)
        return;
    field->setProperty("velmInvalid", invalid);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

}  // namespace

CharacterStageControl::CharacterStageControl(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), draft_(CharacterStages::defaults())
{
    setObjectName(QStringLiteral("character-stages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* calm = new QHBoxLayout;
    calm->addWidget(VelmControlStyle::label(L("평온"), VelmTextStyle::body, false, this));
    calm->addStretch(1);
    calm->addWidget(VelmControlStyle::label(L("0%부터"), VelmTextStyle::body, true, this));
    layout->addLayout(calm);

    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        row.stage = kWarmStage + static_cast<int>(i);
        const QString n = QString::number(row.stage);
        const QString title = stageTitle(row.stage);
        auto* line = new QHBoxLayout;
        row.title = VelmControlStyle::label(title, VelmTextStyle::body, false, this);
        line->addWidget(row.title);
        line->addStretch(1);

        row.presets = new QComboBox(this);
        row.presets->setObjectName(QStringLiteral("character-stage-picker-") + n);
        row.presets->setAccessibleName(title);
        for (const double v : presetsOf(row.stage))
            row.presets->addItem(percentText(v), v);
        row.presets->insertSeparator(row.presets->count());
        row.presets->addItem(L("사용자 설정"), kCustom);
        line->addWidget(row.presets);

        row.editor = new QWidget(this);
        row.editor->setFixedWidth(135);
        auto* edit = new QHBoxLayout(row.editor);
        edit->setContentsMargins(0, 0, 0, 0);
        edit->setSpacing(5);
        row.field = new QLineEdit(row.editor);
        row.field->setObjectName(QStringLiteral("character-stage-") + n);
        row.field->setAccessibleName(title);
        row.field->setAlignment(Qt::AlignRight);
        row.field->setFont(VelmControlStyle::monospaced(12));
        row.field->setFixedWidth(110);
        edit->addWidget(row.field);
        edit->addWidget(new QLabel(QStringLiteral("%"), row.editor));
        line->addWidget(row.editor);

        row.value = new QComboBox(this);
        row.value->setObjectName(QStringLiteral("character-stage-value-") + n);
        row.value->setAccessibleName(title);
        row.value->setFixedWidth(135);
        row.value->addItem(QString(), false);
        row.value->insertSeparator(1);
        row.value->addItem(L("값 수정"), true);
        line->addWidget(row.value);
        layout->addLayout(line);

        const int stage = row.stage;
        connect(row.presets, &QComboBox::activated, this, [this, stage](int index) { choosePreset(stage, index); });
        connect(row.value, &QComboBox::activated, this, [this, stage](int index) { chooseValueEntry(stage, index); });
        connect(row.field, &QLineEdit::textEdited, this, [this, stage](const QString& text) {
            input(stage).text = text;
            sync();
        });
        connect(row.field, &QLineEdit::returnPressed, this, [this] { apply(); });
    }

    auto* actions = new QHBoxLayout;
    // A small muted label on a paper chip, quieter than Apply beside it.
    restore_ = new PixelTile(this);
    restore_->setObjectName(QStringLiteral("character-stages-restore"));
    restore_->setFrame(2, VelmTheme::paper(), VelmTheme::edge(), 1);
    restore_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* restoreLine = new QHBoxLayout(restore_);
    restoreLine->setContentsMargins(8, 4, 8, 4);
    QLabel* restoreText = VelmControlStyle::label(L("기본값 복원"), VelmTextStyle::caption2, true, restore_);
    restoreText->setFont(systemFont(10, QFont::Medium));
    restoreText->setObjectName(QStringLiteral("character-stages-restore-text"));
    restoreLine->addWidget(restoreText);
    restore_->setAccessibleName(restoreText->text());
    actions->addWidget(restore_);
    actions->addStretch(1);
    invalid_ = new QLabel(this);
    invalid_->setObjectName(QStringLiteral("character-stages-invalid"));
    invalid_->setPixmap(VelmControlStyle::symbol(QStringLiteral("exclamation"), QColor(0xd0, 0x31, 0x2d), 14));
    invalid_->setToolTip(L("적용할 수 없는 값입니다."));
    invalid_->setAccessibleName(invalid_->toolTip());
    actions->addWidget(invalid_);
    apply_ = new VelmButton(L("적용"), VelmButtonStyle(true), this);
    apply_->setObjectName(QStringLiteral("character-stages-apply"));
    apply_->setAccessibleName(apply_->text());
    actions->addWidget(apply_);
    layout->addLayout(actions);

    connect(restore_, &QAbstractButton::clicked, this, [this] { restoreDefaults(); });
    connect(apply_, &QAbstractButton::clicked, this, [this] { apply(); });
    connect(&settings_, &AppSettings::characterStagePreferencesChanged, this, [this] { storedChanged(); });

    resetDraft();
}

CharacterStageInput& CharacterStageControl::input(int stage)
{
    switch (stage) {
    case kWarmStage:
        return draft_.warm;
    case kHotStage:
        return draft_.hot;
    default:
        return draft_.overload;
    }
}

const std::vector<double>& CharacterStageControl::presetsOf(int stage) const
{
    switch (stage) {
    case kWarmStage:
        return CharacterStageDraft::warmPresets();
    case kHotStage:
        return CharacterStageDraft::hotPresets();
    default:
        return CharacterStageDraft::overloadPresets();
    }
}

void CharacterStageControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        resetDraft();
}

void CharacterStageControl::resetDraft()
{
    focusedStage_.reset();
    draft_ = CharacterStageDraft(settings_.characterStages(), settings_.customCharacterStages());
    sync();
}

void CharacterStageControl::choosePreset(int stage, int index)
{
    const QVariant data = rows_[static_cast<size_t>(stage - kWarmStage)].presets->itemData(index);
    if (!data.isValid())
        return;  // the divider
    const bool custom = data.toString() == kCustom && data.typeId() == QMetaType::QString;
    input(stage).select(custom ? CharacterStageChoice::custom() : CharacterStageChoice::preset(data.toDouble()));
    if (custom) {
        focusedStage_ = stage;
        sync();
        return;
    }
    focusedStage_.reset();
    sync();
    if (!draft_.isEditing())
        apply();
}

void CharacterStageControl::chooseValueEntry(int stage, int index)
{
    const QVariant data = rows_[static_cast<size_t>(stage - kWarmStage)].value->itemData(index);
    if (data.isValid() && data.toBool()) {
        input(stage).beginEditing();
        focusedStage_ = stage;
    }
    sync();
}

void CharacterStageControl::apply()
{
    if (!draft_.stages() || !draft_.finishEditing())
        return;
    focusedStage_.reset();
    const std::optional<CharacterStages> stages = draft_.stages();
    sync();
    if (!stages)
        return;
    if (*stages == settings_.characterStages() && draft_.customStages() == settings_.customCharacterStages())
        return;
    settings_.setCharacterStages(*stages, draft_.customStages());
}

void CharacterStageControl::restoreDefaults()
{
    focusedStage_.reset();
    settings_.setCharacterStages(CharacterStages::defaults(), {});
    resetDraft();
}

void CharacterStageControl::storedChanged()
{
    // After our own apply the store describes the draft exactly: keep it (and the focus).
    // A change made elsewhere replaces the draft and drops edits not yet applied.
    // Either way the action row is drawn again: Apply has nothing left to apply.
    const std::optional<CharacterStages> stages = draft_.stages();
    if (stages && *stages == settings_.characterStages() &&
        draft_.customStages() == settings_.customCharacterStages()) {
        sync();
        return;
    }
    resetDraft();
}

void CharacterStageControl::sync()
{
    for (Row& row : rows_) {
        const CharacterStageInput& in = input(row.stage);
        {
            const QSignalBlocker block(row.presets);
            int index = row.presets->count() - 1;  // custom
            if (!in.isCustom()) {
                const std::optional<double> preset = in.choice.presetValue();
                index = -1;
                for (int i = 0; i < row.presets->count(); ++i) {
                    const QVariant d = row.presets->itemData(i);
                    if (preset && d.typeId() == QMetaType::Double && d.toDouble() == *preset)
                        index = i;
                }
            }
            row.presets->setCurrentIndex(index);
            row.presets->setFixedWidth(in.isCustom() ? 100 : 135);
        }
        const bool editing = in.isCustom() && in.isEditing;
        row.editor->setVisible(editing);
        if (row.field->text() != in.text)
            row.field->setText(in.text);
        setInvalid(row.field, !in.value().has_value());
        {
            const QSignalBlocker block(row.value);
            row.value->setItemText(0, percentText(in.value().value_or(0)));
            row.value->setCurrentIndex(0);
            row.value->setVisible(in.isCustom() && !in.isEditing);
        }
    }

    const std::optional<CharacterStages> stages = draft_.stages();
    const bool custom = draft_.usesCustom();
    invalid_->setVisible(custom && !stages);
    apply_->setVisible(custom);
    bool enabled = stages.has_value();
    if (enabled && !draft_.isEditing())
        enabled = !(*stages == settings_.characterStages() &&
                    draft_.customStages() == settings_.customCharacterStages());
    apply_->setEnabled(enabled);

    if (focusedStage_) {
        QLineEdit* field = rows_[static_cast<size_t>(*focusedStage_ - kWarmStage)].field;
        if (field->isVisibleTo(this) || !isVisible())
            field->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace pellwick
