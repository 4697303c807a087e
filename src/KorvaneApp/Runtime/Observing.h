#pragma once

#include <functional>
#include <memory>

namespace korvane {

// Keeps a closure re-running whenever observable state it read has changed, until the handle is
// cancelled or released. The closure runs at once, and after each change in a later turn of the
// GUI thread, so it sees the stored new values and any number of changes before that turn give
// one re-run. Screens keep one handle per binding.
class Observing {
public:
    explicit Observing(std::function<void()> apply);
    // Releasing the handle ends the binding like `cancel`.
    ~Observing();
    Observing(Observing&&) noexcept;
    Observing& operator=(Observing&&) noexcept;
    Observing(const Observing&) = delete;
    Observing& operator=(const Observing&) = delete;

    void cancel();
    bool active() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace korvane
