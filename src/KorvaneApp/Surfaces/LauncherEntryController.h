#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneApp/Surfaces/SurfaceHooks.h"
#include "KorvaneApp/Uploads/LauncherProgress.h"

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// Upload progress and the count of files needing attention on the application's launcher
// entry (com.canonical.Unity.LauncherEntry). The launcher draws its own bar, so there is no
// drawn icon here and no grey paused bar: a paused upload keeps its fraction. Follows the
// uploads and the "show progress" switch once started, sending at most one update per 0.4 s and
// only when what the entry shows changes. GUI thread only.
class LauncherEntryController {
public:
    struct Hooks {
        UploadsLookup source;
        // The switch; read inside the observation, so it must be observable.
        std::function<bool()> showsProgress;
    };

    static constexpr Clock::Duration interval = std::chrono::milliseconds(400);

    static std::shared_ptr<LauncherEntryController> make(Hooks hooks, Clock& clock);
    static std::shared_ptr<LauncherEntryController> make(Hooks hooks);
    LauncherEntryController(Hooks hooks, Clock& clock);

    // Begins following the uploads and the switch; once stopped, nothing.
    void start();
    // Ends following and clears the entry (no bar, no count), whatever the uploads hold. The
    // controller is then discarded.
    void stop();

    // Applies a state to the entry; an equal state sends nothing.
    void show(const LauncherProgress::State& state);
    const LauncherProgress::State& shown() const { return shown_; }

    // The count a badge text stands for ("1,234" is 1234); none for no badge or no digits.
    static std::optional<long long> badgeCount(const std::optional<std::string>& badge);

private:
    void update();

    Hooks hooks_;
    Coalescer coalescer_;
    LauncherProgress::State shown_;
    Lifetime lifetime_;
};

} // namespace korvane
