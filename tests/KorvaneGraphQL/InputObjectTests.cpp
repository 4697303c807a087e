/*
 * Checks how GraphQL input objects turn into JSON and how they compare with each other. Inputs are
 * built with designated initializers and, for the most part, passed through the json helper and
 * matched as exact text, so a change in key order or number format fails here just as a wrong
 * value does. An optional field has three states that must stay apart: absent, explicit null and a
 * value. The last test does its work at compile time, with concepts that ask whether an input can
 * be built from a given set of fields.
 */
#include "KorvaneGraphQL/schema/inputs/CreateJourneyInput.h"
#include "KorvaneGraphQL/schema/inputs/CreateMcpServerInput.h"
#include "KorvaneGraphQL/schema/inputs/CreateShareInput.h"
#include "KorvaneGraphQL/schema/inputs/GooglePhotosExportInput.h"
#include "KorvaneGraphQL/schema/inputs/ImageFilter.h"
#include "KorvaneGraphQL/schema/inputs/InputPagination.h"
#include "KorvaneGraphQL/schema/inputs/NotificationFilter.h"
#include "KorvaneGraphQL/schema/inputs/NotificationPreferencesInput.h"
#include "KorvaneGraphQL/schema/inputs/ReportConnectedCameraInput.h"
#include "KorvaneGraphQL/schema/inputs/ReportVideoInput.h"
#include "KorvaneGraphQL/schema/inputs/ShareResourceInput.h"
#include "KorvaneGraphQL/schema/inputs/UnshareResourceInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateJourneyInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateShareInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateUserPreferencesInput.h"
#include "KorvaneGraphQL/schema/inputs/VideoUploadIdentityInput.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

// Keys come out in alphabetical order whatever order the fields were set in, so expected literals
// must list them sorted.
template <class T> std::string json(const T& input) {
    return input.jsonObject().compactJSONString();
}

TEST(InputObjects, AbsentIsLeftOutNullIsWrittenAndValuesAtEveryDepth) {
    EXPECT_EQ(json(ImageFilter{}), "{}");
    EXPECT_EQ(json(UpdateUserPreferencesInput{}), "{}");

    // Assigning nullptr makes the field an explicit null, so hasGps is written, while the filter
    // fields not named here stay out of the JSON.
    ImageFilter filter{.hasGps = nullptr,
                       .near = GeoNearInput{.latitude = 64.1, .longitude = -21.9, .radiusMeters = 500}};
    EXPECT_EQ(json(filter),
              R"({"hasGps":null,"near":{"latitude":64.1,"longitude":-21.9,"radiusMeters":500}})");
    // The two filters differ only in hasGps, null against absent, so this fails if equality treats
    // those states alike.
    EXPECT_NE(filter,
              (ImageFilter{.near = GeoNearInput{.latitude = 64.1, .longitude = -21.9, .radiusMeters = 500}}));

    // Nested input objects leave their own absent fields out and keep their nulls.
    UpdateShareInput update{.id = 4, .permission = SharePermissionUpdateInput{.allowOriginalDownload = true}};
    EXPECT_EQ(json(update), R"({"id":4,"permission":{"allowOriginalDownload":true}})");
    // Changes the nested object in place, so the flag set earlier survives next to the new null.
    update.permission->allowDownload = nullptr;
    EXPECT_EQ(json(update), R"({"id":4,"permission":{"allowDownload":null,"allowOriginalDownload":true}})");

    ReportConnectedCameraInput camera{
        .model = "EOS R5",
        .storage = std::vector<ConnectedCameraStorageInput>{{.name = "CF", .freeBytes = 1.5},
                                                            {.name = "SD", .objectCount = nullptr}}};
    // Array elements keep their order, CF before SD, while keys inside each element are sorted,
    // which puts freeBytes ahead of name.
    EXPECT_EQ(
        json(camera),
        R"({"model":"EOS R5","storage":[{"freeBytes":1.5,"name":"CF"},{"name":"SD","objectCount":null}]})");
    // A typed empty vector is a value and is written as [].
    camera.storage = std::vector<ConnectedCameraStorageInput>{};
    EXPECT_EQ(json(camera), R"({"model":"EOS R5","storage":[]})");
    // Bare braces reset the field to absent, so the key disappears; they do not stand for an empty
    // list.
    camera.storage = {};
    EXPECT_EQ(json(camera), R"({"model":"EOS R5"})");
}

