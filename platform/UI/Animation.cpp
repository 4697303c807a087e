/*
 * Interpolates keyed values over time and drives their owners' repaints from one shared clock.
 * Adding an animation stamps it with the clock's time and registers its set; each frame, from a
 * timer or from a manual step, then ticks the registered sets, which drop what has ended and ask
 * their owner to repaint. Values are not stored per frame: they are computed from the elapsed time
 * whenever a view asks while painting. The registry, the clock and the settings are unlocked
 * statics shared by the whole process.
 */
#include "UI/Animation.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>

namespace korvane {

namespace {

struct ClockState {
    QElapsedTimer elapsed;
    bool manual = false;
    double manualNow = 0;
    std::set<KeyedAnimations*> active;
    QTimer* timer = nullptr;
};

ClockState& clock() {
    static ClockState c;
    if (!c.elapsed.isValid()) {
        c.elapsed.start();
    }
    return c;
}

void tickAll() {
    auto active = clock().active; // ticking may add or remove sets
    for (KeyedAnimations* a : active) {
        // The copy may hold a set that an earlier set's callback has destroyed; its destructor
        // left the live registry, so this check keeps the stale pointer from being called.
        if (clock().active.count(a)) {
            a->tick();
        }
    }
    // With no set left the timer stops, so an idle application is not woken; the next activation
    // starts it again.
    if (clock().active.empty() && clock().timer) {
        clock().timer->stop();
    }
}

void activate(KeyedAnimations* a) {
    clock().active.insert(a);
    if (clock().manual) {
        // Under the manual clock no timer runs, and frames come from stepping the clock alone.
        return;
    }
    if (!clock().timer) {
        clock().timer = new QTimer();
        clock().timer->setInterval(16);
        QObject::connect(clock().timer, &QTimer::timeout, [] { tickAll(); });
    }
    if (!clock().timer->isActive()) {
        clock().timer->start();
    }
}

double sampleCurve(double a, double b, double t) {
    // Bernstein form of a cubic from 0 to 1 with inner control values a and b.
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

struct Settings {
    bool reduceMotion = false;
    // Linux desktops let Tab reach every control, not only text fields and lists.
    bool fullKeyboardAccess = true;
};

Settings& settings() {
    static Settings s;
    return s;
}

} // namespace

double TimingCurve::value(double time) const {
    double x = std::clamp(time, 0.0, 1.0);
    // With both control points on the diagonal, x(t) and y(t) are the same function, so the answer
    // is the time itself and no search is needed.
    if (x1 == y1 && x2 == y2) {
        return x;
    }
    // Solve x(t) = x by bisection (x(t) is monotonic for control x values in [0, 1]).
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        double xt = sampleCurve(x1, x2, t);
        if (std::abs(xt - x) < 1e-9) {
            break;
        }
        (xt < x ? lo : hi) = t;
    }
    return sampleCurve(y1, y2, t);
}

double AnimationClock::now() {
    return clock().manual ? clock().manualNow : static_cast<double>(clock().elapsed.nsecsElapsed()) / 1e9;
}

void AnimationClock::setManual(bool manual) {
    if (manual && !clock().manual) {
        // Read before the flag flips, while now() still gives real time, so manual time carries on
        // from there and running animations don't jump.
        clock().manualNow = now();
    }
    clock().manual = manual;
    if (manual && clock().timer) {
        clock().timer->stop();
    }
}

void AnimationClock::advance(double seconds) {
    clock().manualNow += seconds;
    tickAll();
}

KeyedAnimations::KeyedAnimations(QWidget* owner)
    : owner_(owner) {}

KeyedAnimations::~KeyedAnimations() {
    // The registry holds raw pointers, so a set must leave it before its memory goes.
    clock().active.erase(this);
}

void KeyedAnimations::add(const std::string& key, Animation animation) {
    running_[key] = Running{std::move(animation), AnimationClock::now()};
    activate(this);
    if (owner_) {
        owner_->update();
    }
}

// The set stays registered even when this empties it; its next tick takes it out.
void KeyedAnimations::remove(const std::string& key) {
    running_.erase(key);
    if (owner_) {
        owner_->update();
    }
}

void KeyedAnimations::removeAll() {
    running_.clear();
    if (owner_) {
        owner_->update();
    }
}

bool KeyedAnimations::contains(const std::string& key) const {
    return running_.count(key) > 0;
}

const Animation* KeyedAnimations::animation(const std::string& key) const {
    auto it = running_.find(key);
    return it == running_.end() ? nullptr : &it->second.animation;
}

std::optional<double> KeyedAnimations::addedAt(const std::string& key) const {
    auto it = running_.find(key);
    if (it == running_.end()) {
        return std::nullopt;
    }
    return it->second.addedAt;
}

std::vector<std::string> KeyedAnimations::keys() const {
    std::vector<std::string> out;
    for (auto& [key, r] : running_) {
        out.push_back(key);
    }
    return out;
}

bool KeyedAnimations::finished(const Running& r, double now) {
    const Animation& a = r.animation;
    if (std::isinf(a.repeatCount)) {
        return false;
    }
    double cycle = a.duration * (a.autoreverses ? 2 : 1);
    // A count below 1 still plays one cycle. With duration 0.25, autoreverse and count 3, a cycle
    // is 0.5 and the total 1.5; added at 10 with a delay of 0.1, it ends at 11.6.
    double total = cycle * std::max(1.0, a.repeatCount);
    return now >= r.addedAt + a.delay + total;
}

std::optional<std::vector<double>> KeyedAnimations::valueAt(const Running& r, double now) const {
    const Animation& a = r.animation;
    double local = now - r.addedAt - a.delay;
    if (local < 0) {
        if (!a.fillsBackwards) {
            return std::nullopt;
        }
        local = 0;
    }
    double progress = 1;
    // A zero duration skips the division and shows the end value.
    if (a.duration > 0) {
        double cycles = local / a.duration;
        double whole = std::floor(cycles);
        progress = cycles - whole;
        // Odd passes run backwards: at 1.25 durations the pass is 1 and its fraction 0.25, which
        // becomes 0.75.
        if (a.autoreverses && static_cast<long long>(whole) % 2 == 1) {
            progress = 1 - progress;
        }
    }
    double eased = a.curve.value(progress);
    std::vector<double> out(a.to.size());
    for (std::size_t i = 0; i < a.to.size(); ++i) {
        // A component missing from the start values takes its end value, so it holds still.
        double from = i < a.from.size() ? a.from[i] : a.to[i];
        out[i] = from + (a.to[i] - from) * eased;
    }
    return out;
}

std::optional<std::vector<double>> KeyedAnimations::presentation(const std::string& key) const {
    auto it = running_.find(key);
    if (it == running_.end()) {
        return std::nullopt;
    }
    return valueAt(it->second, AnimationClock::now());
}

double KeyedAnimations::presentation(const std::string& key, double modelValue) const {
    auto v = presentation(key);
    return v && !v->empty() ? v->front() : modelValue;
}

void KeyedAnimations::tick() {
    double now = AnimationClock::now();
    for (auto it = running_.begin(); it != running_.end();) {
        it = finished(it->second, now) ? running_.erase(it) : std::next(it);
    }
    if (onFrame) {
        onFrame();
    }
    if (owner_) {
        owner_->update();
    }
    // Checked after the callback, so an animation added there keeps the set registered.
    if (running_.empty()) {
        clock().active.erase(this);
    }
}

bool isInWindow(const QWidget* widget) {
    return widget && widget->window() && widget->window()->isVisible();
}

bool motionAllowed(const QWidget* widget) {
    return !AccessibilitySettings::reduceMotion() && isInWindow(widget);
}

bool AccessibilitySettings::reduceMotion() {
    return settings().reduceMotion;
}
void AccessibilitySettings::setReduceMotion(bool on) {
    settings().reduceMotion = on;
}
bool AccessibilitySettings::fullKeyboardAccess() {
    return settings().fullKeyboardAccess;
}
void AccessibilitySettings::setFullKeyboardAccess(bool on) {
    settings().fullKeyboardAccess = on;
}

} // namespace korvane
