// The program's in-process notifications. Posters call post...(); observers connect to the
// signals. Every notification is delivered later, as a queued call on the hub's (main)
// thread, so a poster never runs an observer in the middle of its own update. The hub is
// never bridged to the session bus: rewards and look changes come only from this process.
#pragma once

#include <QObject>
#include <QString>

namespace pellwick {

class EventHub : public QObject {
    Q_OBJECT
public:
    // The objects that go with a growth reward.
    static QString streakReward() { return QStringLiteral("streak"); }
    static QString weeklyReward() { return QStringLiteral("weekly"); }
    static QString coolDownReward() { return QStringLiteral("cooldown"); }

    explicit EventHub(QObject* parent = nullptr);

    static EventHub& shared();

    void postDressupGrowthReward(const QString& object);
    void postDressupLookChanged();

signals:
    void dressupGrowthReward(const QString& object);
    void dressupLookChanged();
};

}  // namespace pellwick
