// Rows of the operation table: the photo map, spots with their sun plans, places and equipment.

#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapPhotosQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopPhotoMapSummaryQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopSunPlanQuery.h"
#include "KorvaneGraphQL/operations/queries/MyEquipmentQuery.h"
#include "KorvaneGraphQL/operations/queries/PlacesQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotSunPlanQuery.h"
#include "KorvaneGraphQL/operations/queries/SpotsMapQuery.h"
#include "OperationTable.h"

#include <gtest/gtest.h>

namespace korvane::KorvaneAPI::testing_table {

// The rows compare query text character for character, so the spacing here is part of the expected
// value. Adjacent literals join with nothing between them, which is why each piece that breaks
// between two field names ends in its own space. The two rows that spread the fragment append it
// after a single newline, and it has external linkage because OperationTable.h declares it extern.
const std::string spotPhotoFragment =
    "fragment SpotPhotoFields on SpotPhoto { __typename id reactionCount title url thumbnailUrl "
    "photographerName "
    "photographerSlug latitude longitude capturedAt timezone camera lens iso aperture exposureTime "
    "focalLength "
    "rotation originalRotation editedImages { __typename url thumbnailUrl blurhash createdAt } }";

namespace {

// One input for the two rows that take bounds. Designated initializers have to follow the order in
// which the members are declared, which is south, west, north, east, whereas the expected JSON in
// those rows lists the same values by key name. All four numbers are exact in binary (63.25,
// -24.5, 66.5, -13.5), so no rounding can creep into the comparison of the variables.
PhotoMapBoundsInput iceland() {
    return PhotoMapBoundsInput{.south = 63.25, .west = -24.5, .north = 66.5, .east = -13.5};
}

// One spot photo with every field of the fragment set, for the maximal answers.
std::string spotPhoto(int id) {
    // Returns one complete JSON object, so the caller supplies only the surrounding text and its
    // closing brackets. The id is spliced in as a bare number: spotPhoto(2) begins with
    // "__typename":"SpotPhoto","id":2. A nullable field left null here would make its row fail,
    // because a null edit such as thumbnailUrl is still walked but a required field must decode,
    // and the reads below rely on these exact values.
    return R"({"__typename":"SpotPhoto","id":)" + std::to_string(id) +
           R"(,"reactionCount":3,"title":"Dusk","url":"u","thumbnailUrl":"t","photographerName":"Ana",)"
           R"("photographerSlug":"ana","latitude":63.4,"longitude":-19.1,"capturedAt":"2024-05-01T21:00:00Z",)"
           R"("timezone":0,"camera":"Z8","lens":"24-70","iso":64,"aperture":8,"exposureTime":"1/60",)"
           R"("focalLength":35.5,"rotation":0,"originalRotation":90,)"
           R"("editedImages":[{"__typename":"SpotEditedImage","url":"e","thumbnailUrl":"et","blurhash":"eb",)"
           R"("createdAt":1700000000.5}]})";
}

// The same photo with every nullable field null and no edits, for the minimal answers.
const std::string sparseSpotPhoto =
    R"({"__typename":"SpotPhoto","id":2,"reactionCount":0,"title":"","url":"u","thumbnailUrl":"t",)"
    R"("photographerName":"","photographerSlug":"","latitude":0,"longitude":0,"capturedAt":null,"timezone":null,)"
    R"("camera":null,"lens":null,"iso":null,"aperture":null,"exposureTime":null,"focalLength":null,"rotation":0,)"
    R"("originalRotation":0,"editedImages":[]})";

// The nullable fields of the fragment, under the path of the set that spreads it.
std::set<std::string> spotPhotoNullable(const std::string& at) {
    // Builds paths in the form that collectMembers produces: keys joined by dots, with list
    // positions left out. With at set to "spotsMap.representative" the first entry is
    // "spotsMap.representative.capturedAt". Fragment fields lie directly in the object that
    // spreads the fragment, so the fragment's name does not appear in the path. Whatever is not
    // listed must be refused when null or missing, and that includes the editedImages list itself,
    // which is why the sparse photo has an empty list there.
    std::set<std::string> out;
    for (const char* field : {"capturedAt", "timezone", "camera", "lens", "iso", "aperture", "exposureTime",
                              "focalLength", "editedImages.thumbnailUrl", "editedImages.blurhash"}) {
        // The last two names already contain a dot, so they reach one level deeper, as in
        // "spot.representative.editedImages.blurhash". One such entry covers that field in every
        // element of the list.
        out.insert(at + "." + field);
    }
    return out;
}

// Takes the first set by value and folds an insert over the others, so the callers' sets stay
// unchanged and a path given twice is kept once. The first argument may be a braced list because
// its type is fixed; the later ones must be real sets, since a template parameter cannot be
// deduced from braces.
template <class... Sets> std::set<std::string> joined(std::set<std::string> first, const Sets&... rest) {
    (first.insert(rest.begin(), rest.end()), ...);
    return first;
}

} // namespace

// Each row fills OperationRow by position: type name, operation name, kind, query text, variable
// cases, maximal answer, minimal answer, nullable paths, the accessor of the root selection set,
// and optionally the reads. A row without reads keeps the empty default, and the test skips that
// step. A field added to a query has to be added to the query text and both answers here, and to
// the nullable paths if it may be null.
std::vector<OperationRow> mapRows() {
    // The type name becomes the name of the parameterized test, so it must be unique across all
    // areas and made of letters, digits or underscores. The accessor is stored as a function
    // pointer and called later; the coverage test compares the address of its result with that of
    // the catalog entry, so both must refer to the same object.
    std::vector<OperationRow> rows;

    // photoCount is 5000000000, more than 32 bits can hold, so a decoder that narrows the count
    // changes the answer and fails. East is written as the whole number -19 beside fractional
    // coordinates, which must be accepted too. The empty nullable set means that nothing here may
    // be null, not even photoMap: an area without photos is an empty list. The line breaks inside
    // the raw literals are plain JSON whitespace and vanish when both sides are parsed.
    rows.push_back({
        "DesktopPhotoMapQuery",
        "DesktopPhotoMap",
        OperationKind::query,
        "query DesktopPhotoMap($bounds: PhotoMapBoundsInput!, $zoom: Int!) { photoMap(bounds: $bounds, zoom: "
        "$zoom) "
        "{ __typename key latitude longitude photoCount bounds { __typename south west north east } } }",
        {{[] { return send(DesktopPhotoMapQuery(iceland(), 6)); },
          R"({"bounds":{"east":-13.5,"north":66.5,"south":63.25,"west":-24.5},"zoom":6})"}},
        R"({"photoMap":[{"__typename":"PhotoMapArea","key":"6:31:17","latitude":63.4,"longitude":-19.1,
            "photoCount":5000000000,"bounds":{"__typename":"PhotoMapBounds","south":63.3,"west":-19.2,"north":63.5,
            "east":-19}}]})",
        R"({"photoMap":[]})",
        {},
        &DesktopPhotoMapQuery::Data::selectionSetType,
    });

    // The page number is fixed at 1 in the query text, so only cell and pageSize travel as
    // variables, and the two cases differ only in pageSize. Nullability goes by full path:
    // images.edges.city may be null, but images.edges.place.city may not. The place as a whole may
    // be null or missing, yet once it is there both its name and its city are required.
    rows.push_back({
        "DesktopPhotoMapPhotosQuery",
        "DesktopPhotoMapPhotos",
        OperationKind::query,
        "query DesktopPhotoMapPhotos($cell: String!, $pageSize: Int!) { images( filter: { mapCell: $cell } "
        "pagination: { page: 1, pageSize: $pageSize } orderBy: CREATED_AT_DESC ) { __typename edges { "
        "__typename id "
        "displayName thumbnailUrl url blurhash width height rotation originalRotation city country place { "
        "__typename name city } editedImages { __typename url thumbnailUrl width height blurhash createdAt } "
        "} "
        "pageInfo { __typename totalCount } } }",
        {
            {[] { return send(DesktopPhotoMapPhotosQuery("6:31:17", 1)); },
             R"({"cell":"6:31:17","pageSize":1})"},
            {[] { return send(DesktopPhotoMapPhotosQuery("6:31:17", 8)); },
             R"({"cell":"6:31:17","pageSize":8})"},
        },
        R"({"images":{"__typename":"ImageConnection","edges":[
            {"__typename":"Image","id":9,"displayName":"Black beach","thumbnailUrl":"t","url":"u","blurhash":"b",
             "width":6000,"height":4000,"rotation":90,"originalRotation":0,"city":"Vik","country":"Iceland",
             "place":{"__typename":"NominatimGeo","name":"Reynisfjara","city":"Vik"},
             "editedImages":[{"__typename":"EditedImage","url":"e","thumbnailUrl":"et","width":10,"height":20,
                              "blurhash":"eb","createdAt":1700000000}]}],
            "pageInfo":{"__typename":"PageInfo","totalCount":57}}})",
        R"({"images":{"__typename":"ImageConnection","edges":[],"pageInfo":{"__typename":"PageInfo","totalCount":0}}})",
        {"images.edges.thumbnailUrl", "images.edges.blurhash", "images.edges.width", "images.edges.height",
         "images.edges.city", "images.edges.country", "images.edges.place",
         "images.edges.editedImages.thumbnailUrl", "images.edges.editedImages.blurhash"},
        &DesktopPhotoMapPhotosQuery::Data::selectionSetType,
    });

    // The expected variables are nullopt, which is not the same as an empty object: normalized
    // passes nullopt through, so an operation that sent {} would fail here. Only the bounds object
    // as a whole may be null, as in the minimal answer with no photos. When bounds is present, a
    // null or missing south, west, north or east is still refused.
    rows.push_back({
        "DesktopPhotoMapSummaryQuery",
        "DesktopPhotoMapSummary",
        OperationKind::query,
        "query DesktopPhotoMapSummary { photoMapSummary { __typename photoCount bounds { __typename south "
        "west north "
        "east } } }",
        {{[] { return send(DesktopPhotoMapSummaryQuery()); }, std::nullopt}},
        R"({"photoMapSummary":{"__typename":"PhotoMapSummary","photoCount":1200,
            "bounds":{"__typename":"PhotoMapBounds","south":-45.5,"west":-170,"north":70.25,"east":179.5}}})",
        R"({"photoMapSummary":{"__typename":"PhotoMapSummary","photoCount":0,"bounds":null}})",
        {"photoMapSummary.bounds"},
        &DesktopPhotoMapSummaryQuery::Data::selectionSetType,
    });

    // The expected text is the operation, one newline, then the fragment definition. In the
    // answers spotPhoto(1) and sparseSpotPhoto are whole objects, so the closing "}]}" ends the
    // marker, the list and the root, in that order. The nullable set is the marker's city plus the
    // ten paths of the fragment under representative, eleven in all; representative itself is not
    // among them and must always be present.
    rows.push_back({
        "SpotsMapQuery",
        "SpotsMap",
        OperationKind::query,
        "query SpotsMap($bounds: PhotoMapBoundsInput!, $zoom: Int!) { spotsMap(bounds: $bounds, zoom: $zoom) "
        "{ "
        "__typename key spotId latitude longitude bounds { __typename south west north east } photoCount "
        "spotCount "
        "city representative { __typename ...SpotPhotoFields } } }\n" +
            spotPhotoFragment,
        {{[] { return send(SpotsMapQuery(iceland(), 11)); },
          R"({"bounds":{"east":-13.5,"north":66.5,"south":63.25,"west":-24.5},"zoom":11})"}},
        std::string(
            R"({"spotsMap":[{"__typename":"SpotMarker","key":"11:900:400","spotId":"sp_vik","latitude":63.4,
            "longitude":-19.1,"bounds":{"__typename":"PhotoMapBounds","south":63.3,"west":-19.2,"north":63.5,"east":-19},
            "photoCount":40,"spotCount":2,"city":"Vik","representative":)") +
            spotPhoto(1) + "}]}",
        std::string(
            R"({"spotsMap":[{"__typename":"SpotMarker","key":"11:900:400","spotId":"sp_vik","latitude":0,
            "longitude":0,"bounds":{"__typename":"PhotoMapBounds","south":0,"west":0,"north":0,"east":0},
            "photoCount":0,"spotCount":0,"city":null,"representative":)") +
            sparseSpotPhoto + "}]}",
        joined({"spotsMap.city"}, spotPhotoNullable("spotsMap.representative")),
        &SpotsMapQuery::Data::selectionSetType,
        [](const std::string& maximal) {
            // Goes through the generated accessors, which the generic part of the test does not
            // touch, since that part decodes with the root selection set and compares JSON.
            auto markers = SpotsMapQuery::decodeData(JSONValue::fromJSONData(maximal)).spotsMap();
            // A fatal check, so that an empty list ends the reads here instead of being indexed
            // out of range on the next line.
            ASSERT_EQ(markers.size(), 1u);
            auto photo = markers[0].representative();
            // The photo can be read in two ways: directly, with the fragment's fields merged into
            // it, and through the fragment's own type. Both id checks below must give the 1 passed
            // to spotPhoto.
            SpotPhotoFields fields = photo.fragments().spotPhotoFields();
            EXPECT_EQ(photo.id(), 1);
            EXPECT_EQ(fields.id(), 1);
            // The answer holds 0 in a field that may be null, so this read must report that zero
            // as a real value.
            EXPECT_EQ(photo.timezone(), 0);
            EXPECT_EQ(photo.capturedAt(), "2024-05-01T21:00:00Z");
            ASSERT_EQ(photo.editedImages().size(), 1u);
            EXPECT_EQ(photo.editedImages()[0].blurhash(), "eb");
            // Asks the response object underneath whether it satisfies the fragment, using the
            // fragment's selection set type rather than the accessor used above.
            EXPECT_TRUE(photo.responseObject()->fulfills(SpotPhotoFields::selectionSetType()));
        },
    });

    // The three cases cover the three states of an optional variable: a value, {} which leaves the
    // key out, and nullptr which sends an explicit null. GraphQL applies the declared default of 1
    // only when the key is left out, so the last two must not collapse into one. The fragment is
    // spread in two places, hence two sets of ten paths; with spot itself the nullable set has
    // twenty-one. Photo 1 stands both as representative and first in the list, which the equality
    // check in the reads depends on.
    rows.push_back({
        "SpotQuery",
        "Spot",
        OperationKind::query,
        "query Spot($id: String!, $page: Int = 1) { spot(id: $id) { __typename id name latitude longitude "
        "photoCount "
        "representative { __typename ...SpotPhotoFields } photos(page: $page) { __typename photos { "
        "__typename "
        "...SpotPhotoFields } pageInfo { __typename page hasNextPage totalPages } } } }\n" +
            spotPhotoFragment,
        {
            {[] { return send(SpotQuery("sp_vik", 1)); }, R"({"id":"sp_vik","page":1})"},
            {[] { return send(SpotQuery("sp_vik", {})); }, R"({"id":"sp_vik"})"},
            {[] { return send(SpotQuery("sp_vik", nullptr)); }, R"({"id":"sp_vik","page":null})"},
        },
        std::string(R"({"spot":{"__typename":"Spot","id":"sp_vik","name":"Reynisfjara","latitude":63.4,
            "longitude":-19.1,"photoCount":40,"representative":)") +
            spotPhoto(1) + R"(,"photos":{"__typename":"SpotPhotoConnection","photos":[)" + spotPhoto(1) +
            "," + spotPhoto(2) +
            R"(],"pageInfo":{"__typename":"PageInfo","page":1,"hasNextPage":true,"totalPages":2}}}})",
        R"({"spot":{"__typename":"Spot","id":"sp_vik","name":"","latitude":0,"longitude":0,"photoCount":0,)"
        R"("representative":)" +
            sparseSpotPhoto +
            R"(,"photos":{"__typename":"SpotPhotoConnection","photos":[],)"
            R"("pageInfo":{"__typename":"PageInfo","page":1,"hasNextPage":false,"totalPages":0}}}})",
        joined({"spot"}, spotPhotoNullable("spot.representative"), spotPhotoNullable("spot.photos.photos")),
        &SpotQuery::Data::selectionSetType,
        [](const std::string& maximal) {
            // The spot as a whole may be null, so it is checked before it is dereferenced. The
            // first photos() gives the connection with its pageInfo, the second the list inside
            // it.
            auto spot = SpotQuery::decodeData(JSONValue::fromJSONData(maximal)).spot();
            ASSERT_TRUE(spot);
            auto photos = spot->photos().photos();
            ASSERT_EQ(photos.size(), 2u);
            // The second element was built with id 2 while the representative has id 1, so a read
            // that took the wrong object would show here, directly or through the fragment.
            EXPECT_EQ(photos[1].id(), 2);
            EXPECT_EQ(photos[1].fragments().spotPhotoFields().id(), 2);
            EXPECT_EQ(spot->representative().photographerSlug(), "ana");
            // The same photo in two places of the answer reads as equal values.
            EXPECT_EQ(photos[0].fragments().spotPhotoFields(),
                      spot->representative().fragments().spotPhotoFields());
        },
    });

    // photoId and instant are each left out, set, or sent as null, while id and date appear in all
    // three cases. The eight sunrise, sunset and golden hour fields are the only ones that may be
    // null, and the minimal answer sets all eight to null. The selected position stays required
    // even then, and samples may be empty but not null. The whole numbers 78, 15 and -11 sit in
    // fields that hold fractions in the maximal answer, so both spellings must decode.
    rows.push_back({
        "SpotSunPlanQuery",
        "SpotSunPlan",
        OperationKind::query,
        "query SpotSunPlan($id: String!, $date: String!, $photoId: Int, $instant: Time) { spotSunPlan(id: "
        "$id, date: "
        "$date, photoId: $photoId, instant: $instant) { __typename date timezone state latitude longitude "
        "sunriseAzimuth sunsetAzimuth sunrise sunset goldenHourStart goldenHourEnd morningGoldenHourStart "
        "morningGoldenHourEnd selected { __typename at azimuth elevation } samples { __typename at azimuth "
        "elevation "
        "} } }",
        {
            {[] { return send(SpotSunPlanQuery("sp_vik", "2024-06-21", {}, {})); },
             R"({"date":"2024-06-21","id":"sp_vik"})"},
            {[] { return send(SpotSunPlanQuery("sp_vik", "2024-06-21", 9, "2024-06-21T23:00:00Z")); },
             R"({"date":"2024-06-21","id":"sp_vik","instant":"2024-06-21T23:00:00Z","photoId":9})"},
            {[] { return send(SpotSunPlanQuery("sp_vik", "2024-06-21", nullptr, nullptr)); },
             R"({"date":"2024-06-21","id":"sp_vik","instant":null,"photoId":null})"},
        },
        R"({"spotSunPlan":{"__typename":"SpotSunPlan","date":"2024-06-21","timezone":"Atlantic/Reykjavik",
            "state":"midnight-sun","latitude":63.4,"longitude":-19.1,"sunriseAzimuth":5.5,"sunsetAzimuth":354.5,
            "sunrise":"02:55","sunset":"00:03","goldenHourStart":"22:40","goldenHourEnd":"00:03",
            "morningGoldenHourStart":"02:55","morningGoldenHourEnd":"04:10",
            "selected":{"__typename":"SunPosition","at":"12:00","azimuth":180,"elevation":50.1},
            "samples":[{"__typename":"SunPosition","at":"00:00","azimuth":0.5,"elevation":-1.5}]}})",
        R"({"spotSunPlan":{"__typename":"SpotSunPlan","date":"2024-12-21","timezone":"UTC","state":"polar-night",
            "latitude":78,"longitude":15,"sunriseAzimuth":null,"sunsetAzimuth":null,"sunrise":null,"sunset":null,
            "goldenHourStart":null,"goldenHourEnd":null,"morningGoldenHourStart":null,"morningGoldenHourEnd":null,
            "selected":{"__typename":"SunPosition","at":"12:00","azimuth":180,"elevation":-11},"samples":[]}})",
        {"spotSunPlan.sunriseAzimuth", "spotSunPlan.sunsetAzimuth", "spotSunPlan.sunrise",
         "spotSunPlan.sunset", "spotSunPlan.goldenHourStart", "spotSunPlan.goldenHourEnd",
         "spotSunPlan.morningGoldenHourStart", "spotSunPlan.morningGoldenHourEnd"},
        &SpotSunPlanQuery::Data::selectionSetType,
    });

    // Latitude and longitude are neighbouring arguments of the same kind, so they get clearly
    // different values, 63.4 and -19.25, and a swap shows up in the variables. The root field is
    // sunPlan, but its object reports the typename SpotSunPlan, the same as in the row above, with
    // just the timezone selected.
    rows.push_back({
        "DesktopSunPlanQuery",
        "DesktopSunPlan",
        OperationKind::query,
        "query DesktopSunPlan($latitude: Float!, $longitude: Float!, $date: String!) { sunPlan(latitude: "
        "$latitude, "
        "longitude: $longitude, date: $date) { __typename timezone } }",
        {{[] { return send(DesktopSunPlanQuery(63.4, -19.25, "2024-06-21")); },
          R"({"date":"2024-06-21","latitude":63.4,"longitude":-19.25})"}},
        R"({"sunPlan":{"__typename":"SpotSunPlan","timezone":"Atlantic/Reykjavik"}})",
        R"({"sunPlan":{"__typename":"SpotSunPlan","timezone":""}})",
        {},
        &DesktopSunPlanQuery::Data::selectionSetType,
    });

    // Here the operation name sent to the server is PlacesQuery, the same as the type name,
    // whereas the other rows of this function drop the Query suffix. Shortening it would break the
    // comparison with both the operation and the catalog. No path is nullable, so an answer with a
    // null me is refused. The two timestamps show that fractional seconds and whole numbers are
    // both accepted.
    rows.push_back({
        "PlacesQuery",
        "PlacesQuery",
        OperationKind::query,
        "query PlacesQuery { me { __typename id places { __typename id city state country countryCode "
        "latitude "
        "longitude imageCount firstVisitedAt createdAt } } }",
        {{[] { return send(PlacesQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":7,"places":[{"__typename":"UserPlace","id":3,"city":"Vik","state":"South",
            "country":"Iceland","countryCode":"IS","latitude":63.4,"longitude":-19.1,"imageCount":120,
            "firstVisitedAt":1690000000.5,"createdAt":1690000100}]}})",
        R"({"me":{"__typename":"User","id":7,"places":[]}})",
        {},
        &PlacesQuery::Data::selectionSetType,
    });

    // The same idea has different JSON types: serialNumber is a number for cameras and lenses, and
    // 52012000123 does not fit in 32 bits, but for connected cameras it is a string whose leading
    // zero must survive. product may be null as a whole, as may five of its fields, while its id
    // and enrichmentStatus are required once it is present. The same holds for the camera and lens
    // links, whose id may not be null. specs is a string containing {}, so the walk over members
    // does not descend into it.
    rows.push_back({
        "MyEquipmentQuery",
        "MyEquipment",
        OperationKind::query,
        "query MyEquipment { me { __typename id cameras { __typename id make model serialNumber "
        "internalSerialNumber "
        "sensorWidth sensorHeight firmwareVersion shutterCount batteryType imageCount createdAt product { "
        "__typename "
        "id productImageUrl description yearReleased msrp specs enrichmentStatus } } lenses { __typename id "
        "make "
        "model serialNumber lensInfo lensId minFocalLength maxFocalLength maxAperture minAperture imageCount "
        "createdAt product { __typename id productImageUrl description yearReleased msrp specs "
        "enrichmentStatus } } "
        "connectedCameras { __typename id make model serialNumber firmwareVersion lensModel connectionCount "
        "lastConnectedAt storage { __typename name totalBytes freeBytes objectCount } camera { __typename id "
        "} lens "
        "{ __typename id } } } }",
        {{[] { return send(MyEquipmentQuery()); }, std::nullopt}},
        R"({"me":{"__typename":"User","id":7,
            "cameras":[{"__typename":"UserCamera","id":1,"make":"Canon","model":"EOS R5","serialNumber":52012000123,
              "internalSerialNumber":"A1","sensorWidth":36,"sensorHeight":24,"firmwareVersion":"1.8.1",
              "shutterCount":120000,"batteryType":"LP-E6NH","imageCount":900,"createdAt":1690000000,
              "product":{"__typename":"EquipmentProduct","id":10,"productImageUrl":"p","description":"d",
                         "yearReleased":2020,"msrp":"3899 USD","specs":"{}","enrichmentStatus":"done"}}],
            "lenses":[{"__typename":"UserLens","id":2,"make":"Canon","model":"RF24-70mm F2.8","serialNumber":1234,
              "lensInfo":"24-70mm f/2.8","lensId":61182,"minFocalLength":24,"maxFocalLength":70,"maxAperture":2.8,
              "minAperture":22,"imageCount":800,"createdAt":1690000001.5,
              "product":{"__typename":"EquipmentProduct","id":11,"productImageUrl":"p","description":"d",
                         "yearReleased":2019,"msrp":"2399 USD","specs":"{}","enrichmentStatus":"pending"}}],
            "connectedCameras":[{"__typename":"ConnectedCamera","id":3,"make":"Canon","model":"EOS R5",
              "serialNumber":"052012000123","firmwareVersion":"1.8.1","lensModel":"RF24-70mm F2.8","connectionCount":4,
              "lastConnectedAt":1700000000,
              "storage":[{"__typename":"ConnectedCameraStorage","name":"CFexpress","totalBytes":512000000000,
                          "freeBytes":100000000000.5,"objectCount":3000}],
              "camera":{"__typename":"UserCamera","id":1},"lens":{"__typename":"UserLens","id":2}}]}})",
        R"({"me":{"__typename":"User","id":7,"cameras":[],"lenses":[],"connectedCameras":[]}})",
        {"me.cameras.make",
         "me.cameras.serialNumber",
         "me.cameras.internalSerialNumber",
         "me.cameras.sensorWidth",
         "me.cameras.sensorHeight",
         "me.cameras.firmwareVersion",
         "me.cameras.shutterCount",
         "me.cameras.batteryType",
         "me.cameras.product",
         "me.cameras.product.productImageUrl",
         "me.cameras.product.description",
         "me.cameras.product.yearReleased",
         "me.cameras.product.msrp",
         "me.cameras.product.specs",
         "me.lenses.make",
         "me.lenses.serialNumber",
         "me.lenses.lensInfo",
         "me.lenses.lensId",
         "me.lenses.minFocalLength",
         "me.lenses.maxFocalLength",
         "me.lenses.maxAperture",
         "me.lenses.minAperture",
         "me.lenses.product",
         "me.lenses.product.productImageUrl",
         "me.lenses.product.description",
         "me.lenses.product.yearReleased",
         "me.lenses.product.msrp",
         "me.lenses.product.specs",
         "me.connectedCameras.make",
         "me.connectedCameras.serialNumber",
         "me.connectedCameras.firmwareVersion",
         "me.connectedCameras.lensModel",
         "me.connectedCameras.lastConnectedAt",
         "me.connectedCameras.storage.totalBytes",
         "me.connectedCameras.storage.freeBytes",
         "me.connectedCameras.storage.objectCount",
         "me.connectedCameras.camera",
         "me.connectedCameras.lens"},
        &MyEquipmentQuery::Data::selectionSetType,
    });

    // rows() moves these elements into the joined table, which it builds once and keeps for the
    // whole test run.
    return rows;
}

} // namespace korvane::KorvaneAPI::testing_table
