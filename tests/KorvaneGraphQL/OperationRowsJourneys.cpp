// Rows of the operation table: journeys, their media and what the service made for them.

#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/operations/mutations/AddImagesToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/AddVideosToJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/CreateJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/DeleteJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/RemoveVideosFromJourneyMutation.h"
#include "KorvaneGraphQL/operations/mutations/UpdateJourneyMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneyHeroQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopJourneysQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyCreationsQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyDetailQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneyMediaQuery.h"
#include "KorvaneGraphQL/operations/queries/JourneysQuery.h"
#include "OperationTable.h"

#include <gtest/gtest.h>

namespace korvane::KorvaneAPI::testing_table {

// Builds the journey part of a table that pairs GraphQL operations with the text and data expected
// of them. A single function fills one row per operation with its document, lambdas that send it,
// the variables JSON expected from each lambda, a full and a sparse response, and dotted response
// paths. Nothing is sent while the table is built, because the lambdas run only when a caller
// invokes them. Two rows also carry a check that decodes the full response. The card fragment here
// is shared text, appended to the documents of the two desktop queries.
const std::string journeyCardFragment = "fragment DesktopJourneyCard on Journey { __typename id name "
                                        "description permission status isSecret isOwner "
                                        "imageCount videoCount dateFrom dateTo timezone coverImage { "
                                        "__typename id thumbnailUrl blurhash width height "
                                        "rotation } aiCoverImage { __typename id resultUrl resultBlurhash "
                                        "resultWidth resultHeight } previewImages { "
                                        "__typename id thumbnailUrl blurhash width height rotation } places "
                                        "{ __typename edges { __typename id city "
                                        "state country } } }";

// The initializers are positional, so the order of values in a row matters: class name, operation
// name, kind, document, sends, full response, sparse response, paths, selection set function and,
// in two rows, a check. Call this after the static initialization of this translation unit,
// because it reads journeyCardFragment, a string built at run time.
std::vector<OperationRow> journeyRows() {
    // Each call starts from an empty vector and builds the rows afresh, so callers share no table
    // state through this function.
    std::vector<OperationRow> rows;

    // The three sends cover the states of an optional argument: {} leaves keyword out of the JSON,
    // nullptr sends an explicit null, and a string sends its text. Expected keys stand in
    // alphabetical order, so keyword comes before pagination although it is passed second. Image
    // id 5000000000 does not fit in 32 bits, and dateTo has a fraction where dateFrom is whole.
    // The paths step through lists without an index, as in me.journeys.edges.dateFrom. The newline
    // before the appended fragment is part of the document text.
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

    // Here the operation name is the full class name, suffix included, unlike the desktop query
    // above. The full response carries the permission "mystery", a text no other row uses, and
    // lists image 8 both as cover and as first preview, so the same object occurs twice. The
    // sparse response has no edges at all, which means that the paths below edges have nothing to
    // point at there and are populated only in the full one.
    rows.push_back({
        "JourneysQuery",
        "JourneysQuery",
        OperationKind::query,
        "query JourneysQuery($pagination: InputPagination!, $keyword: String) { me { __typename "
        "journeys(pagination: $pagination, keyword: $keyword) { __typename edges { __typename id name slug "
        "description permission status isSecret imageCount coverImage { __typename id thumbnailUrl blurhash "
        "width "
        "height rotation } previewImages { __typename id thumbnailUrl blurhash width height rotation } "
        "createdAt "
        "updatedAt } pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage } "
        "} } }",
        {
            {[] { return send(JourneysQuery(page(1, 6), nullptr)); },
             R"({"keyword":null,"pagination":{"page":1,"pageSize":6}})"},
            {[] { return send(JourneysQuery(page(1, 100), "tokyo")); },
             R"({"keyword":"tokyo","pagination":{"page":1,"pageSize":100}})"},
            {[] { return send(JourneysQuery(page(3, 100), {})); },
             R"({"pagination":{"page":3,"pageSize":100}})"},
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

    // The edges mix types, and the inline fragments select different fields for Image and Video. A
    // path such as me.journey.media.edges.thumbnailUrl therefore covers both types, while
    // thumbnailWidth exists only on images and durationSeconds only on videos. The third edge,
    // Spot, matches neither fragment and so carries nothing but __typename. The page figures agree
    // with the request: 53 items at 50 a page make 2 pages, so page 2 has a previous page and no
    // next one.
    rows.push_back({
        "JourneyMediaQuery",
        "JourneyMedia",
        OperationKind::query,
        "query JourneyMedia($journeyId: Int!, $pagination: InputPagination!) { me { __typename id "
        "journey(id: "
        "$journeyId) { __typename id imageCount videoCount media(pagination: $pagination) { __typename edges "
        "{ "
        "__typename ... on Image { id filename thumbnailUrl thumbnailWidth thumbnailHeight width height "
        "blurhash "
        "capturedAt rotation } ... on Video { id title thumbnailUrl blurhash durationSeconds width height "
        "recordedAt } } pageInfo { __typename page pageSize totalCount totalPages hasNextPage "
        "hasPreviousPage } } } "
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
         "me.journey.media.edges.thumbnailHeight", "me.journey.media.edges.width",
         "me.journey.media.edges.height", "me.journey.media.edges.blurhash",
         "me.journey.media.edges.capturedAt", "me.journey.media.edges.durationSeconds",
         "me.journey.media.edges.recordedAt"},
        &JourneyMediaQuery::Data::selectionSetType,
        [](const std::string& maximal) {
            // The journey is dereferenced straight away, so this check depends on a response whose
            // journey is not null. It holds for the full response of this row, but the sparse one
            // has a null journey. Declaring edges with auto makes it an object of its own instead
            // of a reference into the temporaries of the call chain.
            auto edges = JourneyMediaQuery::decodeData(JSONValue::fromJSONData(maximal))
                             .me()
                             .journey()
                             ->media()
                             .edges();
            // ASSERT leaves the lambda on failure, so the index accesses below run only when all
            // three edges are there. An edge of unknown type has to stay in the list: dropping
            // Spot would give 2 and fail here.
            ASSERT_EQ(edges.size(), 3u);
            // This has to be an ASSERT because the title check dereferences asVideo() two lines
            // further down.
            ASSERT_TRUE(edges[0].asVideo());
            // The views exclude each other: an edge that is a Video must not also offer itself as
            // an Image, even though both types share fields such as width and blurhash.
            EXPECT_FALSE(edges[0].asImage());
            // The title is selected only in the Video fragment, so reading it shows that the
            // type-specific fields were reached as well as the shared ones.
            EXPECT_EQ(edges[0].asVideo()->title(), "Falls");
            // The response puts the video first and the image second, so positions 0 and 1 also
            // pin down that decoding keeps the order of the list.
            ASSERT_TRUE(edges[1].asImage());
            EXPECT_FALSE(edges[1].asVideo());
            // filename belongs to the Image fragment alone, the counterpart of title on the video.
            EXPECT_EQ(edges[1].asImage()->filename(), "a.jpg");
            // For Spot both views must be empty. The edge still exists, and code that walks the
            // list has to expect an element that is neither image nor video.
            EXPECT_FALSE(edges[2].asImage());
            EXPECT_FALSE(edges[2].asVideo());
        },
    });

    // The full response reports a partial success: of the ids 1, 2 and 3 in the first send,
    // failedImageIds returns 3. The sparse response differs only in its empty failure list.
    // Neither response holds a null, and the path list is empty too. As with JourneysQuery, the
    // operation name keeps the class suffix.
    rows.push_back({
        "AddImagesToJourneyMutation",
        "AddImagesToJourneyMutation",
        OperationKind::mutation,
        "mutation AddImagesToJourneyMutation($journeyId: Int!, $imageIds: [Int!]!) { "
        "addImagesToJourney(journeyId: "
        "$journeyId, imageIds: $imageIds) { __typename journey { __typename id name imageCount } "
        "failedImageIds } }",
        {
            {[] {
                 // An ordinary list goes out in the order given. In the send after this one, {}
                 // stands for an empty list and is expected as "imageIds":[], whereas {} for the
                 // optional keyword of the journey queries leaves the key out.
                 return send(AddImagesToJourneyMutation(5, {1, 2, 3}));
             },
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

    // Adding and removing videos have the same variables and the same payload shape, so one body
    // produces both rows, the add row first. A change to the document or responses in this loop
    // affects both operations.
    for (bool add : {true, false}) {
        // The field name is used in three places, the document and both responses, so the root key
        // of the data always matches the field the document asks for.
        const std::string field = add ? "addVideosToJourney" : "removeVideosFromJourney";
        // The operation name goes without a suffix into the document, and the class name is made
        // by appending to it: "AddVideosToJourney" becomes "AddVideosToJourneyMutation".
        const std::string name = add ? "AddVideosToJourney" : "RemoveVideosFromJourney";
        // The responses are glued together from raw strings around the field name: the first piece
        // is just an opening brace and a quote, and the piece after the name starts with the
        // closing quote and a colon. For the add row the result begins
        // {"addVideosToJourney":{"__typename". In the full response changedCount is 1 because of
        // the two ids sent, 70 and 71, the second is listed as failed.
        rows.push_back({
            name + "Mutation",
            name,
            OperationKind::mutation,
            "mutation " + name + "($journeyId: Int!, $videoIds: [Int!]!) { " + field +
                "(journeyId: $journeyId, videoIds: $videoIds) { __typename journey { __typename id "
                "videoCount } "
                "changedCount failedVideoIds } }",
            {
                {add ? std::function<Sent()>([] {
                     // Each lambda has its own closure type, so both branches are wrapped in
                     // std::function<Sent()> to give the conditional a common type. The choice is
                     // made while the row is built and the lambdas capture nothing, so they can be
                     // called long after the loop variable is gone.
                     return send(AddVideosToJourneyMutation(9, {70, 71}));
                 })
                     : std::function<Sent()>([] {
                           // The arguments must stay equal to those of the add branch, since a
                           // single expected JSON text follows for both.
                           return send(RemoveVideosFromJourneyMutation(9, {70, 71}));
                       }),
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

    // The full response uses id 4000000000, which is above the signed 32-bit maximum of
    // 2147483647. The sparse one tells empty from null: name, description and slug are empty
    // strings, the timestamps are 0 and the preview list is empty, while coverImage alone is null.
    // The images in this document have no rotation field, unlike those in the journey queries.
    rows.push_back({
        "CreateJourneyMutation",
        "CreateJourney",
        OperationKind::mutation,
        "mutation CreateJourney($input: CreateJourneyInput!) { createJourney(input: $input) { __typename id "
        "name "
        "description slug permission imageCount coverImage { __typename id thumbnailUrl blurhash width "
        "height } "
        "previewImages { __typename id thumbnailUrl blurhash width height } createdAt updatedAt } }",
        {
            {[] {
                 // Only the members named here are expected in the JSON; the ones left unset do
                 // not appear, not even as null. The tag list is set to a typed empty vector,
                 // which counts as a value and is sent as [].
                 return send(CreateJourneyMutation(
                     CreateJourneyInput{.name = "Lofoten", .tagIds = std::vector<std::int32_t>{}}));
             },
             R"({"input":{"name":"Lofoten","tagIds":[]}})"},
            {[] {
                 // Designated initializers must follow the declaration order of the struct, while
                 // the expected keys are alphabetical, so cameraId moves from near the end to the
                 // front. dateTo and lensId are set to nullptr and must show up as null, in
                 // contrast to the unset members of the send above. protected_ has an underscore
                 // because protected is a C++ keyword, yet it goes out as "protected". The
                 // expected text is split into adjacent raw strings, which join without a line
                 // break.
                 return send(
                     CreateJourneyMutation(CreateJourneyInput{.name = "Lofoten",
                                                              .description = "Winter light",
                                                              .permission = JourneyPermission::protected_,
                                                              .isSecret = true,
                                                              .tagIds = std::vector<std::int32_t>{3, 4},
                                                              .dateFrom = "2025-01-02",
                                                              .dateTo = nullptr,
                                                              .timezone = "Europe/Oslo",
                                                              .cameraId = 7,
                                                              .lensId = nullptr}));
             },
             R"({"input":{"cameraId":7,"dateFrom":"2025-01-02","dateTo":null,"description":"Winter light",)"
             R"("isSecret":true,"lensId":null,"name":"Lofoten","permission":"protected","tagIds":[3,4],)"
             R"("timezone":"Europe/Oslo"}})"},
        },
        R"({"createJourney":{"__typename":"Journey","id":4000000000,"name":"Lofoten","description":"Winter light",
            "slug":"lofoten","permission":"protected","imageCount":2,
            "coverImage":{"__typename":"Image","id":5,"thumbnailUrl":"t","blurhash":"b","width":30,"height":20},
            "previewImages":[{"__typename":"Image","id":5,"thumbnailUrl":"t","blurhash":"b","width":30,"height":20}],
            "createdAt":1700000000.5,"updatedAt":1700000001}})",
        R"({"createJourney":{"__typename":"Journey","id":1,"name":"","description":"","slug":"","permission":"private",
            "imageCount":0,"coverImage":null,"previewImages":[],"createdAt":0,"updatedAt":0}})",
        {"createJourney.coverImage", "createJourney.coverImage.thumbnailUrl",
         "createJourney.coverImage.blurhash", "createJourney.coverImage.width",
         "createJourney.coverImage.height", "createJourney.previewImages.thumbnailUrl",
         "createJourney.previewImages.blurhash", "createJourney.previewImages.width",
         "createJourney.previewImages.height"},
        &CreateJourneyMutation::Data::selectionSetType,
    });

    // The first send shows that false is a value like any other: isSecret appears as false in the
    // JSON, while the members not named are left out. For an update this separates switching
    // something off from not mentioning it. The sparse response again replaces the whole cover
    // object with null, so the paths below updateJourney.coverImage exist only in the full one.
    rows.push_back({
        "UpdateJourneyMutation",
        "UpdateJourney",
        OperationKind::mutation,
        "mutation UpdateJourney($input: UpdateJourneyInput!) { updateJourney(input: $input) { __typename id "
        "isSecret "
        "coverImage { __typename id url thumbnailUrl blurhash width height } } }",
        {
            {[] { return send(UpdateJourneyMutation(UpdateJourneyInput{.id = 12, .isSecret = false})); },
             R"({"input":{"id":12,"isSecret":false}})"},
            {[] {
                 // An input can carry three different signals besides plain values: coverImageId
                 // is sent as an explicit null, clearDateFrom and clearLensId are sent as true
                 // flags, and isSecret, not named here, must be absent. Adding a member to this
                 // initializer means adding its key to the expected text at its alphabetical
                 // place.
                 return send(UpdateJourneyMutation(UpdateJourneyInput{.id = 12,
                                                                      .name = "Lofoten again",
                                                                      .coverImageId = nullptr,
                                                                      .tagIds = std::vector<std::int32_t>{9},
                                                                      .clearDateFrom = true,
                                                                      .clearLensId = true}));
             },
             R"({"input":{"clearDateFrom":true,"clearLensId":true,"coverImageId":null,"id":12,)"
             R"("name":"Lofoten again","tagIds":[9]}})"},
        },
        R"({"updateJourney":{"__typename":"Journey","id":12,"isSecret":true,
            "coverImage":{"__typename":"Image","id":8,"url":"u","thumbnailUrl":"t","blurhash":"b","width":4,"height":3}}})",
        R"({"updateJourney":{"__typename":"Journey","id":12,"isSecret":false,"coverImage":null}})",
        {"updateJourney.coverImage", "updateJourney.coverImage.thumbnailUrl",
         "updateJourney.coverImage.blurhash", "updateJourney.coverImage.width",
         "updateJourney.coverImage.height"},
        &UpdateJourneyMutation::Data::selectionSetType,
    });

    // The result is a bare boolean, so the document has no selection set after the field and the
    // responses hold no object or __typename. The two responses cover both outcomes, true and
    // false, and there are no paths to list.
    rows.push_back({
        "DeleteJourneyMutation",
        "DeleteJourney",
        OperationKind::mutation,
        "mutation DeleteJourney($id: Int!) { deleteJourney(id: $id) }",
        {{[] { return send(DeleteJourneyMutation(12)); }, R"({"id":12})"}},
        R"({"deleteJourney":true})",
        R"({"deleteJourney":false})",
        {},
        &DeleteJourneyMutation::Data::selectionSetType,
    });

    // The numbers fit together: 61 images at 60 a page make 2 pages, and page 2 holds 61 - 60 = 1
    // image, which is the single edge shown. That image has the id 7000000000, beyond 32 bits. The
    // permission "secret-link" contains a hyphen, so it cannot be spelled the same way as a C++
    // identifier. The sparse response stops at a null journey, leaving the deeper paths without
    // data.
    rows.push_back({
        "JourneyDetailQuery",
        "JourneyDetailQuery",
        OperationKind::query,
        "query JourneyDetailQuery($journeyId: Int!, $pagination: InputPagination!) { me { __typename "
        "journey(id: "
        "$journeyId) { __typename id name slug description permission status isSecret isOwner imageCount "
        "videoCount "
        "coverImage { __typename id url thumbnailUrl blurhash width height } images(pagination: $pagination) "
        "{ "
        "__typename edges { __typename id filename url thumbnailUrl thumbnailWidth thumbnailHeight width "
        "height "
        "blurhash capturedAt rotation createdAt } pageInfo { __typename page pageSize totalCount totalPages "
        "hasNextPage hasPreviousPage } } createdAt updatedAt } } }",
        {{[] { return send(JourneyDetailQuery(31, page(2, 60))); },
          R"({"journeyId":31,"pagination":{"page":2,"pageSize":60}})"}},
        R"({"me":{"__typename":"User","journey":{"__typename":"Journey","id":31,"name":"Andes","slug":"andes",
            "description":"High passes","permission":"secret-link","status":"collecting","isSecret":false,"isOwner":true,
            "imageCount":61,"videoCount":2,
            "coverImage":{"__typename":"Image","id":3,"url":"u","thumbnailUrl":"t","blurhash":"b","width":6,"height":4},
            "images":{"__typename":"ImageConnection","edges":[
              {"__typename":"Image","id":7000000000,"filename":"a.cr3","url":"u","thumbnailUrl":"t","thumbnailWidth":300,
               "thumbnailHeight":200,"width":6000,"height":4000,"blurhash":"b","capturedAt":1690000000.5,"rotation":90,
               "createdAt":1690000100}],
              "pageInfo":{"__typename":"PageInfo","page":2,"pageSize":60,"totalCount":61,"totalPages":2,
                          "hasNextPage":false,"hasPreviousPage":true}},
            "createdAt":1690000000,"updatedAt":1690000200.25}}})",
        R"({"me":{"__typename":"User","journey":null}})",
        {"me.journey", "me.journey.coverImage", "me.journey.coverImage.thumbnailUrl",
         "me.journey.coverImage.blurhash", "me.journey.coverImage.width", "me.journey.coverImage.height",
         "me.journey.images.edges.thumbnailUrl", "me.journey.images.edges.thumbnailWidth",
         "me.journey.images.edges.thumbnailHeight", "me.journey.images.edges.width",
         "me.journey.images.edges.height", "me.journey.images.edges.blurhash",
         "me.journey.images.edges.capturedAt"},
        &JourneyDetailQuery::Data::selectionSetType,
    });

    // This asks for one journey through the same card fragment as the desktop list. Its paths are
    // the sixteen card paths of that row with the prefix me.journey instead of me.journeys.edges,
    // plus me.journey itself, which is null in the sparse response. A change to the fragment
    // therefore has to be carried into the responses and path lists of both rows.
    rows.push_back({
        "DesktopJourneyHeroQuery",
        "DesktopJourneyHero",
        OperationKind::query,
        "query DesktopJourneyHero($journeyId: Int!) { me { __typename id journey(id: $journeyId) { "
        "__typename "
        "...DesktopJourneyCard } } }\n" +
            journeyCardFragment,
        {{[] { return send(DesktopJourneyHeroQuery(11)); }, R"({"journeyId":11})"}},
        R"({"me":{"__typename":"User","id":7,"journey":
            {"__typename":"Journey","id":11,"name":"Ring road","description":"Ten days","permission":"public",
             "status":"ready","isSecret":false,"isOwner":true,"imageCount":120,"videoCount":3,
             "dateFrom":1690000000,"dateTo":1690600000.5,"timezone":"Atlantic/Reykjavik",
             "coverImage":{"__typename":"Image","id":5,"thumbnailUrl":"t","blurhash":"b","width":4,"height":3,"rotation":90},
             "aiCoverImage":{"__typename":"AiChatMessage","id":9,"resultUrl":"r","resultBlurhash":"rb",
                             "resultWidth":1024,"resultHeight":768},
             "previewImages":[{"__typename":"Image","id":1,"thumbnailUrl":"p","blurhash":"pb","width":10,"height":20,
                               "rotation":0}],
             "places":{"__typename":"NominatimGeoResult","edges":[
                 {"__typename":"NominatimGeo","id":3,"city":"Vik","state":"South","country":"Iceland"}]}}}})",
        R"({"me":{"__typename":"User","id":7,"journey":null}})",
        {"me.journey", "me.journey.dateFrom", "me.journey.dateTo", "me.journey.timezone",
         "me.journey.coverImage", "me.journey.coverImage.thumbnailUrl", "me.journey.coverImage.blurhash",
         "me.journey.coverImage.width", "me.journey.coverImage.height", "me.journey.aiCoverImage",
         "me.journey.aiCoverImage.resultBlurhash", "me.journey.aiCoverImage.resultWidth",
         "me.journey.aiCoverImage.resultHeight", "me.journey.previewImages.thumbnailUrl",
         "me.journey.previewImages.blurhash", "me.journey.previewImages.width",
         "me.journey.previewImages.height"},
        &DesktopJourneyHeroQuery::Data::selectionSetType,
        [](const std::string& maximal) {
            // The result is kept without dereferencing it, so that the next line can test it
            // first.
            auto journey =
                DesktopJourneyHeroQuery::decodeData(JSONValue::fromJSONData(maximal)).me().journey();
            // Stops the check when the journey is missing, since all the lines below go through
            // the arrow operator.
            ASSERT_TRUE(journey);
            // The card is a second, narrower view of the journey, obtained through its fragments
            // rather than decoded again from the text.
            DesktopJourneyCard card = journey->fragments().desktopJourneyCard();
            // Equal response objects tie the card to the data behind the journey, so the two views
            // cannot be reading different responses.
            EXPECT_EQ(card.responseObject(), journey->responseObject());
            // Pinning the literal first gives the comparison below its weight: two names that were
            // both empty would also be equal.
            EXPECT_EQ(journey->name(), "Ring road");
            EXPECT_EQ(card.name(), journey->name());
            // The text "public" has to map to public_, named with an underscore for the same
            // reason as protected_.
            EXPECT_EQ(journey->permission(), JourneyPermission::public_);
            // The cover has rotation 90 and the preview image has 0, so mixing up the two images
            // would be noticed here.
            EXPECT_EQ(journey->coverImage()->rotation(), 90);
            // Width 1024 and height 768 differ, so swapped fields would fail.
            EXPECT_EQ(journey->aiCoverImage()->resultWidth(), 1024);
            // Reaches through a nested object into its list, the deepest read in this check.
            EXPECT_EQ(journey->places().edges().at(0).city(), "Vik");
            // Here the selection set function is called to get the fragment's type, whereas the
            // rows store only the address of such a function. The full journey must satisfy the
            // fragment's whole selection, not just the few fields read above.
            EXPECT_TRUE(journey->responseObject()->fulfills(DesktopJourneyCard::selectionSetType()));
        },
    });

    // The sparse response keeps the journey and empties what is inside it, unlike the other
    // single-journey queries, where the journey itself is null. The reason for videoGeneration
    // goes with its flag: available false comes with a text, available true with null. In the full
    // response totalCount 25 exceeds the requested page size of 24, so hasNextPage is true. The
    // cover refers to id 50, the same as the generated image, and videoIds names 41 although only
    // video 40 is among the generated ones.
    rows.push_back({
        "JourneyCreationsQuery",
        "JourneyCreations",
        OperationKind::query,
        "query JourneyCreations($journeyId: Int!, $pagination: InputPagination!) { me { __typename id "
        "journey(id: "
        "$journeyId) { __typename id videoGeneration { __typename available reason } generatedVideos { "
        "__typename id "
        "title thumbnailUrl blurhash durationSeconds width height createdAt } generatedImages(pagination: "
        "$pagination) { __typename edges { __typename id resultUrl resultWidth resultHeight resultBlurhash "
        "createdAt } "
        "pageInfo { __typename totalCount hasNextPage } } aiCoverImage { __typename id } videoIds } } }",
        {{[] { return send(JourneyCreationsQuery(31, page(1, 24))); },
          R"({"journeyId":31,"pagination":{"page":1,"pageSize":24}})"}},
        R"({"me":{"__typename":"User","id":7,"journey":{"__typename":"Journey","id":31,
            "videoGeneration":{"__typename":"VideoGeneration","available":false,"reason":"Needs five photos"},
            "generatedVideos":[{"__typename":"Video","id":40,"title":"Recap","thumbnailUrl":"t","blurhash":"b",
                                "durationSeconds":42.5,"width":1920,"height":1080,"createdAt":1700000000}],
            "generatedImages":{"__typename":"AiChatMessageConnection","edges":[
                {"__typename":"AiChatMessage","id":50,"resultUrl":"r","resultWidth":1024,"resultHeight":1024,
                 "resultBlurhash":"rb","createdAt":1700000001.5}],
              "pageInfo":{"__typename":"PageInfo","totalCount":25,"hasNextPage":true}},
            "aiCoverImage":{"__typename":"AiChatMessage","id":50},"videoIds":[40,41]}}})",
        R"({"me":{"__typename":"User","id":7,"journey":{"__typename":"Journey","id":31,
            "videoGeneration":{"__typename":"VideoGeneration","available":true,"reason":null},"generatedVideos":[],
            "generatedImages":{"__typename":"AiChatMessageConnection","edges":[],
              "pageInfo":{"__typename":"PageInfo","totalCount":0,"hasNextPage":false}},
            "aiCoverImage":null,"videoIds":[]}}})",
        {"me.journey", "me.journey.videoGeneration.reason", "me.journey.generatedVideos.thumbnailUrl",
         "me.journey.generatedVideos.blurhash", "me.journey.generatedVideos.durationSeconds",
         "me.journey.generatedVideos.width", "me.journey.generatedVideos.height",
         "me.journey.generatedImages.edges.resultWidth", "me.journey.generatedImages.edges.resultHeight",
         "me.journey.generatedImages.edges.resultBlurhash", "me.journey.aiCoverImage"},
        &JourneyCreationsQuery::Data::selectionSetType,
    });

    // The vector holds twelve rows at this point, ten pushed singly and two from the loop, in the
    // order of the code above. Returning the local by name lets it be moved or built in place, so
    // the strings and lambdas are not copied.
    return rows;
}

} // namespace korvane::KorvaneAPI::testing_table
