/*
 * Puts a tray item and its menu on the session bus as two objects and answers the panel's calls to
 * them. Calls arrive through Path, which passes them to handleItem or handleMenu; the public
 * setters store new state in Object and then send a signal that tells the panel about it. Clicks
 * and menu events reach the hooks through later(), after the reply. Object also follows the
 * watcher service and offers the item to it whenever the item is visible and a watcher appears.
 * Menu ids come from number(), which has to run after each change of entries_.
 */
#include "Desktop/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QVariantMap>
#include <atomic>
#include <map>
#include <string_view>
#include <unistd.h>

namespace korvane::Desktop {

namespace {

constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* menuInterface = "com.canonical.dbusmenu";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* introspectableInterface = "org.freedesktop.DBus.Introspectable";

// The wire shapes of the two protocols.
struct DBusImage {
    // Travels as (iiay): width, height, then the pixel data as one byte array.
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using DBusImageList = QList<DBusImage>;

struct DBusToolTip {
    // The order of the fields is the order on the wire, (sa(iiay)ss), and itemProperty fills the
    // struct by position, so a field can't be moved alone.
    QString iconName;
    DBusImageList images;
    QString title;
    QString text;
};

// One entry and, below it, its children, each child a variant holding the same shape.
struct DBusMenuLayout {
    // Id 0 is the menu itself, which has no TrayMenuEntry behind it; real entries start at 1.
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// An entry without its children, (ia{sv}), as GetGroupProperties returns it in a list.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

} // namespace

} // namespace korvane::Desktop

// The macro has to stand outside the namespaces, which is why they are closed and opened again
// around it. It also has to come before the first qMetaTypeId or QVariant::fromValue for these
// types.
Q_DECLARE_METATYPE(korvane::Desktop::DBusImage)
Q_DECLARE_METATYPE(korvane::Desktop::DBusToolTip)
Q_DECLARE_METATYPE(korvane::Desktop::DBusMenuLayout)
Q_DECLARE_METATYPE(korvane::Desktop::DBusMenuItem)

namespace korvane::Desktop {

namespace {

// Each type needs both directions: qDBusRegisterMetaType takes the writing and the reading
// operator together. The two must name the fields in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.bytes;
    argument.endStructure();
    return argument;
}
// The argument is const on purpose: QDBusArgument overloads beginStructure and its relatives, and
// the const ones read while the others write.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.text;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// Writes (ia{sv}av). D-Bus signatures can't be recursive, so each child goes out wrapped in a
// variant, and marshalling that variant comes back to this operator for the next level down.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    // The element type is given up front so that an entry without children still sends an empty
    // array of variants with the right signature.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    // The target may already hold children; without this the ones read would be added to them.
    layout.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds a structure not yet unpacked; qdbus_cast runs this same operator on
        // it, so the recursion ends at entries whose array is empty.
        layout.children.push_back(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// Has to run before one of these types is first sent, so the Object constructor calls it ahead of
// its bus work. The static local makes the registration happen once per process, however many
// items are created.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusImage>();
        qDBusRegisterMetaType<DBusImageList>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        return true;
    }();
    (void)registered;
}

// A label as the panel reads it: an underscore marks the next letter as a mnemonic there, so
// the label's own underscores are doubled.
QString menuLabel(const std::string& label) {
    // For example "my_file" goes out as "my__file", which the panel draws with one underscore.
    return QString::fromStdString(label).replace(u'_', QStringLiteral("__"));
}

// What Introspect answers for the item's path. The signatures here must agree with the types
// itemProperty returns and the structures above write, e.g. a(iiay) for DBusImageList.
const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>
)xml";

// The same for the menu's path; (ia{sv}av) is DBusMenuLayout and a(ia{sv}) is DBusMenuItemList. A
// method added to handleMenu needs an entry here to be seen by introspecting clients.
const char* menuIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>
)xml";

// Each item of the process is a bus name of its own.
int nextItemNumber() {
    // Atomic, so items created on different threads still get different numbers.
    static std::atomic<int> next{1000};
    return next++;
}

} // namespace

