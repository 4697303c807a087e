#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadItems.h"
#include "KorvaneTransfer/model/UploadSource.h"
#include "KorvaneTransfer/persistence/JSONFileWriter.h"
#include "Text/TimeZone.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The name of one run of adds, stored for each batch the run produced.
struct UploadLabel {
    std::string groupId; // the run's id, shared by all its batches
    std::string label;
    UploadSource source = UploadSource::files;
    std::string startedAt; // ISO-8601
    std::optional<std::vector<std::string>> sources;
    std::optional<std::string> accountId;

    bool operator==(const UploadLabel&) const = default;
    // Equal for the file's purpose: absent sources count as an empty list.
    bool sameLabel(const UploadLabel& other) const;

    OrderedJSON::Object json() const;
    static std::optional<UploadLabel> fromJSON(const OrderedJSON& json);
};

// The labels of recent batches, kept across launches in one small file. Entries read from the
// file keep keys this version does not know until their batch is recorded again. Any thread may
// call any operation.
class UploadLabelsStore final {
public:
    // Without a path the store lives in memory only. The clock and executor drive the debounced
    // writer and must outlive the store.
    UploadLabelsStore(std::optional<std::string> path, Clock::Duration debounce,
                      JSONFileWriter::ErrorHandler onError, Clock& clock, Executor& executor);
    ~UploadLabelsStore();
    UploadLabelsStore(const UploadLabelsStore&) = delete;
    UploadLabelsStore& operator=(const UploadLabelsStore&) = delete;

    void load();
    std::optional<UploadLabel> label(const std::string& batchId) const;
    std::vector<std::string> batchIds(const std::string& groupId) const;
    void record(const UploadLabel& label, const std::vector<std::string>& batchIds);
    void remove(const std::vector<std::string>& batchIds);
    // Entries 30 days old or more, or with a start that does not read, go unless `keep` holds
    // them; `keep` is called without the store's lock.
    void prune(double nowMilliseconds,
               const std::function<bool(const std::string&, const UploadLabel&)>& keep);
    Async<void> flush();
    void close();

private:
    struct Entry {
        UploadLabel label;
        OrderedJSON::Object json;
    };
    struct State {
        std::vector<std::string> order;
        std::map<std::string, Entry> entries;
    };

    static State read(const std::string& path);
    void save();

    std::shared_ptr<JSONFileWriter> writer_;
    mutable std::mutex lock_;
    State state_;
};

// One earlier upload: a labelled run, or a batch without a label.
struct EarlierUpload {
    UploadHistoryGroup group;
    std::vector<std::string> batchIds; // distinct, in the order first met
    UploadItems items;                 // shared with the list they were grouped from

    bool operator==(const EarlierUpload&) const = default;
};

// The earlier items grouped by run, newest start first.
std::vector<EarlierUpload> earlierUploads(const UploadItems& items, const Text::TimeZone& timeZone,
                                          const UploadLabelsStore& labels);

} // namespace korvane
