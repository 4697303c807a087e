#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneCore/assistant/AssistantTurnLocation.h"
#include "Observation/Observable.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace korvane {

class PreferenceStore;

// Whether the assistant's turns carry the user's location, and the latest fix to send. The
// switch is stored under "assistantLocationSharing" (missing reads off). While it is on, a fix
// 300 s old or older is fetched anew when a turn asks; a turn waits at most 3 s for a fetch, which
// goes on afterwards and serves later turns. One per chat session, made shared (its fetch holds it
// weakly). GUI thread only.
class ChatLocationSharing : public std::enable_shared_from_this<ChatLocationSharing> {
public:
    using Date = std::chrono::system_clock::time_point;

    enum class Status { off, locating, ready, denied, unavailable };

    // The answer of one fetch.
    struct LocateResult {
        enum class Case { located, denied, unavailable };
        Case result = Case::unavailable;
        double latitude = 0;
        double longitude = 0;
        std::optional<double> accuracy; // horizontal, metres
        Date at;                        // the fix's own time stamp

        static LocateResult located(double latitude, double longitude, std::optional<double> accuracy,
                                    Date at) {
            return {Case::located, latitude, longitude, accuracy, at};
        }
        static LocateResult denied() { return {Case::denied, 0, 0, std::nullopt, {}}; }
        static LocateResult unavailable() { return {Case::unavailable, 0, 0, std::nullopt, {}}; }
    };

    // Obtains one location on the GUI thread; a failure counts as `unavailable`.
    using Locate = std::function<Async<LocateResult>()>;
    using Now = std::function<Date()>;

    // A location service that blocks until it answers: given the time limit and whether the
    // fetch has been cancelled meanwhile.
    using BlockingLocate =
        std::function<LocateResult(std::chrono::milliseconds limit, const std::function<bool()>& cancelled)>;
    // `locate` on a worker thread with the system's 12-second limit, told when the fetch is
    // cancelled; how the desktop's location service is reached.
    static Locate offGuiThread(BlockingLocate locate);

    static constexpr std::string_view defaultsKey = "assistantLocationSharing";
    static constexpr std::chrono::seconds systemTimeLimit{12};
    static constexpr std::chrono::seconds maxFixAge{300};
    static constexpr std::chrono::seconds turnWait{3};

    // `clock` times the turn's wait; `now` dates the fixes.
    ChatLocationSharing(PreferenceStore& defaults, Locate locate, Now now, Clock& clock);
    ChatLocationSharing(const ChatLocationSharing&) = delete;
    ChatLocationSharing& operator=(const ChatLocationSharing&) = delete;
    ~ChatLocationSharing();

    // Observed.
    Status status() const { return status_.get(); }
    const std::optional<AssistantTurnLocation>& latestFix() const { return latestFix_.get(); }
    std::optional<Date> fixDate() const { return fixDate_; }

    // The switch as a control shows it: on unless off or denied. Writing it stores it; off forgets
    // the fix, on starts a fetch.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // The switch is on, or a refusal is waiting to be dismissed.
    bool isActive() const { return status() != Status::off; }
    bool hasFreshFix() const;
    bool isFetching() const;

    // Whether a fresh fix is held; starts a fetch when none is and none runs.
    bool refreshIfNeeded();
    // Starts a fetch, replacing a running one.
    void refresh();
    // The location to send with a turn: none while off or denied; otherwise the fix held after
    // waiting up to 3 s for a running fetch (possibly none, possibly old).
    Async<std::optional<AssistantTurnLocation>> locationForTurn();
    void stopLocating();
    void clearDenied();
    // Folds a fetch's answer into the state; ignored while off or denied.
    void apply(const LocateResult& result);

private:
    void cancelFetch();
    void forgetFix();

    Observable<Status> status_;
    Observable<std::optional<AssistantTurnLocation>> latestFix_;
    std::optional<Date> fixDate_;
    Task<void> refreshTask_;
    bool fetching_ = false;
    PreferenceStore& defaults_;
    Locate locate_;
    Now now_;
    Clock& clock_;
};

} // namespace korvane
