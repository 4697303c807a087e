/*
 * Finds a phase's text by searching a small table; a value without a row gives an empty view, so a
 * new phase needs its row here too.
 */
#include "KorvaneTransfer/video/DesktopVideoPreparationPhase.h"

#include <utility>

namespace korvane {

namespace {

constexpr std::pair<DesktopVideoPreparationPhase, std::string_view> names[] = {
    {DesktopVideoPreparationPhase::probing, "probing"},
    {DesktopVideoPreparationPhase::thumbnail, "thumbnail"},
    {DesktopVideoPreparationPhase::audio, "audio"},
};

} // namespace

std::string_view rawValue(DesktopVideoPreparationPhase phase) {
    for (const auto& [p, name] : names) {
        if (p == phase) {
            return name;
        }
    }
    return {};
}

} // namespace korvane
