// Rows of the operation table: the photo library, one photo, videos and articles.

#include "KorvaneGraphQL/operations/mutations/ArchiveImagesMutation.h"
#include "KorvaneGraphQL/operations/mutations/DeleteVideoMutation.h"
#include "KorvaneGraphQL/operations/mutations/UnarchiveImageMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/ImagesQuery.h"
#include "KorvaneGraphQL/operations/queries/LibraryArticlesQuery.h"
#include "KorvaneGraphQL/operations/queries/LibraryPhotoQuery.h"
#include "KorvaneGraphQL/operations/queries/LibraryScreenQuery.h"
#include "KorvaneGraphQL/operations/queries/VideoQuery.h"
#include "KorvaneGraphQL/operations/queries/VideosQuery.h"
#include "OperationTable.h"

namespace korvane::KorvaneAPI::testing_table {

// Builds the table rows for the photo library, single photo, article and video operations, one
// push_back per operation. A row ties together an operation's class name, its name in the GraphQL
// document, its kind and its text, then request lambdas paired with variables as JSON, two sample
// responses, a list of dotted field paths, and the address of that class's selectionSetType. The
// first response is filled in, while the second holds the empty, null, zero or false outcome.
// Wherever a second response contains null, that field's path is in the row's list, so the two
// have to be edited together.
std::vector<OperationRow> libraryRows() {
    // Rows are written by position, not by field name, so the order inside the braces carries the
    // meaning. Neighbouring entries often share a type: the class name sits beside the document's
    // operation name, and the filled response beside the sparse one. Swapping such a pair would
    // still compile. The same goes for the selectionSetType address at the end of a row, which has
    // to be changed when a row is copied as the start of a new one.
    std::vector<OperationRow> rows;

    // The class is LibraryScreenQuery but the document names its operation MacLibrary, so the
    // first two strings differ. The query text is glued from adjacent literals, and the space
    // closing each piece is needed: without it "url " and "fullsizeUrl " would fuse into one
    // unknown field. In the first request the {} filter leaves the key out of the variables
    // altogether. The sizeBytes value of 6000000000 exceeds the signed 32-bit limit of 2147483647,
    // and rate is 4.5 here although the filter takes whole-number rates. The second response has
    // no edges, so none of the listed paths is reached in it.
    rows.push_back({
        "LibraryScreenQuery",
        "MacLibrary",
        OperationKind::query,
        "query MacLibrary($pagination: InputPagination!, $filter: ImageFilter) { images(pagination: "
        "$pagination, "
        "filter: $filter) { __typename edges { __typename id filename originalFilename thumbnailUrl url "
        "fullsizeUrl "
        "blurhash width height sizeBytes mimeType extension capturedAt cameraMake cameraModel lensModel "
        "focalLength "
        "aperture exposureTime iso city country rate status rotation originalRotation archivedAt "
        "editedImages { "
        "__typename url thumbnailUrl width height blurhash createdAt } } pageInfo { __typename page "
        "totalCount "
        "totalPages hasNextPage } } }",
        {
            {[] { return send(LibraryScreenQuery(page(1, 24), {})); },
             R"({"pagination":{"page":1,"pageSize":24}})"},
            {[] {
                 // Shows which filter members end up in the variables. Members not named here are
                 // absent from the JSON, but a member set to an empty vector is written as [], as
                 // with lensModel, and archived is written even though it is false. C++ requires
                 // designated initialisers to follow declaration order, so cameraModel, search,
                 // lensModel, rate, city, archived cannot be rearranged freely. The JSON lists its
                 // keys alphabetically instead, both inside the filter and at the top level, where
                 // filter precedes pagination.
                 return send(LibraryScreenQuery(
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
        {"images.edges.thumbnailUrl", "images.edges.fullsizeUrl", "images.edges.blurhash",
         "images.edges.width", "images.edges.height", "images.edges.capturedAt", "images.edges.cameraMake",
         "images.edges.cameraModel", "images.edges.lensModel", "images.edges.focalLength",
         "images.edges.aperture", "images.edges.exposureTime", "images.edges.iso", "images.edges.city",
         "images.edges.country", "images.edges.rate", "images.edges.archivedAt",
         "images.edges.editedImages.thumbnailUrl", "images.edges.editedImages.blurhash"},
        &LibraryScreenQuery::Data::selectionSetType,
    });

    // This document declares only $pagination, so the constructor takes a single argument and no
    // filter key can appear. The paging numbers agree with each other: 91 items at 30 per page
    // fill three pages and leave one item, hence totalPages 4, a single edge on page 4 and
    // hasNextPage false. The times 1.5 and 1700000000.75 carry fractions, which an integer type
    // would lose. The path list is shorter than the previous row's because it can name only fields
    // this query selects; lensModel, for example, is not among them.
    rows.push_back({
        "DesktopLibraryQuery",
        "DesktopLibrary",
        OperationKind::query,
        "query DesktopLibrary($pagination: InputPagination!) { images(pagination: $pagination) { __typename "
        "edges { "
        "__typename id filename thumbnailUrl url blurhash width height capturedAt cameraMake cameraModel "
        "status "
        "rotation originalRotation editedImages { __typename url thumbnailUrl width height blurhash "
        "createdAt } } "
        "pageInfo { __typename page totalCount totalPages hasNextPage } } }",
        {
            {[] { return send(DesktopLibraryQuery(page(4, 30))); },
             R"({"pagination":{"page":4,"pageSize":30}})"},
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

    // Four requests cover the ways an optional argument can be passed: nullptr writes an explicit
    // null, {} omits the key, and a value is written out. The enum cases turn into upper-case
    // names, so createdAtDesc becomes CREATED_AT_DESC, while an EnumValue built from the string
    // "RANDOM" goes out as that same text. The responses belong to the row and not to a single
    // request, so their page 1 and pageSize 16 match only the first one. The aiSearch object is
    // filled in the first response and null in the second, and only the object itself is listed,
    // not its children.
    rows.push_back({
        "ImagesQuery",
        "ImagesQuery",
        OperationKind::query,
        "query ImagesQuery($pagination: InputPagination!, $filter: ImageFilter, $orderBy: ImageOrderBy) { "
        "images(pagination: $pagination, filter: $filter, orderBy: $orderBy) { __typename edges { __typename "
        "id "
        "filename originalFilename url thumbnailUrl thumbnailWidth thumbnailHeight width height blurhash "
        "capturedAt "
        "cameraMake cameraModel lensModel rate createdAt rotation originalRotation status isOwner owner { "
        "__typename id name slug avatar } editedImages { __typename id url thumbnailUrl width height "
        "blurhash "
        "createdAt } } pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage "
        "} "
        "aiSearch { __typename id prompt summary cached creditsUsed criteria { __typename field label value "
        "} } } }",
        {
            {[] { return send(ImagesQuery(page(1, 16), nullptr, ImageOrderBy::createdAtDesc)); },
             R"({"filter":null,"orderBy":"CREATED_AT_DESC","pagination":{"page":1,"pageSize":16}})"},
            {[] {
                 // Only search is set, so the filter shrinks to {"search":"dogs"} with no trace of
                 // its other members. The same word appears as the aiSearch prompt in the row's
                 // first response, although that response carries the page size of 16 from the
                 // first request and not the 40 asked for here.
                 return send(
                     ImagesQuery(page(1, 40), ImageFilter{.search = "dogs"}, ImageOrderBy::relevance));
             },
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

    // The second response is null at the top, so "image" itself heads the path list, and the paths
    // below it can be met only through the first response. Those paths are not every field of the
    // photo: place is listed but not its name or displayName, and aiTitle is listed while the
    // photo's own displayName is not. The sample values stretch the number types: sizeBytes is
    // 7500000000, longitude is negative, and focalLength35mm is 52.5 beside a whole focalLength of
    // 35. The id 88 is the same in the request and in the response.
    rows.push_back({
        "LibraryPhotoQuery",
        "MacPhoto",
        OperationKind::query,
        "query MacPhoto($id: Int!) { image(id: $id) { __typename id filename originalFilename thumbnailUrl "
        "url "
        "fullsizeUrl blurhash width height sizeBytes mimeType extension capturedAt cameraMake cameraModel "
        "lensModel "
        "focalLength focalLength35mm aperture exposureTime iso latitude longitude city state country place { "
        "__typename name displayName } displayName aiTitle aiDescription rate status rotation "
        "originalRotation "
        "archivedAt isOwner journeys { __typename id name } tags { __typename id name } faces { __typename "
        "id } "
        "faceMatches { __typename id person { __typename id name } } editedImages { __typename url "
        "thumbnailUrl "
        "width height blurhash createdAt } } }",
        {{[] { return send(LibraryPhotoQuery(88)); }, R"({"id":88})"}},
        R"({"image":{"__typename":"Image","id":88,"filename":"f.jpg","originalFilename":"DSC_1.NEF","thumbnailUrl":"t",
            "url":"u","fullsizeUrl":"fu","blurhash":"b","width":6000,"height":4000,"sizeBytes":7500000000,
            "mimeType":"image/jpeg","extension":"jpg","capturedAt":1690000000.5,"cameraMake":"Nikon","cameraModel":"Z8",
            "lensModel":"24-70","focalLength":35,"focalLength35mm":52.5,"aperture":4,"exposureTime":"1/500","iso":64,
            "latitude":63.4,"longitude":-19.1,"city":"Vik","state":"South","country":"Iceland",
            "place":{"__typename":"NominatimGeo","name":"Reynisfjara","displayName":"Reynisfjara, Vik, Iceland"},
            "displayName":"Black beach","aiTitle":"Basalt columns","aiDescription":"Columns at dusk","rate":4.5,
            "status":"restoring","rotation":0,"originalRotation":270,"archivedAt":"2024-03-01T00:00:00Z","isOwner":true,
            "journeys":[{"__typename":"Journey","id":11,"name":"Ring road"}],
            "tags":[{"__typename":"Tag","id":2,"name":"coast"}],
            "faces":[{"__typename":"FaceDetection","id":900}],
            "faceMatches":[{"__typename":"ImageFaceMatch","id":901,
                            "person":{"__typename":"FacePerson","id":17,"name":"Ana"}}],
            "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                             "blurhash":"eb","createdAt":1700000000}]}})",
        R"({"image":null})",
        {"image",
         "image.thumbnailUrl",
         "image.fullsizeUrl",
         "image.blurhash",
         "image.width",
         "image.height",
         "image.capturedAt",
         "image.cameraMake",
         "image.cameraModel",
         "image.lensModel",
         "image.focalLength",
         "image.focalLength35mm",
         "image.aperture",
         "image.exposureTime",
         "image.iso",
         "image.latitude",
         "image.longitude",
         "image.city",
         "image.state",
         "image.country",
         "image.place",
         "image.aiTitle",
         "image.aiDescription",
         "image.rate",
         "image.archivedAt",
         "image.editedImages.thumbnailUrl",
         "image.editedImages.blurhash"},
        &LibraryPhotoQuery::Data::selectionSetType,
    });

    // The mutation returns a bare number, so its document has no nested selection and the path
    // list is empty. In the second request {} does not mean the same as in the query rows: $ids is
    // a required list, so the braces give an empty list that is written as "ids":[], whereas {}
    // for an optional argument leaves the key out. The responses 3 and 0 fit the two requests, the
    // first with three ids and the second with none.
    rows.push_back({
        "ArchiveImagesMutation",
        "MacArchiveImages",
        OperationKind::mutation,
        "mutation MacArchiveImages($ids: [Int!]!) { archiveImages(ids: $ids) }",
        {
            {[] {
                 // The ids are written in the order given, so {4, 5, 6} becomes [4,5,6]. Only
                 // object keys are sorted in the variables; list items keep their places, as the
                 // city and rate lists of the first row also show.
                 return send(ArchiveImagesMutation({4, 5, 6}));
             },
             R"({"ids":[4,5,6]})"},
            {[] { return send(ArchiveImagesMutation({})); }, R"({"ids":[]})"},
        },
        R"({"archiveImages":3})",
        R"({"archiveImages":0})",
        {},
        &ArchiveImagesMutation::Data::selectionSetType,
    });

    // Unlike the archive mutation this one answers with an object, so it has a nested selection
    // and one listed path. Both responses keep the object with id 4 and differ only in archivedAt,
    // a timestamp string in the first and null in the second. The outer unarchiveImage field is
    // not listed, and neither response makes it null.
    rows.push_back({
        "UnarchiveImageMutation",
        "UnarchiveImage",
        OperationKind::mutation,
        "mutation UnarchiveImage($id: Int!) { unarchiveImage(id: $id) { __typename id archivedAt } }",
        {{[] { return send(UnarchiveImageMutation(4)); }, R"({"id":4})"}},
        R"({"unarchiveImage":{"__typename":"Image","id":4,"archivedAt":"2024-03-01T00:00:00Z"}})",
        R"({"unarchiveImage":{"__typename":"Image","id":4,"archivedAt":null}})",
        {"unarchiveImage.archivedAt"},
        &UnarchiveImageMutation::Data::selectionSetType,
    });

    // The articles hang below me, so every path starts with me.articles.edges. The three requests
    // run keyword through its three states: {} leaves it out, nullptr writes null, and "fjord"
    // writes the string. The second response keeps one article so that a null coverImage is
    // reached inside a journey that is present. Its other fields are empty without being null:
    // title and name are "", the two lists are [], and updatedAt is 0. When coverImage is null its
    // listed children have nothing to sit on, so only the first response exercises them.
    rows.push_back({
        "LibraryArticlesQuery",
        "LibraryArticlesQuery",
        OperationKind::query,
        "query LibraryArticlesQuery($pagination: InputPagination!, $keyword: String) { me { __typename "
        "articles(pagination: $pagination, keyword: $keyword) { __typename edges { __typename id title "
        "status "
        "defaultLanguage availableLanguages updatedAt journey { __typename id name isSecret coverImage { "
        "__typename "
        "id thumbnailUrl blurhash width height rotation } previewImages { __typename id thumbnailUrl "
        "blurhash width "
        "height rotation } } } pageInfo { __typename page pageSize totalCount totalPages hasNextPage "
        "hasPreviousPage "
        "} } } }",
        {
            {[] { return send(LibraryArticlesQuery(page(1, 20), {})); },
             R"({"pagination":{"page":1,"pageSize":20}})"},
            {[] { return send(LibraryArticlesQuery(page(2, 20), nullptr)); },
             R"({"keyword":null,"pagination":{"page":2,"pageSize":20}})"},
            {[] { return send(LibraryArticlesQuery(page(1, 20), "fjord")); },
             R"({"keyword":"fjord","pagination":{"page":1,"pageSize":20}})"},
        },
        R"({"me":{"__typename":"User","articles":{"__typename":"ArticleConnection","edges":[
            {"__typename":"Article","id":70,"title":"Ten days in the north","status":"scheduled","defaultLanguage":"en",
             "availableLanguages":["en","zh"],"updatedAt":1700000000.5,
             "journey":{"__typename":"Journey","id":11,"name":"Ring road","isSecret":false,
               "coverImage":{"__typename":"Image","id":5,"thumbnailUrl":"t","blurhash":"b","width":4,"height":3,
                             "rotation":90},
               "previewImages":[{"__typename":"Image","id":6,"thumbnailUrl":"p","blurhash":"pb","width":2,"height":1,
                                 "rotation":0}]}}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":20,"totalCount":1,"totalPages":1,
                        "hasNextPage":false,"hasPreviousPage":false}}}})",
        R"({"me":{"__typename":"User","articles":{"__typename":"ArticleConnection","edges":[
            {"__typename":"Article","id":70,"title":"","status":"draft","defaultLanguage":"en","availableLanguages":[],
             "updatedAt":0,"journey":{"__typename":"Journey","id":11,"name":"","isSecret":true,"coverImage":null,
                                      "previewImages":[]}}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":20,"totalCount":1,"totalPages":1,
                        "hasNextPage":false,"hasPreviousPage":false}}}})",
        {"me.articles.edges.journey.coverImage", "me.articles.edges.journey.coverImage.thumbnailUrl",
         "me.articles.edges.journey.coverImage.blurhash", "me.articles.edges.journey.coverImage.width",
         "me.articles.edges.journey.coverImage.height",
         "me.articles.edges.journey.previewImages.thumbnailUrl",
         "me.articles.edges.journey.previewImages.blurhash", "me.articles.edges.journey.previewImages.width",
         "me.articles.edges.journey.previewImages.height"},
        &LibraryArticlesQuery::Data::selectionSetType,
    });

    // The constructor takes filter, pagination and orderBy in the order the document declares
    // them, which differs from ImagesQuery, where pagination comes first. The second and fourth
    // requests mirror each other: one has a filter and a null orderBy, the other a null filter and
    // no orderBy key. The second response keeps one video whose null fields are exactly the listed
    // paths, while the unlisted ones hold "", [], 0 or false. Making another field null there
    // means adding its path. The titles and description hold non-ASCII text, so the file's
    // encoding has to be kept.
    rows.push_back({
        "VideosQuery",
        "VideosQuery",
        OperationKind::query,
        "query VideosQuery($filter: VideoFilter, $pagination: InputPagination!, $orderBy: VideoOrderBy) { "
        "videos(filter: $filter, pagination: $pagination, orderBy: $orderBy) { __typename edges { __typename "
        "id "
        "title titleZh description hashtags filename sizeBytes mimeType durationSeconds width height status "
        "containerFormat videoCodec audioCodec hasAudio audioLanguage thumbnailUrl blurhash createdAt "
        "updatedAt } "
        "pageInfo { __typename page pageSize totalCount totalPages hasNextPage hasPreviousPage } } }",
        {
            {[] { return send(VideosQuery({}, page(1, 24), {})); },
             R"({"pagination":{"page":1,"pageSize":24}})"},
            {[] {
                 // The vector's element type is EnumValue<VideoStatus>, not VideoStatus, and the
                 // plain enum case converts on the way in. Wrapping the values lets a list hold
                 // them in the same form ImagesQuery uses for its raw "RANDOM" order. A status is
                 // written in lower case, "completed", unlike the order enums with their
                 // upper-case names, so the spelling of one enum cannot be inferred from another.
                 return send(VideosQuery(
                     VideoFilter{.status = std::vector<EnumValue<VideoStatus>>{VideoStatus::completed}},
                     page(1, 100), nullptr));
             },
             R"({"filter":{"status":["completed"]},"orderBy":null,"pagination":{"page":1,"pageSize":100}})"},
            {[] {
                 // All three arguments carry a value here, so all three keys appear. The call
                 // passes filter, page, order, while the JSON puts orderBy before pagination
                 // because its keys are alphabetical. The case durationDesc is written as
                 // DURATION_DESC.
                 return send(
                     VideosQuery(VideoFilter{.search = "falls"}, page(3, 30), VideoOrderBy::durationDesc));
             },
             R"({"filter":{"search":"falls"},"orderBy":"DURATION_DESC","pagination":{"page":3,"pageSize":30}})"},
            {[] { return send(VideosQuery(nullptr, page(1, 24), {})); },
             R"({"filter":null,"pagination":{"page":1,"pageSize":24}})"},
        },
        R"({"videos":{"__typename":"VideoConnection","edges":[
            {"__typename":"Video","id":40,"title":"Falls","titleZh":"瀑布","description":"Skógafoss","hashtags":["iceland"],
             "filename":"C0001.MP4","sizeBytes":12000000000,"mimeType":"video/mp4","durationSeconds":62.5,"width":3840,
             "height":2160,"status":"transcoding","containerFormat":"mp4","videoCodec":"hevc","audioCodec":"aac",
             "hasAudio":true,"audioLanguage":"en","thumbnailUrl":"t","blurhash":"b","createdAt":1700000000.5,
             "updatedAt":1700000100}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":24,"totalCount":1,"totalPages":1,
                        "hasNextPage":false,"hasPreviousPage":false}}})",
        R"({"videos":{"__typename":"VideoConnection","edges":[
            {"__typename":"Video","id":40,"title":"","titleZh":null,"description":null,"hashtags":[],"filename":"",
             "sizeBytes":0,"mimeType":"","durationSeconds":null,"width":null,"height":null,"status":"pending",
             "containerFormat":null,"videoCodec":null,"audioCodec":null,"hasAudio":false,"audioLanguage":null,
             "thumbnailUrl":null,"blurhash":null,"createdAt":0,"updatedAt":0}],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":24,"totalCount":1,"totalPages":1,
                        "hasNextPage":false,"hasPreviousPage":false}}})",
        {"videos.edges.titleZh", "videos.edges.description", "videos.edges.durationSeconds",
         "videos.edges.width", "videos.edges.height", "videos.edges.containerFormat",
         "videos.edges.videoCodec", "videos.edges.audioCodec", "videos.edges.audioLanguage",
         "videos.edges.thumbnailUrl", "videos.edges.blurhash"},
        &VideosQuery::Data::selectionSetType,
    });

    // Paths pass through lists without an index, so video.audioTracks.label stands for the label
    // of any track. The transcript is listed both as a whole and field by field, because the
    // object can be missing and so can parts of it, such as its language or content. Its
    // durationSeconds is a separate field from the video's: 62 against 62.5 in the sample. The
    // second response is null at the top, so every path below "video" depends on the first
    // response for data. The values 5000000000 for an audio track's size and 100000000.5 for
    // bitrateBps rule out a 32-bit integer.
    rows.push_back({
        "VideoQuery",
        "VideoQuery",
        OperationKind::query,
        "query VideoQuery($id: Int!) { video(id: $id) { __typename id title titleZh description "
        "descriptionZh "
        "hashtags links { __typename url title titleZh } subtitles { __typename id language cueCount "
        "vttContent } "
        "audioTracks { __typename id language label filename mimeType sizeBytes durationSeconds url } "
        "filename "
        "sizeBytes mimeType durationSeconds width height status url thumbnailUrl blurhash createdAt "
        "updatedAt "
        "recordedAt journeys { __typename id name } containerFormat videoCodec audioCodec bitrateBps "
        "frameRate "
        "hasAudio audioLanguage transcript { __typename status format language provider segmentCount "
        "durationSeconds truncated generatedAt content } } }",
        {{[] { return send(VideoQuery(40)); }, R"({"id":40})"}},
        R"({"video":{"__typename":"Video","id":40,"title":"Falls","titleZh":"瀑布","description":"d","descriptionZh":"dz",
            "hashtags":["iceland","water"],
            "links":[{"__typename":"VideoLink","url":"https://example.com","title":"Map","titleZh":"地图"}],
            "subtitles":[{"__typename":"VideoSubtitle","id":1,"language":"fr","cueCount":12,"vttContent":"WEBVTT"}],
            "audioTracks":[{"__typename":"VideoAudioTrack","id":2,"language":"zh","label":"Mandarin","filename":"a.m4a",
                            "mimeType":"audio/mp4","sizeBytes":5000000000,"durationSeconds":62.5,"url":"au"}],
            "filename":"C0001.MP4","sizeBytes":12000000000,"mimeType":"video/mp4","durationSeconds":62.5,"width":3840,
            "height":2160,"status":"completed","url":"vu","thumbnailUrl":"t","blurhash":"b","createdAt":1700000000,
            "updatedAt":1700000100.5,"recordedAt":1690000000,
            "journeys":[{"__typename":"Journey","id":11,"name":"Ring road"}],"containerFormat":"mp4",
            "videoCodec":"hevc","audioCodec":"aac","bitrateBps":100000000.5,"frameRate":29.97,"hasAudio":true,
            "audioLanguage":"en",
            "transcript":{"__typename":"VideoTranscript","status":"queued","format":"vtt","language":"en",
                          "provider":"whisper","segmentCount":30,"durationSeconds":62,"truncated":false,
                          "generatedAt":1700000200,"content":"Water falls."}}})",
        R"({"video":null})",
        {"video",
         "video.titleZh",
         "video.description",
         "video.descriptionZh",
         "video.links.titleZh",
         "video.audioTracks.label",
         "video.audioTracks.durationSeconds",
         "video.durationSeconds",
         "video.width",
         "video.height",
         "video.url",
         "video.thumbnailUrl",
         "video.blurhash",
         "video.recordedAt",
         "video.containerFormat",
         "video.videoCodec",
         "video.audioCodec",
         "video.bitrateBps",
         "video.frameRate",
         "video.audioLanguage",
         "video.transcript",
         "video.transcript.language",
         "video.transcript.provider",
         "video.transcript.durationSeconds",
         "video.transcript.generatedAt",
         "video.transcript.content"},
        &VideoQuery::Data::selectionSetType,
    });

    // The result is a bare boolean, so as with archiveImages there is no nested selection and the
    // path list stays empty. The second response is false, an ordinary value and not a null, which
    // is why deleteVideo needs no path.
    rows.push_back({
        "DeleteVideoMutation",
        "DeleteVideoMutation",
        OperationKind::mutation,
        "mutation DeleteVideoMutation($id: Int!) { deleteVideo(id: $id) }",
        {{[] { return send(DeleteVideoMutation(40)); }, R"({"id":40})"}},
        R"({"deleteVideo":true})",
        R"({"deleteVideo":false})",
        {},
        &DeleteVideoMutation::Data::selectionSetType,
    });

    // The rows come back in the order they were pushed, ending with DeleteVideoMutation. The
    // lambdas capture nothing and so hold no reference to this function's locals, which lets the
    // table be used after the call returns. Requests are built when a lambda is invoked, not while
    // the rows are being assembled.
    return rows;
}

} // namespace korvane::KorvaneAPI::testing_table