// Holds the item's whole state and its bus presence. It is a QObject so that watchers, reply
// handlers and queued hooks can be tied to its lifetime.
class StatusNotifierItem::Object final : public QObject {
public:
    // Exports both objects and starts following the watcher, but claims no bus name: that waits
    // for setVisible(true). The name joins process id and item number, so the first item of
    // process 4242 is org.kde.StatusNotifierItem-4242-1000.
    Object(std::string id, std::string title, Hooks hooks)
        : id_(QString::fromStdString(id))
        , title_(QString::fromStdString(title))
        , hooks_(std::move(hooks))
        , service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(nextItemNumber()))
        , item_(this)
        , menu_(this) {
        registerTypes();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Queued, because calling a hook from here would reach the caller before it has the
            // finished item in hand.
            later([this] { setWatcherRunning(false); });
            return;
        }
        // The paths are served from construction on, so a panel can read the item as soon as
        // setVisible claims the name and the watcher announces it.
        bus.registerVirtualObject(QString::fromLatin1(itemPath), &item_);
        bus.registerVirtualObject(QString::fromLatin1(menuPath), &menu_);
        // Set up before the question below is sent, so that a watcher starting or stopping in
        // between is still noticed.
        watch_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus,
                                         QDBusServiceWatcher::WatchForOwnerChange, this);
        QObject::connect(watch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                         [this](const QString&, const QString&, const QString& owner) {
                             // A new owner knows nothing of a registration made with the old one,
                             // so it is dropped first and the item offered again. When one watcher
                             // replaces another directly, watcherRunning_ stays true and only the
                             // registration hook fires.
                             setRegistered(false);
                             setWatcherRunning(!owner.isEmpty());
                             if (!owner.isEmpty()) {
                                 offer();
                             }
                         });
        // Asked without waiting: the answer comes through the event loop like any other.
        QDBusMessage hasOwner = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        hasOwner << QString::fromLatin1(watcherService);
        // The pending call is a child of this object, so destroying the item before the answer
        // comes also drops the handler.
        auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(hasOwner), this);
        QObject::connect(
            pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                // A change seen meanwhile is newer than this answer.
                if (!watcherRunning_) {
                    // An error reply, or one without arguments, counts as no watcher. There is no
                    // offer() here, since setVisible makes its own and asks the bus directly.
                    setWatcherRunning(reply.type() == QDBusMessage::ReplyMessage &&
                                      !reply.arguments().isEmpty() && reply.arguments().front().toBool());
                }
            });
    }

    void setWatcherRunning(bool running) {
        // An unset optional equals neither true nor false, so the first answer gets through even
        // when it is false, and the hook learns of a missing watcher too. Later repeats of the
        // same answer stop here.
        if (watcherRunning_ == running) {
            return;
        }
        watcherRunning_ = running;
        if (hooks_.watcherChanged) {
            hooks_.watcherChanged(running);
        }
    }

    ~Object() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;
        }
        // The name is held only while visible, as setVisible claims and gives it up.
        if (visible_) {
            bus.unregisterService(service_);
        }
        // item_ and menu_ are members and die right after this body, so the connection must stop
        // routing calls to them first.
        bus.unregisterObject(QString::fromLatin1(itemPath));
        bus.unregisterObject(QString::fromLatin1(menuPath));
    }

    // The D-Bus side of one of the two objects.
    class Path final : public QDBusVirtualObject {
    public:
        // Only stores the pointer: the owner is still being constructed when its two Path members
        // are made.
        Path(Object* owner)
            : owner_(owner) {}
        // What Qt's own answer to Introspect lists for the path: the interface, without its node.
        QString introspect(const QString&) const override {
            // One class serves both objects; which one this is follows from comparing its address
            // with the owner's item_.
            QString xml = QString::fromLatin1(this == &owner_->item_ ? introspection : menuIntrospection);
            xml.remove(QStringLiteral("<node>")).remove(QStringLiteral("</node>"));
            return xml;
        }
        // Returning false tells Qt the message was not handled, and Qt then answers the caller
        // with an error. Where true is returned, the handler has sent the reply itself.
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            return this == &owner_->item_ ? owner_->handleItem(message, connection)
                                          : owner_->handleMenu(message, connection);
        }

    private:
        Object* owner_;
    };

    void setVisible(bool visible) {
        if (visible == visible_) {
            return;
        }
        // Recorded before the bus is looked at, so visible() gives back the last request even
        // without a session bus.
        visible_ = visible;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;
        }
        if (visible) {
            // The name must be claimed before offer(), which passes it to the watcher as the place
            // to find the item.
            bus.registerService(service_);
            offer();
        } else {
            bus.unregisterService(service_);
            // The registration hook runs directly inside this call, not through later(), so the
            // caller must be ready for it before setVisible returns.
            setRegistered(false);
        }
    }

    // Hands the item to the watcher, when one runs.
    void offer() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Asks the bus for the watcher instead of using watcherRunning_, which may still be unset
        // when the item is first shown. This check waits for the bus; the registration after it
        // does not.
        if (!visible_ || !bus.isConnected() || !bus.interface() ||
            !bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) {
            return;
        }
        // The watcher's service name is also its interface name, hence the same constant in both
        // places.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
            QString::fromLatin1(watcherService), QStringLiteral("RegisterStatusNotifierItem"));
        call << service_;
        auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, this,
                         [this](QDBusPendingCallWatcher* done) {
                             done->deleteLater();
                             // The item may have been hidden while the call was under way; the
                             // late success must not mark a hidden item as registered.
                             setRegistered(visible_ && !done->isError());
                         });
    }

    void setRegistered(bool registered) {
        if (registered == registered_) {
            return;
        }
        // Stored before the hook runs, so registered() already gives the new value when the hook
        // asks for it.
        registered_ = registered;
        if (hooks_.registrationChanged) {
            hooks_.registrationChanged(registered);
        }
    }

    void signal(const char* interface, const char* name, const QVariantList& arguments = {}) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;
        }
        // The object path follows from the interface: menu signals come from menuPath, the rest
        // from itemPath. Comparing through string_view compares the text, not the two pointers.
        QDBusMessage message = QDBusMessage::createSignal(
            QString::fromLatin1(std::string_view(interface) == menuInterface ? menuPath : itemPath),
            QString::fromLatin1(interface), QString::fromLatin1(name));
        // The C++ types in the list decide the signature sent, so callers must pass a uint where
        // the introspection says "u" and an int where it says "i".
        message.setArguments(arguments);
        bus.send(message);
    }

    // ---- the item ----

    QVariant itemProperty(const QString& name) const {
        // An invalid QVariant at the end means there is no such property, while an empty QString
        // is a valid value and is sent as an empty string. A property added here also belongs in
        // the GetAll list in answerProperties and in the introspection XML.
        if (name == u"Category") {
            return QStringLiteral("ApplicationStatus");
        }
        if (name == u"Id") {
            return id_;
        }
        if (name == u"Title") {
            return title_;
        }
        if (name == u"Status") {
            return QStringLiteral("Active");
        }
        if (name == u"WindowId") {
            // The variant's type becomes the D-Bus type: a plain 0 is sent as "i", while the 0u of
            // XAyatanaOrderingIndex is sent as "u".
            return 0;
        }
        if (name == u"IconThemePath" || name == u"IconName" || name == u"OverlayIconName" ||
            name == u"AttentionIconName" || name == u"AttentionMovieName") {
            return QString();
        }
        if (name == u"IconPixmap") {
            // The icon is sent only as pixel data; the icon names and the theme path above stay
            // empty.
            return QVariant::fromValue(icon_);
        }
        if (name == u"OverlayIconPixmap" || name == u"AttentionIconPixmap") {
            return QVariant::fromValue(DBusImageList());
        }
        if (name == u"ToolTip") {
            return QVariant::fromValue(DBusToolTip{QString(), {}, toolTipTitle_, toolTipText_});
        }
        if (name == u"ItemIsMenu") {
            // Tells the panel that the item is mainly a menu; handleItem fits this by treating
            // Activate and ContextMenu alike.
            return true;
        }
        if (name == u"Menu") {
            return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(menuPath)));
        }
        if (name == u"XAyatanaLabel") {
            return QString::fromStdString(label_);
        }
        if (name == u"XAyatanaLabelGuide") {
            return labelGuide_;
        }
        if (name == u"XAyatanaOrderingIndex") {
            return 0u;
        }
        return {};
    }

    // Sorts by interface first: introspection, then properties, then the item's own methods. The
    // reply is sent after the hook has been queued, but the hook runs only once control is back in
    // the event loop, so the reply still goes first.
    bool handleItem(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (interface == QLatin1String(introspectableInterface) && member == u"Introspect") {
            connection.send(message.createReply(QString::fromLatin1(introspection)));
            return true;
        }
        if (interface == QLatin1String(propertiesInterface)) {
            return answerProperties(message, connection, itemInterface,
                                    [this](const QString& name) { return itemProperty(name); });
        }
        // D-Bus lets a caller leave the interface out; such a call is then matched by its member
        // name alone.
        if (!interface.isEmpty() && interface != QLatin1String(itemInterface)) {
            return false;
        }
        // A missing coordinate reads as 0 instead of going past the end of the list.
        const auto point = [&](int at) { return arguments.size() > at ? arguments[at].toInt() : 0; };
        if (member == u"Activate" || member == u"ContextMenu") {
            if (hooks_.activate) {
                later([this, x = point(0), y = point(1)] { hooks_.activate(x, y); });
            }
        } else if (member == u"SecondaryActivate") {
            if (hooks_.secondaryActivate) {
                later([this, x = point(0), y = point(1)] { hooks_.secondaryActivate(x, y); });
            }
        } else if (member != u"Scroll" && member != u"ProvideXdgActivationToken") {
            return false;
        }
        connection.send(message.createReply());
        return true;
    }

    // Serves org.freedesktop.DBus.Properties for both objects; `property` looks up one value and
    // gives an invalid QVariant for an unknown name. It sends some reply on every path, so it
    // returns true throughout, errors included.
    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection,
                          const char* ownInterface, const std::function<QVariant(const QString&)>& property) {
        const QVariantList arguments = message.arguments();
        const QString asked = arguments.isEmpty() ? QString() : arguments[0].toString();
        // An empty interface name is let through and read as the object's own interface.
        if (!asked.isEmpty() && asked != QLatin1String(ownInterface)) {
            connection.send(message.createErrorReply(QDBusError::UnknownInterface, asked));
            return true;
        }
        if (message.member() == u"Get" && arguments.size() >= 2) {
            const QVariant value = property(arguments[1].toString());
            if (!value.isValid()) {
                connection.send(
                    message.createErrorReply(QDBusError::UnknownProperty, arguments[1].toString()));
                return true;
            }
            // Get is declared to return a variant, so the value is wrapped: Title goes out as "v"
            // holding a string, not as a bare "s".
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (message.member() == u"GetAll") {
            QVariantMap all;
            const QStringList names =
                std::string_view(ownInterface) == itemInterface
                    ? QStringList{"Category",
                                  "Id",
                                  "Title",
                                  "Status",
                                  "WindowId",
                                  "IconThemePath",
                                  "IconName",
                                  "IconPixmap",
                                  "OverlayIconName",
                                  "OverlayIconPixmap",
                                  "AttentionIconName",
                                  "AttentionIconPixmap",
                                  "AttentionMovieName",
                                  "ToolTip",
                                  "ItemIsMenu",
                                  "Menu",
                                  "XAyatanaLabel",
                                  "XAyatanaLabelGuide",
                                  "XAyatanaOrderingIndex"}
                    : QStringList{"Version", "TextDirection", "Status", "IconThemePath"};
            for (const QString& name : names) {
                // The names are listed by hand and inserted unchecked, so each must be one that
                // `property` knows; an invalid value can't be marshalled into the map.
                all.insert(name, property(name));
            }
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        // Set ends here, since both objects' properties can only be read.
        connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, message.member()));
        return true;
    }

    // Hooks run once the call that asked for them has its answer: one may show a window or quit.
    void later(std::function<void()> run) {
        // Qt drops queued calls whose receiver is destroyed, so a hook still waiting when the item
        // goes away does not run on a dead object. Queued calls run in the order they were posted.
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    }

    // ---- the menu ----

    // Every entry's id is its place in a walk of the menu, the menu itself 0.
    void number() {
        // Ids are given depth first, a parent before its children. For a menu of A with children B
        // and C, followed by D, the result is A=1 {0}, B=2 {0,0}, C=3 {0,1} and D=4 {1}.
        paths_.clear();
        paths_[0] = {};
        int next = 1;
        const std::function<void(const std::vector<TrayMenuEntry>&, std::vector<int>)> walk =
            [&](const std::vector<TrayMenuEntry>& entries, std::vector<int> at) {
                for (std::size_t index = 0; index < entries.size(); ++index) {
                    std::vector<int> path = at;
                    path.push_back(static_cast<int>(index));
                    // The id is taken before going into the children, which is what puts the
                    // parent ahead of them.
                    paths_[next++] = path;
                    walk(entries[index].children, path);
                }
            };
        walk(entries_, {});
    }

    // Follows the stored path down from entries_; in the example above id 3 goes to entry 0 and
    // then to its child 1. The pointer holds only until setMenu replaces the entries.
    const TrayMenuEntry* entry(int id) const {
        const auto found = paths_.find(id);
        // Id 0 has an empty path and gives null like an unknown id, so callers that accept the
        // menu itself test for 0 separately.
        if (found == paths_.end() || found->second.empty()) {
            return nullptr;
        }
        const std::vector<TrayMenuEntry>* level = &entries_;
        const TrayMenuEntry* at = nullptr;
        for (int index : found->second) {
            // The indices are not checked again: paths_ was built from these same entries, and
            // setMenu replaces both together.
            at = &(*level)[static_cast<std::size_t>(index)];
            level = &at->children;
        }
        return at;
    }

    // The reverse of paths_, found by searching the map. layout() asks only for paths of existing
    // entries, so it does not meet the -1.
    int idOf(const std::vector<int>& path) const {
        for (const auto& [id, at] : paths_) {
            if (at == path) {
                return id;
            }
        }
        return -1;
    }

    // Builds the full property map and then narrows it to `names`; an empty list means everything.
    // Names the entry does not have are left out without an error, and an unknown id gives an
    // empty map.
    QVariantMap properties(int id, const QStringList& names) const {
        QVariantMap all;
        const TrayMenuEntry* shown = entry(id);
        if (id == 0) {
            all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else if (shown) {
            // A separator carries only its type and visibility; label, enabled and toggle state
            // are not sent for it.
            if (shown->separator) {
                all.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                all.insert(QStringLiteral("label"), menuLabel(shown->label));
                all.insert(QStringLiteral("enabled"), shown->enabled);
                if (shown->toggle != TrayMenuEntry::Toggle::none) {
                    all.insert(QStringLiteral("toggle-type"),
                               shown->toggle == TrayMenuEntry::Toggle::checkmark ? QStringLiteral("checkmark")
                                                                                 : QStringLiteral("radio"));
                    // Sent only along with a toggle type, as the number 1 or 0 and not as a
                    // boolean.
                    all.insert(QStringLiteral("toggle-state"), shown->checked ? 1 : 0);
                }
                if (!shown->children.empty()) {
                    all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
                }
            }
            // Hidden entries are still listed, with this set to false, so their ids and paths stay
            // counted like the others.
            all.insert(QStringLiteral("visible"), shown->visible);
        }
        if (names.isEmpty()) {
            return all;
        }
        QVariantMap asked;
        for (const QString& name : names) {
            if (all.contains(name)) {
                asked.insert(name, all.value(name));
            }
        }
        return asked;
    }

    // `depth` counts the levels below this node: 0 gives the node alone, 1 adds its direct
    // children, and a negative value takes the whole subtree.
    DBusMenuLayout layout(int id, int depth, const QStringList& names) const {
        DBusMenuLayout node{id, properties(id, names), {}};
        if (depth == 0) {
            return node;
        }
        const std::vector<TrayMenuEntry>* children = nullptr;
        if (id == 0) {
            children = &entries_;
        } else if (const TrayMenuEntry* at = entry(id)) {
            children = &at->children;
        }
        if (!children) {
            return node;
        }
        // at() can't throw here: for an id other than 0, `children` was set only because entry()
        // found that id in paths_.
        std::vector<int> path = id == 0 ? std::vector<int>{} : paths_.at(id);
        for (std::size_t index = 0; index < children->size(); ++index) {
            path.push_back(static_cast<int>(index));
            // Each level takes one off the depth, so 2 becomes 1 and then 0, which stops; a
            // negative depth stays at -1 and never gets there.
            node.children.push_back(layout(idOf(path), depth < 0 ? -1 : depth - 1, names));
            path.pop_back();
        }
        return node;
    }

    // An event from the panel; false for an entry the menu does not have.
    bool menuEvent(int id, const QString& name) {
        if (id != 0 && !entry(id)) {
            return false;
        }
        if (name == u"clicked" && id != 0) {
            // The path is copied now: setMenu may renumber the menu before the queued hook runs,
            // and the id could then stand for another entry.
            const std::vector<int> path = paths_.at(id);
            const TrayMenuEntry* chosen = entry(id);
            // The panel's word is not enough: a click counts only if the entry is enabled and no
            // separator according to the menu held here.
            if (chosen && chosen->enabled && !chosen->separator && hooks_.chosen) {
                later([this, path] { hooks_.chosen(path); });
            }
        } else if (name == u"opened" && id == 0) {
            if (hooks_.menuOpened) {
                later([this] { hooks_.menuOpened(); });
            }
        } else if (name == u"closed" && id == 0) {
            if (hooks_.menuClosed) {
                later([this] { hooks_.menuClosed(); });
            }
        }
        return true;
    }

    QVariant menuProperty(const QString& name) const {
        if (name == u"Version") {
            // Unsigned, to match the "u" in the introspection.
            return 3u;
        }
        if (name == u"TextDirection") {
            return QStringLiteral("ltr");
        }
        if (name == u"Status") {
            return QStringLiteral("normal");
        }
        if (name == u"IconThemePath") {
            return QStringList();
        }
        return {};
    }

    // Answers the panel's questions about the menu with the same sorting by interface as
    // handleItem. An unknown id is an error for GetLayout, GetProperty and Event, but is skipped
    // in GetGroupProperties and listed in the reply of EventGroup.
    bool handleMenu(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (interface == QLatin1String(introspectableInterface) && member == u"Introspect") {
            connection.send(message.createReply(QString::fromLatin1(menuIntrospection)));
            return true;
        }
        if (interface == QLatin1String(propertiesInterface)) {
            return answerProperties(message, connection, menuInterface,
                                    [this](const QString& name) { return menuProperty(name); });
        }
        if (!interface.isEmpty() && interface != QLatin1String(menuInterface)) {
            return false;
        }
        const auto integer = [&](int at) { return arguments.size() > at ? arguments[at].toInt() : 0; };
        const auto names = [&](int at) {
            // Arrays of basic types may arrive either already converted or as a raw QDBusArgument;
            // qdbus_cast takes both.
            return arguments.size() > at ? qdbus_cast<QStringList>(arguments[at]) : QStringList();
        };
        const auto integers = [&](int at) {
            return arguments.size() > at ? qdbus_cast<QList<int>>(arguments[at]) : QList<int>();
        };
        if (member == u"GetLayout") {
            const int parent = integer(0);
            if (parent != 0 && !entry(parent)) {
                connection.send(
                    message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such entry")));
                return true;
            }
            connection.send(message.createReply(
                QVariantList{revision_, QVariant::fromValue(layout(parent, integer(1), names(2)))}));
        } else if (member == u"GetGroupProperties") {
            QList<int> ids = integers(0);
            // An empty list asks for the whole menu; the ids from paths_ include 0, the menu
            // itself.
            if (ids.isEmpty()) {
                for (const auto& [id, path] : paths_) {
                    ids.push_back(id);
                }
            }
            DBusMenuItemList items;
            for (int id : ids) {
                if (id == 0 || entry(id)) {
                    items.push_back({id, properties(id, names(1))});
                }
            }
            connection.send(message.createReply(QVariant::fromValue(items)));
        } else if (member == u"GetProperty") {
            // An unknown id gives an empty map and an unknown name an invalid value, so one check
            // below covers both.
            const QVariant value = properties(integer(0), {}).value(arguments.value(1).toString());
            if (!value.isValid()) {
                connection.send(
                    message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
                return true;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        } else if (member == u"Event") {
            if (!menuEvent(integer(0), arguments.value(1).toString())) {
                connection.send(
                    message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such entry")));
                return true;
            }
            connection.send(message.createReply());
        } else if (member == u"EventGroup") {
            QList<int> errors;
            if (arguments.size() >= 1) {
                // The const matters: it picks the reading overloads of beginArray and
                // beginStructure. The events arrive as a raw argument because their structure is
                // not among the registered types.
                const QDBusArgument events = arguments[0].value<QDBusArgument>();
                events.beginArray();
                while (!events.atEnd()) {
                    int id = 0;
                    QString name;
                    QDBusVariant data;
                    uint timestamp = 0;
                    events.beginStructure();
                    // Data and timestamp are not used, but they must be read to bring the cursor
                    // to the end of the structure.
                    events >> id >> name >> data >> timestamp;
                    events.endStructure();
                    if (!menuEvent(id, name)) {
                        // One unknown id does not stop the rest: the other events are still
                        // carried out, and the reply lists the ids that failed.
                        errors.push_back(id);
                    }
                }
                events.endArray();
            }
            connection.send(message.createReply(QVariant::fromValue(errors)));
        } else if (member == u"AboutToShow") {
            // Nothing is built on demand when the menu opens; setMenu has already announced the
            // current layout, so no update is needed.
            connection.send(message.createReply(false));
        } else if (member == u"AboutToShowGroup") {
            connection.send(message.createReply(
                QVariantList{QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
        } else {
            return false;
        }
        return true;
    }

    QString id_;
    QString title_;
    Hooks hooks_;
    // Fixed for the life of the item; hiding and showing it claims the same name again.
    QString service_;
    // Declared after hooks_ and service_ and made in that order; the constructor body hands their
    // addresses to the bus, so they can't move.
    Path item_;
    Path menu_;
    QPointer<QDBusServiceWatcher> watch_;
    bool visible_ = false;
    // True only after the watcher has accepted the item; cleared when the item is hidden or the
    // watcher's owner changes.
    bool registered_ = false;
    // Unset until the bus has answered for the first time, so "not known yet" differs from "none
    // running".
    std::optional<bool> watcherRunning_;
    // Kept in wire form, so that reading IconPixmap needs no conversion and setIcon can compare
    // like with like.
    DBusImageList icon_;
    QString toolTipTitle_;
    QString toolTipText_;
    std::string label_;
    QString labelGuide_;
    // Must change only together with paths_, since entry() indexes this by the paths stored there.
    std::vector<TrayMenuEntry> entries_;
    // Starts with the menu itself, so id 0 is known before the first setMenu.
    std::map<int, std::vector<int>> paths_{{0, {}}};
    uint revision_ = 1;
};

StatusNotifierItem::StatusNotifierItem(std::string id, std::string title, Hooks hooks)
    : object_(std::make_unique<Object>(std::move(id), std::move(title), std::move(hooks))) {}

// Defined here, where Object is a complete type, as destroying it requires.
StatusNotifierItem::~StatusNotifierItem() = default;

bool StatusNotifierItem::registered() const {
    return object_->registered_;
}

// Empty until the first answer from the bus, which takes at least one turn of the event loop.
std::optional<bool> StatusNotifierItem::watcherRunning() const {
    return object_->watcherRunning_;
}

void StatusNotifierItem::setVisible(bool visible) {
    object_->setVisible(visible);
}

bool StatusNotifierItem::visible() const {
    return object_->visible_;
}

std::string StatusNotifierItem::serviceName() const {
    return object_->service_.toStdString();
}

// Converts to wire form first, copying the pixel data, and then compares with the current icon, so
// setting the same images again causes no bus traffic.
void StatusNotifierItem::setIcon(std::vector<TrayPixmap> pixmaps) {
    DBusImageList images;
    for (const TrayPixmap& pixmap : pixmaps) {
        images.push_back({pixmap.width, pixmap.height,
                          QByteArray(reinterpret_cast<const char*>(pixmap.argb.data()),
                                     static_cast<qsizetype>(pixmap.argb.size()))});
    }
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of a shorter second list.
    if (images.size() == object_->icon_.size() &&
        std::equal(images.begin(), images.end(), object_->icon_.begin(),
                   [](const DBusImage& a, const DBusImage& b) {
                       return a.width == b.width && a.height == b.height && a.bytes == b.bytes;
                   })) {
        return;
    }
    object_->icon_ = std::move(images);
    // NewIcon carries no data: the panel reads IconPixmap again, so icon_ must hold the new images
    // before the signal goes out.
    object_->signal(itemInterface, "NewIcon");
}

void StatusNotifierItem::setToolTip(const std::string& title, const std::string& text) {
    const QString newTitle = QString::fromStdString(title);
    const QString newText = QString::fromStdString(text);
    if (newTitle == object_->toolTipTitle_ && newText == object_->toolTipText_) {
        return;
    }
    // Stored before the signal for the same reason: the panel comes back for the ToolTip property.
    object_->toolTipTitle_ = newTitle;
    object_->toolTipText_ = newText;
    object_->signal(itemInterface, "NewToolTip");
}

void StatusNotifierItem::setLabel(const std::string& label, const std::string& guide) {
    const QString newGuide = QString::fromStdString(guide);
    if (label == object_->label_ && newGuide == object_->labelGuide_) {
        return;
    }
    object_->label_ = label;
    object_->labelGuide_ = newGuide;
    // Unlike the icon and tooltip signals, this one carries the new values, label first and then
    // guide.
    object_->signal(itemInterface, "XAyatanaNewLabel", {QString::fromStdString(label), newGuide});
}

void StatusNotifierItem::setMenu(std::vector<TrayMenuEntry> entries) {
    // An equal menu keeps its ids and revision, so a panel that has it open is not made to load it
    // again.
    if (entries == object_->entries_) {
        return;
    }
    object_->entries_ = std::move(entries);
    // The order counts: ids are rebuilt from the new entries and the revision raised before the
    // signal, as the panel may answer it with GetLayout. Ids handed out earlier are replaced by
    // this numbering.
    object_->number();
    ++object_->revision_;
    // Parent 0 says that the whole menu changed, which is so because every entry may have a new
    // id.
    object_->signal(menuInterface, "LayoutUpdated", {object_->revision_, 0});
}

const std::string& StatusNotifierItem::label() const {
    return object_->label_;
}

// Refers to the stored entries themselves, so what it shows changes with the next setMenu; copy it
// to keep an earlier state.
const std::vector<TrayMenuEntry>& StatusNotifierItem::menu() const {
    return object_->entries_;
}

} // namespace korvane::Desktop
