#include "KorvaneApp/SignIn/SignedInUser.h"

#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneCore/json/SecondsSince1970.h"
#include "Text/Text.h"

#include <cmath>
#include <limits>

namespace korvane {

namespace {

std::string nameOrDefault(const std::string& name) {
    return name.empty() ? "Korvane user" : name;
}

std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// Truncated toward zero. A figure no 64-bit count can hold is pinned to the nearest one it can
// (not a number counts as 0), so a wild answer cannot stop the program.
std::int64_t byteCount(double figure) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (std::isnan(figure)) {
        return 0;
    }
    if (figure >= twoToThe63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (figure <= -twoToThe63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(std::trunc(figure));
}

} // namespace

SignedInUser SignedInUser::fromRecord(const UserDTO& record) {
    SignedInUser user;
    user.id = std::to_string(record.id);
    user.name = nameOrDefault(record.name);
    user.email = record.email;
    user.avatar = unlessEmpty(record.avatar);
    user.slug = unlessEmpty(record.slug);
    user.tier = unlessEmpty(record.tier);
    user.storageUsedBytes = record.storageUsedBytes;
    return user;
}

SignedInUser SignedInUser::fromCurrentUser(const KorvaneAPI::DesktopCurrentUserQuery::Data::Me& me) {
    SignedInUser user;
    user.storageUsedBytes = byteCount(me.storageUsedBytes());
    user.storageQuotaBytes = byteCount(me.storageQuotaBytes());
    user.id = std::to_string(me.id());
    user.name = nameOrDefault(me.name());
    user.email = me.email();
    user.avatar = unlessEmpty(me.avatar());
    user.slug = unlessEmpty(me.slug());
    user.tier = unlessEmpty(me.tier());
    if (auto memory = me.memory()) {
        // Text and date are read on their own: an empty text may come with a date.
        user.memory = unlessEmpty(memory->content());
        if (auto generatedAt = memory->generatedAt()) {
            user.memoryGeneratedAt = dateFromSecondsSince1970(*generatedAt);
        }
    }
    return user;
}

std::string SignedInUser::planName() const {
    return Text::capitalized(tier && !tier->empty() ? *tier : std::string("free"));
}

} // namespace korvane
