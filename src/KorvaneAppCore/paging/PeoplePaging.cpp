#include "KorvaneAppCore/paging/PeoplePaging.h"

namespace korvane {

std::string pageErrorText(const std::exception_ptr& error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        if (*failure.what() != '\0') {
            return failure.what();
        }
    } catch (...) {
    }
    return "An unknown error occurred.";
}

} // namespace korvane
