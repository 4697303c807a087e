#include "Desktop/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <set>

namespace korvane::Desktop {

namespace {

const char* const service = "org.freedesktop.Notifications";
const char* const path = "/org/freedesktop/Notifications";
const char* const interface = "org.freedesktop.Notifications";

QDBusMessage notifyCall(const DesktopNotification& notification) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    QVariantMap hints;
    // Each value of the a{sv} map is already the variant: wrapping it in QDBusVariant would send a
    // variant inside a variant, which servers do not read as a text.
    hints.insert("category", QString::fromStdString(notification.category));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout); the
    // actions list pairs an identifier with its label, and -1 leaves the timeout to the server.
    call << QString("Korvane") << quint32(0) << QString() << QString::fromStdString(notification.title)
         << QString::fromStdString(notification.body) << QStringList{"default", "Show"} << hints
         << qint32(-1);
    return call;
}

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

} // namespace

NotificationActions& NotificationActions::shared() {
    static NotificationActions* actions = new NotificationActions();
    return *actions;
}

void NotificationActions::listen(QDBusConnection& bus) {
    if (listening_) {
        return;
    }
    listening_ =
        bus.connect(QString(), path, interface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
    bus.connect(QString(), path, interface, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

void NotificationActions::add(uint id, std::function<void()> onActivated) {
    --posting_;
    callbacks_[id] = std::move(onActivated);
    const bool chosen = chosenEarly_.erase(id) > 0;
    if (posting_ == 0) {
        chosenEarly_.clear();
    }
    if (chosen && callbacks_[id]) {
        callbacks_[id]();
    }
}

void NotificationActions::failed() {
    if (--posting_ == 0) {
        chosenEarly_.clear();
    }
}

void NotificationActions::actionInvoked(uint id, const QString& action) {
    if (action != u"default") {
        return;
    }
    auto found = callbacks_.find(id);
    if (found == callbacks_.end()) {
        if (posting_ > 0) {
            chosenEarly_.insert(id);
        }
        return;
    }
    // Servers close a notification once its action is chosen; a copy survives the closing.
    std::function<void()> callback = found->second;
    if (callback) {
        callback();
    }
}

void NotificationActions::notificationClosed(uint id, uint reason) {
    (void)reason;
    callbacks_.erase(id);
    chosenEarly_.erase(id);
}

void postNotification(const DesktopNotification& notification) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Sent without waiting: the answer (the notification's id, or an error when no server is
    // there) is dropped by the bus connection.
    bus.send(notifyCall(notification));
}

void postNotification(const DesktopNotification& notification, std::function<void()> onActivated) {
    if (!onActivated) {
        return postNotification(notification);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    NotificationActions& actions = NotificationActions::shared();
    // Listening before the call is sent, so that a click on the new notification is never missed.
    actions.listen(bus);
    actions.posting();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notifyCall(notification)), &actions);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &actions,
                     [watcher, onActivated = std::move(onActivated)] {
                         QDBusPendingReply<uint> reply = *watcher;
                         if (reply.isError()) {
                             NotificationActions::shared().failed();
                         } else {
                             NotificationActions::shared().add(reply.value(), onActivated);
                         }
                         watcher->deleteLater();
                     });
}

} // namespace korvane::Desktop

#include "DesktopNotification.moc"
