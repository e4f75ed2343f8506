// The first companion's growth rewards on the growth page: every reward with the level that
// unlocks it, reached ones ticked, the others locked and dimmed. Read-only.
#pragma once

#include "growth/vessa_rewards.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace pellwick {

class GlyphView;

class GrowthRewardList : public QWidget {
    Q_OBJECT
public:
    explicit GrowthRewardList(QWidget* parent = nullptr);

    // Shows every reward against the companion's current level.
    void refresh(int level);

    // A reward counts as reached at its own level and above.
    static bool isReached(const VessaReward& reward, int level) { return reward.level <= level; }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QWidget* row(int index) const;
    bool rowReached(int index) const;
    // The opacity a row's texts are drawn at (1 reached, 0.6 locked).
    double rowOpacity(int index) const;

private:
    struct Row {
        QWidget* widget = nullptr;
        GlyphView* glyph = nullptr;
        QLabel* level = nullptr;
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        bool reached = false;
    };
    void build();

    QLabel* heading_;
    QWidget* panel_;
    std::vector<Row> rows_;
    int builtLanguage_ = -1;
};

}  // namespace pellwick
