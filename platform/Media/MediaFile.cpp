#include "Media/MediaFile.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Media/detail/VideoSupport.h"

namespace korvane {

MediaFacts MediaFile::readFacts(const std::string& path) {
    return detail::VideoSupport::shared().entryPoints(path).readFacts(path);
}

VideoFrame MediaFile::readFrame(const std::string& path, double seconds) {
    return detail::VideoSupport::shared().entryPoints(path).readFrame(path, seconds);
}

void MediaFile::writeAudioM4A(const std::string& source, const std::string& destination, double startSeconds,
                              double endSeconds, const std::function<bool()>& shouldStop) {
    detail::VideoSupport::shared().entryPoints(source).writeAudioM4A(source, destination, startSeconds,
                                                                     endSeconds, shouldStop);
}

Async<MediaFacts> MediaFile::facts(std::string path) {
    co_return co_await WorkerPool::shared().run([path] { return readFacts(path); });
}

Async<VideoFrame> MediaFile::frame(std::string path, double seconds) {
    co_return co_await WorkerPool::shared().run([path, seconds] { return readFrame(path, seconds); });
}

Async<void> MediaFile::exportAudioM4A(std::string source, std::string destination, double startSeconds,
                                      double endSeconds) {
    // The worker cannot be interrupted; it asks the task that wanted the export between packets.
    TaskHandle task = currentTask();
    co_await WorkerPool::shared().run([source, destination, startSeconds, endSeconds, task] {
        writeAudioM4A(source, destination, startSeconds, endSeconds, [task] { return task.isCancelled(); });
    });
}

} // namespace korvane
