#pragma once

#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct UserDTO;

// The signed-in account as the application shows it. A plain value: the sign-in service
// replaces it after every sign-in and current-user query, and observers compare whole values,
// so a change in any field counts. Never stored on disk.
struct SignedInUser {
    // The account's number as decimal text: the key every per-account component compares.
    std::string id;
    // Never empty.
    std::string name;
    std::string email;
    // Absent rather than empty.
    std::optional<std::string> avatar;
    std::optional<std::string> slug;
    std::optional<std::string> tier;
    std::int64_t storageUsedBytes = 0;
    // 0 when the source carries no quota (a sign-in answer).
    std::int64_t storageQuotaBytes = 0;
    std::optional<std::string> memory;
    std::optional<std::chrono::system_clock::time_point> memoryGeneratedAt;
    // Only the profile service sets it, on a copy.
    std::optional<std::string> banner;

    // From the user record of a sign-in answer.
    static SignedInUser fromRecord(const UserDTO& record);
    // From the `me` of a current-user query answer.
    static SignedInUser fromCurrentUser(const KorvaneAPI::DesktopCurrentUserQuery::Data::Me& me);

    // The plan for display: the tier, "free" when there is none, capitalised word by word.
    std::string planName() const;

    bool operator==(const SignedInUser&) const = default;
};

} // namespace korvane
