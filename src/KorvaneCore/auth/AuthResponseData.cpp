#include "KorvaneCore/auth/AuthResponseData.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<AuthResponseData>::encode(const AuthResponseData& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    putIfPresent(out, "user", value.user);
    put(out, "accessToken", value.accessToken);
    put(out, "refreshToken", value.refreshToken);
    put(out, "expiresIn", value.expiresIn);
    putIfPresent(out, "appleLinked", value.appleLinked);
    putIfPresent(out, "appleLinkFailure", value.appleLinkFailure);
    putIfPresent(out, "noticeCode", value.noticeCode);
    putIfPresent(out, "noticeMessage", value.noticeMessage);
    putIfPresent(out, "emailVerificationRequired", value.emailVerificationRequired);
    return out;
}

AuthResponseData JSONCoder<AuthResponseData>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "AuthResponseData");
    AuthResponseData data;
    data.user = optional<UserDTO>(in, "user");
    data.accessToken = required<std::string>(in, "accessToken");
    data.refreshToken = required<std::string>(in, "refreshToken");
    data.expiresIn = required<std::int64_t>(in, "expiresIn");
    data.appleLinked = optional<bool>(in, "appleLinked");
    data.appleLinkFailure = optional<std::string>(in, "appleLinkFailure");
    data.noticeCode = optional<std::string>(in, "noticeCode");
    data.noticeMessage = optional<std::string>(in, "noticeMessage");
    data.emailVerificationRequired = optional<bool>(in, "emailVerificationRequired");
    return data;
}

} // namespace korvane
