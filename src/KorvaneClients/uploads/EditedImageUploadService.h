#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/uploads/EditedImageUploadError.h"
#include "KorvaneClients/uploads/EditedImageUploadResponse.h"
#include "KorvaneClients/uploads/UploadExchange.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// Sends an edited version of a library photo as JPEG bytes in a multipart form, with its own
// loader and token sources, and answers the service's whole record or an EditedImageUploadError.
class EditedImageUploadService {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    using TokenRefresher = std::function<Async<std::string>()>;

    struct Options {
        // Requests go to this base instead of the configured API base.
        std::optional<std::string> fixedBaseURL{};
        UploadExchange::Loader loader{};
        // Absent: the signed-in user's token and the configuration's recovery. A token of the
        // caller's own goes only to the service's own hosts or the fixed base.
        TokenProvider tokenProvider{};
        TokenRefresher tokenRefresher{};
    };

    EditedImageUploadService();
    explicit EditedImageUploadService(Options options);

    static EditedImageUploadService& shared();

    // Refuses an identifier below 1 with invalidImageID before anything is sent. One refresh and
    // one repeat on 401; failures of the loader and of the token sources pass unchanged.
    Async<EditedImageUploadResponse> uploadEditedImage(std::int64_t imageId, std::string jpeg) const;

    // Judges an answer: an envelope whose HTTP status and "code" are 2xx and whose data says
    // success is the result; anything else an EditedImageUploadError.
    static EditedImageUploadResponse decodeUploadResponse(const HTTPData& answer);

private:
    Options options_;
    AuthorizedSend authorized_;
};

} // namespace korvane
