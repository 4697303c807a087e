/*
 * Takes the files attached to a chat message, prepares and uploads each in a task of its own, and
 * keeps the observable list that shows them. `add` lists an item and starts its pipeline: preview,
 * preparation, limit check, then `upload`, which ends in `finishUpload`; a refusal on the way goes
 * through `reject` and takes the item off the list. Prepared files stay in `files_` so that
 * `retry` can upload again without preparing. Tasks may outlive their items, so results find their
 * item by id and are dropped when it is gone.
 */
#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "Imaging/ImageFile.h"
#include "KorvaneClients/assistant/AssistantAttachmentError.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneCore/assistant/AssistantTurnError.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

using Limits = AssistantAttachmentLimits::Rejection;

std::string lowercasedType(const std::optional<std::string>& contentType) {
    // A file without a type gets the empty string, which is neither a picture nor a PDF and is
    // refused by `countOrType`.
    return contentType ? Text::lowercased(*contentType) : std::string();
}

bool isPicture(std::string_view mediaType) {
    return mediaType.starts_with("image/");
}

// The byte limit a refusal for size names: the type's own, a picture's for other pictures.
std::int64_t sizeLimit(std::string_view mediaType) {
    return AssistantAttachmentLimits::maxBytes(mediaType).value_or(AssistantAttachmentLimits::maxImageBytes);
}

} // namespace

ChatAttachmentStore::Prepare ChatAttachmentStore::standardPrepare() {
    return [](std::string data, std::string filename,
              std::optional<std::string> contentType) -> Async<AssistantAttachmentFile> {
        return AssistantAttachmentPreparer::prepareInBackground(std::move(data), std::move(filename),
                                                                std::move(contentType));
    };
}

ChatAttachmentStore::Prepare ChatAttachmentStore::passThroughPrepare() {
    return [](std::string data, std::string filename,
              std::optional<std::string> contentType) -> Async<AssistantAttachmentFile> {
        std::string type = lowercasedType(contentType);
        co_return AssistantAttachmentFile{std::move(data), std::move(filename),
                                          type.empty() ? "application/octet-stream" : std::move(type)};
    };
}

ChatAttachmentStore::ChatAttachmentStore(std::shared_ptr<AssistantTurnStreaming> service, Prepare prepare,
                                         double thumbnailSize)
    : service_(std::move(service))
    , prepare_(std::move(prepare))
    , thumbnailSize_(thumbnailSize) {}

bool ChatAttachmentStore::isUploading() const {
    return std::any_of(items().begin(), items().end(), [](const Item& item) { return item.isUploading(); });
}

bool ChatAttachmentStore::hasFailures() const {
    return std::any_of(items().begin(), items().end(), [](const Item& item) { return item.isFailed(); });
}

std::vector<std::string> ChatAttachmentStore::uploadedIDs() const {
    std::vector<std::string> ids;
    for (const auto& item : items()) {
        // Items without an upload are passed over, so the result may be shorter than the list.
        if (item.upload()) {
            ids.push_back(item.upload()->id);
        }
    }
    return ids;
}

std::vector<AssistantFilePart> ChatAttachmentStore::fileParts() const {
    std::vector<AssistantFilePart> parts;
    for (const auto& item : items()) {
        if (const auto& upload = item.upload()) {
            parts.push_back({upload->mediaType, upload->url, upload->filename});
        }
    }
    return parts;
}

std::optional<ChatAttachmentStore::Rejection>
ChatAttachmentStore::add(std::string data, std::string filename, std::optional<std::string> contentType) {
    // A closed store takes nothing, yet returns no rejection: an empty result means a file was
    // taken only while the store is open.
    if (isClosed()) {
        return std::nullopt;
    }
    const std::string mediaType = lowercasedType(contentType);
    std::optional<Limits> reason = countOrType(mediaType);
    if (!reason && data.empty()) {
        // An empty file is refused under the size reason, naming the limit of its type.
        reason = Limits::size(sizeLimit(mediaType));
    }
    // A picture over its limit is taken: preparing it may bring it under.
    if (reason) {
        Rejection rejection{*reason, std::move(filename)};
        lastRejection_.set(rejection);
        return rejection;
    }
    // Taking a file clears the refusal of an earlier one.
    lastRejection_.set(std::nullopt);
    const std::string id = Crypto::randomUUID();
    // Listed before the pipeline starts, since the pipeline finds its item by id and gives up when
    // it is not listed.
    items_.modify([&](auto& items) {
        items.push_back({id, filename, mediaType, std::nullopt, Status::uploading(0)});
    });
    startPipeline(id, std::move(data), std::move(filename), std::move(contentType), isPicture(mediaType));
    return std::nullopt;
}

