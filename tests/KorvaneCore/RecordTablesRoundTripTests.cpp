/*
 * Decodes sample JSON for the authentication records and a photo capture record, encodes the
 * result and requires the very same bytes. The cases are rows of a table, each pairing a document
 * with a function pointer instantiated for its record type, so a single loop can run them all. A
 * second test covers request bodies by encoding alone, comparing them with literal JSON. Since
 * output keys are sorted, the documents here must have theirs sorted too, nested objects included.
 */
#include "KorvaneCore/auth/AuthResponseData.h"
#include "KorvaneCore/auth/DeviceAuthorizationSession.h"
#include "KorvaneCore/auth/DeviceLoginPoll.h"
#include "KorvaneCore/auth/DeviceLoginSession.h"
#include "KorvaneCore/auth/LoginApprovalRequest.h"
#include "KorvaneCore/auth/PendingEmailVerification.h"
#include "KorvaneCore/auth/RegisterBody.h"
#include "KorvaneCore/auth/RegistrationConsent.h"
#include "KorvaneCore/auth/TwoFactorChallenge.h"
#include "KorvaneCore/auth/UserDTO.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/photo/CaptureCandidate.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace korvane;

namespace {

using RoundTrip = std::string (*)(std::string_view);

// T does not appear in the parameters, so it has to be named at the point of use. The
// instantiations all share the signature of RoundTrip, which is what lets different record types
// sit in one array.
template <class T> std::string readAndWriteBack(std::string_view document) {
    return RecordCoding::encodeBytes(RecordCoding::decodeBytes<T>(document));
}

// One row of the table. The record name serves only to label a failure; the function pointer
// decides which type is decoded.
struct RecordDocument {
    const char* record;
    RoundTrip roundTrip;
    // Owns its text because some rows are joined at startup from the shared constants, and a view
    // of such a temporary would dangle.
    std::string document;
};

// Leaves out both email verification members, which must stay absent when written back. The
// 5000000000 bytes exceed what 32 bits can hold (4294967295 at most), so a narrower integer in the
// record would show up here. These constants must stay above the table that copies them, as
// objects in one source file are initialised in order of definition.
const std::string userMinimal =
    R"({"avatar":"a.png","email":"ana@example.com","id":7,"name":"Ana","slug":"ana",)"
    R"("storageUsedBytes":5000000000,"tier":"pro"})";
// Has the verification members and awkward values: empty strings, a negative id and a zero. Empty
// text must come back as empty, not vanish like a missing member. In the raw string the backslash
// before the quote is part of the JSON, so the name is B"o and the writer has to escape it again.
const std::string userFull = R"({"avatar":"","email":"b@x","emailVerificationDeadline":1740816930,)"
                             R"("emailVerificationRequired":true,"id":-1,"name":"B\"o","slug":"b",)"
                             R"("storageUsedBytes":0,"tier":""})";
// Adds city, country and userAgent, which the shorter LoginApprovalRequest document in the table
// goes without. It is also used inside an approvals array to check the record when nested.
const std::string approvalFull =
    R"({"city":"Paris","country":"France","createdAt":"2025-03-01T08:15:30Z",)"
    R"("expiresAt":"2025-03-01T08:20:30Z","ip":"1.2.3.4","matchCode":"42",)"
    R"("sessionId":"s","source":"web","status":"pending","userAgent":"Mozilla/5.0"})";

