/*
 * Turns a failure into text, with a fixed sentence when no std::exception is found or its what()
 * is empty.
 */
#include "KorvaneAppCore/paging/PeoplePaging.h"

#include "Base/FindError.h"

namespace korvane {

std::string pageErrorText(const std::exception_ptr& error) {
    if (const auto* failure = findError<std::exception>(error); failure && *failure->what() != '\0') {
        return failure->what();
    }
    return "An unknown error occurred.";
}

} // namespace korvane