std::optional<ChatAttachmentStore::Rejection>
ChatAttachmentStore::refuseUnread(std::string filename, const std::optional<std::string>& contentType) {
    if (isClosed()) {
        return std::nullopt;
    }
    const std::string mediaType = lowercasedType(contentType);
    // Count and type come first, as in `add`; when neither applies the size is the reason, so an
    // open store always refuses here.
    Rejection rejection{countOrType(mediaType).value_or(Limits::size(sizeLimit(mediaType))),
                        std::move(filename)};
    lastRejection_.set(rejection);
    return rejection;
}

std::optional<Limits> ChatAttachmentStore::countOrType(const std::string& mediaType) const {
    // The count is checked before the type: a full list refuses a file of the wrong type for the
    // count.
    if (items().size() >= limit) {
        return Limits::count();
    }
    if (!isPicture(mediaType) && mediaType != AssistantAttachmentLimits::pdfMediaType) {
        return Limits::type();
    }
    return std::nullopt;
}

void ChatAttachmentStore::startPipeline(const std::string& id, std::string data, std::string filename,
                                        std::optional<std::string> contentType, bool isImage) {
    // At least one pixel: a size of 0.4 would round to 0.
    const int previewSize = std::max(1, static_cast<int>(std::lround(thumbnailSize_)));
    auto task = spawn(
        GuiThread::executor(),
        [weak = weak_from_this(), id, data = std::move(data), filename = std::move(filename),
         contentType = std::move(contentType), isImage, previewSize]() -> Async<void> {
            if (isImage) {
                std::optional<Bitmap> preview;
                try {
                    // The worker gets its own copy of the bytes, as the preparation below needs
                    // them too. Decoding there keeps the GUI thread free.
                    preview = co_await WorkerPool::shared().run(
                        [data, previewSize] { return ImageFile::orientedThumbnail(data, previewSize); });
                } catch (...) {
                    // A file that gives no preview shows none; a cancelled preview is one not made,
                    // and what follows it still runs.
                }
                if (auto self = weak.lock(); self && preview) {
                    self->changeItem(id, [&](Item& item) { item.localPreview = std::move(preview); });
                }
            }
            // Until here the store was held only weakly, so a preview under way does not keep it
            // alive. From here the task holds it to the end.
            auto self = weak.lock();
            if (!self) {
                co_return;
            }
            std::optional<AssistantAttachmentFile> prepared;
            std::exception_ptr failure;
            try {
                prepared = co_await self->prepare_(data, filename, contentType);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // Whoever cancelled has also dropped the task's entry and the item, so there is
                // nothing to report.
                if (isCancelled()) {
                    co_return;
                }
                if (const auto* error = findError<AssistantAttachmentError>(failure)) {
                    if (const auto* tooLarge =
                            std::get_if<AssistantAttachmentError::TooLarge>(&error->value())) {
                        // A file too large or of an unsupported type leaves the list as a refusal;
                        // other errors leave the item listed as failed.
                        self->reject(id, Limits::size(tooLarge->limit));
                        co_return;
                    }
                    if (std::holds_alternative<AssistantAttachmentError::UnsupportedType>(error->value())) {
                        self->reject(id, Limits::type());
                        co_return;
                    }
                }
                self->finishUpload(id, Status::failed(failureReason(failure)));
                co_return;
            }
            // Checked again because a preparation may finish in spite of a cancel. Without this,
            // `files_` would gain an entry for an item already removed.
            if (isCancelled() || self->isClosed() || !self->isListed(id)) {
                co_return;
            }
            // The size that counts is the prepared one, as `add` lets pictures over their limit
            // through.
            if (auto reason = AssistantAttachmentLimits::rejection(
                    prepared->mimeType, static_cast<std::int64_t>(prepared->data.size()), 0)) {
                self->reject(id, *reason);
                co_return;
            }
            // Preparation may change type and name; the list shows those of the file that is sent.
            self->changeItem(id, [&](Item& item) {
                item.mediaType = prepared->mimeType;
                item.filename = prepared->filename;
            });
            // The copy for `retry` is made before the upload takes the file by move.
            self->files_.insert_or_assign(id, *prepared);
            co_await self->upload(id, std::move(*prepared));
        });
    // A task that finished at once is not recorded, or it would stay counted as running.
    if (!task.isFinished()) {
        setTask(id, std::move(task));
    }
}

