#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <optional>

namespace korvane {

// Why a value of the former application could not be opened. Its text is the case name, with the
// status in parentheses for the first two ("keychain(-25293)"); the migration's report keeps it.
class SafeStorageError : public Error {
public:
    enum class Case { crypto, keychain, unknownFormat, notText };

    // The cipher's status, in the numbers the former application's platform gave them.
    static SafeStorageError crypto(std::int32_t status) { return {Case::crypto, status}; }
    // The secret store's error code.
    static SafeStorageError keychain(std::int32_t status) { return {Case::keychain, status}; }
    static SafeStorageError unknownFormat() { return {Case::unknownFormat, std::nullopt}; }
    static SafeStorageError notText() { return {Case::notText, std::nullopt}; }

    Case kind() const noexcept { return case_; }
    std::optional<std::int32_t> status() const noexcept { return status_; }

    bool operator==(const SafeStorageError& other) const noexcept {
        return case_ == other.case_ && status_ == other.status_;
    }

private:
    SafeStorageError(Case kind, std::optional<std::int32_t> status);

    Case case_;
    std::optional<std::int32_t> status_;
};

} // namespace korvane
