#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneTransfer/status/UploadNotificationEvent.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <optional>
#include <string>
#include <variant>

// What the application says about uploads outside the uploads page: the notification after a
// batch event, the badge of the sidebar's Upload item, the confirmation before stopping a video
// now, the sign-out note and the confirmation on quit. The application posts and shows them.
namespace korvane::UploadPresenter {

struct Notification {
    std::string title;
    std::string body;

    bool operator==(const Notification&) const = default;
};

// None when the event has nothing to say for the state (then nothing is posted).
std::optional<Notification> notification(UploadNotificationEvent event, const UploadQueueState& state,
                                         const Text::Locale& locale);

enum class DotTone { accent, warning };

// The badge; every case's `label` is its accessible description.
struct SidebarBadge {
    struct Spinner {
        std::string label;
        bool operator==(const Spinner&) const = default;
    };
    struct Ring {
        int percent = 0;
        bool showPercent = false;
        bool muted = false;
        std::string label;
        bool operator==(const Ring&) const = default;
    };
    struct Dot {
        DotTone tone = DotTone::accent;
        std::string label;
        bool operator==(const Dot&) const = default;
    };
    struct Count {
        std::string value;
        std::string label;
        bool operator==(const Count&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<None, Spinner, Ring, Dot, Count> value;

    bool operator==(const SidebarBadge&) const = default;
};

// The badge for the state; `onUploadsScreen` hides the ring's percent while the Upload screen is
// the one shown. A problem's badge is labelled with the page's headline for `now` in `timeZone`.
SidebarBadge sidebarBadge(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                          bool onUploadsScreen, const Text::Locale& locale,
                          std::chrono::system_clock::time_point now, const Text::TimeZone& timeZone);
// The same at the wall clock's now in the process's time zone.
SidebarBadge sidebarBadge(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
                          bool onUploadsScreen, const Text::Locale& locale);

struct PauseNowPrompt {
    std::string message;
    std::string detail;
    std::string confirm;
    std::string cancel;

    bool operator==(const PauseNowPrompt&) const = default;
};

// Asked before a video being sent is stopped at once; none for photos and for a video that is
// already finalizing.
std::optional<PauseNowPrompt> pauseNowPrompt(const UploadQueueState& state);

// The sign-out confirmation's detail while files are being checked or sent (signing out pauses
// them); none otherwise.
std::optional<std::string> pauseNote(const UploadQueueState& state);

struct QuitPrompt {
    std::string message;
    std::string detail;
    std::string keep;
    std::string quit;

    bool operator==(const QuitPrompt&) const = default;
};

// Asked on quit while files are being checked, sent or confirmed; none when quitting loses
// nothing.
std::optional<QuitPrompt> quitPrompt(const UploadQueueState& state, const Text::Locale& locale);
std::optional<QuitPrompt> quitPrompt(const std::optional<UploadQueueState>& state,
                                     const Text::Locale& locale);
// The question asked on quit, once what it asked about ended while it was up: quitting loses
// nothing now.
QuitPrompt quitPromptAfterUploads();

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::DotTone> {
    using T = UploadPresenter::DotTone;
    static constexpr std::array cases{
        std::pair{T::accent, std::string_view("accent")},
        std::pair{T::warning, std::string_view("warning")},
    };
};

} // namespace korvane
