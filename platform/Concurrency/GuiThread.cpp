/*
 * Holds the process-wide pointer to the main executor in one atomic, which installing replaces and
 * the checks read from any thread. The pointer is not owned, so an executor must stay alive while
 * it is installed.
 */
#include "Concurrency/GuiThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace korvane {

namespace {
std::atomic<Executor*> mainExecutor{nullptr};
}

Executor& GuiThread::executor() {
    Executor* e = mainExecutor.load(std::memory_order_acquire);
    if (!e) {
        std::fputs("korvane: no main executor installed\n", stderr);
        std::abort();
    }
    return *e;
}

bool GuiThread::isInstalled() noexcept {
    return mainExecutor.load(std::memory_order_acquire) != nullptr;
}

bool GuiThread::isCurrent() noexcept {
    Executor* e = mainExecutor.load(std::memory_order_acquire);
    return e && e->isCurrent();
}

// Also aborts when no executor is installed, since isCurrent() is then false.
void GuiThread::assertIsolated(const char* what) {
    if (!isCurrent()) {
        std::fprintf(stderr, "korvane: %s ran off the main actor\n", what);
        std::abort();
    }
}

void GuiThread::install(Executor* executor) noexcept {
    mainExecutor.store(executor, std::memory_order_release);
}

ScopedMainExecutor::ScopedMainExecutor(Executor& executor)
    : previous_(mainExecutor.exchange(&executor, std::memory_order_acq_rel)) {}

// Puts the previous executor back unconditionally, so nested scopes must end in reverse order.
ScopedMainExecutor::~ScopedMainExecutor() {
    mainExecutor.store(previous_, std::memory_order_release);
}

} // namespace korvane
