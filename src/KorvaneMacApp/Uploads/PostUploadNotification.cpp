#include "KorvaneMacApp/Uploads/PostUploadNotification.h"

#include "Desktop/DesktopNotification.h"
#include "KorvaneTransfer/presentation/UploadText.h"

namespace korvane {

void postUploadNotification(UploadPresenter::NotificationEvent event, const UploadQueueState& state) {
    const auto words = UploadPresenter::notification(event, state, UploadText::locale());
    if (!words) {
        return;
    }
    Desktop::postNotification({words->title, words->body, "upload.batch"});
}

} // namespace korvane
