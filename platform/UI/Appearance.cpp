#include "UI/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

struct State {
    AppearanceName system = AppearanceName::light;
    std::optional<AppearanceName> application;
    std::function<QPalette(AppearanceName)> paletteMaker;
    // The appearance whose made palette is the application's now, if any.
    std::optional<AppearanceName> madePalette;
    // True while this model sets the application's palette itself: those changes are not the
    // desktop's.
    bool settingPalette = false;
    bool followingDesktop = false;
    std::optional<AppearanceName> desktopPreference;
    AppearanceName desktopPalette = AppearanceName::light;
    bool themeReadPending = false;
    std::map<int, std::function<void()>> observers;
    int nextObserver = 1;
    // The widgets given an appearance of their own. Every paint asks for its widget's appearance,
    // through each of its ancestors: a table answers at once, where a property of the widget had
    // each ancestor's properties searched by name.
    struct Own {
        AppearanceName appearance;
        QMetaObject::Connection gone; // forgets the widget once it is destroyed
    };
    std::unordered_map<const QWidget*, Own> own;
};

State& state() {
    static State s;
    return s;
}

std::vector<AppearanceName> fallbacks(AppearanceName a) {
    using A = AppearanceName;
    switch (a) {
    case A::light:
        return {A::light};
    case A::dark:
        return {A::dark};
    case A::translucentLight:
        return {A::translucentLight, A::light};
    case A::translucentDark:
        return {A::translucentDark, A::dark};
    case A::highContrastLight:
        return {A::highContrastLight, A::light};
    case A::highContrastDark:
        return {A::highContrastDark, A::dark};
    case A::highContrastTranslucentLight:
        return {A::highContrastTranslucentLight, A::translucentLight, A::highContrastLight, A::light};
    case A::highContrastTranslucentDark:
        return {A::highContrastTranslucentDark, A::translucentDark, A::highContrastDark, A::dark};
    }
    return {a};
}

void notifyObservers() {
    // Copy first: an observer may add or remove observers while it runs.
    std::vector<std::function<void()>> observers;
    for (auto& [id, fn] : state().observers) {
        observers.push_back(fn);
    }
    for (auto& fn : observers) {
        fn();
    }
}

void sendChange(QWidget* widget) {
    QEvent event(static_cast<QEvent::Type>(Appearance::changeEventType()));
    QCoreApplication::sendEvent(widget, &event);
}

void sendToTree(QWidget* root) {
    sendChange(root);
    // A view may rebuild its children for the new appearance: those it deletes are skipped.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        children.append(child);
    }
    for (const QPointer<QWidget>& child : children) {
        if (child) {
            sendChange(child);
        }
    }
}

void sendToAll() {
    if (!qApp) {
        return;
    }
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : QApplication::allWidgets()) {
        widgets.append(widget);
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) {
            sendChange(widget);
        }
    }
}

void setApplicationPalette(const QPalette& palette) {
    state().settingPalette = true;
    QApplication::setPalette(palette);
    state().settingPalette = false;
}

// Makes the application's palette the made one for the effective appearance, unless it is
// already.
void applyPalette() {
    State& s = state();
    if (!s.paletteMaker || !qApp) {
        return;
    }
    const AppearanceName target = Appearance::effective(nullptr);
    if (s.madePalette == target) {
        return;
    }
    setApplicationPalette(s.paletteMaker(target));
    s.madePalette = target;
}

// The platform's own palette. While a made palette is in place, the application's palette is
// not the platform's: an empty palette, which Qt fills entirely from the platform's theme,
// shows it for a moment before the made one comes back.
QPalette platformPalette() {
    State& s = state();
    if (!s.madePalette || !qApp) {
        return QGuiApplication::palette();
    }
    setApplicationPalette(QPalette());
    QPalette platform = QGuiApplication::palette();
    setApplicationPalette(s.paletteMaker(*s.madePalette));
    return platform;
}

void updateSystemFromDesktop() {
    State& s = state();
    if (s.followingDesktop) {
        Appearance::setSystem(s.desktopPreference.value_or(s.desktopPalette));
    }
}