// Every record on a field table, each with the documents the other tests read and one with every
// optional member, keys in the order the writer sorts them.
const RecordDocument recordDocuments[] = {
    {"UserDTO", readAndWriteBack<UserDTO>, userMinimal},
    {"UserDTO", readAndWriteBack<UserDTO>, userFull},
    {"AuthResponseData", readAndWriteBack<AuthResponseData>,
     R"({"accessToken":"a","expiresIn":3600,"refreshToken":"r"})"},
    {"AuthResponseData", readAndWriteBack<AuthResponseData>,
     R"({"accessToken":"a","appleLinkFailure":"f","appleLinked":true,"emailVerificationRequired":false,)"
     R"("expiresIn":60,"noticeCode":"c","noticeMessage":"m","refreshToken":"r","user":)" +
         userFull + "}"},
    {"TwoFactorChallenge", readAndWriteBack<TwoFactorChallenge>,
     R"({"expiresIn":300,"methods":["totp","backup"],"token":"t"})"},
    {"TwoFactorChallenge", readAndWriteBack<TwoFactorChallenge>,
     R"({"expiresIn":0,"methods":[],"token":""})"},
    {"PendingEmailVerification", readAndWriteBack<PendingEmailVerification>,
     R"({"email":"e@x","session":"s"})"},
    {"RegistrationConsent", readAndWriteBack<RegistrationConsent>,
     R"({"aiConsentProvider":"p","aiConsentVersion":"2","aiEnabled":false,"termsAccepted":true})"},
    {"DeviceLoginSession", readAndWriteBack<DeviceLoginSession>,
     R"({"expiresAt":"2025-03-01T08:15:30.250Z","pollIntervalSeconds":5,"pollToken":"pt","sessionId":"ab/c d"})"},
    {"DeviceLoginPoll", readAndWriteBack<DeviceLoginPoll>, R"({"status":"pending"})"},
    {"DeviceLoginPoll", readAndWriteBack<DeviceLoginPoll>,
     R"({"accessToken":"a","expiresIn":6000000000,"refreshToken":"r","status":"approved","user":)" +
         userMinimal + "}"},
    {"DeviceLoginPoll", readAndWriteBack<DeviceLoginPoll>, R"({"status":"denied"})"},
    {"LoginApprovalRequest", readAndWriteBack<LoginApprovalRequest>,
     R"({"createdAt":"c","expiresAt":"e","ip":"::1","matchCode":"07","sessionId":"s","source":"app",)"
     R"("status":"approved"})"},
    {"LoginApprovalRequest", readAndWriteBack<LoginApprovalRequest>, approvalFull},
    {"PendingLoginApprovals", readAndWriteBack<PendingLoginApprovals>, R"({"approvals":[]})"},
    {"PendingLoginApprovals", readAndWriteBack<PendingLoginApprovals>,
     R"({"approvals":[)" + approvalFull + "]}"},
    {"LoginApprovalDecisionBody", readAndWriteBack<LoginApprovalDecisionBody>, R"({"decision":"approve"})"},
    {"LoginApprovalDecisionBody", readAndWriteBack<LoginApprovalDecisionBody>, R"({"decision":"deny"})"},
    {"LoginApprovalDecisionResult", readAndWriteBack<LoginApprovalDecisionResult>, R"({"status":"denied"})"},
    {"DeviceAuthorizationSession", readAndWriteBack<DeviceAuthorizationSession>,
     R"({"architecture":"x86_64","createdAt":"c","expiresAt":"e","ip":"1.2.3.4","operatingSystem":"Linux",)"
     R"("sessionId":"s","source":"cli","status":"pending","version":"1.0"})"},
    {"DeviceAuthorizationSession", readAndWriteBack<DeviceAuthorizationSession>,
     R"({"architecture":"arm64","city":"Oslo","createdAt":"c","expiresAt":"e","ip":"::1","operatingSystem":"",)"
     R"("sessionId":"s","source":"cli","status":"approved","userAgent":"korvane/1","version":"2"})"},
    {"DeviceAuthorizationDecisionBody", readAndWriteBack<DeviceAuthorizationDecisionBody>,
     R"({"decision":"deny"})"},
    {"DeviceAuthorizationDecisionResult", readAndWriteBack<DeviceAuthorizationDecisionResult>,
     R"({"status":"approved"})"},
    {"CaptureCandidate", readAndWriteBack<CaptureCandidate>,
     R"({"capturedAt":"2024-05-01T08:20:30.000000Z","tag":"exif-nosub"})"},
};

} // namespace

TEST(CoreRecordTables, ReadEachDocumentAndWriteItBackByteForByte) {
    // To cover a new record, add a row for it; the loop itself knows nothing about the types.
    for (const auto& [record, roundTrip, document] : recordDocuments) {
        // Several records have more than one row, so the trace carries the document as well as the
        // name.
        SCOPED_TRACE(std::string(record) + " " + document);
        // An exact match means that no key was lost, added or moved, and that numbers and date
        // texts kept their form, such as the six decimals in the capture time.
        EXPECT_EQ(roundTrip(document), document);
    }
}

TEST(CoreRecordTables, RequestBodiesWriteOnlyTheMembersGiven) {
    // Filled by position: terms accepted, AI enabled, version, provider. The two flags are
    // adjacent and of one type, so swapping them would still compile; giving them different values
    // makes the expected JSON reveal it.
    const RegistrationConsent consent{true, false, "2", "p"};
    // The two empty optionals leave no trace in the body, not even a null.
    EXPECT_EQ(RecordCoding::encodeBytes(RegisterBody{"Ana", "a@x", "pw", std::nullopt, std::nullopt}),
              R"({"email":"a@x","name":"Ana","password":"pw"})");
    // The link token is given fourth but written first, because keys are sorted and not kept in
    // member order. The consent becomes a nested object with its own keys sorted.
    EXPECT_EQ(RecordCoding::encodeBytes(RegisterBody{"Ana", "a@x", "pw", "lt", consent}),
              R"({"appleLinkToken":"lt","email":"a@x","name":"Ana","password":"pw","registrationConsent":)"
              R"({"aiConsentProvider":"p","aiConsentVersion":"2","aiEnabled":false,"termsAccepted":true}})");
    // The consent keeps its own key here and is not merged into the top level, although it is all
    // this body holds.
    EXPECT_EQ(RecordCoding::encodeBytes(GoogleRegistrationBody{consent}),
              R"({"registrationConsent":{"aiConsentProvider":"p","aiConsentVersion":"2","aiEnabled":false,)"
              R"("termsAccepted":true}})");
}
