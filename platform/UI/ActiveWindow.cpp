#include "UI/ActiveWindow.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace korvane {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : XCB_WINDOW_NONE;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

xcb_atom_t activeWindowAtom(xcb_connection_t* c) {
    static const xcb_atom_t value = atom(c, "_NET_ACTIVE_WINDOW");
    return value;
}

xcb_window_t activeWindow(xcb_connection_t* c) {
    const xcb_atom_t property = activeWindowAtom(c);
    if (property == XCB_ATOM_NONE) {
        return XCB_WINDOW_NONE;
    }
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), property, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_WINDOW_NONE;
    }
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The window's ancestor just below the root: the window manager's frame around it, or the window
// itself without one.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t window) {
    const xcb_window_t root = rootWindow(c);
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                           std::free);
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) {
            return tree ? window : XCB_WINDOW_NONE;
        }
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// A rectangle of the display's pixels in the application's coordinates (its scale applied).
QRect toLogical(const QRect& native) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    for (const QScreen* candidate : QGuiApplication::screens()) {
        const double ratio = candidate->devicePixelRatio();
        const QRect geometry = candidate->geometry();
        const QRect nativeGeometry(geometry.topLeft() * ratio, geometry.size() * ratio);
        if (nativeGeometry.contains(native.center())) {
            screen = candidate;
            break;
        }
    }
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    if (ratio == 1.0) {
        return native;
    }
    return QRect(QPoint(qRound(native.left() / ratio), qRound(native.top() / ratio)),
                 QSize(qRound(native.width() / ratio), qRound(native.height() / ratio)));
}

bool ownWindow(xcb_window_t window) {
    for (const QWindow* shown : QGuiApplication::allWindows()) {
        if (shown->handle() && xcb_window_t(shown->winId()) == window) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<ActiveWindowArea> activeWindowArea() {
    xcb_connection_t* c = connection();
    if (!c) {
        return std::nullopt;
    }
    const xcb_window_t window = activeWindow(c);
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                             std::free);
    Reply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, rootWindow(c), 0, 0),
                                        nullptr),
        std::free);
    if (!geometry || !place) {
        return std::nullopt;
    }
    const QRect client(place->dst_x, place->dst_y, geometry->width, geometry->height);
    QRect frame = client;
    static const xcb_atom_t extentsAtom = atom(c, "_NET_FRAME_EXTENTS");
    if (extentsAtom != XCB_ATOM_NONE) {
        Reply<xcb_get_property_reply_t> extents(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4),
                                   nullptr),
            std::free);
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16) {
            const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
            frame = client.adjusted(-int(sides[0]), -int(sides[2]), int(sides[1]), int(sides[3]));
        }
    }
    return ActiveWindowArea{toLogical(frame), toLogical(client), ownWindow(window)};
}

// Reads the display's events as Qt receives them: the root's active-window property, and the
// configure events of the active window's frame, selected on it while it is the active one.
class ActiveWindowWatch::Filter final : public QAbstractNativeEventFilter {
public:
    Filter(QObject* owner, std::function<void()> changed)
        : owner_(owner)
        , changed_(std::move(changed)) {
        connection_ = connection();
        if (!connection_) {
            return;
        }
        qApp->installNativeEventFilter(this);
        follow();
    }
    ~Filter() override {
        if (!connection_) {
            return;
        }
        qApp->removeNativeEventFilter(this);
        unfollow();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window == rootWindow(connection_) &&
                property->atom == activeWindowAtom(connection_)) {
                follow();
                tell();
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == followed_ && followed_ != XCB_WINDOW_NONE) {
                tell();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // Asks for the active window's moves: on its frame, which is another client's window, so the
    // application's own windows (whose events Qt selected) are never touched.
    void follow() {
        const xcb_window_t frame = topLevel(connection_, activeWindow(connection_));
        if (frame == followed_) {
            return;
        }
        unfollow();
        followed_ = frame;
        if (frame == XCB_WINDOW_NONE || ownWindow(frame)) {
            selected_ = false;
            return;
        }
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::free(xcb_request_check(
            connection_, xcb_change_window_attributes_checked(connection_, frame, XCB_CW_EVENT_MASK, &mask)));
        selected_ = true;
    }
    void unfollow() {
        if (selected_ && followed_ != XCB_WINDOW_NONE) {
            const std::uint32_t none = 0;
            // The window may be gone: the error is taken here rather than by Qt's handler.
            std::free(xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                                         connection_, followed_, XCB_CW_EVENT_MASK, &none)));
        }
        selected_ = false;
        followed_ = XCB_WINDOW_NONE;
    }
    void tell() {
        if (pending_) {
            return;
        }
        pending_ = true;
        QTimer::singleShot(0, owner_, [this] {
            pending_ = false;
            if (changed_) {
                changed_();
            }
        });
    }

    QPointer<QObject> owner_;
    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t followed_ = XCB_WINDOW_NONE;
    bool selected_ = false;
    bool pending_ = false;
};

ActiveWindowWatch::ActiveWindowWatch(std::function<void()> changed)
    : filter_(std::make_unique<Filter>(this, std::move(changed))) {}

ActiveWindowWatch::~ActiveWindowWatch() = default;

} // namespace korvane