class DesktopFollower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        State& s = state();
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !s.settingPalette) {
            // Set by someone else, the platform's theme among them: that is the desktop's
            // palette now, and the made one goes back on top of it.
            s.desktopPalette = Appearance::fromPalette(QGuiApplication::palette());
            if (s.madePalette) {
                s.madePalette.reset();
                applyPalette();
            }
            updateSystemFromDesktop();
        } else if (event->type() == QEvent::ThemeChange && !s.themeReadPending) {
            // Every window hears of a theme change; the palette is read once after them all.
            s.themeReadPending = true;
            QTimer::singleShot(0, this, [] {
                state().themeReadPending = false;
                state().desktopPalette = Appearance::fromPalette(platformPalette());
                updateSystemFromDesktop();
            });
        }
        return false;
    }
};

} // namespace

void Appearance::followDesktop() {
    static DesktopFollower* follower = nullptr;
    if (!follower && qApp) {
        follower = new DesktopFollower();
        follower->setParent(qApp);
        qApp->installEventFilter(follower);
    }
    State& s = state();
    s.followingDesktop = true;
    s.desktopPalette = fromPalette(platformPalette());
    updateSystemFromDesktop();
}

void Appearance::setDesktopPreference(std::optional<AppearanceName> preference) {
    state().desktopPreference = preference;
    updateSystemFromDesktop();
}

void Appearance::setPaletteMaker(std::function<QPalette(AppearanceName)> maker) {
    State& s = state();
    s.paletteMaker = std::move(maker);
    if (s.paletteMaker) {
        s.madePalette.reset();
        applyPalette();
    } else if (s.madePalette) {
        s.madePalette.reset();
        if (qApp) {
            setApplicationPalette(QPalette());
        }
    }
}

AppearanceName Appearance::fromPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? AppearanceName::dark : AppearanceName::light;
}

std::optional<AppearanceName> Appearance::bestMatch(AppearanceName appearance,
                                                    std::initializer_list<AppearanceName> candidates) {
    for (AppearanceName a : fallbacks(appearance)) {
        if (std::find(candidates.begin(), candidates.end(), a) != candidates.end()) {
            return a;
        }
    }
    return std::nullopt;
}

AppearanceName Appearance::system() {
    return state().system;
}

void Appearance::setSystem(AppearanceName appearance) {
    if (state().system == appearance) {
        return;
    }
    state().system = appearance;
    applyPalette();
    sendToAll();
    notifyObservers();
}

std::optional<AppearanceName> Appearance::application() {
    return state().application;
}

void Appearance::setApplication(std::optional<AppearanceName> appearance) {
    if (state().application == appearance) {
        return;
    }
    state().application = appearance;
    applyPalette();
    sendToAll();
    notifyObservers();
}

std::optional<AppearanceName> Appearance::of(const QWidget* widget) {
    const auto& own = state().own;
    if (auto found = own.find(widget); found != own.end()) {
        return found->second.appearance;
    }
    return std::nullopt;
}

void Appearance::set(QWidget* widget, std::optional<AppearanceName> appearance) {
    if (!widget || of(widget) == appearance) {
        return;
    }
    auto& own = state().own;
    if (appearance) {
        auto [at, added] = own.try_emplace(widget, State::Own{*appearance, {}});
        at->second.appearance = *appearance;
        if (added) {
            at->second.gone =
                QObject::connect(widget, &QObject::destroyed, [widget] { state().own.erase(widget); });
        }
    } else if (auto found = own.find(widget); found != own.end()) {
        QObject::disconnect(found->second.gone);
        own.erase(found);
    }
    sendToTree(widget);
    notifyObservers();
}

AppearanceName Appearance::effective(const QWidget* widget) {
    if (!state().own.empty()) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (auto own = of(w)) {
                return *own;
            }
        }
    }
    return state().application.value_or(state().system);
}

int Appearance::changeEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

bool Appearance::affects(const QEvent* event) {
    return event->type() == changeEventType() || event->type() == QEvent::ParentChange;
}

Appearance::Observation& Appearance::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        if (id_) {
            state().observers.erase(id_);
        }
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

Appearance::Observation::~Observation() {
    if (id_) {
        state().observers.erase(id_);
    }
}

Appearance::Observation Appearance::observe(std::function<void()> onChange) {
    int id = state().nextObserver++;
    state().observers.emplace(id, std::move(onChange));
    return Observation(id);
}

} // namespace korvane
