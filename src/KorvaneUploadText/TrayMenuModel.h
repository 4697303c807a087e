#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the tray icon shows: the title beside it, its tooltip and its menu, all read off the
// uploads page so the menu says what the page says.
namespace korvane::TrayMenuModel {

enum class CommandID {
    start,
    pause,
    resume,
    pauseNow,
    tryAgain,
    retryFailed,
    checkAgain,
    addFolder,
    addFiles,
    open,
    quit
};

struct Command {
    CommandID id = CommandID::open;
    std::string label;
    bool enabled = true;
    std::optional<std::string> accelerator; // as the menu shows it: "Ctrl+U"
    std::optional<std::string> toolTip;

    bool operator==(const Command&) const = default;
};

struct Line {
    std::string text;
    bool operator==(const Line&) const = default;
};
struct Concurrency {
    std::string label;
    int value = 0;
    std::vector<int> options; // ascending, the current value among them
    bool operator==(const Concurrency&) const = default;
};
struct Separator {
    bool operator==(const Separator&) const = default;
};
using Entry = std::variant<Line, Command, Concurrency, Separator>;

struct Model {
    std::string title; // empty for none
    std::string tooltip;
    std::vector<Entry> menu;

    bool operator==(const Model&) const = default;
};

inline constexpr int maxListedItems = 3;
inline constexpr std::chrono::milliseconds menuInterval{250};
inline constexpr std::chrono::seconds menuOpenLimit{60};

Model model(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
            const Text::Locale& locale, std::chrono::system_clock::time_point now,
            const Text::TimeZone& timeZone);
Model model(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
            const Text::Locale& locale);

// The options of the "Photos at a Time" choice: the fixed choices and the current value.
std::vector<int> concurrencyOptions(int current);

} // namespace korvane::TrayMenuModel

namespace korvane {

template <> struct RawValues<TrayMenuModel::CommandID> {
    using C = TrayMenuModel::CommandID;
    static constexpr std::array cases{
        std::pair{C::start, std::string_view("start")},
        std::pair{C::pause, std::string_view("pause")},
        std::pair{C::resume, std::string_view("resume")},
        std::pair{C::pauseNow, std::string_view("pause-now")},
        std::pair{C::tryAgain, std::string_view("try-again")},
        std::pair{C::retryFailed, std::string_view("retry-failed")},
        std::pair{C::checkAgain, std::string_view("check-again")},
        std::pair{C::addFolder, std::string_view("add-folder")},
        std::pair{C::addFiles, std::string_view("add-files")},
        std::pair{C::open, std::string_view("open")},
        std::pair{C::quit, std::string_view("quit")},
    };
};

} // namespace korvane
