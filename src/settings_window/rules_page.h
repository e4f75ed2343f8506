// The auto-close rules page: each rule the user allowed from the CPU panel, with its switch,
// its three numbers on steppers and a delete button; or, with no rule, where rules come from.
#pragma once

#include "core/auto_termination_rule.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace pellwick {

class AppSettings;
class VelmElidedLabel;
class VelmStepper;
class VelmSwitch;

class RulesSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit RulesSettingsPage(AppSettings& settings, QWidget* parent = nullptr);

    // The object names of one rule's controls.
    static QString controlName(const char* what, const QUuid& id);

private:
    struct Row {
        QUuid id;
        QWidget* card = nullptr;
        VelmSwitch* toggle = nullptr;
        VelmElidedLabel* identity = nullptr;
        VelmStepper* cpu = nullptr;
        VelmStepper* duration = nullptr;
        VelmStepper* background = nullptr;
    };

    void rebuild();
    void fill(Row& row, const AutoTerminationRule& rule);
    void edit(const QUuid& id, const std::function<void(AutoTerminationRule&)>& change);

    AppSettings& settings_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace pellwick
