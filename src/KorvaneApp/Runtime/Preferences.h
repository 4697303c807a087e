#pragma once

#include "KorvaneDesktop/AppearancePreference.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/config/LogLevel.h"
#include "Observation/Observable.h"

#include <functional>
#include <optional>

namespace korvane {

// The two choices kept in the application-data folder rather than in config.yml: the window
// appearance and the level of the application's log. Each is written back to its own file on
// every set. Lives on the main executor; its fields are observable and tell their trackers only of
// real changes.
class Preferences {
public:
    using AppearanceApplier = std::function<void(AppearancePreference)>;

    // Reads both files. The appearance is stored as read (nothing written, nothing applied);
    // a stored log level goes through its setter, which rewrites logging.json in its own form.
    explicit Preferences(DesktopDataPaths paths);

    const DesktopDataPaths& paths() const { return paths_; }

    AppearancePreference appearance() const { return appearance_.get(); }
    // Writes appearance.json and applies the appearance even when the value is unchanged.
    void setAppearance(AppearancePreference appearance);

    std::optional<LogLevel> logLevel() const { return logLevel_.get(); }
    // Writes logging.json unless the new value is none.
    void setLogLevel(std::optional<LogLevel> level);

    // Applies the current appearance to the running application, if there is one yet.
    void applyAppearance() const;

    // The running application installs how an appearance is applied to its windows; before
    // that (and in tests without one) there is nothing to apply to.
    static void setAppearanceApplier(AppearanceApplier applier);

private:
    DesktopDataPaths paths_;
    Observable<AppearancePreference> appearance_{AppearancePreference::system};
    Observable<std::optional<LogLevel>> logLevel_;
};

} // namespace korvane
