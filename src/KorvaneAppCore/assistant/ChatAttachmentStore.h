#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneClients/assistant/AssistantAttachmentPreparer.h"
#include "KorvaneClients/assistant/AssistantAttachmentUpload.h"
#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "KorvaneCore/assistant/AssistantMessagePart.h"
#include "Observation/Observable.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AssistantTurnStreaming;

// The files (pictures and PDFs) attached to the next message of a chat. A file is checked when
// added; an accepted one gets a small upright preview (pictures), is prepared for upload and
// uploaded in a task of its own, its entry showing progress and outcome. At most four files, no
// empty one, and after preparation within the picture or PDF limit. One per chat session, made
// shared (its pipelines hold it). GUI thread only.
class ChatAttachmentStore : public std::enable_shared_from_this<ChatAttachmentStore> {
public:
    // Turns the added bytes, name and content type into the file to upload; may throw
    // AssistantAttachmentError.
    using Prepare = std::function<Async<AssistantAttachmentFile>(std::string data, std::string filename,
                                                                 std::optional<std::string> contentType)>;

    struct Status {
        enum class Case { uploading, ready, failed };
        Case state = Case::uploading;
        double progress = 0;                             // `uploading`: 0 to 1, never falling
        std::optional<AssistantAttachmentUpload> upload; // `ready`
        std::optional<std::string> reason;               // `failed`: for the user, when known

        static Status uploading(double progress) {
            return {Case::uploading, progress, std::nullopt, std::nullopt};
        }
        static Status ready(AssistantAttachmentUpload upload) {
            return {Case::ready, 0, std::move(upload), std::nullopt};
        }
        static Status failed(std::optional<std::string> reason) {
            return {Case::failed, 0, std::nullopt, std::move(reason)};
        }
        bool operator==(const Status&) const = default;
    };

    struct Item {
        std::string id;        // made on acceptance
        std::string filename;  // as added, then the prepared file's
        std::string mediaType; // lower case, empty when unknown; then the prepared file's
        std::optional<Bitmap> localPreview;
        Status status;

        bool isImage() const { return mediaType.starts_with("image/"); }
        const std::optional<AssistantAttachmentUpload>& upload() const { return status.upload; }
        bool isUploading() const { return status.state == Status::Case::uploading; }
        bool isFailed() const { return status.state == Status::Case::failed; }
        bool operator==(const Item&) const = default;
    };

    struct Rejection {
        AssistantAttachmentLimits::Rejection reason;
        std::string filename;
        bool operator==(const Rejection&) const = default;
    };

    static constexpr std::size_t limit = AssistantAttachmentLimits::maxCount;
    static constexpr double standardThumbnailSize = 112;

    // The preparer of the upload path, on the worker pool.
    static Prepare standardPrepare();
    // The bytes and name as given, typed by the content type ("application/octet-stream" without).
    static Prepare passThroughPrepare();

    ChatAttachmentStore(std::shared_ptr<AssistantTurnStreaming> service, Prepare prepare,
                        double thumbnailSize = standardThumbnailSize);
    ChatAttachmentStore(const ChatAttachmentStore&) = delete;
    ChatAttachmentStore& operator=(const ChatAttachmentStore&) = delete;

    // Observed.
    const std::vector<Item>& items() const { return items_.get(); }
    const std::optional<Rejection>& lastRejection() const { return lastRejection_.get(); }
    bool isClosed() const { return isClosed_.get(); }
    // How many pipelines run (observed).
    std::size_t runningCount() const { return taskCount_.get(); }
    // Uploads stopped (a file removed, cleared or cut off) whose transfers are still winding
    // down; whoever takes down the loop they return to waits for none.
    std::size_t stoppingCount();

    bool isEmpty() const { return items().empty(); }
    bool isFull() const { return items().size() >= limit; }
    bool isUploading() const;
    bool hasFailures() const;
    std::vector<std::string> uploadedIDs() const;
    // One part per uploaded item, in list order, as the service recorded it.
    std::vector<AssistantFilePart> fileParts() const;

    // Checks and accepts one file. `contentType` is its MIME type as the desktop knows it: only
    // pictures ("image/…") and PDFs are taken. A closed store takes nothing and refuses nothing.
    std::optional<Rejection> add(std::string data, std::string filename,
                                 std::optional<std::string> contentType);
    // Refuses a file too large to have been read (above every limit) for the first reason `add`
    // would find: the count, the type, else its size. A closed store refuses nothing.
    std::optional<Rejection> refuseUnread(std::string filename,
                                          const std::optional<std::string>& contentType);
    // Cancels the item's pipeline and forgets it and its prepared file.
    void remove(const std::string& id);
    // Uploads a failed item's prepared file again.
    void retry(const std::string& id);
    void clear();
    void close();
    // The items as they are; the store is left empty.
    std::vector<Item> take();
    // Puts uploaded items back before the current ones; at most four stay, and a current file cut
    // off is cancelled and forgotten and recorded as refused for `count`.
    void restore(const std::vector<Item>& items);
    // Returns once no pipeline of the store runs.
    Async<void> waitForUploads();

private:
    // Why a file of this type cannot be added whatever its bytes: the count, then the type.
    std::optional<AssistantAttachmentLimits::Rejection> countOrType(const std::string& mediaType) const;
    void startPipeline(const std::string& id, std::string data, std::string filename,
                       std::optional<std::string> contentType, bool isImage);
    Async<void> upload(std::string id, AssistantAttachmentFile file);
    void setProgress(const std::string& id, double fraction);
    void finishUpload(const std::string& id, Status status);
    void reject(const std::string& id, AssistantAttachmentLimits::Rejection reason);
    void changeItem(const std::string& id, const std::function<void(Item&)>& change);
    bool isListed(const std::string& id) const;
    void stop(Task<void> task);
    void setTask(const std::string& id, std::optional<Task<void>> task);
    static std::optional<std::string> failureReason(const std::exception_ptr& error);

    Observable<std::vector<Item>> items_;
    Observable<std::optional<Rejection>> lastRejection_;
    Observable<bool> isClosed_{false};
    Observable<std::size_t> taskCount_{0};
    std::shared_ptr<AssistantTurnStreaming> service_;
    Prepare prepare_;
    double thumbnailSize_;
    std::map<std::string, AssistantAttachmentFile> files_;
    std::map<std::string, Task<void>> tasks_;
    std::vector<Task<void>> stopping_;
};

} // namespace korvane
