/*
 * Decodes sample JSON documents into client record types, encodes the records again and expects
 * the very same bytes. A table pairs a document with a function instantiated for its record type,
 * so a single loop can drive types that have nothing else in common. Because the comparison is on
 * text, a document has to be spelled exactly as the encoder spells it: sorted keys, no white space
 * between tokens, and absent optional members left out instead of written as null.
 */
#include "KorvaneClients/assistant/AssistantAttachmentUpload.h"
#include "KorvaneClients/auth/AppleSignInRecords.h"
#include "KorvaneClients/auth/GoogleURLResponse.h"
#include "KorvaneClients/auth/LoginMethods.h"
#include "KorvaneClients/camera/CameraVoiceRecords.h"
#include "KorvaneClients/uploads/ArticleImageRecords.h"
#include "KorvaneClients/uploads/EditedImageUploadResponse.h"
#include "KorvaneClients/uploads/ProfileUploadService.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace korvane;

namespace {

// T appears in no parameter, so it cannot be deduced and a table row has to name it. The
// instantiated function has a signature free of T, which is what lets it be stored in the table's
// function pointer.
template <class T> std::string writtenBackFromDocument(std::string_view document) {
    // A member that decoding skipped would be missing from the encoded text, so the later
    // comparison notices dropped fields as well as altered ones.
    return RecordCoding::encodeBytes(RecordCoding::decodeBytes<T>(document));
}

// One row of the table. The record text is just a label for failure messages; the type that is
// really decoded is the one roundTrip was instantiated with, so the two must be kept in step by
// hand.
struct ClientRecordDocument {
    const char* record;
    std::string (*roundTrip)(std::string_view);
    // Owned text and not a pointer to a literal, because some rows are joined together from shared
    // pieces at run time.
    std::string document;
};

// Must stay above the table: objects at namespace scope in one file are initialised in order of
// definition, and the table's initialiser joins this text into other documents. It serves as a
// document of its own and as the user member of the login and bind bodies.
const std::string appleUserFull =
    R"({"email":"a@privaterelay.example","name":{"firstName":"Ana","lastName":"Lima"}})";
// Also spliced into the voice request as its options. Sorting applies to object keys; array
// elements have to come back in the order given, as with "changed", which lists shutter before
// aperture.
const std::string exposureOffered =
    R"({"aperture":["f/2.8","f/4.0"],"iso":["400","800","1600"],"shutter":["1/125","1/250","1/500"]})";

// Every client record on a field table, each with the documents the service tests exchange and
// one with every optional member, keys in the order the writer sorts them.
const ClientRecordDocument clientRecordDocuments[] = {
    {"LoginMethods", writtenBackFromDocument<LoginMethods>,
     R"({"exists":true,"loginApproval":true,"magicLink":false,"passkey":false,"password":true})"},
    {"GoogleURLResponse", writtenBackFromDocument<GoogleURLResponse>,
     R"({"url":"https://accounts.example/o"})"},
    {"AppleUserName", writtenBackFromDocument<AppleUserName>, R"({})"},
    {"AppleUserName", writtenBackFromDocument<AppleUserName>, R"({"firstName":"Ana","lastName":"Lima"})"},
    {"AppleUserBody", writtenBackFromDocument<AppleUserBody>, R"({"email":"a@x"})"},
    {"AppleUserBody", writtenBackFromDocument<AppleUserBody>, appleUserFull},
    {"AppleLoginBody", writtenBackFromDocument<AppleLoginBody>,
     R"({"authorizationCode":"code","identityToken":"id.token"})"},
    {"AppleLoginBody", writtenBackFromDocument<AppleLoginBody>,
     R"({"authorizationCode":"code","identityToken":"id.token","user":)" + appleUserFull + "}"},
    {"AppleBindBody", writtenBackFromDocument<AppleBindBody>,
     R"({"authorizationCode":"c","identityToken":"i"})"},
    {"AppleBindBody", writtenBackFromDocument<AppleBindBody>,
     R"({"authorizationCode":"c","identityToken":"i","user":)" + appleUserFull + "}"},
    {"AppleBindResult", writtenBackFromDocument<AppleBindResult>, R"({"linked":false})"},
    {"AppleLinkChallenge", writtenBackFromDocument<AppleLinkChallenge>,
     R"({"expiresIn":600,"isPrivateEmail":true,"linkToken":"lt"})"},
    {"AppleLinkChallenge", writtenBackFromDocument<AppleLinkChallenge>,
     R"({"email":"a@x","expiresIn":0,"isPrivateEmail":false,"linkToken":"lt"})"},
    {"CameraVoiceSettings", writtenBackFromDocument<CameraVoiceSettings>,
     R"({"aperture":"f/4.0","iso":"800","shutter":"1/250"})"},
    {"CameraVoiceOptions", writtenBackFromDocument<CameraVoiceOptions>, exposureOffered},
    {"CameraVoiceOptions", writtenBackFromDocument<CameraVoiceOptions>,
     R"({"aperture":[],"iso":[],"shutter":[]})"},
    {"CameraVoiceRequest", writtenBackFromDocument<CameraVoiceRequest>,
     R"({"current":{"aperture":"f/4.0","iso":"800","shutter":"1/250"},"options":)" + exposureOffered +
         R"(,"text":"a bit brighter"})"},
    {"CameraVoiceResponse", writtenBackFromDocument<CameraVoiceResponse>,
     R"({"aperture":"f/2.8","changed":["shutter","aperture"],"explanation":"Opened up for the shade.",)"
     R"("iso":"800","shutter":"1/125","transcript":"brighter"})"},
    {"ArticleImagePresignRequest", writtenBackFromDocument<ArticleImagePresignRequest>,
     R"({"filename":"a.jpg","mimeType":"image/jpeg","sizeBytes":33})"},
    {"ArticleImageUploadTarget", writtenBackFromDocument<ArticleImageUploadTarget>,
     R"({"articleImageId":9,"contentType":"image/jpeg","expiresAt":"soon","s3Key":"articles/9.jpg",)"
     R"("uploadUrl":"http://127.0.0.1:1/put"})"},
    {"ArticleImageConfirmRequest", writtenBackFromDocument<ArticleImageConfirmRequest>,
     R"({"articleImageId":9,"s3Key":"articles/9.jpg"})"},
    {"ArticleImageConfirmRequest", writtenBackFromDocument<ArticleImageConfirmRequest>,
     R"({"articleImageId":9,"blurhash":"LEHV6nWB2yk8","height":480,"s3Key":"articles/9.jpg","width":640})"},
    {"ArticleImageSummaryResponse", writtenBackFromDocument<ArticleImageSummaryResponse>,
     R"({"createdAt":1700000000,"filename":"a.jpg","id":9,"sizeBytes":33,"url":"https://cdn/9.jpg"})"},
    {"ArticleImageSummaryResponse", writtenBackFromDocument<ArticleImageSummaryResponse>,
     R"({"blurhash":"L","createdAt":3,"filename":"f","height":2,"id":1,"sizeBytes":2,"url":"u","width":1})"},
    {"EditedImageUploadResponse", writtenBackFromDocument<EditedImageUploadResponse>,
     R"({"imageId":77,"success":true})"},
    {"EditedImageUploadResponse", writtenBackFromDocument<EditedImageUploadResponse>,
     R"({"editedImageId":3,"error":"too dark","imageId":1,"s3Key":"k","success":false})"},
    {"AvatarUploadResponse", writtenBackFromDocument<AvatarUploadResponse>,
     R"({"avatarUrl":"https://cdn/a.jpg"})"},
    {"BannerUploadResponse", writtenBackFromDocument<BannerUploadResponse>,
     R"({"bannerUrl":"https://cdn/b.jpg"})"},
    {"AssistantAttachmentUpload", writtenBackFromDocument<AssistantAttachmentUpload>,
     R"({"filename":"white.png","id":"att-1","mediaType":"image/png","url":"https://files/att-1"})"},
    {"AssistantAttachmentUpload", writtenBackFromDocument<AssistantAttachmentUpload>,
     R"({"filename":"white.png","id":"att-1","mediaType":"image/png","sizeBytes":1234,"url":"https://files/att-1"})"},
};

} // namespace

TEST(ClientRecordTables, ReadEachDocumentAndWriteItBackByteForByte) {
    for (const auto& [record, roundTrip, document] : clientRecordDocuments) {
        // The expectation below is the same line for all rows, so the label and the document are
        // added to its failure message to tell which row broke.
        SCOPED_TRACE(std::string(record) + " " + document);
        // A mismatch is recorded and the loop goes on to the next row, whereas an exception from
        // decoding leaves the loop and ends the test.
        EXPECT_EQ(roundTrip(document), document);
    }
}
