#pragma once

#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvane::UploadPresenter {

// First-use facts the application supplies once it knows the account.
struct Setup {
    std::optional<std::string> unconfirmedEmail; // present while the address is unconfirmed; may be empty
    bool firstUpload = false;                    // the account has never uploaded
    std::optional<std::string> card;             // the name of a memory card mounted now

    // Nothing known yet.
    static const Setup none;

    bool operator==(const Setup&) const = default;
};
inline const Setup Setup::none{};

// The inputs of a page besides the queue state.
struct PresentOptions {
    std::chrono::system_clock::time_point now;
    bool storageVisited = false;     // the user already opened storage management from the page
    bool credentialsVisited = false; // the user already opened the upload-password page
    Text::Locale locale;             // every number
    Text::TimeZone timeZone;         // every day and clock time
    Setup setup;
};

} // namespace korvane::UploadPresenter
