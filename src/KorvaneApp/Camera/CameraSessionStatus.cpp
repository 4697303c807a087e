/*
 * Gathers what the camera reports about itself into one plain record per page: the information
 * page, the controls page and the endpoint diagnostics. The information and controls reads start
 * children of a task group, let each fill its own optional slot, wait for the group, and then
 * build the result from whatever arrived. A slot still empty means the camera gave nothing for it,
 * and the matching part of the result is left out. The diagnostics instead share one listing task,
 * kept in the session, between callers. The slots must outlive their group, so they are declared
 * before it and read after waitAll.
 */
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Camera/CameraGather.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// The parts controlsOnStrand asks for, in this order. A part missing here is not read, even if
// endpointPath knows it.
constexpr std::array cameraFileNameParts{CameraFileNamePart::usersetting1, CameraFileNamePart::usersetting2,
                                         CameraFileNamePart::movieindex,
                                         CameraFileNamePart::movieuserdefined};

// The numbered parts of movie file names are read as a number with its range, the other body
// functions as a text with the texts the camera accepts.
bool isRangeKey(const std::string& key) {
    // Membership in cameraFunctionRangeKeys alone decides how a key is read:
    // "filename/movies/reelnum" is in it and is read as a number, "beep" is not and is read as a
    // text.
    const auto& keys = cameraFunctionRangeKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Starts `read` as a child of `wave`; what it gives, a value or none, lands in `slot`, which
// outlives the wave.
template <class T>
void startRead(TaskGroup<void>& wave, std::optional<T>& slot, Async<std::optional<T>> read) {
    // The child holds the slot by reference but owns the read, which is moved in. The lambda is
    // mutable because awaiting the captured read needs it non-const. Each child is given a slot of
    // its own, so children do not write over each other.
    wave.spawn([&slot, read = std::move(read)]() mutable -> Async<void> { slot = co_await read; });
}

// A list that was not read and a list without storages both give an empty vector, so callers
// cannot tell the two apart. The camera's order is kept.
std::vector<CameraStorageSummary> storageSummaries(const std::optional<CCAPIStorageList>& list) {
    std::vector<CameraStorageSummary> storages;
    if (!list) {
        return storages;
    }
    for (const CCAPIStorage& storage : list->storageList) {
        storages.push_back({.name = storage.name,
                            .maxSizeBytes = storage.maxSize,
                            .freeSizeBytes = storage.spaceSize,
                            .contentsCount = storage.contentsNumber,
                            .accessCapability = storage.accessCapability});
    }
    return storages;
}

// The battery the information page reports: from the list the camera's own ("camera"), else its
// first; without a listed one, the single battery's answer.
struct BatteryFacts {
    std::string level;
    std::string kind;
    std::string quality;
};

// With the positions "x" and "camera" the second item is chosen, with "x" and "y" the first. An
// empty list counts as no list and falls through to the single battery; with neither, the result
// is none.
std::optional<BatteryFacts> chosenBattery(const std::optional<CCAPIBatteryList>& list,
                                          const std::optional<CCAPIBattery>& battery) {
    if (list && !list->batteryList.empty()) {
        const auto& items = list->batteryList;
        auto own = std::find_if(items.begin(), items.end(),
                                [](const CCAPIBatteryListItem& item) { return item.position == "camera"; });
        // front() relies on the check above that the list is not empty.
        const CCAPIBatteryListItem& item = own != items.end() ? *own : items.front();
        return BatteryFacts{item.level, item.kind, item.quality};
    }
    if (battery) {
        return BatteryFacts{battery->level, battery->kind, battery->quality};
    }
    return std::nullopt;
}

// One body function as read: a text setting or a numbered range, or neither when the read gave
// nothing.
struct FunctionRead {
    // The key without its "functions/" prefix; controlsDataOf files the value under it.
    std::string key;
    std::optional<CCAPISettingValue<std::string>> text;
    std::optional<CCAPIMovieNumber> number;
};

} // namespace

// This and the next two entry points only pass their OnStrand counterpart to isolated, so a change
// to what is read belongs in the counterpart.
Async<CameraInfoData> CameraSession::info() {
    return isolated(&CameraSession::infoOnStrand);
}

Async<CameraDiagnosticsData> CameraSession::endpointDiagnostics() {
    return isolated(&CameraSession::endpointDiagnosticsOnStrand);
}

Async<CameraControlsData> CameraSession::controls() {
    return isolated(&CameraSession::controlsOnStrand);
}

// Without a client the answer is plainly false, so callers need no connection check of their own
// first. The endpoint is taken by value because a coroutine's reference parameter could dangle
// once it suspends.
Async<bool> CameraSession::advertises(std::string endpoint) {
    // The local copy keeps the client alive across the await, even if the session lets go of
    // client_ meanwhile.
    const std::shared_ptr<CameraClient> client = client_;
    if (!client) {
        co_return false;
    }
    co_return co_await client->supports(std::move(endpoint));
}

