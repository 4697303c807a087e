#include "Media/PlayableProbe.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Media/detail/VideoSupport.h"

namespace korvane {

bool PlayableProbe::readPlayable(const std::string& address, const std::function<bool()>& shouldStop) {
    // The address may carry a signature in its query: the error names no address.
    return detail::VideoSupport::shared().entryPoints("The video").readPlayable(address, shouldStop);
}

Async<bool> PlayableProbe::playable(std::string address) {
    TaskHandle task = currentTask();
    const bool answer = co_await WorkerPool::shared().run(
        [address, task] { return readPlayable(address, [task] { return task.isCancelled(); }); });
    if (task.isCancelled()) {
        throw CancellationError();
    }
    co_return answer;
}

} // namespace korvane
