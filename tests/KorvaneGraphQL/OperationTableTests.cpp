// One table of every operation the application sends. Each row states, written out by hand, the
// operation name, the exact query text, the variables object for each way its callers fill the
// variables, a maximal and a minimal answer, and which answer fields may be null. A new operation
// joins by adding a row; the last test fails until it has one.

#include "KorvaneGraphQL/GraphQLDecodingError.h"
#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/operations/OperationCatalog.h"
#include "KorvaneGraphQL/operations/mutations/AddImagesToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/AddVideosToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/DesktopCreateSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/mutations/DesktopDeleteSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/mutations/RemoveVideosFromJourneyMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopExistingVideoUploadsQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopSftpCredentialsQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopUploadPreflightQuery.h"
#include "KorvaneGraphQL/operations/queries/ExistingUploadIdentitiesQuery.h"
#include "KorvaneGraphQL/operations/queries/ImagesQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyMediaQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/MacLibraryQuery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

// What goes on the wire for one operation value.
struct Sent {
    std::string operationName;
    OperationKind kind;
    std::string queryText;
    std::optional<std::string> variables; // compact JSON, sorted keys; none when not sent
};

template <class Op>
Sent send(const Op& op) {
    auto vars = op.variablesJSON();
    return {std::string(Op::operationName), Op::operationKind, Op::operationDocument().queryText(),
            vars ? std::optional<std::string>(vars->compactJSONString()) : std::nullopt};
}

struct VariablesCase {
    std::function<Sent()> build;
    std::optional<std::string> expected;
};

struct OperationRow {
    std::string typeName;
    std::string operationName;
    OperationKind kind;
    std::string queryText;
    std::vector<VariablesCase> variables;
    std::string maximal;
    std::string minimal;
    // Response paths (keys joined by dots, list positions left out) of the fields that may be
    // null; every other field of the maximal answer must be there and not null.
    std::set<std::string> nullable;
    const SelectionSetType& (*data)();
};

const std::string journeyCardFragment =
    "fragment DesktopJourneyCard on Journey { __typename id name description permission status isSecret isOwner "
    "imageCount videoCount dateFrom dateTo timezone coverImage { __typename id thumbnailUrl blurhash width height "
    "rotation } aiCoverImage { __typename id resultUrl resultBlurhash resultWidth resultHeight } previewImages { "
    "__typename id thumbnailUrl blurhash width height rotation } places { __typename edges { __typename id city "
    "state country } } }";

InputPagination page(int p, int size) { return InputPagination{.page = p, .pageSize = size}; }

