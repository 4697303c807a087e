/*
 * Keeps the list of saved camera connections and the list of cameras found by a network search,
 * and hands both to the publisher as one state after changes. Edits of saved connections go to the
 * store first, and the list is rebuilt from the records it returns. A search reports through
 * callbacks that hop back onto the actor, each carrying the generation number its search began
 * with. Stopping or starting a search moves discoveryGeneration_ on, so reports from an earlier
 * one are dropped.
 */
#include "KorvaneApp/Camera/CameraCatalog.h"

#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraPublisher.h"
#include "Text/Text.h"

#include <algorithm>
#include <utility>

namespace korvane {

std::shared_ptr<CameraCatalog> CameraCatalog::make(CameraConnectionsStore store,
                                                   CameraServiceDependencies dependencies,
                                                   std::shared_ptr<CameraPublisher> publisher,
                                                   Executor& base) {
    // Ownership by a shared pointer is required: startDiscoveryOnStrand takes weak_from_this(),
    // which yields nothing usable otherwise.
    return std::make_shared<CameraCatalog>(Private{}, std::move(store), std::move(dependencies),
                                           std::move(publisher), base);
}

CameraCatalog::CameraCatalog(Private, CameraConnectionsStore store, CameraServiceDependencies dependencies,
                             std::shared_ptr<CameraPublisher> publisher, Executor& base)
    : Actor(base)
    , store_(std::move(store))
    , dependencies_(std::move(dependencies))
    , publisher_(std::move(publisher)) {}

CameraState CameraCatalog::cameras(bool send) {
    return publisher_->cameras(saved_, discovering_, discovered_, send);
}

// ---- saved connections ----

std::vector<SavedCameraConnection>
CameraCatalog::orderedSaved(const std::vector<StoredCameraConnection>& records) {
    // Sorts pointers so the records are neither copied nor moved; they stay valid because
    // `records` is not changed here.
    std::vector<const StoredCameraConnection*> order;
    for (const auto& record : records) {
        order.push_back(&record);
    }
    // Compares lastUsedAt as text, largest first, so the format has to sort in time order. A
    // missing value counts as "" and goes last: "b", none, "c" become "c", "b", none. Equal values
    // keep the store's order.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->raw.string("lastUsedAt").value_or("") > b->raw.string("lastUsedAt").value_or("");
    });
    std::vector<SavedCameraConnection> list;
    for (const auto* record : order) {
        // Only whether there is a password enters the list, not the password itself; an empty one
        // counts as none.
        const auto password = record->raw.string("password");
        list.push_back(SavedCameraConnection{
            .id = record->raw.string("id").value_or(""),
            .host = record->raw.string("host").value_or(""),
            .port = static_cast<int>(record->port()),
            .useTLS = record->useTLS(),
            .username = record->raw.string("username"),
            .hasPassword = password && !password->empty(),
            .model = record->raw.string("model"),
            .lastUsedAt = record->raw.string("lastUsedAt").value_or(""),
        });
    }
    return list;
}

Async<CameraState> CameraCatalog::loadSaved() {
    return isolated(&CameraCatalog::loadSavedOnStrand);
}

CameraState CameraCatalog::loadSavedOnStrand() {
    saved_ = orderedSaved(store_.load());
    return cameras(true);
}

Async<CameraState> CameraCatalog::forgetSaved(std::string id) {
    return isolated(&CameraCatalog::forgetSavedOnStrand, std::move(id));
}

CameraState CameraCatalog::forgetSavedOnStrand(std::string id) {
    // An identifier outside 1 to 300 characters is refused before the store is touched.
    const std::size_t length = Text::graphemeCount(id);
    if (length < 1 || length > 300) {
        throw CameraServiceError::invalidRequest(cameraMessages::notSaved);
    }
    // The record leaves the store first; if that throws, forgetCamera is not called and saved_
    // stays as it was.
    saved_ = orderedSaved(store_.remove(id));
    dependencies_.forgetCamera(id);
    return cameras(true);
}

Async<std::optional<StoredCameraConnection>> CameraCatalog::record(std::string id) {
    return isolated(&CameraCatalog::recordOnStrand, std::move(id));
}

std::optional<StoredCameraConnection> CameraCatalog::recordOnStrand(std::string id) {
    // Reads the store rather than saved_, whose entries lack the password.
    return store_.connection(id);
}

