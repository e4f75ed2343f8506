// The auto-close rules page: each rule the user allowed from the CPU panel, with its switch,
// its three numbers on steppers and a delete button; or, with no rule, where rules come from.
// Rows are made only for the rules in view, so a list of thousands opens as fast as a short one.
#pragma once

#include "core/auto_termination_rule.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellwick {

class AppSettings;
class LazyRowList;
class RuleRow;

class RulesSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit RulesSettingsPage(AppSettings& settings, QWidget* parent = nullptr);
    ~RulesSettingsPage() override;

    // The object names of one rule's controls.
    static QString controlName(const char* what, const QUuid& id);

    // The list, while there are rules; for tests.
    LazyRowList* list() const { return list_; }

private:
    void showRules(const QList<AutoTerminationRule>& rules);
    void showEmptyState();
    int rowHeight(int index, int width);
    void edit(const QUuid& id, const std::function<void(AutoTerminationRule&)>& change);

    AppSettings& settings_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    LazyRowList* list_ = nullptr;
    QList<AutoTerminationRule> rules_;  // what the rows show, in order

    // Row heights at one width: a row with a one-line title, and each title's own height.
    RuleRow* measuringRow_ = nullptr;
    int measuredWidth_ = -1;
    int oneLineRowHeight_ = 0;
    int oneLineTitleHeight_ = 0;
    int titleWidth_ = 0;
    QHash<QString, int> titleHeights_;
};

}  // namespace pellwick
