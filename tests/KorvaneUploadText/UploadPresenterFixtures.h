#pragma once

#include "KorvaneUploadText/UploadPresentOptions.h"
#include "KorvaneUploadText/UploadText.h"
#include "testing/transfer/UploadStateBuilders.h"

#include <chrono>
#include <string>

// The clock, zone and options of the presenter's suites, beside the builders of items and states
// they share with the engine's suites: every test names only the fields its case is about.
namespace korvane::testing::presenter {

using namespace korvane::testing::states;

inline std::chrono::system_clock::time_point at(std::int64_t unixSeconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
}

inline const Text::TimeZone& berlin() {
    static const Text::TimeZone zone = *Text::TimeZone::named("Europe/Berlin");
    return zone;
}

// 2024-06-07 16:00 in Berlin, a Friday.
inline constexpr std::int64_t friday1600 = 1717768800;

inline UploadPresenter::PresentOptions options(UploadPresenter::Setup setup = UploadPresenter::Setup::none) {
    return UploadPresenter::PresentOptions{
        .now = at(friday1600),
        .locale = UploadText::locale(),
        .timeZone = berlin(),
        .setup = std::move(setup),
    };
}

inline constexpr std::int64_t GB = 1'000'000'000;

} // namespace korvane::testing::presenter
