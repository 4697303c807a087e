#include "KorvaneClients/auth/LoginMethods.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

constexpr auto loginMethodsFields = RecordCoding::FieldTable<LoginMethods>("LoginMethods")
                                        .required("exists", &LoginMethods::exists)
                                        .required("password", &LoginMethods::password)
                                        .required("passkey", &LoginMethods::passkey)
                                        .required("magicLink", &LoginMethods::magicLink)
                                        .required("loginApproval", &LoginMethods::loginApproval);

} // namespace

JSONValue JSONCoder<LoginMethods>::encode(const LoginMethods& value) {
    return loginMethodsFields.encode(value);
}

LoginMethods JSONCoder<LoginMethods>::decode(const JSONValue& value) {
    return loginMethodsFields.decode(value);
}

} // namespace korvane