Async<void> CameraCatalog::remember(StoredCameraConnection connection) {
    return isolated(&CameraCatalog::rememberOnStrand, std::move(connection));
}

void CameraCatalog::rememberOnStrand(StoredCameraConnection connection) {
    saved_ = orderedSaved(store_.save(connection));
    cameras(false);
}

// ---- discovery ----

Async<void> CameraCatalog::stopDiscovery() {
    return isolated(&CameraCatalog::stopDiscoveryOnStrand);
}

Async<void> CameraCatalog::stopDiscoveryOnStrand() {
    // All fields change before the wait below. Reports still on their way no longer match the
    // generation, and a second stop arriving meanwhile finds discovery_ empty and does not stop
    // the same search again. The cameras already found stay listed.
    ++discoveryGeneration_;
    std::shared_ptr<CameraDiscovering> running = std::exchange(discovery_, nullptr);
    discovering_ = false;
    cameras(false);
    if (running) {
        co_await running->stop();
    }
}

Async<CameraState> CameraCatalog::startDiscovery() {
    return isolated(&CameraCatalog::startDiscoveryOnStrand);
}

Async<CameraState> CameraCatalog::startDiscoveryOnStrand() {
    co_await stopDiscoveryOnStrand();
    discovered_.clear();
    discovering_ = true;
    // Stopping has already raised the number once, so from 4 it goes to 5 and then to 6. Reports
    // carrying 6 count until the next stop makes it 7.
    const std::int64_t generation = ++discoveryGeneration_;
    std::shared_ptr<CameraDiscovering> discovery = dependencies_.makeDiscovery();
    discovery_ = discovery;
    cameras(true);
    // The catalog owns the search, so callbacks holding a strong pointer back to it could keep
    // both alive for good.
    std::weak_ptr<CameraCatalog> weak = weak_from_this();
    co_await discovery->start(
        [weak, generation](FoundCamera camera) {
            if (auto self = weak.lock()) {
                // The callback returns without waiting; the list is changed later, in the actor's
                // turn.
                self->detached([self, camera = std::move(camera), generation]() -> Async<void> {
                    co_await self->isolated(&CameraCatalog::addDiscovered, camera, generation);
                });
            }
        },
        [weak, generation]() {
            if (auto self = weak.lock()) {
                self->detached([self, generation]() -> Async<void> {
                    co_await self->isolated(&CameraCatalog::finishDiscovery, generation);
                });
            }
        });
    // Cameras may have been added, or the search finished, while start was awaited, so the state
    // is built afresh.
    co_return cameras(false);
}

Async<CameraState> CameraCatalog::endDiscovery() {
    return isolated(&CameraCatalog::endDiscoveryOnStrand);
}

Async<CameraState> CameraCatalog::endDiscoveryOnStrand() {
    co_await stopDiscoveryOnStrand();
    co_return cameras(true);
}

void CameraCatalog::addDiscovered(FoundCamera camera, std::int64_t generation) {
    if (generation != discoveryGeneration_) {
        return;
    }
    // Host and port together identify a camera, so one host with two ports gives two entries. The
    // first report wins, and a repeat publishes nothing.
    const bool known = std::any_of(discovered_.begin(), discovered_.end(), [&](const FoundCamera& found) {
        return found.host == camera.host && found.port == camera.port;
    });
    if (known) {
        return;
    }
    discovered_.push_back(std::move(camera));
    cameras(true);
}

void CameraCatalog::finishDiscovery(std::int64_t generation) {
    if (generation != discoveryGeneration_) {
        return;
    }
    // The generation stays the same, so a camera reported by this search but handled after its end
    // is still added. Dropping discovery_ leaves a later stop nothing to call.
    discovering_ = false;
    discovery_.reset();
    cameras(true);
}

// ---- shutting down ----

Async<void> CameraCatalog::shutdown() {
    return isolated(&CameraCatalog::shutdownOnStrand);
}

Async<void> CameraCatalog::shutdownOnStrand() {
    // The search is stopped before the detached work is waited for, so reports still queued find a
    // newer generation and return without changing anything.
    co_await stopDiscoveryOnStrand();
    co_await detachedWork().shutdown();
}

} // namespace korvane
