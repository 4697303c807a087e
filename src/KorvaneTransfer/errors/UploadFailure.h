#pragma once

#include "Base/Error.h"
#include "KorvaneTransfer/errors/UploadErrorChainLink.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <optional>
#include <string>

namespace korvane {

// The ordinary failure of the upload engine: whatever the user is to read travels in it. As a
// chain link it is a plain "Error" that ends the chain.
class UploadFailure : public Error, public UploadErrorChainLink {
public:
    // What a decision needs to know of a failure; its text is for the user alone.
    enum class Kind {
        plain,
        // The opening of the connection was given up because the queue paused or its account or
        // server changed meanwhile: a stop, not a fault, so never tried again.
        interruptedConnection,
        // The service refused in words of its own: no type says what they tell, so whoever asks
        // for its cause reads it off them.
        serviceAnswer,
    };

    explicit UploadFailure(std::string message, Kind kind = Kind::plain)
        : Error(std::move(message))
        , kind_(kind) {}
    // A failure whose raiser knows what kind it is, so that nobody has to guess it from the words.
    UploadFailure(std::string message, UploadFailureCause cause)
        : Error(std::move(message))
        , kind_(Kind::plain)
        , cause_(cause) {}
    // A failure worded from `underlying`, which stays with it for whoever asks what it was.
    UploadFailure(std::string message, std::exception_ptr underlying)
        : Error(std::move(message), std::move(underlying))
        , kind_(Kind::plain) {}

    // An opening given up, worded by `words`; a dropped connection is what a row shows of it.
    static UploadFailure interruptedConnection(const UploadWording& words) {
        UploadFailure failure(words(UploadNote{.kind = UploadNoteKind::connectionInterrupted}),
                              UploadFailureCause::network);
        failure.kind_ = Kind::interruptedConnection;
        return failure;
    }

    // The service's own refusal, `answer` as it sent it.
    static UploadFailure serviceAnswer(std::string answer) {
        return UploadFailure(std::move(answer), Kind::serviceAnswer);
    }

    Kind kind() const noexcept { return kind_; }
    // Set by a raiser that knows it; none when only the underlying error, or the words of a
    // service's answer, can tell.
    const std::optional<UploadFailureCause>& cause() const noexcept { return cause_; }

    std::string chainName() const override { return "Error"; }
    std::string chainMessage() const override { return message(); }
    std::optional<std::string> chainCode() const override { return std::nullopt; }
    std::exception_ptr chainCause() const override { return nullptr; }

    friend bool operator==(const UploadFailure& a, const UploadFailure& b) {
        return a.message() == b.message() && a.kind_ == b.kind_ && a.cause_ == b.cause_;
    }

private:
    Kind kind_;
    std::optional<UploadFailureCause> cause_;
};

} // namespace korvane
