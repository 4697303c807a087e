#include "KorvaneClients/auth/GoogleURLResponse.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<GoogleURLResponse>::encode(const GoogleURLResponse& value) {
    JSONValue::Object out;
    put(out, "url", value.url);
    return out;
}

GoogleURLResponse JSONCoder<GoogleURLResponse>::decode(const JSONValue& value) {
    return {required<std::string>(object(value, "GoogleURLResponse"), "url")};
}

} // namespace korvane
