#include "KorvaneCore/auth/UserDTO.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<UserDTO>::encode(const UserDTO& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "id", value.id);
    put(out, "name", value.name);
    put(out, "email", value.email);
    put(out, "avatar", value.avatar);
    put(out, "slug", value.slug);
    put(out, "tier", value.tier);
    put(out, "storageUsedBytes", value.storageUsedBytes);
    putIfPresent(out, "emailVerificationRequired", value.emailVerificationRequired);
    putIfPresent(out, "emailVerificationDeadline", value.emailVerificationDeadline);
    return out;
}

UserDTO JSONCoder<UserDTO>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "UserDTO");
    UserDTO user;
    user.id = required<std::int64_t>(in, "id");
    user.name = required<std::string>(in, "name");
    user.email = required<std::string>(in, "email");
    user.avatar = required<std::string>(in, "avatar");
    user.slug = required<std::string>(in, "slug");
    user.tier = required<std::string>(in, "tier");
    user.storageUsedBytes = required<std::int64_t>(in, "storageUsedBytes");
    user.emailVerificationRequired = optional<bool>(in, "emailVerificationRequired");
    user.emailVerificationDeadline = optional<std::int64_t>(in, "emailVerificationDeadline");
    return user;
}

} // namespace korvane
