#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

class QEvent;
class QPalette;
class QWidget;

namespace korvane {

// The named appearances a view can be drawn in. The high-contrast ones fall back to their
// ordinary counterparts when a caller does not ask for them by name.
enum class AppearanceName {
    light,
    dark,
    translucentLight,
    translucentDark,
    highContrastLight,
    highContrastDark,
    highContrastTranslucentLight,
    highContrastTranslucentDark,
};

// The appearance model: one system appearance, an optional application override and an
// optional override per widget. A widget draws in its effective appearance: its own, else
// the nearest ancestor's, else the application's, else the system's. Every change reaches
// the widgets whose effective appearance may have changed as an event of `changeEventType()`,
// and every observer is called.
class Appearance {
public:
    // The candidate that best matches `appearance`: the appearance itself when listed, else
    // its nearest fallback (high contrast -> ordinary, translucent -> light/dark), else none.
    static std::optional<AppearanceName> bestMatch(AppearanceName appearance,
                                                   std::initializer_list<AppearanceName> candidates);

    // Follows the desktop's light or dark preference from now on: the preference the desktop
    // states (`setDesktopPreference`) when it states one, else the platform's palette, read
    // again whenever the platform's theme or palette changes.
    static void followDesktop();
    // The light or dark preference the desktop itself states (its colour-scheme setting);
    // none when it has no preference or cannot say, which leaves the platform's palette to
    // decide.
    static void setDesktopPreference(std::optional<AppearanceName> preference);
    // The stock widgets (menus, message boxes, dialogs, tooltips) draw from the application's
    // palette, which no widget's appearance reaches. With a maker set, the application's
    // palette is the maker's palette for the application's effective appearance, made again
    // at each change; clearing it gives the platform's palette back.
    static void setPaletteMaker(std::function<QPalette(AppearanceName)> maker);
    // The appearance a palette stands for: dark when its window colour is dark.
    static AppearanceName fromPalette(const QPalette& palette);

    static AppearanceName system();
    static void setSystem(AppearanceName appearance);
    static std::optional<AppearanceName> application();
    static void setApplication(std::optional<AppearanceName> appearance);
    static std::optional<AppearanceName> of(const QWidget* widget);
    static void set(QWidget* widget, std::optional<AppearanceName> appearance);
    // The appearance the widget draws in; the application's (or system's) for no widget.
    static AppearanceName effective(const QWidget* widget);

    static int changeEventType();
    // True for an appearance change and for reparenting, which can change what a widget inherits.
    static bool affects(const QEvent* event);

    // Observers of every change (system, application or any widget). The returned handle
    // removes the observer when it is destroyed.
    class Observation {
    public:
        Observation() = default;
        explicit Observation(int id)
            : id_(id) {}
        Observation(Observation&& other) noexcept
            : id_(other.id_) {
            other.id_ = 0;
        }
        Observation& operator=(Observation&& other) noexcept;
        ~Observation();

    private:
        int id_ = 0;
    };
    [[nodiscard]] static Observation observe(std::function<void()> onChange);
};

} // namespace korvane