// Reads in two waves, six endpoints and then four, and fills the record only after both are done.
// The second wave starts once the first has finished, so no more than six of these reads run at a
// time.
Async<CameraInfoData> CameraSession::infoOnStrand() {
    const std::shared_ptr<CameraClient> client = requireClientOnStrand();

    // These slots stand outside the block of their group because the children write to them by
    // reference.
    std::optional<CCAPIBatteryList> batteryList;
    std::optional<CCAPIBattery> battery;
    std::optional<CCAPITemperature> temperature;
    std::optional<CCAPIStorageList> storage;
    std::optional<CCAPIRecordable> recordable;
    std::optional<CCAPIDateTime> dateTime;
    {
        TaskGroup<void> wave(&executor());
        // The list and the single battery are both read here; which of them counts is settled
        // later by chosenBattery.
        startRead(wave, batteryList, readIfAdvertised<CCAPIBatteryList>("devicestatus/batterylist", [client] {
                      return client->batteryList();
                  }));
        startRead(wave, battery,
                  readOptional<CCAPIBattery>("devicestatus/battery", [client] { return client->battery(); }));
        startRead(wave, temperature, readOptional<CCAPITemperature>("devicestatus/temperature", [client] {
                      return client->temperature();
                  }));
        startRead(wave, storage, readOptional<CCAPIStorageList>("devicestatus/storage", [client] {
                      return client->storage();
                  }));
        startRead(wave, recordable,
                  readOptional<CCAPIRecordable>("shooting/information/recordable",
                                                [client] { return client->recordable(); }));
        startRead(wave, dateTime,
                  readOptional<CCAPIDateTime>("functions/datetime", [client] { return client->dateTime(); }));
        // Until this returns, children may still be writing to the slots, so nothing may read them
        // earlier.
        co_await wave.waitAll();
    }

    std::optional<CCAPILens> lens;
    std::optional<CCAPICurrentStorage> currentStorage;
    std::optional<CCAPICurrentDirectory> currentDirectory;
    std::optional<CCAPIPowerZoomStatus> powerZoom;
    {
        TaskGroup<void> wave(&executor());
        startRead(wave, lens,
                  readIfAdvertised<CCAPILens>("devicestatus/lens", [client] { return client->lens(); }));
        startRead(wave, currentStorage,
                  readIfAdvertised<CCAPICurrentStorage>("devicestatus/currentstorage",
                                                        [client] { return client->currentStorage(); }));
        startRead(wave, currentDirectory,
                  readIfAdvertised<CCAPICurrentDirectory>("devicestatus/currentdirectory",
                                                          [client] { return client->currentDirectory(); }));
        startRead(wave, powerZoom,
                  readIfAdvertised<CCAPIPowerZoomStatus>("devicestatus/powerzoomstatus",
                                                         [client] { return client->powerZoomStatus(); }));
        co_await wave.waitAll();
    }

    CameraInfoData data;
    // This is a copy, so the lens set below does not change the session's own device_. Without a
    // device the summary has its defaults, such as port 0.
    data.device = device_.value_or(CameraDeviceSummary{});
    // The lens just read replaces the one noted in the device summary. If the read gave no name or
    // an empty one, the noted lens stays.
    if (lens && lens->name && !lens->name->empty()) {
        data.device.lens = lens->name;
    }
    if (const auto chosen = chosenBattery(batteryList, battery)) {
        data.batteryLevel = Text::nonEmpty(chosen->level);
        data.batteryKind = Text::nonEmpty(chosen->kind);
        data.batteryQuality = Text::nonEmpty(chosen->quality);
    }
    if (temperature) {
        data.temperatureStatus = temperature->status;
    }
    data.storages = storageSummaries(storage);
    if (recordable) {
        data.recordable = CameraRecordable{recordable->stillImage, recordable->movieDuration};
    }
    if (dateTime) {
        data.dateTime = Text::nonEmpty(dateTime->datetime);
    }
    // Set only from an answer, so a lens read that gave nothing does not pass for a camera without
    // a lens.
    if (lens) {
        data.lensMounted = lens->mount;
    }
    if (currentStorage) {
        data.recordingStorage = Text::nonEmpty(currentStorage->name);
    }
    if (currentDirectory) {
        data.recordingDirectory = Text::nonEmpty(currentDirectory->name);
    }
    // An answer whose equip tests false is dropped here, so the page gets no power zoom status.
    // CameraSession::powerZoomData passes the status on without this test.
    if (powerZoom && powerZoom->equip) {
        data.powerZoom = cameraPowerZoomStatus(*powerZoom);
    }
    co_return data;
}

