#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <map>
#include <set>

namespace korvane::Desktop {

// The notification server's reports of chosen actions and closed notifications, matched to the
// callbacks of the notifications this process posted. One per process, on the Qt event loop's
// thread.
class NotificationActions : public QObject {
    Q_OBJECT

public:
    static NotificationActions& shared();

    void listen(QDBusConnection& bus);
    // A post whose id is not known yet; its answer then comes to `add`, or to `failed`.
    void posting() { ++posting_; }
    void add(uint id, std::function<void()> onActivated);
    void failed();

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    NotificationActions() = default;

    bool listening_ = false;
    std::map<uint, std::function<void()>> callbacks_;
    int posting_ = 0;
    // Chosen before the answer with their id arrived: a quick click on a new notification.
    std::set<uint> chosenEarly_;
};

} // namespace korvane::Desktop
