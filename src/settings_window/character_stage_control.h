// The editor of the three CPU stage thresholds: per stage a pop-up of presets or a custom
// number typed in a field. Edits live in a local draft and reach the settings store only as a
// valid, changed triple: a preset choice at once, typed values with Apply or Return.
#pragma once

#include "core/character_stage_draft.h"

#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace pellwick {

class AppSettings;
class PixelTile;
class VelmButton;

class CharacterStageControl : public QWidget {
    Q_OBJECT
public:
    explicit CharacterStageControl(AppSettings& settings, QWidget* parent = nullptr);

    const CharacterStageDraft& draft() const { return draft_; }
    std::optional<int> focusedStage() const { return focusedStage_; }

    // Replaces the draft with the stored stages (also done each time the control is shown).
    void resetDraft();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        int stage = 0;
        QLabel* title = nullptr;
        QComboBox* presets = nullptr;
        QWidget* editor = nullptr;  // the field with its "%"
        QLineEdit* field = nullptr;
        QComboBox* value = nullptr;
    };

    CharacterStageInput& input(int stage);
    const std::vector<double>& presetsOf(int stage) const;
    void choosePreset(int stage, int index);
    void chooseValueEntry(int stage, int index);
    void apply();
    void restoreDefaults();
    void storedChanged();
    void sync();

    AppSettings& settings_;
    CharacterStageDraft draft_;
    std::optional<int> focusedStage_;
    std::array<Row, 3> rows_;
    QLabel* invalid_ = nullptr;
    VelmButton* apply_ = nullptr;
    PixelTile* restore_ = nullptr;
};

}  // namespace pellwick
