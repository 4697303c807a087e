#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include "Concurrency/ByteBudget.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/WorkerPool.h"
#include "Defaults/FileReplacement.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Widgets/CachedGETSession.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/URLCache.h"
#include "Networking/URLSession.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace korvane {

namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What the owner file says; none when there is no file or it cannot be read, which counts as an
// owner nobody can be.
std::optional<RemoteImagePipeline::Owner> readOwner(const std::filesystem::path& path) {
    auto text = readText(path);
    if (!text) {
        return std::nullopt;
    }
    try {
        auto json = OrderedJSON::parse(*text);
        auto* object = json.objectValue();
        if (!object) {
            return std::nullopt;
        }
        auto environment = object->string("environment");
        if (!environment) {
            return std::nullopt;
        }
        RemoteImagePipeline::Owner owner{object->string("account"), *environment};
        return owner;
    } catch (...) {
        // An unreadable owner file means a cache of unknown owner, which is not used.
        return std::nullopt;
    }
}

void writeOwner(const std::filesystem::path& path, const RemoteImagePipeline::Owner& owner) {
    OrderedJSON::Object object;
    object.setValue("account", owner.accountID ? OrderedJSON(*owner.accountID) : OrderedJSON(nullptr));
    object.setValue("environment", OrderedJSON(owner.environment));
    try {
        replaceFile(path, OrderedJSON::fileData(OrderedJSON(std::move(object))), 0600);
    } catch (const FileFailure&) {
        // Unrecorded, the next start purges once more: safe, only slower.
    }
}

