/*
 * Maps a failure cause to the short title and sentence users see, and builds the owned form of
 * both from a raw failure text. The cause is settled first, then the words are looked up from it,
 * so title and sentence come from the same entry.
 */
#include "KorvaneUploadText/UploadPresenterErrorCause.h"

namespace korvane::UploadPresenter {

// The returned views point at string literals, which last as long as the program, so callers may
// keep them without copying.
FriendlyText friendlyText(ErrorCause cause) {
    switch (cause) {
    case ErrorCause::network:
        return {"Couldn’t connect", "Couldn’t connect — the network dropped while sending"};
    case ErrorCause::server:
        return {"Upload server problem",
                "Korvane’s upload server didn’t answer as expected — retry in a while"};
    case ErrorCause::missing:
        return {"No longer on the card or disk", "No longer on the card or disk — reconnect it, then retry"};
    case ErrorCause::storage:
        return {"Not enough storage", "Not enough storage left on your account"};
    case ErrorCause::format:
        return {"File type not accepted", "Korvane doesn’t accept this file type"};
    case ErrorCause::size:
        return {"Too large", "Larger than the 100 GB upload limit"};
    case ErrorCause::changed:
        return {"Changed while sending", "The file changed or couldn’t be read while sending"};
    case ErrorCause::switched:
        return {"Stopped when you switched accounts", "Stopped when you switched accounts or servers"};
    case ErrorCause::closed:
        return {"Interrupted", "Interrupted — starts over from the beginning when you retry"};
    case ErrorCause::signout:
        return {"Paused when you signed out", "Paused when you signed out"};
    case ErrorCause::other:
        // Leaves the switch for the fallback below, which also serves a value that matches no
        // case.
        break;
    }
    return {"Something went wrong", "Something went wrong — Copy Error has the details"};
}

std::string_view title(ErrorCause cause) {
    return friendlyText(cause).title;
}

FriendlyError::FriendlyError(const std::optional<std::string>& message)
    : cause(message && !message->empty() ? classify(*message) : ErrorCause::other) {
    const FriendlyText words = friendlyText(cause);
    // Inside the constructor title means the member, which hides the free function of that name.
    // Both views are copied into strings the object owns.
    title = std::string(words.title);
    text = std::string(words.text);
}

} // namespace korvane::UploadPresenter
