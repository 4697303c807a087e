#pragma once

#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// The batch the user's current adds belong to (the session) and the halves' batches behind it:
// which of the halves' batches the session has taken in, which ended ones are no longer its
// own, and the session's label as the labels store keeps it for the history.
class HubBatches {
public:
    struct Context {
        std::shared_ptr<UploadLabelsStore> labels;
        std::function<std::optional<TransferHubAccount>()> account;
        std::function<std::chrono::system_clock::time_point()> now;
        Text::Locale locale;
    };
    explicit HubBatches(Context context);

    std::optional<HubSession>& session() { return session_; }
    const std::optional<HubSession>& session() const { return session_; }
    // Whether the half's current batch belongs to the session.
    bool holds(const UploadQueueState& state) const;
    bool holdsBatch(const std::string& batchId) const;

    // Takes in the halves' current batches: one that starts while the session is busy joins it,
    // one that starts after it ended begins a session of its own (with its stored label when the
    // history has one), and one found ended without a session is left to the history. True when
    // a new session was adopted.
    bool track(const UploadQueueState& photo, const UploadQueueState& video, bool adding);
    // Whether the session still has work in either half, or an add is under way (`adding`).
    bool busy(const UploadQueueState& photo, const UploadQueueState& video, bool adding) const;
    // A new session for an add; the halves' current batches become earlier uploads.
    void begin(const std::string& label, UploadSource source, const UploadQueueState& photo,
               const UploadQueueState& video);
    // Another add joined the session: its label names the first source "and n more".
    void recordLabel(const std::string& label, UploadSource source);
    // The session ends; its batches stay earlier uploads.
    void end();

private:
    bool adopt(const std::vector<std::string>& batchIds);
    void saveLabel();
    void retireSession();
    std::string nowText() const;

    Context context_;
    std::optional<HubSession> session_;
    std::set<std::string> retired_;
};

} // namespace korvane