// Removes folders a purge renamed aside, now or left by a run that ended before it could.
void removeAside(const std::filesystem::path& cacheDirectory) {
    std::error_code error;
    const std::string prefix = cacheDirectory.filename().string() + ".purged-";
    for (auto it = std::filesystem::directory_iterator(cacheDirectory.parent_path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

} // namespace

struct RemoteImagePipeline::State : std::enable_shared_from_this<State> {
    Configuration configuration;
    LRUCache<std::string, Image> memory;
    std::shared_ptr<URLSession> session;
    // Shared with the loads' tasks, which may outlive the pipeline.
    std::shared_ptr<ByteBudget> bodies;
    std::map<std::string, Task<Image>> inflight;
    // Load tasks still alive, given-up ones included: a cancelled load leaves `inflight` at once
    // but runs until its download and decoding hand back.
    std::shared_ptr<std::atomic<std::size_t>> running = std::make_shared<std::atomic<std::size_t>>(0);
    std::map<std::string, std::set<std::uint64_t>> waiters;
    std::uint64_t nextWaiter = 0;
    // Bumped by every purge: a load started before it never stores.
    std::uint64_t generation = 0;
    std::optional<Owner> recordedOwner;
    bool ownerRead = false;
    // The removals of purged folders, on the workers.
    Lifetime removals;

    explicit State(Configuration c)
        : configuration(std::move(c))
        , memory(configuration.memoryCostLimit)
        , bodies(std::make_shared<ByteBudget>(configuration.bodyBytesInFlight)) {
        if (configuration.cacheDirectory.empty()) {
            configuration.cacheDirectory = defaultCacheDirectory();
        }
        if (configuration.userAgent.empty()) {
            configuration.userAgent = "korvane-desktop/" + appVersion();
        }
        session = makeSession();
    }

    std::shared_ptr<URLSession> makeSession() const {
        return CachedGETSession{.directory = configuration.cacheDirectory,
                                .memoryCapacity = configuration.urlMemoryCapacity,
                                .diskCapacity = configuration.urlDiskCapacity,
                                .userAgent = configuration.userAgent,
                                .maximumAnswerSize = maximumDownloadSize(4096)}
            .make();
    }

    void removeWaiter(const std::string& key, std::uint64_t waiter) {
        auto found = waiters.find(key);
        if (found == waiters.end() || !found->second.erase(waiter)) {
            return;
        }
        if (!found->second.empty()) {
            return;
        }
        waiters.erase(found);
        if (auto load = inflight.find(key); load != inflight.end()) {
            load->second.cancel();
            inflight.erase(load);
        }
    }

    // Forgets the key's load when it is still this task's own.
    void finishLoad(const std::string& key) {
        if (auto load = inflight.find(key); load != inflight.end() && load->second.isCurrent()) {
            inflight.erase(load);
        }
    }

    Task<Image> startLoad(std::string url, int maxPixel, std::string key) {
        std::weak_ptr<State> weak = weak_from_this();
        running->fetch_add(1);
        return spawn(GuiThread::executor(),
                     [weak, session = session, bodies = bodies, url = std::move(url), maxPixel,
                      key = std::move(key), generation = generation, running = running]() -> Async<Image> {
                         struct Counted {
                             std::shared_ptr<std::atomic<std::size_t>> running;
                             ~Counted() { running->fetch_sub(1); }
                         } counted{running};
                         auto cleanUp = [&] {
                             if (auto self = weak.lock(); self && !isCancelled()) {
                                 self->finishLoad(key);
                             }
                         };
                         // Room for the longest body the place takes, waited for in turn, from
                         // before the first byte to the end of its decoding, and only the body's
                         // own size once it is whole: however many answers come at once, and
                         // however long they run, they hold no more than the pipeline's bytes in
                         // flight.
                         const std::uint64_t longest = maximumDownloadSize(maxPixel);
                         std::optional<ByteBudget::Lease> held = co_await bodies->awaitLease(longest);
                         if (!held || isCancelled()) {
                             cleanUp();
                             co_return nullptr;
                         }
                         URLSession::Loaded loaded;
                         try {
                             loaded = co_await session->load(
                                 url, {.maximumBodySize = longest, .keepInCache = false});
                             held->trySettle(loaded.answer.body.capacity());
                         } catch (...) {
                             // A failed download shows no image; the next request tries again. A
                             // cancelled one ends the same way: its waiters are told nothing.
                             cleanUp();
                             co_return nullptr;
                         }
                         if (!loaded.answer.head.isSuccess()) {
                             cleanUp();
                             co_return nullptr;
                         }
                         if (isCancelled()) {
                             co_return nullptr;
                         }
                         // Kept on disk only once it decoded, and whatever happens to the load
                         // meanwhile: bytes that are no picture (an error page with a 200) or a
                         // picture beyond its place's limits are fetched anew the next time rather
                         // than read back and refused at every start, and one kept from before that
                         // no longer decodes is dropped.
                         auto decoded = co_await WorkerPool::shared().run(
                             [answer = std::move(loaded.answer), fromCache = loaded.fromCache,
                              cache = session->cache(), url, maxPixel]() -> std::optional<Bitmap> {
                                 std::optional<Bitmap> bitmap = decodeThumbnail(answer.body, maxPixel);
                                 if (bitmap && !fromCache) {
                                     cache->store(url, answer);
                                 } else if (!bitmap && fromCache) {
                                     cache->remove(url);
                                 }
                                 return bitmap;
                             });
                         held->release();
                         auto self = weak.lock();
                         if (!self || isCancelled() || self->generation != generation) {
                             co_return nullptr;
                         }
                         Image image;
                         if (decoded) {
                             image = std::make_shared<const Bitmap>(std::move(*decoded));
                             self->memory.insert(key, image, cost(*image));
                         }
                         self->finishLoad(key);
                         co_return image;
                     });
    }

    // The picture itself scaled to the bucket while it loads, turned upright; never a preview the
    // file embeds. One beyond the limits of a place of its size is refused unread and shows the
    // view's placeholder.
    static std::optional<Bitmap> decodeThumbnail(const std::string& bytes, int maxPixel) {
        return ImageFile::orientedPicture(bytes, {.shownSize = maxPixel, .maxPixels = maximumPixels}).bitmap;
    }

    static std::size_t cost(const Bitmap& bitmap) {
        return static_cast<std::size_t>(bitmap.bytesPerRow()) * static_cast<std::size_t>(bitmap.height);
    }

    void purge() {
        ++generation;
        memory.clear();
        waiters.clear();
        auto loads = std::move(inflight);
        inflight.clear();
        for (auto& [key, load] : loads) {
            load.cancel();
        }
        // The old session's cache refuses whatever its transfers still hand in.
        auto aside = session->cache()->retire();
        session = makeSession();
        if (aside) {
            std::filesystem::path folder = configuration.cacheDirectory;
            removals.spawn([folder]() -> Async<void> {
                co_await WorkerPool::shared().run([folder] { removeAside(folder); });
            });
        }
    }
};

RemoteImagePipeline& RemoteImagePipeline::shared() {
    static auto* pipeline = new RemoteImagePipeline();
    return *pipeline;
}

RemoteImagePipeline::RemoteImagePipeline()
    : RemoteImagePipeline(Configuration{}) {}

RemoteImagePipeline::RemoteImagePipeline(Configuration configuration)
    : state_(std::make_shared<State>(std::move(configuration))) {}

RemoteImagePipeline::~RemoteImagePipeline() {
    for (auto& [key, load] : state_->inflight) {
        load.cancel();
    }
}

int RemoteImagePipeline::bucket(double wanted) {
    if (std::isnan(wanted)) {
        return 256;
    }
    double size = std::ceil(wanted);
    size = std::clamp(size, 256.0, 4096.0);
    int whole = static_cast<int>(size);
    return (whole + 255) / 256 * 256;
}

std::string RemoteImagePipeline::key(std::string_view url, int maxPixel) {
    return std::to_string(maxPixel) + "|" + std::string(url);
}

std::filesystem::path RemoteImagePipeline::defaultCacheDirectory() {
    return std::filesystem::path(DesktopDataPaths::cacheDirectory()) / "RemoteImages";
}

std::filesystem::path RemoteImagePipeline::ownerFile(const std::filesystem::path& cacheDirectory) {
    std::filesystem::path file = cacheDirectory;
    file += ".owner.json";
    return file;
}

RemoteImagePipeline::Image RemoteImagePipeline::cachedImage(const std::string& url, int maxPixel) {
    GuiThread::assertIsolated("RemoteImagePipeline");
    const Image* found = state_->memory.find(key(url, maxPixel));
    return found ? *found : nullptr;
}

Async<RemoteImagePipeline::Image> RemoteImagePipeline::image(std::string url, int maxPixel) {
    GuiThread::assertIsolated("RemoteImagePipeline");
    std::shared_ptr<State> state = state_;
    const std::string k = key(url, maxPixel);
    if (const Image* found = state->memory.find(k)) {
        co_return *found;
    }
    auto load = state->inflight.find(k);
    if (load == state->inflight.end()) {
        load = state->inflight.emplace(k, state->startLoad(url, maxPixel, k)).first;
    }
    Task<Image> task = load->second;
    const std::uint64_t waiter = ++state->nextWaiter;
    state->waiters[k].insert(waiter);

    Image result;
    {
        // Runs on whichever thread cancels; the bookkeeping waits for the GUI thread.
        Executor* main = &GuiThread::executor();
        std::weak_ptr<State> weak = state;
        CancellationCallback onCancel(currentTask(), [main, weak, k, waiter] {
            main->post([weak, k, waiter] {
                if (auto self = weak.lock()) {
                    self->removeWaiter(k, waiter);
                }
            });
        });
        try {
            result = co_await task;
        } catch (...) {
            // A failed load shows no image; the next request tries again. A cancelled waiter
            // ends here too: it must still leave the load's waiters, below.
            result = nullptr;
        }
    }
    state->removeWaiter(k, waiter);
    if (isCancelled()) {
        co_return nullptr;
    }
    co_return result;
}

void RemoteImagePipeline::followOwner(const Owner& owner) {
    GuiThread::assertIsolated("RemoteImagePipeline");
    auto& state = *state_;
    const auto file = ownerFile(state.configuration.cacheDirectory);
    if (!state.ownerRead) {
        // One small file, once per process.
        state.recordedOwner = readOwner(file);
        state.ownerRead = true;
    }
    if (state.recordedOwner == owner) {
        return;
    }
    state.purge();
    state.recordedOwner = owner;
    writeOwner(file, owner);
}

void RemoteImagePipeline::purge() {
    GuiThread::assertIsolated("RemoteImagePipeline");
    state_->purge();
}

std::size_t RemoteImagePipeline::runningLoads() const {
    return state_->running->load();
}

bool RemoteImagePipeline::isLoading(const std::string& key) const {
    return state_->inflight.count(key) > 0;
}

std::size_t RemoteImagePipeline::memoryCost() const {
    return state_->memory.totalCost();
}

std::uint64_t RemoteImagePipeline::peakBodyBytes() const {
    return state_->bodies->peak();
}

} // namespace korvane
