/*
 * Builds the callback that logs a warning when a disposer outlasts its limit; with a null logger
 * it does nothing.
 */
#include "KorvaneApp/Runtime/RuntimeHooks.h"

#include "KorvaneHome/logging/KorvaneLogger.h"

namespace korvane {

std::function<void()> logSlowDisposer(std::shared_ptr<const KorvaneLogger> logger) {
    return [logger = std::move(logger)] {
        if (logger) {
            logger->warn("stopped waiting for a feature area to stop");
        }
    };
}

} // namespace korvane
