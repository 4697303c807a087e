#include "KorvaneClients/auth/LoginMethods.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<LoginMethods>::encode(const LoginMethods& value) {
    JSONValue::Object out;
    put(out, "exists", value.exists);
    put(out, "password", value.password);
    put(out, "passkey", value.passkey);
    put(out, "magicLink", value.magicLink);
    put(out, "loginApproval", value.loginApproval);
    return out;
}

LoginMethods JSONCoder<LoginMethods>::decode(const JSONValue& value) {
    const auto& in = object(value, "LoginMethods");
    LoginMethods methods;
    methods.exists = required<bool>(in, "exists");
    methods.password = required<bool>(in, "password");
    methods.passkey = required<bool>(in, "passkey");
    methods.magicLink = required<bool>(in, "magicLink");
    methods.loginApproval = required<bool>(in, "loginApproval");
    return methods;
}

} // namespace korvane
