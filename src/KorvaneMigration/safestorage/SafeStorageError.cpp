/*
 * Builds the error's text from its case and optional status, then keeps both for queries and
 * comparison.
 */
#include "KorvaneMigration/safestorage/SafeStorageError.h"

#include <string>

namespace korvane {

namespace {

std::string describe(SafeStorageError::Case kind, std::optional<std::int32_t> status) {
    std::string name;
    switch (kind) {
    case SafeStorageError::Case::crypto:
        name = "crypto";
        break;
    case SafeStorageError::Case::keychain:
        name = "keychain";
        break;
    case SafeStorageError::Case::unknownFormat:
        return "unknownFormat";
    case SafeStorageError::Case::notText:
        return "notText";
    }
    // Reached by crypto and keychain alone, since the other two cases return above. An absent
    // status would read as 0, as in "crypto(0)".
    return name + "(" + std::to_string(status.value_or(0)) + ")";
}

} // namespace

SafeStorageError::SafeStorageError(Case kind, std::optional<std::int32_t> status)
    : Error(describe(kind, status))
    , case_(kind)
    , status_(status) {}

} // namespace korvane
