#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraPictureStyles.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "Text/Text.h"

#include <utility>

namespace korvane {

// A style is read, written and reset in one request each, never repeated on a busy answer: the
// camera's refusal reaches the sheet as it came. Only the base style of a user-defined style is a
// tolerant read, so a camera that cannot tell it still shows the style.

namespace {

constexpr std::size_t longestName = 40;

void validateStyleName(const std::string& name) {
    const std::size_t length = Text::graphemeCount(name);
    if (length < 1 || length > longestName) {
        throw CameraServiceError::invalidRequest("That is not a picture style.");
    }
}

void validateStyleKeys(const std::map<std::string, CameraStyleValue>& values) {
    for (const auto& entry : values) {
        if (Text::graphemeCount(entry.first) > longestName) {
            throw CameraServiceError::invalidRequest("That is not a picture-style parameter.");
        }
    }
}

// The read, the merge and the write of one change, all within one turn at the gate so that no
// other command lands between what was read and what is written back.
Async<void> writeMerged(std::shared_ptr<CameraClient> client, std::string name,
                        std::map<std::string, CameraStyleValue> values) {
    const CCAPIPictureStyleDetail current = co_await client->pictureStyleDetail(name);
    co_await client->setPictureStyleDetail(name, merging(current.value, values));
}

// The camera answers a reset with the restored parameters; the sheet reads the style anew.
Async<void> resetTo(std::shared_ptr<CameraClient> client, std::string name) {
    (void)co_await client->resetPictureStyleDetail(std::move(name));
}

} // namespace

Async<CameraPictureStyleDetail> CameraSession::pictureStyle(std::string name) {
    return isolated([self = shared_from_this(), name = std::move(name)]() -> Async<CameraPictureStyleDetail> {
        validateStyleName(name);
        const std::shared_ptr<CameraClient> client = self->requireClientOnStrand();
        CameraPictureStyleDetail detail = cameraPictureStyleDetail(co_await client->pictureStyleDetail(name));
        if (userDefinedPictureStyles().contains(name)) {
            const std::optional<CCAPISettingValue<std::string>> base =
                co_await self->readIfAdvertisedOnStrand<CCAPISettingValue<std::string>>(
                    "shooting/settings/picturestyle/" + name + "/basepicturestyle",
                    [client, name] { return client->basePictureStyle(name); });
            if (base) {
                detail.base = CameraSettingSnapshot::stringSetting(base->value, base->ability);
            }
        }
        co_return detail;
    });
}

Async<void> CameraSession::setPictureStyle(std::string name, std::map<std::string, CameraStyleValue> values) {
    return isolated(
        [self = shared_from_this(), name = std::move(name), values = std::move(values)]() -> Async<void> {
            validateStyleName(name);
            validateStyleKeys(values);
            co_await self->writeOnStrand<void>(false, [name, values](std::shared_ptr<CameraClient> client) {
                return writeMerged(std::move(client), name, values);
            });
        });
}

Async<void> CameraSession::resetPictureStyle(std::string name) {
    return isolated([self = shared_from_this(), name = std::move(name)]() -> Async<void> {
        validateStyleName(name);
        co_await self->writeOnStrand<void>(
            false, [name](std::shared_ptr<CameraClient> client) { return resetTo(std::move(client), name); });
    });
}

} // namespace korvane
