#pragma once

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace korvane {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through two control points.
struct TimingCurve {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    static constexpr TimingCurve linear() { return {0, 0, 1, 1}; }
    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // The eased progress at `time` (0 to 1); curves that overshoot give values beyond 1.
    double value(double time) const;
    bool operator==(const TimingCurve&) const = default;
};

// One explicit animation of a drawn property: its values (one or more components, such as
// a frame's x, y, width and height), timing and repetition. Views read the current value while
// they paint; the model value they set stays what it was.
struct Animation {
    std::string keyPath;
    std::vector<double> from;
    std::vector<double> to;
    double duration = 0.25;
    TimingCurve curve = TimingCurve::linear();
    double delay = 0; // the animation starts this long after it is added
    bool autoreverses = false;
    double repeatCount = 0;      // infinity: repeats for ever
    bool fillsBackwards = false; // during the delay the start value shows

    static constexpr double repeatsForever = std::numeric_limits<double>::infinity();
    bool operator==(const Animation&) const = default;
};

// The time animations run on, in seconds. Tests switch it to a manual clock and step it;
// stepping advances every running animation at once.
class AnimationClock {
public:
    static double now();
    static void setManual(bool manual);
    static void advance(double seconds);
};

// The keyed animations of one view: adding under a key replaces what ran under it, an
// animation is removed when it ends, and a view can ask what is running and what value it
// shows now. While anything runs, the owner is repainted each frame and `onFrame` is called.
class KeyedAnimations {
public:
    explicit KeyedAnimations(QWidget* owner = nullptr);
    ~KeyedAnimations();
    KeyedAnimations(const KeyedAnimations&) = delete;
    KeyedAnimations& operator=(const KeyedAnimations&) = delete;

    void add(const std::string& key, Animation animation);
    void remove(const std::string& key);
    void removeAll();

    bool contains(const std::string& key) const;
    const Animation* animation(const std::string& key) const;
    // When the animation under `key` was added, on the animation clock.
    std::optional<double> addedAt(const std::string& key) const;
    std::vector<std::string> keys() const;
    bool empty() const { return running_.empty(); }

    // The value shown now for `key`; none when nothing runs under it or it has not begun and
    // does not fill backwards.
    std::optional<std::vector<double>> presentation(const std::string& key) const;
    double presentation(const std::string& key, double modelValue) const;

    std::function<void()> onFrame;

    // Drops finished animations and repaints; called by the clock each frame.
    void tick();

private:
    struct Running {
        Animation animation;
        double addedAt = 0;
    };
    std::optional<std::vector<double>> valueAt(const Running& r, double now) const;
    static bool finished(const Running& r, double now);

    QWidget* owner_;
    std::map<std::string, Running> running_;
};

// Motion and accessibility settings of the desktop that views follow.
class AccessibilitySettings {
public:
    static bool reduceMotion();
    static void setReduceMotion(bool on);
    // Whether Tab reaches every control, not only text fields and lists.
    static bool fullKeyboardAccess();
    static void setFullKeyboardAccess(bool on);
};

// Whether the widget belongs to a window that is on screen (a view with no window, or whose
// window is not shown, neither animates nor pulses).
bool isInWindow(const QWidget* widget);
// Motion is allowed for a view in a window while reduce motion is off.
bool motionAllowed(const QWidget* widget);

} // namespace korvane
