/*
 * Connects the upload thumbnails to the run's transfer model through a path lookup that holds the
 * model weakly and answers nullopt once it has gone.
 */
#include "KorvaneApp/App/RunThumbnails.h"

#include "KorvaneApp/App/RuntimeTransfers.h"
#include "KorvaneApp/App/SessionRuntime.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"

namespace korvane {

namespace {

// Where the thumbnails find an upload item's file: the run's transfer model, while it lasts.
Async<std::optional<std::string>> uploadItemPath(std::weak_ptr<TransfersModel> weak, std::string itemID) {
    if (std::shared_ptr<TransfersModel> model = weak.lock()) {
        co_return co_await model->localPath(std::move(itemID));
    }
    co_return std::nullopt;
}

} // namespace

std::shared_ptr<UploadThumbnails> runUploadThumbnails(const SessionRuntime& runtime) {
    // The cast gives null when the run has no uploads model or one of another type; each lookup
    // then answers nullopt.
    std::weak_ptr<TransfersModel> model =
        std::dynamic_pointer_cast<TransfersModel>(runtime.transfers()->uploads());
    return UploadThumbnails::shared(
        *runtime.hooks(), [model](std::string itemID) { return uploadItemPath(model, std::move(itemID)); });
}

} // namespace korvane