// The first call starts the listing and stores its task in diagnostics_; calls made while it runs,
// or after it succeeded, await that same task for as long as it stays stored.
Async<CameraDiagnosticsData> CameraSession::endpointDiagnosticsOnStrand() {
    const std::shared_ptr<CameraClient> client = requireClientOnStrand();
    // Remembered before the await, because the session may have moved on by the time the listing
    // ends.
    const std::int64_t session = session_;
    // There is no await between this check and the assignment, so two callers on the strand cannot
    // both start a listing.
    if (!diagnostics_) {
        diagnostics_ = detached([client]() -> Async<std::vector<CameraEndpointSummary>> {
            co_return summarizeCameraEndpoints(co_await client->listEndpoints());
        });
    }
    // A copy of the task, so that this call still has it if diagnostics_ is reset during the wait,
    // and can compare against it afterwards.
    const Task<std::vector<CameraEndpointSummary>> listing = *diagnostics_;
    std::exception_ptr failure;
    try {
        std::vector<CameraEndpointSummary> endpoints = co_await listing;
        co_return CameraDiagnosticsData{.apiVersion = device_ ? device_->apiVersion : std::nullopt,
                                        .endpoints = std::move(endpoints)};
    } catch (...) {
        // The exception is carried out of the handler so that the clean-up below comes first and
        // the caller still gets the original failure.
        failure = std::current_exception();
    }
    // A failed listing is not kept, so the next call asks the camera again; a later session's
    // own listing is left alone.
    if (session_ == session && diagnostics_ && *diagnostics_ == listing) {
        // Several callers may wait on the same failed listing. The first one back clears it, and
        // the task comparison keeps the others from clearing a retry begun since then in the same
        // session.
        diagnostics_.reset();
    }
    std::rethrow_exception(failure);
}

namespace {

using FileNamePartRead = std::pair<CameraFileNamePart, std::optional<std::string>>;

// What the controls page reads of the camera, each none when the camera does not give it.
struct ControlsReads {
    std::optional<std::string> ownerName;
    std::optional<std::string> author;
    std::optional<std::string> copyright;
    std::optional<std::string> nickname;
    std::optional<CCAPIDateTime> dateTime;
    std::optional<CCAPIStorageList> storage;
    // Holds an entry for each key asked, including those whose read gave nothing; controlsDataOf
    // passes over these.
    std::vector<FunctionRead> functions;
    std::vector<FileNamePartRead> fileNames;
    bool canCreateDirectory = false;
};

// The body functions of `keys`, four at a time.
Async<std::vector<FunctionRead>> readBodyFunctions(std::shared_ptr<CameraSession> self,
                                                   std::shared_ptr<CameraClient> client,
                                                   std::vector<std::string> keys) {
    if (keys.empty()) {
        co_return std::vector<FunctionRead>{};
    }
    // The coroutine reaches self and client through its closure, which must not go away while it
    // is suspended. The named object stays in this frame until the gather below has ended.
    std::function<Async<FunctionRead>(std::string)> readFunction =
        [self, client](std::string key) -> Async<FunctionRead> {
        // The key is set before the read, so the entry can be matched to its function whatever
        // order the reads finish in.
        FunctionRead read{.key = key};
        const std::string endpoint = "functions/" + key;
        // At most one of number and text is filled: "filename/movies/clipnum" goes to
        // movieFileNumber, "fanmode" to functionValue.
        if (isRangeKey(key)) {
            read.number = co_await self->readOptional<CCAPIMovieNumber>(
                endpoint, [client, key] { return client->movieFileNumber(key); });
        } else {
            read.text = co_await self->readOptional<CCAPISettingValue<std::string>>(
                endpoint, [client, key] { return client->functionValue(key); });
        }
        co_return read;
    };
    co_return co_await gatherLimited<FunctionRead, std::string>(std::move(keys), 4, readFunction);
}

// The file name parts of `parts`, four at a time.
Async<std::vector<FileNamePartRead>> readFileNameParts(std::shared_ptr<CameraSession> self,
                                                       std::shared_ptr<CameraClient> client,
                                                       std::vector<CameraFileNamePart> parts) {
    if (parts.empty()) {
        co_return std::vector<FileNamePartRead>{};
    }
    std::function<Async<FileNamePartRead>(CameraFileNamePart)> readPart =
        [self, client](CameraFileNamePart part) -> Async<FileNamePartRead> {
        // The part travels with its text, so the result does not depend on position. Its
        // endpointPath already starts with "functions/", unlike the body function keys, which get
        // that prefix added.
        co_return FileNamePartRead(
            part, co_await self->readOptional<std::string>(std::string(endpointPath(part)), [client, part] {
                return client->fileNamePart(part);
            }));
    };
    co_return co_await gatherLimited<FileNamePartRead, CameraFileNamePart>(std::move(parts), 4, readPart);
}

// Plain conversion without awaits. Functions and file name parts that were not read get no map
// entry at all, rather than an empty one.
CameraControlsData controlsDataOf(const ControlsReads& reads) {
    CameraControlsData data;
    // A name that was read gives a snapshot even if the text is empty; only a missing read gives
    // none. The ability stays empty because these reads bring a text and no list of choices.
    const auto snapshot = [](const std::optional<std::string>& text) -> std::optional<CameraSettingSnapshot> {
        if (!text) {
            return std::nullopt;
        }
        return CameraSettingSnapshot{.value = CameraValue::string(*text), .ability = {}};
    };
    data.ownerName = snapshot(reads.ownerName);
    data.author = snapshot(reads.author);
    data.copyright = snapshot(reads.copyright);
    data.nickname = snapshot(reads.nickname);
    if (reads.dateTime) {
        data.dateTime = Text::nonEmpty(reads.dateTime->datetime);
    }
    for (const FunctionRead& read : reads.functions) {
        if (read.text) {
            data.functions[read.key] =
                CameraSettingSnapshot::stringSetting(read.text->value, read.text->ability);
        }
        if (read.number) {
            // The value is published even when the camera gives no ability; min, max and step then
            // keep their defaults.
            CameraRangeSetting range{.value = read.number->value};
            if (const auto& ability = read.number->ability) {
                range.min = ability->min;
                range.max = ability->max;
                range.step = ability->step;
            }
            data.functionRanges[read.key] = range;
        }
    }
    for (const auto& [part, text] : reads.fileNames) {
        if (text) {
            data.fileNameParts[part] = *text;
        }
    }
    data.canCreateDirectory = reads.canCreateDirectory;
    data.storages = storageSummaries(reads.storage);
    return data;
}

} // namespace