Async<void> ChatAttachmentStore::upload(std::string id, AssistantAttachmentFile file) {
    // Holds the store while the service works, so that its members are still there when the answer
    // comes.
    auto self = shared_from_this();
    if (isCancelled() || isClosed()) {
        co_return;
    }
    Executor& main = GuiThread::executor();
    // Reports come from any thread and may come late: each is carried to the GUI thread, where
    // one for an item that no longer uploads is dropped.
    auto progress = [weak = weak_from_this(), id, &main](double fraction) {
        main.post([weak, id, fraction] {
            if (auto store = weak.lock()) {
                store->setProgress(id, fraction);
            }
        });
    };
    std::optional<AssistantAttachmentUpload> uploaded;
    std::exception_ptr failure;
    try {
        uploaded = co_await service_->uploadAttachment(std::move(file), progress);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a cancel even a successful answer is dropped: the item has left the list.
    if (isCancelled()) {
        co_return;
    }
    finishUpload(id, failure ? Status::failed(failureReason(failure)) : Status::ready(std::move(*uploaded)));
}

void ChatAttachmentStore::setProgress(const std::string& id, double fraction) {
    const auto found =
        std::find_if(items().begin(), items().end(), [&](const Item& item) { return item.id == id; });
    if (found == items().end() || !found->isUploading()) {
        return;
    }
    // Not-a-number counts as 0, since clamping would let it through; 1.7 becomes 1.
    const double clamped = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // Progress only grows: a report of 0.4 arriving after 0.6 changes nothing.
    if (clamped > found->status.progress) {
        changeItem(id, [&](Item& item) { item.status.progress = clamped; });
    }
}

void ChatAttachmentStore::finishUpload(const std::string& id, Status status) {
    // The entry goes first, so that `taskCount_` no longer includes this upload when the new
    // status shows.
    setTask(id, std::nullopt);
    changeItem(id, [&](Item& item) { item.status = std::move(status); });
}

void ChatAttachmentStore::reject(const std::string& id, AssistantAttachmentLimits::Rejection reason) {
    setTask(id, std::nullopt);
    const auto found =
        std::find_if(items().begin(), items().end(), [&](const Item& item) { return item.id == id; });
    if (found == items().end()) {
        return;
    }
    // The name is read before the removal, which destroys the item `found` points to. `files_`
    // needs no cleaning here, as a file is stored there only after the last check that can reject
    // it.
    lastRejection_.set(Rejection{reason, found->filename});
    items_.modify(
        [&](auto& items) { std::erase_if(items, [&](const Item& item) { return item.id == id; }); });
}

void ChatAttachmentStore::retry(const std::string& id) {
    const auto file = files_.find(id);
    const auto found =
        std::find_if(items().begin(), items().end(), [&](const Item& item) { return item.id == id; });
    // Only a listed, failed item whose preparation succeeded can be retried. A second call finds
    // the item uploading again and does nothing.
    if (isClosed() || file == files_.end() || found == items().end() || !found->isFailed()) {
        return;
    }
    // Set before the task is spawned: were the task to finish at once, this would overwrite its
    // result.
    changeItem(id, [](Item& item) { item.status = Status::uploading(0); });
    // The task carries its own copy of the file, so `remove` may erase the stored one meanwhile.
    auto again = [weak = weak_from_this(), id, prepared = file->second]() -> Async<void> {
        if (auto self = weak.lock()) {
            co_await self->upload(id, prepared);
        }
    };
    auto task = spawn(GuiThread::executor(), std::move(again));
    if (!task.isFinished()) {
        setTask(id, std::move(task));
    }
}

void ChatAttachmentStore::remove(const std::string& id) {
    if (const auto found = tasks_.find(id); found != tasks_.end()) {
        // `stop` takes the task by value, so the entry can be erased right after.
        stop(found->second);
        setTask(id, std::nullopt);
    }
    files_.erase(id);
    items_.modify(
        [&](auto& items) { std::erase_if(items, [&](const Item& item) { return item.id == id; }); });
}

void ChatAttachmentStore::clear() {
    for (auto& [id, task] : tasks_) {
        stop(task);
    }
    tasks_.clear();
    // Set by hand because the map was emptied without `setTask`.
    taskCount_.set(0);
    files_.clear();
    items_.set({});
    lastRejection_.set(std::nullopt);
}

void ChatAttachmentStore::close() {
    // Closed first, so that whatever reacts to the emptied list can no longer add to it.
    isClosed_.set(true);
    clear();
}

std::vector<ChatAttachmentStore::Item> ChatAttachmentStore::take() {
    // Copied before `clear`, which also stops uploads under way and forgets the prepared files.
    // Items not yet uploaded are returned too, but `restore` will not take them back.
    auto taken = items();
    clear();
    return taken;
}

void ChatAttachmentStore::restore(const std::vector<Item>& restored) {
    if (isClosed()) {
        return;
    }
    std::vector<Item> next;
    for (const auto& item : restored) {
        // Only uploaded items return, as the others have lost their task and file; one still
        // listed is skipped, so that no id appears twice.
        if (item.upload() && !isListed(item.id)) {
            next.push_back(item);
        }
    }
    // Restored items go in front, so a cut falls on those added since: with a limit of four, three
    // restored and two added lose the last one added.
    next.insert(next.end(), items().begin(), items().end());
    if (next.size() > limit) {
        // A file cut off here would vanish while its upload ran on unseen: stop it, forget it and
        // say why it went, as a fifth file added would be.
        const std::vector<Item> cut(next.begin() + static_cast<std::ptrdiff_t>(limit), next.end());
        next.resize(limit);
        for (const auto& item : cut) {
            if (const auto found = tasks_.find(item.id); found != tasks_.end()) {
                stop(found->second);
                setTask(item.id, std::nullopt);
            }
            files_.erase(item.id);
        }
        // Only the first file cut is named, even when several go.
        lastRejection_.set(Rejection{Limits::count(), cut.front().filename});
    }
    items_.set(std::move(next));
}

Async<void> ChatAttachmentStore::waitForUploads() {
    auto self = shared_from_this();
    while (!tasks_.empty()) {
        // Copies, not references: the task usually erases its own entry before it ends. The loop
        // starts over each time because tasks may come and go during the wait.
        const auto [id, task] = *tasks_.begin();
        co_await task;
        // A task that returned early leaves its entry, which would keep this loop going for ever.
        // The comparison spares a newer task that `retry` has put under the same id.
        if (const auto found = tasks_.find(id); found != tasks_.end() && found->second == task) {
            setTask(id, std::nullopt);
        }
    }
}

void ChatAttachmentStore::changeItem(const std::string& id, const std::function<void(Item&)>& change) {
    // The change is made on a copy that is then set whole, so observers never see an item half
    // changed; an unknown id sets nothing.
    auto next = items();
    const auto found =
        std::find_if(next.begin(), next.end(), [&](const Item& item) { return item.id == id; });
    if (found == next.end()) {
        return;
    }
    change(*found);
    items_.set(std::move(next));
}

bool ChatAttachmentStore::isListed(const std::string& id) const {
    return std::any_of(items().begin(), items().end(), [&](const Item& item) { return item.id == id; });
}

void ChatAttachmentStore::stop(Task<void> task) {
    // Cancelling is only a request: the task runs on until it notices. It is kept in `stopping_`
    // until then, and finished ones are swept out on each call so that the list does not grow.
    task.cancel();
    std::erase_if(stopping_, [](const Task<void>& stopped) { return stopped.isFinished(); });
    if (!task.isFinished()) {
        stopping_.push_back(std::move(task));
    }
}

std::size_t ChatAttachmentStore::stoppingCount() {
    // Swept first, so that only tasks still running are counted.
    std::erase_if(stopping_, [](const Task<void>& stopped) { return stopped.isFinished(); });
    return stopping_.size();
}

void ChatAttachmentStore::setTask(const std::string& id, std::optional<Task<void>> task) {
    if (task) {
        tasks_.insert_or_assign(id, std::move(*task));
    } else {
        tasks_.erase(id);
    }
    // Set on every change, to keep the observable count in step with the map.
    taskCount_.set(tasks_.size());
}

std::optional<std::string> ChatAttachmentStore::failureReason(const std::exception_ptr& error) {
    if (const auto* turnError = findError<AssistantTurnError>(error)) {
        // The error's message is preferred; its detail stands in when there is none.
        return turnError->message ? turnError->message : turnError->detail;
    }
    if (const auto* other = findError<std::exception>(error)) {
        return other->what();
    }
    // Reached when what was thrown is neither a turn error nor a standard exception.
    return "The operation couldn’t be completed.";
}

} // namespace korvane
