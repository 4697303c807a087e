/*
 * Converts user records to and from JSON through one constant table, so encoding and decoding use
 * the same keys.
 */
#include "KorvaneCore/auth/UserDTO.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The two e-mail verification members are std::optional and registered as optional; the other
// seven are required. A new member needs an entry here to take part in either direction.
constexpr auto userDTOFields =
    RecordCoding::FieldTable<UserDTO>("UserDTO")
        .required("id", &UserDTO::id)
        .required("name", &UserDTO::name)
        .required("email", &UserDTO::email)
        .required("avatar", &UserDTO::avatar)
        .required("slug", &UserDTO::slug)
        .required("tier", &UserDTO::tier)
        .required("storageUsedBytes", &UserDTO::storageUsedBytes)
        .optional("emailVerificationRequired", &UserDTO::emailVerificationRequired)
        .optional("emailVerificationDeadline", &UserDTO::emailVerificationDeadline);

} // namespace

JSONValue JSONCoder<UserDTO>::encode(const UserDTO& value) {
    return userDTOFields.encode(value);
}

UserDTO JSONCoder<UserDTO>::decode(const JSONValue& value) {
    return userDTOFields.decode(value);
}

} // namespace korvane
