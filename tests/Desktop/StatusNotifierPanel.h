#pragma once

// The panel's side of the tray protocols, for tests on a private session bus: a watcher that takes
// the items offered to it (org.kde.StatusNotifierWatcher), and a reader on a connection of its own
// that asks an item for its properties and its menu's layout as a panel does. Main thread only.
#include "Desktop/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <functional>
#include <string>
#include <vector>

namespace korvane::testing {

// Runs the event loop until `until` holds or `limit` milliseconds pass.
inline void pumpUntil(const std::function<bool()>& until, int limit = 5000) {
    const QDeadlineTimer deadline(limit);
    while (!until() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A panel's watcher on a connection of its own, for as long as it lives.
class PanelWatcher final {
public:
    explicit PanelWatcher(const std::string& address)
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(address), "panel-watcher")) {
        connection_.registerVirtualObject("/StatusNotifierWatcher", &object_);
        connection_.registerService(Desktop::StatusNotifierItem::watcherService);
    }
    ~PanelWatcher() {
        connection_.unregisterService(Desktop::StatusNotifierItem::watcherService);
        connection_.unregisterObject("/StatusNotifierWatcher");
        QDBusConnection::disconnectFromBus("panel-watcher");
    }
    // The bus names of the items offered, in order.
    const std::vector<std::string>& offered() const { return object_.offered; }

private:
    class Object final : public QDBusVirtualObject {
    public:
        std::vector<std::string> offered;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.member() != "RegisterStatusNotifierItem") {
                return false;
            }
            offered.push_back(message.arguments().value(0).toString().toStdString());
            connection.send(message.createReply());
            return true;
        }
    };
    Object object_;
    QDBusConnection connection_;
};

// One entry of a menu's layout as read from the bus, with its children.
struct PanelMenuEntry {
    int id = 0;
    QVariantMap properties;
    std::vector<PanelMenuEntry> children;

    QString label() const { return properties.value("label").toString(); }
};

// What a panel reads of an item, on a connection of its own named `name`.
class PanelReader {
public:
    PanelReader(const std::string& address, const char* name = "panel-reader")
        : name_(QString::fromLatin1(name))
        , bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {}
    ~PanelReader() { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& bus() { return bus_; }

    // Calls and waits for the answer, letting the item (on this thread) answer meanwhile.
    QDBusMessage call(const std::string& service, const char* path, const char* interface, const char* member,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromStdString(service), path, interface, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message);
        pumpUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }
    QVariant property(const std::string& service, const char* path, const char* interface, const char* name) {
        const QDBusMessage reply = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                                        {QString(interface), QString(name)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    QVariant itemProperty(const std::string& service, const char* name) {
        return property(service, Desktop::StatusNotifierItem::itemPath, "org.kde.StatusNotifierItem", name);
    }

    // The icon's pictures as published: each one's width and height and its ARGB bytes.
    struct Pixmap {
        int width = 0, height = 0;
        QByteArray argb;
    };
    std::vector<Pixmap> iconPixmaps(const std::string& service) {
        const QDBusArgument pixmaps = itemProperty(service, "IconPixmap").value<QDBusArgument>();
        std::vector<Pixmap> read;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            Pixmap pixmap;
            pixmaps.beginStructure();
            pixmaps >> pixmap.width >> pixmap.height >> pixmap.argb;
            pixmaps.endStructure();
            read.push_back(std::move(pixmap));
        }
        pixmaps.endArray();
        return read;
    }

    // The whole menu, or `depth` levels of it with only the properties named.
    PanelMenuEntry layout(const std::string& service, int depth = -1, const QStringList& names = {}) {
        const QDBusMessage reply = call(service, Desktop::StatusNotifierItem::menuPath,
                                        "com.canonical.dbusmenu", "GetLayout", {0, depth, names});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            return {};
        }
        return read(reply.arguments().value(1).value<QDBusArgument>());
    }
    // An event of the menu as the panel sends it ("clicked", "opened", "closed").
    QDBusMessage event(const std::string& service, int id, const char* name) {
        return call(service, Desktop::StatusNotifierItem::menuPath, "com.canonical.dbusmenu", "Event",
                    {id, QString(name), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

private:
    static PanelMenuEntry read(const QDBusArgument& argument) {
        PanelMenuEntry node;
        argument.beginStructure();
        argument >> node.id >> node.properties;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant child;
            argument >> child;
            node.children.push_back(read(child.variant().value<QDBusArgument>()));
        }
        argument.endArray();
        argument.endStructure();
        return node;
    }

    QString name_;
    QDBusConnection bus_;
};

} // namespace korvane::testing
