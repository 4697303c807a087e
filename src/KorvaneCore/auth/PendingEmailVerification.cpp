/*
 * Codes a sign-in that awaits e-mail confirmation to and from JSON, using one field table for both
 * directions.
 */
#include "KorvaneCore/auth/PendingEmailVerification.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// Both fields are required, matching the plain strings in the struct, which have no way to record
// an absent value.
constexpr auto pendingEmailVerificationFields =
    RecordCoding::FieldTable<PendingEmailVerification>("PendingEmailVerification")
        .required("session", &PendingEmailVerification::session)
        .required("email", &PendingEmailVerification::email);

} // namespace

JSONValue JSONCoder<PendingEmailVerification>::encode(const PendingEmailVerification& value) {
    return pendingEmailVerificationFields.encode(value);
}

PendingEmailVerification JSONCoder<PendingEmailVerification>::decode(const JSONValue& value) {
    return pendingEmailVerificationFields.decode(value);
}

} // namespace korvane