// Works out first which functions and file name parts the camera lists, then reads the names, date
// and storages in one wave, and last the functions and the parts, each in its own gather.
Async<CameraControlsData> CameraSession::controlsOnStrand() {
    const std::shared_ptr<CameraClient> client = requireClientOnStrand();

    // What the camera lists, asked one after the other; nothing is sent for it.
    std::vector<std::string> keys;
    // Going through pointers avoids copying the two key lists. Text keys come first, then range
    // keys, and keys the camera does not list are left out here.
    for (const auto* list : {&cameraFunctionKeys(), &cameraFunctionRangeKeys()}) {
        for (const std::string& key : *list) {
            if (co_await advertises("functions/" + key)) {
                keys.push_back(key);
            }
        }
    }
    std::vector<CameraFileNamePart> parts;
    for (const CameraFileNamePart part : cameraFileNameParts) {
        if (co_await advertises(std::string(endpointPath(part)))) {
            parts.push_back(part);
        }
    }

    ControlsReads reads;
    {
        TaskGroup<void> wave(&executor());
        // The pointers lead into reads, which must therefore stay in place until the wave has
        // ended.
        const std::pair<CameraIdentityField, std::optional<std::string>*> names[] = {
            {CameraIdentityField::ownername, &reads.ownerName},
            {CameraIdentityField::author, &reads.author},
            {CameraIdentityField::copyright, &reads.copyright},
            {CameraIdentityField::nickname, &reads.nickname},
        };
        for (const auto& [field, slot] : names) {
            // The field is copied into the lambda because the read may run after this loop has
            // moved on.
            startRead(wave, *slot,
                      readOptional<std::string>("functions/registeredname/" + std::string(rawValue(field)),
                                                [client, field] { return client->identity(field); }));
        }
        startRead(wave, reads.dateTime,
                  readOptional<CCAPIDateTime>("functions/datetime", [client] { return client->dateTime(); }));
        startRead(wave, reads.storage, readOptional<CCAPIStorageList>("devicestatus/storage", [client] {
                      return client->storage();
                  }));
        co_await wave.waitAll();
    }

    // The helpers are free functions that suspend, so they get an owning pointer that keeps the
    // session alive. This needs the session to be held by a shared_ptr.
    const std::shared_ptr<CameraSession> self = shared_from_this();
    // The two gathers follow one another, so their limits do not add up: four of these reads at a
    // time, not eight.
    reads.functions = co_await readBodyFunctions(self, client, std::move(keys));
    reads.fileNames = co_await readFileNameParts(self, client, std::move(parts));
    // Taken from the camera's listing alone; no directory is created to find out.
    reads.canCreateDirectory = co_await advertises("functions/directory/createdirectory");
    co_return controlsDataOf(reads);
}

} // namespace korvane
