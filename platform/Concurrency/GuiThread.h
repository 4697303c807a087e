#pragma once

#include "Concurrency/Executor.h"

namespace korvane {

// The GUI thread: where models, view models and views live. In the application it is the Qt GUI
// thread (QtMainExecutor); in tests a TestLoop installed with ScopedMainExecutor.
class GuiThread {
public:
    // The installed main executor; aborts when none is installed.
    static Executor& executor();
    static bool isInstalled() noexcept;
    static bool isCurrent() noexcept;
    // Stops the program when called off the GUI thread: GUI-thread state touched from another
    // thread is a bug that must not go on silently.
    static void assertIsolated(const char* what = "main-actor code");
    static void install(Executor* executor) noexcept;
};

// Installs an executor as the main one for the lifetime of this object, and restores the previous.
class ScopedMainExecutor {
public:
    explicit ScopedMainExecutor(Executor& executor);
    ~ScopedMainExecutor();
    ScopedMainExecutor(const ScopedMainExecutor&) = delete;
    ScopedMainExecutor& operator=(const ScopedMainExecutor&) = delete;

private:
    Executor* previous_;
};

} // namespace korvane
