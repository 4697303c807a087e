#include "KorvaneCore/auth/PendingEmailVerification.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<PendingEmailVerification>::encode(const PendingEmailVerification& value) {
    using namespace RecordCoding;
    JSONValue::Object out;
    put(out, "session", value.session);
    put(out, "email", value.email);
    return out;
}

PendingEmailVerification JSONCoder<PendingEmailVerification>::decode(const JSONValue& value) {
    using namespace RecordCoding;
    const auto& in = object(value, "PendingEmailVerification");
    return {required<std::string>(in, "session"), required<std::string>(in, "email")};
}

} // namespace korvane
