#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

namespace korvane {

// Which of its states a queue is in, as the uploads page and every smaller surface show it; the
// hub decides on it too (the automatic start, the moment a batch has finished).
enum class UploadQueueView {
    empty,
    checking,
    ready,
    nothingNew,
    blockedStorage,
    blockedCheck,
    connecting,
    uploading,
    finishing,
    pausing,
    paused,
    videosWaiting,
    signedOut,
    stopped,
    done,
    doneIssues,
};

// The view of a queue state. A stop shows unless files are still being sent (then the phase's
// view shows) or the queue is also blocked with files ready (then the block shows).
UploadQueueView uploadQueueView(const UploadQueueState& state);

template <> struct RawValues<UploadQueueView> {
    using V = UploadQueueView;
    static constexpr std::array cases{
        std::pair{V::empty, std::string_view("empty")},
        std::pair{V::checking, std::string_view("checking")},
        std::pair{V::ready, std::string_view("ready")},
        std::pair{V::nothingNew, std::string_view("nothing-new")},
        std::pair{V::blockedStorage, std::string_view("blocked-storage")},
        std::pair{V::blockedCheck, std::string_view("blocked-check")},
        std::pair{V::connecting, std::string_view("connecting")},
        std::pair{V::uploading, std::string_view("uploading")},
        std::pair{V::finishing, std::string_view("finishing")},
        std::pair{V::pausing, std::string_view("pausing")},
        std::pair{V::paused, std::string_view("paused")},
        std::pair{V::videosWaiting, std::string_view("videos-waiting")},
        std::pair{V::signedOut, std::string_view("signed-out")},
        std::pair{V::stopped, std::string_view("stopped")},
        std::pair{V::done, std::string_view("done")},
        std::pair{V::doneIssues, std::string_view("done-issues")},
    };
};

} // namespace korvane