std::vector<OperationRow> table() {
    std::vector<OperationRow> rows;

    rows.push_back({
        "DesktopJourneysQuery",
        "DesktopJourneys",
        OperationKind::query,
        "query DesktopJourneys($pagination: InputPagination!, $keyword: String) { me { __typename id "
        "journeys(pagination: $pagination, keyword: $keyword) { __typename edges { __typename "
        "...DesktopJourneyCard } pageInfo { __typename page totalCount totalPages hasNextPage } } } }\n" +
            journeyCardFragment,
        {
            {[] { return send(DesktopJourneysQuery(page(1, 30), {})); },
             R"({"pagination":{"page":1,"pageSize":30}})"},
            {[] { return send(DesktopJourneysQuery(page(2, 30), nullptr)); },
             R"({"keyword":null,"pagination":{"page":2,"pageSize":30}})"},
            {[] { return send(DesktopJourneysQuery(page(1, 30), "Iceland")); },
             R"({"keyword":"Iceland","pagination":{"page":1,"pageSize":30}})"},
        },
        R"({"me":{"__typename":"User","id":7,"journeys":{"__typename":"JourneyConnection","edges":[
            {"__typename":"Journey","id":11,"name":"Ring road","description":"Ten days","permission":"public",
             "status":"collecting","isSecret":false,"isOwner":true,"imageCount":120,"videoCount":3,
             "dateFrom":1690000000,"dateTo":1690600000.5,"timezone":"Atlantic/Reykjavik",
             "coverImage":{"__typename":"Image","id":5000000000,"thumbnailUrl":"https://t/1.jpg","blurhash":"LEHV",
                           "width":4000,"height":3000,"rotation":90},
             "aiCoverImage":{"__typename":"AiChatMessage","id":9,"resultUrl":"https://r/9.png","resultBlurhash":"L0",
                             "resultWidth":1024,"resultHeight":768},
             "previewImages":[{"__typename":"Image","id":1,"thumbnailUrl":"https://t/p.jpg","blurhash":"b",
                               "width":10,"height":20,"rotation":0}],
             "places":{"__typename":"NominatimGeoResult","edges":[
                 {"__typename":"NominatimGeo","id":3,"city":"Vik","state":"South","country":"Iceland"}]}}],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}}})",
        R"({"me":{"__typename":"User","id":7,"journeys":{"__typename":"JourneyConnection","edges":[
            {"__typename":"Journey","id":11,"name":"","description":"","permission":"private","status":"ready",
             "isSecret":true,"isOwner":false,"imageCount":0,"videoCount":0,"dateFrom":null,"dateTo":null,
             "timezone":null,"coverImage":null,"aiCoverImage":null,"previewImages":[],
             "places":{"__typename":"NominatimGeoResult","edges":[]}}],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":0,"totalPages":0,"hasNextPage":false}}}})",
        {"me.journeys.edges.dateFrom", "me.journeys.edges.dateTo", "me.journeys.edges.timezone",
         "me.journeys.edges.coverImage", "me.journeys.edges.coverImage.thumbnailUrl",
         "me.journeys.edges.coverImage.blurhash", "me.journeys.edges.coverImage.width",
         "me.journeys.edges.coverImage.height", "me.journeys.edges.aiCoverImage",
         "me.journeys.edges.aiCoverImage.resultBlurhash", "me.journeys.edges.aiCoverImage.resultWidth",
         "me.journeys.edges.aiCoverImage.resultHeight", "me.journeys.edges.previewImages.thumbnailUrl",
         "me.journeys.edges.previewImages.blurhash", "me.journeys.edges.previewImages.width",
         "me.journeys.edges.previewImages.height"},
        &DesktopJourneysQuery::Data::selectionSetType,
    });

    rows.push_back({
        "JourneysQuery",
        "JourneysQuery",
        OperationKind::query,
        "query JourneysQuery($pagination: InputPagination!, $keyword: String) { me { __typename "
        "journeys(pagination: $pagination, keyword: $keyword) { __typename edges { __typename id name slug "
        "description permission status isSecret imageCount coverImage { __typename id thumbnailUrl blurhash width "
        "height rotation } previewImages { __typename id thumbnailUrl blurhash width height rotation } createdAt "
        "updatedAt } pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage } } } }",
        {
            {[] { return send(JourneysQuery(page(1, 6), nullptr)); },
             R"({"keyword":null,"pagination":{"page":1,"pageSize":6}})"},
            {[] { return send(JourneysQuery(page(1, 100), "tokyo")); },
             R"({"keyword":"tokyo","pagination":{"page":1,"pageSize":100}})"},
            {[] { return send(JourneysQuery(page(3, 100), {})); }, R"({"pagination":{"page":3,"pageSize":100}})"},
        },
        R"({"me":{"__typename":"User","journeys":{"__typename":"JourneyConnection","edges":[
            {"__typename":"Journey","id":4,"name":"Kyoto","slug":"kyoto","description":"Temples","permission":"mystery",
             "status":"ready","isSecret":false,"imageCount":3,
             "coverImage":{"__typename":"Image","id":8,"thumbnailUrl":"u","blurhash":"b","width":1,"height":2,"rotation":180},
             "previewImages":[{"__typename":"Image","id":8,"thumbnailUrl":"u","blurhash":"b","width":1,"height":2,"rotation":180},
                              {"__typename":"Image","id":9,"thumbnailUrl":"v","blurhash":"c","width":3,"height":4,"rotation":0}],
             "createdAt":1700000000.25,"updatedAt":1700000001}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":6,"totalCount":1,"totalPages":1,"hasNextPage":false,
                        "hasPreviousPage":false}}}})",
        R"({"me":{"__typename":"User","journeys":{"__typename":"JourneyConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":6,"totalCount":0,"totalPages":0,"hasNextPage":false,
                        "hasPreviousPage":false}}}})",
        {"me.journeys.edges.coverImage", "me.journeys.edges.coverImage.thumbnailUrl",
         "me.journeys.edges.coverImage.blurhash", "me.journeys.edges.coverImage.width",
         "me.journeys.edges.coverImage.height", "me.journeys.edges.previewImages.thumbnailUrl",
         "me.journeys.edges.previewImages.blurhash", "me.journeys.edges.previewImages.width",
         "me.journeys.edges.previewImages.height"},
        &JourneysQuery::Data::selectionSetType,
    });

    rows.push_back({
        "JourneyMediaQuery",
        "JourneyMedia",
        OperationKind::query,
        "query JourneyMedia($journeyId: Int!, $pagination: InputPagination!) { me { __typename id journey(id: "
        "$journeyId) { __typename id imageCount videoCount media(pagination: $pagination) { __typename edges { "
        "__typename ... on Image { id filename thumbnailUrl thumbnailWidth thumbnailHeight width height blurhash "
        "capturedAt rotation } ... on Video { id title thumbnailUrl blurhash durationSeconds width height "
        "recordedAt } } pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage } } } "
        "} }",
        {
            {[] { return send(JourneyMediaQuery(42, page(2, 50))); },
             R"({"journeyId":42,"pagination":{"page":2,"pageSize":50}})"},
        },
        R"({"me":{"__typename":"User","id":1,"journey":{"__typename":"Journey","id":42,"imageCount":1,"videoCount":1,
            "media":{"__typename":"JourneyMediaConnection","edges":[
              {"__typename":"Video","id":77,"title":"Falls","thumbnailUrl":"t","blurhash":"b","durationSeconds":12.5,
               "width":1920,"height":1080,"recordedAt":1690000000},
              {"__typename":"Image","id":66,"filename":"a.jpg","thumbnailUrl":"t","thumbnailWidth":300,
               "thumbnailHeight":200,"width":6000,"height":4000,"blurhash":"b","capturedAt":1690000000.5,"rotation":0},
              {"__typename":"Spot"}],
            "pageInfo":{"__typename":"PageInfo","page":2,"pageSize":50,"totalCount":53,"totalPages":2,"hasNextPage":false,
                        "hasPreviousPage":true}}}}})",
        R"({"me":{"__typename":"User","id":1,"journey":null}})",
        {"me.journey", "me.journey.media.edges.thumbnailUrl", "me.journey.media.edges.thumbnailWidth",
         "me.journey.media.edges.thumbnailHeight", "me.journey.media.edges.width", "me.journey.media.edges.height",
         "me.journey.media.edges.blurhash", "me.journey.media.edges.capturedAt",
         "me.journey.media.edges.durationSeconds", "me.journey.media.edges.recordedAt"},
        &JourneyMediaQuery::Data::selectionSetType,
    });

    rows.push_back({
        "AddImagesToJourneyMutation",
        "AddImagesToJourneyMutation",
        OperationKind::mutation,
        "mutation AddImagesToJourneyMutation($journeyId: Int!, $imageIds: [Int!]!) { addImagesToJourney(journeyId: "
        "$journeyId, imageIds: $imageIds) { __typename journey { __typename id name imageCount } failedImageIds } }",
        {
            {[] { return send(AddImagesToJourneyMutation(5, {1, 2, 3})); },
             R"({"imageIds":[1,2,3],"journeyId":5})"},
            {[] { return send(AddImagesToJourneyMutation(5, {})); }, R"({"imageIds":[],"journeyId":5})"},
        },
        R"({"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":5,"name":"Alps","imageCount":12},"failedImageIds":[3]}})",
        R"({"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":5,"name":"Alps","imageCount":12},"failedImageIds":[]}})",
        {},
        &AddImagesToJourneyMutation::Data::selectionSetType,
    });

    for (bool add : {true, false}) {
        const std::string field = add ? "addVideosToJourney" : "removeVideosFromJourney";
        const std::string name = add ? "AddVideosToJourney" : "RemoveVideosFromJourney";
        rows.push_back({
            name + "Mutation",
            name,
            OperationKind::mutation,
            "mutation " + name + "($journeyId: Int!, $videoIds: [Int!]!) { " + field +
                "(journeyId: $journeyId, videoIds: $videoIds) { __typename journey { __typename id videoCount } "
                "changedCount failedVideoIds } }",
            {
                {add ? std::function<Sent()>([] { return send(AddVideosToJourneyMutation(9, {70, 71})); })
                     : std::function<Sent()>([] { return send(RemoveVideosFromJourneyMutation(9, {70, 71})); }),
                 R"({"journeyId":9,"videoIds":[70,71]})"},
                {add ? std::function<Sent()>([] { return send(AddVideosToJourneyMutation(9, {})); })
                     : std::function<Sent()>([] { return send(RemoveVideosFromJourneyMutation(9, {})); }),
                 R"({"journeyId":9,"videoIds":[]})"},
            },
            R"({")" + field + R"(":{"__typename":"JourneyVideosPayload",
                "journey":{"__typename":"Journey","id":9,"videoCount":2},"changedCount":1,"failedVideoIds":[71]}})",
            R"({")" + field + R"(":{"__typename":"JourneyVideosPayload",
                "journey":{"__typename":"Journey","id":9,"videoCount":0},"changedCount":0,"failedVideoIds":[]}})",
            {},
            add ? &AddVideosToJourneyMutation::Data::selectionSetType
                : &RemoveVideosFromJourneyMutation::Data::selectionSetType,
        });
    }

    rows.push_back({
        "MacLibraryQuery",
        "MacLibrary",
        OperationKind::query,
        "query MacLibrary($pagination: InputPagination!, $filter: ImageFilter) { images(pagination: $pagination, "
        "filter: $filter) { __typename edges { __typename id filename originalFilename thumbnailUrl url fullsizeUrl "
        "blurhash width height sizeBytes mimeType extension capturedAt cameraMake cameraModel lensModel focalLength "
        "aperture exposureTime iso city country rate status rotation originalRotation archivedAt editedImages { "
        "__typename url thumbnailUrl width height blurhash createdAt } } pageInfo { __typename page totalCount "
        "totalPages hasNextPage } } }",
        {
            {[] { return send(MacLibraryQuery(page(1, 24), {})); }, R"({"pagination":{"page":1,"pageSize":24}})"},
            {[] {
                 return send(MacLibraryQuery(
                     page(2, 24), ImageFilter{.cameraModel = std::vector<std::string>{"X-T5"},
                                              .search = "fjord",
                                              .lensModel = std::vector<std::string>{},
                                              .rate = std::vector<std::int32_t>{4, 5},
                                              .city = std::vector<std::string>{"Bergen", "Oslo"},
                                              .archived = false}));
             },
             R"({"filter":{"archived":false,"cameraModel":["X-T5"],"city":["Bergen","Oslo"],"lensModel":[],)"
             R"("rate":[4,5],"search":"fjord"},"pagination":{"page":2,"pageSize":24}})"},
        },
        R"({"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":1,"filename":"f.jpg","originalFilename":"IMG_1.JPG","thumbnailUrl":"t","url":"u",
             "fullsizeUrl":"fu","blurhash":"b","width":6000,"height":4000,"sizeBytes":6000000000,"mimeType":"image/jpeg",
             "extension":"jpg","capturedAt":1690000000,"cameraMake":"Fujifilm","cameraModel":"X-T5",
             "lensModel":"XF23","focalLength":23,"aperture":2.8,"exposureTime":"1/250","iso":200,"city":"Bergen",
             "country":"Norway","rate":4.5,"status":"archived","rotation":0,"originalRotation":90,
             "archivedAt":"2024-01-01T00:00:00Z",
             "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                              "blurhash":"eb","createdAt":1700000000}]}],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":true}}})",
        R"({"images":{"__typename":"ImageConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":0,"totalPages":0,"hasNextPage":false}}})",
        {"images.edges.thumbnailUrl", "images.edges.fullsizeUrl", "images.edges.blurhash", "images.edges.width",
         "images.edges.height", "images.edges.capturedAt", "images.edges.cameraMake", "images.edges.cameraModel",
         "images.edges.lensModel", "images.edges.focalLength", "images.edges.aperture", "images.edges.exposureTime",
         "images.edges.iso", "images.edges.city", "images.edges.country", "images.edges.rate",
         "images.edges.archivedAt", "images.edges.editedImages.thumbnailUrl", "images.edges.editedImages.blurhash"},
        &MacLibraryQuery::Data::selectionSetType,
    });

    rows.push_back({
        "DesktopLibraryQuery",
        "DesktopLibrary",
        OperationKind::query,
        "query DesktopLibrary($pagination: InputPagination!) { images(pagination: $pagination) { __typename edges { "
        "__typename id filename thumbnailUrl url blurhash width height capturedAt cameraMake cameraModel status "
        "rotation originalRotation editedImages { __typename url thumbnailUrl width height blurhash createdAt } } "
        "pageInfo { __typename page totalCount totalPages hasNextPage } } }",
        {
            {[] { return send(DesktopLibraryQuery(page(4, 30))); }, R"({"pagination":{"page":4,"pageSize":30}})"},
        },
        R"({"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":2,"filename":"g.jpg","thumbnailUrl":"t","url":"u","blurhash":"b","width":1,
             "height":2,"capturedAt":1.5,"cameraMake":"Canon","cameraModel":"R5","status":"completed","rotation":270,
             "originalRotation":0,
             "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                              "blurhash":"eb","createdAt":1700000000.75}]}],
            "pageInfo":{"__typename":"PageInfo","page":4,"totalCount":91,"totalPages":4,"hasNextPage":false}}})",
        R"({"images":{"__typename":"ImageConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":0,"totalPages":0,"hasNextPage":false}}})",
        {"images.edges.thumbnailUrl", "images.edges.blurhash", "images.edges.width", "images.edges.height",
         "images.edges.capturedAt", "images.edges.cameraMake", "images.edges.cameraModel",
         "images.edges.editedImages.thumbnailUrl", "images.edges.editedImages.blurhash"},
        &DesktopLibraryQuery::Data::selectionSetType,
    });

    rows.push_back({
        "ImagesQuery",
        "ImagesQuery",
        OperationKind::query,
        "query ImagesQuery($pagination: InputPagination!, $filter: ImageFilter, $orderBy: ImageOrderBy) { "
        "images(pagination: $pagination, filter: $filter, orderBy: $orderBy) { __typename edges { __typename id "
        "filename originalFilename url thumbnailUrl thumbnailWidth thumbnailHeight width height blurhash capturedAt "
        "cameraMake cameraModel lensModel rate createdAt rotation originalRotation status isOwner owner { "
        "__typename id name slug avatar } editedImages { __typename id url thumbnailUrl width height blurhash "
        "createdAt } } pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage } "
        "aiSearch { __typename id prompt summary cached creditsUsed criteria { __typename field label value } } } }",
        {
            {[] { return send(ImagesQuery(page(1, 16), nullptr, ImageOrderBy::createdAtDesc)); },
             R"({"filter":null,"orderBy":"CREATED_AT_DESC","pagination":{"page":1,"pageSize":16}})"},
            {[] { return send(ImagesQuery(page(1, 40), ImageFilter{.search = "dogs"}, ImageOrderBy::relevance)); },
             R"({"filter":{"search":"dogs"},"orderBy":"RELEVANCE","pagination":{"page":1,"pageSize":40}})"},
            {[] { return send(ImagesQuery(page(2, 40), nullptr, nullptr)); },
             R"({"filter":null,"orderBy":null,"pagination":{"page":2,"pageSize":40}})"},
            {[] { return send(ImagesQuery(page(1, 40), {}, EnumValue<ImageOrderBy>("RANDOM"))); },
             R"({"orderBy":"RANDOM","pagination":{"page":1,"pageSize":40}})"},
        },
        R"({"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":3,"filename":"h.jpg","originalFilename":"H.JPG","url":"u","thumbnailUrl":"t",
             "thumbnailWidth":300,"thumbnailHeight":200,"width":3000,"height":2000,"blurhash":"b","capturedAt":2,
             "cameraMake":"Sony","cameraModel":"A7","lensModel":"FE","rate":3,"createdAt":1700000000,"rotation":0,
             "originalRotation":0,"status":"pending","isOwner":false,
             "owner":{"__typename":"PublicUserProfile","id":8,"name":"Ana","slug":"ana","avatar":"a.png"},
             "editedImages":[{"__typename":"EditedImage","id":31,"url":"e","thumbnailUrl":"et","width":10,"height":20,
                              "blurhash":"eb","createdAt":1700000000}]}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":16,"totalCount":1,"totalPages":1,"hasNextPage":false,
                        "hasPreviousPage":false},
            "aiSearch":{"__typename":"ImageAiSearch","id":"s1","prompt":"dogs","summary":"Dogs on beaches","cached":true,
                        "creditsUsed":2,"criteria":[{"__typename":"ImageAiSearchCriterion","field":"subject",
                                                     "label":"Subject","value":"dog"}]}}})",
        R"({"images":{"__typename":"ImageConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":16,"totalCount":0,"totalPages":0,"hasNextPage":false,
                        "hasPreviousPage":false},"aiSearch":null}})",
        {"images.edges.thumbnailUrl", "images.edges.thumbnailWidth", "images.edges.thumbnailHeight",
         "images.edges.width", "images.edges.height", "images.edges.blurhash", "images.edges.capturedAt",
         "images.edges.cameraMake", "images.edges.cameraModel", "images.edges.lensModel", "images.edges.rate",
         "images.edges.editedImages.thumbnailUrl", "images.edges.editedImages.blurhash", "images.aiSearch"},
        &ImagesQuery::Data::selectionSetType,
    });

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

    rows.push_back({
        "ExistingUploadIdentitiesQuery",
        "ExistingUploadIdentities",
        OperationKind::query,
        "query ExistingUploadIdentities($identities: [UploadIdentityInput!]!) { existingUploadIdentities(identities: "
        "$identities) { __typename clientKey imageId } }",
        {
            {[] {
                 return send(ExistingUploadIdentitiesQuery({
                     UploadIdentityInput{.clientKey = "3f1c", .originalFilename = "IMG_1.JPG",
                                         .capturedAt = "2024-05-01T10:00:00.000000Z"},
                     UploadIdentityInput{.clientKey = "9a2b", .originalFilename = "IMG_2.CR3",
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

    rows.push_back({
        "DesktopExistingVideoUploadsQuery",
        "DesktopExistingVideoUploads",
        OperationKind::query,
        "query DesktopExistingVideoUploads($identities: [VideoUploadIdentityInput!]!) { "
        "existingVideoUploads(identities: $identities) { __typename clientKey videoId } }",
        {
            {[] {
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
        "mutation DesktopCreateSftpCredential($name: String!) { createSFTPCredential(name: $name) { __typename id "
        "name password } }",
        {{[] { return send(DesktopCreateSftpCredentialMutation("Korvane Desktop · studio")); },
          R"({"name":"Korvane Desktop · studio"})"}},
        R"({"createSFTPCredential":{"__typename":"SFTPCredentialWithPassword","id":3,"name":"Korvane Desktop · studio",
            "password":"s3cret"}})",
        R"({"createSFTPCredential":{"__typename":"SFTPCredentialWithPassword","id":3,"name":"","password":""}})",
        {},
        &DesktopCreateSftpCredentialMutation::Data::selectionSetType,
    });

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

    rows.push_back({
        "DesktopCurrentUserQuery",
        "DesktopCurrentUser",
        OperationKind::query,
        "query DesktopCurrentUser { me { __typename id name email avatar slug storageUsedBytes storageQuotaBytes "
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

    rows.push_back({
        "DesktopFirstRunQuery",
        "DesktopFirstRun",
        OperationKind::query,
        "query DesktopFirstRun { me { __typename id email emailVerificationRequired } images(pagination: { page: 1, "
        "pageSize: 1 }) { __typename pageInfo { __typename totalCount } } }",
        {{[] { return send(DesktopFirstRunQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":12,"email":"ana@example.com","emailVerificationRequired":true},
            "images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":3400}}})",
        R"({"me":{"__typename":"User","id":12,"email":"","emailVerificationRequired":false},
            "images":{"__typename":"ImageConnection","pageInfo":{"__typename":"PageInfo","totalCount":0}}})",
        {},
        &DesktopFirstRunQuery::Data::selectionSetType,
    });

    return rows;
}

const std::vector<OperationRow>& rows() {
    static const std::vector<OperationRow> all = table();
    return all;
}

// JSON does not tell 5000000000 from 5e9; compare numbers by value, everything else exactly.
JSONValue numbersAsDoubles(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::int_: return JSONValue(*value.doubleValue());
    case JSONValue::Kind::array: {
        JSONValue::Array out;
        for (const auto& v : *value.arrayValue())
            out.push_back(numbersAsDoubles(v));
        return out;
    }
    case JSONValue::Kind::object: {
        JSONValue::Object out;
        for (const auto& [k, v] : *value.objectValue())
            out.emplace(k, numbersAsDoubles(v));
        return out;
    }
    default: return value;
    }
}

std::optional<std::string> normalized(const std::optional<std::string>& json) {
    if (!json)
        return std::nullopt;
    return numbersAsDoubles(JSONValue::fromJSONData(*json)).compactJSONString();
}

std::string decodedText(const std::string& answer, const SelectionSetType& root) {
    return numbersAsDoubles(decodeResponseData(JSONValue::fromJSONData(answer), root)->json()).compactJSONString();
}

// Every (path, position) of a member in the answer, as a list of steps to reach it.
struct MemberRef {
    std::string path;                // for the nullable list
    std::vector<std::string> steps;  // keys and list positions from the root
};

void collectMembers(const JSONValue& value, std::string path, std::vector<std::string> steps, std::vector<MemberRef>& out) {
    if (const auto* object = value.objectValue()) {
        for (const auto& [key, member] : *object) {
            auto memberPath = path.empty() ? key : path + "." + key;
            auto memberSteps = steps;
            memberSteps.push_back(key);
            out.push_back({memberPath, memberSteps});
            collectMembers(member, memberPath, memberSteps, out);
        }
    } else if (const auto* array = value.arrayValue()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
            auto elementSteps = steps;
            elementSteps.push_back("#" + std::to_string(i));
            collectMembers((*array)[i], path, elementSteps, out);
        }
    }
}

// The answer with the member at the steps removed, or set to null.
JSONValue changed(const JSONValue& value, const std::vector<std::string>& steps, std::size_t at, bool remove) {
    if (const auto* object = value.objectValue()) {
        auto copy = *object;
        auto it = copy.find(steps[at]);
        if (at + 1 == steps.size()) {
            if (remove)
                copy.erase(it);
            else
                it->second = JSONValue(nullptr);
        } else {
            it->second = changed(it->second, steps, at + 1, remove);
        }
        return copy;
    }
    auto copy = *value.arrayValue();
    auto index = std::stoul(steps[at].substr(1));
    copy[index] = changed(copy[index], steps, at + 1, remove);
    return copy;
}

class OperationTable : public testing::TestWithParam<std::size_t> {};

TEST_P(OperationTable, SendsExactTextAndVariablesAndDecodesOnlyCompleteAnswers) {
    const auto& row = rows()[GetParam()];
    SCOPED_TRACE(row.typeName);

    for (const auto& v : row.variables) {
        Sent sent = v.build();
        EXPECT_EQ(sent.operationName, row.operationName);
        EXPECT_EQ(sent.kind, row.kind);
        EXPECT_EQ(sent.queryText, row.queryText);
        EXPECT_EQ(normalized(sent.variables), normalized(v.expected));
    }

    const auto& root = row.data();
    for (const auto* answer : {&row.maximal, &row.minimal}) {
        auto expected = numbersAsDoubles(JSONValue::fromJSONData(*answer)).compactJSONString();
        EXPECT_NO_THROW(EXPECT_EQ(decodedText(*answer, root), expected)) << *answer;
    }

    // Every field of the maximal answer that may not be null is refused when it is missing or
    // null; every field that may be null still decodes both ways.
    auto maximal = JSONValue::fromJSONData(row.maximal);
    std::vector<MemberRef> members;
    collectMembers(maximal, "", {}, members);
    std::set<std::string> seenNullable;
    for (const auto& member : members) {
        bool mayBeNull = row.nullable.count(member.path) > 0;
        if (mayBeNull)
            seenNullable.insert(member.path);
        for (bool remove : {true, false}) {
            auto answer = changed(maximal, member.steps, 0, remove);
            SCOPED_TRACE(member.path + (remove ? " removed" : " null"));
            if (mayBeNull) {
                EXPECT_NO_THROW(decodeResponseData(answer, root));
            } else {
                try {
                    decodeResponseData(answer, root);
                    ADD_FAILURE() << "the answer was not refused";
                } catch (const GraphQLDecodingError& e) {
                    EXPECT_EQ(e.kind(), remove ? GraphQLDecodingError::Kind::missingValue
                                               : GraphQLDecodingError::Kind::unexpectedNull);
                }
            }
        }
    }
    // The row's own list stays honest: each nullable path is a field of the maximal answer.
    EXPECT_EQ(seenNullable, row.nullable);
}

INSTANTIATE_TEST_SUITE_P(AllOperations, OperationTable, testing::Range<std::size_t>(0, rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return rows()[info.param].typeName; });

TEST(OperationTableCoverage, EveryGeneratedOperationHasItsRow) {
    std::set<std::string> inTable;
    for (const auto& row : rows())
        inTable.insert(row.typeName);
    std::set<std::string> generated;
    for (const auto& entry : allOperations()) {
        generated.insert(std::string(entry.typeName));
        auto row = std::find_if(rows().begin(), rows().end(), [&](const auto& r) { return r.typeName == entry.typeName; });
        if (row == rows().end())
            continue;
        EXPECT_EQ(entry.operationName, row->operationName);
        EXPECT_EQ(entry.document().queryText(), row->queryText);
        EXPECT_EQ(&entry.data(), &row->data());
    }
    EXPECT_EQ(generated, inTable);
}

} // namespace