TEST(InputObjects, RequiredFieldsAlwaysTravelAndEnumerationsGoAsWireValues) {
    EXPECT_EQ(json(InputPagination{.page = 1, .pageSize = 24}), R"({"page":1,"pageSize":24})");
    EXPECT_EQ(json(CreateJourneyInput{.name = "Alps", .tagIds = std::vector<std::int32_t>{}}),
              R"({"name":"Alps","tagIds":[]})");
    EXPECT_EQ(json(GooglePhotosExportInput{.scope = GooglePhotosExportScope::dateRange}),
              R"({"scope":"date_range"})");

    // public_ has its underscore because public is a C++ keyword; the wire value is plain
    // "public". The two false flags must be written as well, since false is a value and not
    // absence.
    CreateShareInput share{.shareType = ShareType::album,
                           .accessType = ShareAccessType::public_,
                           .expiration = ShareExpiration::week,
                           .frameKind = FrameKind::filmStrip,
                           .showExif = false,
                           .permission =
                               SharePermissionInput{.allowDownload = true, .allowOriginalDownload = false}};
    EXPECT_EQ(
        json(share),
        R"({"accessType":"public","expiration":"week","frameKind":"film_strip",)"
        R"("permission":{"allowDownload":true,"allowOriginalDownload":false},"shareType":"album","showExif":false})");

    NotificationFilter notifications{.levels = std::vector<EnumValue<NotificationLevel>>{
                                         NotificationLevel::warning, NotificationLevel::error}};
    EXPECT_EQ(json(notifications), R"({"levels":["warning","error"]})");

    // An EnumValue can also be built from text, which is then written unchanged.
    CreateMcpServerInput server{
        .name = "n", .endpoint = "https://e", .authType = EnumValue<McpAuthType>("mtls")};
    EXPECT_EQ(json(server), R"({"authType":"mtls","endpoint":"https://e","name":"n"})");

    // Sizes beyond 32 bits travel whole, up to 2^53.
    auto video =
        VideoUploadIdentityInput{.clientKey = "video-1", .filename = "a.mov", .sizeBytes = 9007199254740992.0}
            .jsonObject();
    // 2^53 is 9007199254740992, the end of the range in which a double holds every integer
    // exactly. The size is read back as a number, so its printed form plays no part.
    EXPECT_EQ(video.objectValue()->size(), 3u);
    EXPECT_EQ((*video["sizeBytes"]).doubleValue(), 9007199254740992.0);
}

TEST(InputObjects, EqualityMeansEqualJSON) {
    UpdateJourneyInput a{.id = 1, .name = "x"};
    // Clearing a field must leave no trace: the object equals one that never had a name, and equal
    // objects must also hash alike.
    a.name = {};
    EXPECT_EQ(a, (UpdateJourneyInput{.id = 1}));
    EXPECT_EQ(a.hashValue(), (UpdateJourneyInput{.id = 1}).hashValue());

    // A date and its clear flag may be set together; both are written and neither cancels the
    // other.
    UpdateJourneyInput both{.id = 1, .dateFrom = "2024-05-01", .clearDateFrom = true};
    EXPECT_EQ(json(both), R"({"clearDateFrom":true,"dateFrom":"2024-05-01","id":1})");
    EXPECT_NE(both, (UpdateJourneyInput{.id = 1, .clearDateFrom = true}));

    // Two types with the same fields write the same JSON and remain two types.
    ShareResourceInput share{.resourceType = ShareResourceType::dream,
                             .resourceId = 3,
                             .userIds = std::vector<std::int32_t>{1, 2}};
    UnshareResourceInput unshare{.resourceType = ShareResourceType::dream,
                                 .resourceId = 3,
                                 .userIds = std::vector<std::int32_t>{1, 2}};
    EXPECT_EQ(share.jsonObject(), unshare.jsonObject());
    // Equal JSON must not let one type be passed where the other is expected, so no implicit
    // conversion may exist.
    static_assert(!std::is_convertible_v<ShareResourceInput, UnshareResourceInput>);

    UpdateUserPreferencesInput prefs{.visiblePeopleIds = std::vector<std::int32_t>{}};
    EXPECT_EQ(json(prefs), R"({"visiblePeopleIds":[]})");
    // An empty list, an absent field and null are three different values for visiblePeopleIds.
    EXPECT_NE(prefs, UpdateUserPreferencesInput{});
    EXPECT_NE(prefs, (UpdateUserPreferencesInput{.visiblePeopleIds = nullptr}));
}

// Whether an input object can be built with only these fields.
template <class T>
concept buildableWithInAppAndPush = requires { T{.inApp = true, .push = true}; };
// Leaving out a member that has no default makes the braces ill-formed, and inside a requires
// expression that yields false instead of a compile error.
template <class T>
concept buildableWithVideoOnly = requires { T{.videoId = 1, .category = ReportCategory::spam}; };
// Counterpart of buildableWithInAppAndPush: adding email makes it hold, which shows that the
// missing field, not a misspelt one, is what blocks the shorter form.
template <class T>
concept buildableWithAllThree = requires { T{.inApp = true, .push = true, .email = false}; };

TEST(InputObjects, RequiredFieldsCannotBeLeftOut) {
    static_assert(!buildableWithInAppAndPush<NotificationPreferencesInput>);
    static_assert(buildableWithAllThree<NotificationPreferencesInput>);
    static_assert(!buildableWithVideoOnly<ReportVideoInput>);
    static_assert(!std::is_default_constructible_v<InputPagination>);
    static_assert(std::is_default_constructible_v<ImageFilter>);
    // The assertions above are settled when the file compiles, so nothing is left to check at run
    // time.
    SUCCEED();
}

} // namespace
