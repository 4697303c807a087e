#include "KorvaneTransfer/errors/UploadErrorMessage.h"

#include "Base/FindError.h"
#include "KorvaneHome/files/POSIXErrorText.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "KorvaneSFTP/SFTPTransportError.h"
#include "KorvaneTransfer/errors/ErrorDescription.h"
#include "KorvaneTransfer/errors/UploadConnectionError.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "Text/Text.h"

namespace korvane {

std::string uploadErrorMessage(const std::exception& error, std::string_view fallback) {
    if (const auto* failure = dynamic_cast<const UploadFailure*>(&error)) {
        return failure->message();
    }
    // File failures are worded with their code's name, as the video half words them, so that a
    // file that went away reads as such wherever its text is classified.
    if (const auto* file = dynamic_cast<const POSIXFailure*>(&error)) {
        return posixErrorText(file->code(), file->operation(), file->path());
    }
    if (std::string description = detail::localizedDescription(error); !description.empty()) {
        return description;
    }
    if (std::string description = detail::textualDescription(error); !description.empty()) {
        return description;
    }
    return std::string(fallback);
}

std::string uploadErrorMessage(const std::exception_ptr& error, std::string_view fallback) {
    if (!error) {
        return std::string(fallback);
    }
    if (const auto* caught = findError<std::exception>(error)) {
        return uploadErrorMessage(*caught, fallback);
    }
    return std::string(fallback);
}

namespace {

// The text after the first `word` mentions "closed": "Channel 3 was closed by the server" is a
// dropped channel, "closed channel" is not.
bool closedAfter(std::string_view text, std::string_view word) {
    const auto at = text.find(word);
    return at != std::string_view::npos &&
           text.substr(at + word.size()).find("closed") != std::string_view::npos;
}

} // namespace

bool isConnectionError(const std::exception& error) {
    if (dynamic_cast<const UploadConnectionError*>(&error)) {
        return true;
    }
    if (const auto* transport = dynamic_cast<const SFTPTransportError*>(&error)) {
        return transport->isConnectionFailure();
    }
    const std::string text = Text::lowercased(uploadErrorMessage(error, ""));
    for (std::string_view needle : {"connection", "no response", "timed out", "time out"}) {
        if (text.find(needle) != std::string::npos) {
            return true;
        }
    }
    return closedAfter(text, "channel") || closedAfter(text, "socket");
}

bool isConnectionError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    const auto* caught = findError<std::exception>(error);
    return caught && isConnectionError(*caught);
}

} // namespace korvane
