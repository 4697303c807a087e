#pragma once

#include "Base/Error.h"

#include <string>
#include <utility>

namespace korvane {

// A failure that is nothing but a sentence for the user, thrown where that sentence says all a
// caller needs ("The server returned an invalid session"). Its message is shown as it is.
class UploadErrorText : public Error {
public:
    explicit UploadErrorText(std::string message)
        : Error(std::move(message)) {}
};

} // namespace korvane
