#include "KorvaneClients/auth/GoogleURLResponse.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

constexpr auto googleURLResponseFields =
    RecordCoding::FieldTable<GoogleURLResponse>("GoogleURLResponse").required("url", &GoogleURLResponse::url);

} // namespace

JSONValue JSONCoder<GoogleURLResponse>::encode(const GoogleURLResponse& value) {
    return googleURLResponseFields.encode(value);
}

GoogleURLResponse JSONCoder<GoogleURLResponse>::decode(const JSONValue& value) {
    return googleURLResponseFields.decode(value);
}

} // namespace korvane
