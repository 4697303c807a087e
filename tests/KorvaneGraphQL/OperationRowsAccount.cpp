// Rows of the operation table: uploads, the account, its preferences and its public profile.

#include "KorvaneGraphQL/operations/mutations/DesktopCreateSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/mutations/DesktopDeleteSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdatePreferencesMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopExistingVideoUploadsQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileBannerQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileSourceQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopSftpCredentialsQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopUploadPreflightQuery.h"
#include "KorvaneGraphQL/operations/queries/ExistingUploadIdentitiesQuery.h"
#include "KorvaneGraphQL/operations/queries/PreferencesQuery.h"
#include "OperationTable.h"

namespace korvane::KorvaneAPI::testing_table {

// Builds the rows in a fixed positional layout: class name, operation name, kind, document text,
// the sends with their expected variables, a filled response, a sparse response, the paths of
// fields that can be null, and the address of the selection set type. Values have no labels, so
// swapping the two responses or the two names would still compile. Sends are lambdas, so building
// the table sends nothing; a request is made only when a lambda is called.
std::vector<OperationRow> accountRows() {
    std::vector<OperationRow> rows;

    // The operation takes no variables, which is written as std::nullopt and not as an empty JSON
    // object. The used size, 123456789012, does not fit in 32 bits, and the quota is given as
    // 1e12, so both number notations have to be read as the same kind of field. No path is listed
    // because neither response holds a null.
    rows.push_back({
        "DesktopUploadPreflightQuery",
        "DesktopUploadPreflight",
        OperationKind::query,
        "query DesktopUploadPreflight { me { __typename id storageUsedBytes storageQuotaBytes } }",
        {{[] { return send(DesktopUploadPreflightQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":12,"storageUsedBytes":123456789012,"storageQuotaBytes":1e12}})",
        R"({"me":{"__typename":"User","id":12,"storageUsedBytes":0,"storageQuotaBytes":0}})",
        {},
        &DesktopUploadPreflightQuery::Data::selectionSetType,
    });

    // Two sends cover a filled and an empty list. The empty one still writes "identities":[]
    // because the variable is declared non-null and so cannot be left out. The filled response
    // matches only 3f1c of the two identities sent, so answers have to be paired by clientKey and
    // not by position.
    rows.push_back({
        "ExistingUploadIdentitiesQuery",
        "ExistingUploadIdentities",
        OperationKind::query,
        "query ExistingUploadIdentities($identities: [UploadIdentityInput!]!) { "
        "existingUploadIdentities(identities: "
        "$identities) { __typename clientKey imageId } }",
        {
            {[] {
                 // The identities stay in the order given, but the keys of each are sorted:
                 // capturedAt comes first in the expected variables although clientKey is set
                 // first here. The timestamps are plain text and keep all six fractional digits.
                 return send(ExistingUploadIdentitiesQuery({
                     UploadIdentityInput{.clientKey = "3f1c",
                                         .originalFilename = "IMG_1.JPG",
                                         .capturedAt = "2024-05-01T10:00:00.000000Z"},
                     UploadIdentityInput{.clientKey = "9a2b",
                                         .originalFilename = "IMG_2.CR3",
                                         .capturedAt = "2024-05-01T10:00:01.250000Z"},
                 }));
             },
             R"({"identities":[{"capturedAt":"2024-05-01T10:00:00.000000Z","clientKey":"3f1c",)"
             R"("originalFilename":"IMG_1.JPG"},{"capturedAt":"2024-05-01T10:00:01.250000Z","clientKey":"9a2b",)"
             R"("originalFilename":"IMG_2.CR3"}]})"},
            {[] { return send(ExistingUploadIdentitiesQuery({})); }, R"({"identities":[]})"},
        },
        R"({"existingUploadIdentities":[{"__typename":"UploadIdentityMatch","clientKey":"3f1c","imageId":501}]})",
        R"({"existingUploadIdentities":[]})",
        {},
        &ExistingUploadIdentitiesQuery::Data::selectionSetType,
    });

    // Same pattern as the image identities, with a filename and a size in place of the capture
    // time. The sparse response is an empty list, not null, so a lookup without matches needs no
    // entry among the nullable paths.
    rows.push_back({
        "DesktopExistingVideoUploadsQuery",
        "DesktopExistingVideoUploads",
        OperationKind::query,
        "query DesktopExistingVideoUploads($identities: [VideoUploadIdentityInput!]!) { "
        "existingVideoUploads(identities: $identities) { __typename clientKey videoId } }",
        {
            {[] {
                 // The size is a double above the 32-bit limit of 4294967296. It must be written
                 // as 5000000000, with neither a decimal point nor an exponent, to match the
                 // expected variables.
                 return send(DesktopExistingVideoUploadsQuery({VideoUploadIdentityInput{
                     .clientKey = "video-1d2e", .filename = "C0001.MP4", .sizeBytes = 5000000000.0}}));
             },
             R"({"identities":[{"clientKey":"video-1d2e","filename":"C0001.MP4","sizeBytes":5000000000}]})"},
        },
        R"({"existingVideoUploads":[{"__typename":"VideoUploadIdentityMatch","clientKey":"video-1d2e","videoId":8}]})",
        R"({"existingVideoUploads":[]})",
        {},
        &DesktopExistingVideoUploadsQuery::Data::selectionSetType,
    });

    // The raw string runs over two lines. The line break and indentation fall between JSON tokens,
    // where whitespace has no meaning; a break inside a quoted value would make the JSON invalid.
    // One credential is disabled and the other enabled, so the flag is seen in both states.
    rows.push_back({
        "DesktopSftpCredentialsQuery",
        "DesktopSftpCredentials",
        OperationKind::query,
        "query DesktopSftpCredentials { sftpCredentials { __typename id enabled } }",
        {{[] { return send(DesktopSftpCredentialsQuery()); }, std::nullopt}},
        R"({"sftpCredentials":[{"__typename":"SFTPCredential","id":1,"enabled":false},
                               {"__typename":"SFTPCredential","id":2,"enabled":true}]})",
        R"({"sftpCredentials":[]})",
        {},
        &DesktopSftpCredentialsQuery::Data::selectionSetType,
    });

    rows.push_back({
        "DesktopCreateSftpCredentialMutation",
        "DesktopCreateSftpCredential",
        OperationKind::mutation,
        "mutation DesktopCreateSftpCredential($name: String!) { createSFTPCredential(name: $name) { "
        "__typename id "
        "name password } }",
        {{[] { return send(DesktopCreateSftpCredentialMutation("Korvane Desktop · studio")); },
          R"({"name":"Korvane Desktop · studio"})"}},
        R"({"createSFTPCredential":{"__typename":"SFTPCredentialWithPassword","id":3,"name":"Korvane Desktop · studio",
            "password":"s3cret"}})",
        R"({"createSFTPCredential":{"__typename":"SFTPCredentialWithPassword","id":3,"name":"","password":""}})",
        {},
        &DesktopCreateSftpCredentialMutation::Data::selectionSetType,
    });

    // The root field returns a bare Boolean, so the document has no selection set under it and the
    // response has no __typename. The id is an Int and travels as the number 3, without quotes.
    // Success and refusal are both ordinary values, true and false, and neither is a null.
    rows.push_back({
        "DesktopDeleteSftpCredentialMutation",
        "DesktopDeleteSftpCredential",
        OperationKind::mutation,
        "mutation DesktopDeleteSftpCredential($id: Int!) { deleteSFTPCredential(id: $id) }",
        {{[] { return send(DesktopDeleteSftpCredentialMutation(3)); }, R"({"id":3})"}},
        R"({"deleteSFTPCredential":true})",
        R"({"deleteSFTPCredential":false})",
        {},
        &DesktopDeleteSftpCredentialMutation::Data::selectionSetType,
    });

    // Both me.memory and me.memory.generatedAt are listed. The sparse response can show only the
    // outer null, since a null memory has no generatedAt inside it, so the inner path is known
    // from the list alone. The sizes mix a fraction, 10.5, with an exponent, 5e10, which calls for
    // a floating-point field.
    rows.push_back({
        "DesktopCurrentUserQuery",
        "DesktopCurrentUser",
        OperationKind::query,
        "query DesktopCurrentUser { me { __typename id name email avatar slug storageUsedBytes "
        "storageQuotaBytes "
        "tier memory { __typename content generatedAt } } }",
        {{[] { return send(DesktopCurrentUserQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":12,"name":"Ana","email":"ana@example.com","avatar":"a.png","slug":"ana",
            "storageUsedBytes":10.5,"storageQuotaBytes":5e10,"tier":"pro",
            "memory":{"__typename":"UserMemory","content":"Likes fjords","generatedAt":1700000000}}})",
        R"({"me":{"__typename":"User","id":12,"name":"","email":"","avatar":"","slug":"","storageUsedBytes":0,
            "storageQuotaBytes":0,"tier":"","memory":null}})",
        {"me.memory", "me.memory.generatedAt"},
        &DesktopCurrentUserQuery::Data::selectionSetType,
    });

    // Two root fields are fetched in one request. The pagination is written into the document as
    // literals, which is why there are no variables. No edges are selected: the page of size 1
    // serves only to reach pageInfo.totalCount, 3400 in the filled response and 0 for an empty
    // library.
    rows.push_back({
        "DesktopFirstRunQuery",
        "DesktopFirstRun",
        OperationKind::query,
        "query DesktopFirstRun { me { __typename id email emailVerificationRequired } images(pagination: { "
        "page: 1, "
        "pageSize: 1 }) { __typename pageInfo { __typename totalCount } } }",
        {{[] { return send(DesktopFirstRunQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":12,"email":"ana@example.com","emailVerificationRequired":true},
            "images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":3400}}})",
        R"({"me":{"__typename":"User","id":12,"email":"","emailVerificationRequired":false},
            "images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":0}}})",
        {},
        &DesktopFirstRunQuery::Data::selectionSetType,
    });

    // The operation name here keeps its Query suffix and so equals the class name, unlike the rows
    // above. It has to agree with the name inside the document, so shortening one without the
    // other would break the row. The sparse response nulls the whole preferences object while me
    // itself stays present.
    rows.push_back({
        "PreferencesQuery",
        "PreferencesQuery",
        OperationKind::query,
        "query PreferencesQuery { me { __typename id hasPassword preferences { __typename id "
        "overviewKnownFacesOnly "
        "aiConsentProvider aiFeaturesEnabled faceRecognitionEnabled aiRatingEnabled aiCommentEnabled "
        "writeGeoToExifIfEmpty privacyScreenEnabled hasSecretKeyword visiblePeopleIds } } }",
        {{[] { return send(PreferencesQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":12,"hasPassword":true,"preferences":{"__typename":"UserPreferences","id":70,
            "overviewKnownFacesOnly":false,"aiConsentProvider":"anthropic","aiFeaturesEnabled":true,
            "faceRecognitionEnabled":true,"aiRatingEnabled":false,"aiCommentEnabled":true,"writeGeoToExifIfEmpty":true,
            "privacyScreenEnabled":false,"hasSecretKeyword":true,"visiblePeopleIds":[17,18]}}})",
        R"({"me":{"__typename":"User","id":12,"hasPassword":false,"preferences":null}})",
        {"me.preferences"},
        &PreferencesQuery::Data::selectionSetType,
    });

    // As with PreferencesQuery, the operation name keeps its suffix. The three sends show that an
    // update carries only the fields that were set. In the filled response defaultImageFilter is a
    // string that itself contains JSON: the raw literal leaves the backslashes to the JSON parser,
    // which yields {"rate":[5]} as text, so reading the filter takes a second parse.
    rows.push_back({
        "UpdatePreferencesMutation",
        "UpdatePreferencesMutation",
        OperationKind::mutation,
        "mutation UpdatePreferencesMutation($input: UpdateUserPreferencesInput!) { "
        "updateUserPreferences(input: "
        "$input) { __typename id overviewKnownFacesOnly aiFeaturesEnabled faceRecognitionEnabled "
        "aiRatingEnabled "
        "aiCommentEnabled writeGeoToExifIfEmpty privacyScreenEnabled hasSecretKeyword visiblePeopleIds "
        "defaultImageFilter } }",
        {
            {[] {
                 // One flag is set, so one key is sent; the other preferences are left out of the
                 // input altogether.
                 return send(UpdatePreferencesMutation(UpdateUserPreferencesInput{.aiRatingEnabled = true}));
             },
             R"({"input":{"aiRatingEnabled":true}})"},
            {[] {
                 // The expected keys are sorted, so both consent fields come before
                 // aiFeaturesEnabled although the flag is set first.
                 return send(UpdatePreferencesMutation(UpdateUserPreferencesInput{
                     .aiFeaturesEnabled = true, .aiConsentVersion = "2026-09-11", .aiConsentProvider = ""}));
             },
             R"({"input":{"aiConsentProvider":"","aiConsentVersion":"2026-09-11","aiFeaturesEnabled":true}})"},
            {[] {
                 // Here false and null are both sent. The null for defaultImageFilter differs from
                 // the first send, where the same field is absent and its key is missing.
                 return send(UpdatePreferencesMutation(
                     UpdateUserPreferencesInput{.aiFeaturesEnabled = false, .defaultImageFilter = nullptr}));
             },
             R"({"input":{"aiFeaturesEnabled":false,"defaultImageFilter":null}})"},
        },
        R"({"updateUserPreferences":{"__typename":"UserPreferences","id":70,"overviewKnownFacesOnly":true,
            "aiFeaturesEnabled":true,"faceRecognitionEnabled":false,"aiRatingEnabled":true,"aiCommentEnabled":false,
            "writeGeoToExifIfEmpty":false,"privacyScreenEnabled":true,"hasSecretKeyword":false,"visiblePeopleIds":[17],
            "defaultImageFilter":"{\"rate\":[5]}"}})",
        R"({"updateUserPreferences":{"__typename":"UserPreferences","id":70,"overviewKnownFacesOnly":false,
            "aiFeaturesEnabled":false,"faceRecognitionEnabled":false,"aiRatingEnabled":false,"aiCommentEnabled":false,
            "writeGeoToExifIfEmpty":false,"privacyScreenEnabled":false,"hasSecretKeyword":false,"visiblePeopleIds":[],
            "defaultImageFilter":null}})",
        {"updateUserPreferences.defaultImageFilter"},
        &UpdatePreferencesMutation::Data::selectionSetType,
    });

    // The slug is the only variable and the profile can be null as a whole. bannerUrl and
    // bannerImage are listed too, since each can be null inside a profile that exists.
    // bannerImage.url is not listed: once the image is present, its url is too.
    rows.push_back({
        "DesktopProfileBannerQuery",
        "DesktopProfileBanner",
        OperationKind::query,
        "query DesktopProfileBanner($slug: String!) { userProfile(slug: $slug) { __typename id bannerUrl "
        "bannerImage "
        "{ __typename url } } }",
        {{[] { return send(DesktopProfileBannerQuery("ana")); }, R"({"slug":"ana"})"}},
        R"({"userProfile":{"__typename":"PublicUserProfile","id":12,"bannerUrl":"bu",
            "bannerImage":{"__typename":"SharedImage","url":"iu"}}})",
        R"({"userProfile":null})",
        {"userProfile", "userProfile.bannerUrl", "userProfile.bannerImage"},
        &DesktopProfileBannerQuery::Data::selectionSetType,
    });

    // The first send passes nullptr and expects "filter":null, so the variable is written even
    // when there is no filter; the second replaces it with an object. page(1, 60) becomes
    // {"page":1,"pageSize":60}. The sort order is fixed in the document and is not a variable.
    // Paths run through lists without an index, so images.edges.width speaks for every edge. An
    // edited image lists only thumbnailUrl, while its width and height are left out of the list.
    rows.push_back({
        "DesktopProfileLibraryQuery",
        "DesktopProfileLibrary",
        OperationKind::query,
        "query DesktopProfileLibrary($pagination: InputPagination!, $filter: ImageFilter) { "
        "images(pagination: "
        "$pagination, filter: $filter, orderBy: RATE_DESC) { __typename edges { __typename id filename url "
        "thumbnailUrl rotation originalRotation width height editedImages { __typename url thumbnailUrl "
        "width height "
        "createdAt } } pageInfo { __typename page totalCount totalPages hasNextPage } } }",
        {
            {[] { return send(DesktopProfileLibraryQuery(page(1, 60), nullptr)); },
             R"({"filter":null,"pagination":{"page":1,"pageSize":60}})"},
            {[] { return send(DesktopProfileLibraryQuery(page(2, 60), ImageFilter{.search = "dunes"})); },
             R"({"filter":{"search":"dunes"},"pagination":{"page":2,"pageSize":60}})"},
        },
        R"({"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":88,"filename":"f.jpg","url":"u","thumbnailUrl":"t","rotation":90,
             "originalRotation":0,"width":6000,"height":4000,
             "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                              "createdAt":1700000000.5}]}],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}})",
        R"({"images":{"__typename":"ImageConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":0,"totalPages":0,"hasNextPage":false}}})",
        {"images.edges.thumbnailUrl", "images.edges.width", "images.edges.height",
         "images.edges.editedImages.thumbnailUrl"},
        &DesktopProfileLibraryQuery::Data::selectionSetType,
    });

    // Selects the same image fields as the library edges, but for one id and under a root that can
    // be null, so image joins the nullable paths. The samples swap the rotations, 90 and 0 there
    // against 0 and 90 here, so reading one field for the other would show. createdAt is whole
    // here and has a fraction there, and both forms must be read.
    rows.push_back({
        "DesktopProfileSourceQuery",
        "DesktopProfileSource",
        OperationKind::query,
        "query DesktopProfileSource($id: Int!) { image(id: $id) { __typename id filename url thumbnailUrl "
        "rotation "
        "originalRotation width height editedImages { __typename url thumbnailUrl width height createdAt } } "
        "}",
        {{[] { return send(DesktopProfileSourceQuery(88)); }, R"({"id":88})"}},
        R"({"image":{"__typename":"Image","id":88,"filename":"f.jpg","url":"u","thumbnailUrl":"t","rotation":0,
            "originalRotation":90,"width":6000,"height":4000,
            "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                             "createdAt":1700000000}]}})",
        R"({"image":null})",
        {"image", "image.thumbnailUrl", "image.width", "image.height", "image.editedImages.thumbnailUrl"},
        &DesktopProfileSourceQuery::Data::selectionSetType,
    });

    // Rows keep the order in which they were added, and each call builds a fresh vector that
    // belongs to the caller.
    return rows;
}

} // namespace korvane::KorvaneAPI::testing_table
