/*
 * Pins down how a raw photo record is cleaned into a summary, and which image, rotation and texts
 * are then derived from it. Most tests fill a Raw by hand, construct a summary and read it; the
 * last two decode JSON answers of two GraphQL queries and use the conversion meant for each.
 * Cleaning happens during construction, so a Raw can be changed and used again, and a summary
 * built earlier keeps its values. The two conversions differ on purpose in the expected results:
 * the library one cleans like the constructor, while the profile one leaves more values as they
 * came.
 */
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/LibraryScreenQuery.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;
using Raw = PhotoSummary::Raw;

namespace {

// The default file name has no raw extension, so an isRaw answer then depends on the details
// alone.
PhotoSummary withDetails(PhotoSummary::Details details, std::string filename = "IMG.jpg") {
    Raw raw;
    raw.id = 1;
    raw.filename = std::move(filename);
    raw.details = std::move(details);
    return PhotoSummary(raw);
}

TEST(PhotoSummary, CleansTheRawRecord) {
    EXPECT_EQ(PhotoSummary(Raw{}).filename, "Untitled photo");
    EXPECT_EQ(PhotoSummary(Raw{}).id, 0);
    Raw raw;
    raw.filename = "";
    EXPECT_EQ(PhotoSummary(raw).filename, "Untitled photo");
    // Only an empty name gets the placeholder; one made of spaces is kept.
    raw.filename = "   ";
    EXPECT_EQ(PhotoSummary(raw).filename, "   ");

    raw.width = 0;
    // Zero means unknown and is dropped, but a negative size passes through. Code that calculates
    // with the size has to expect that.
    raw.height = -1;
    raw.thumbnailUrl = "";
    // Blank is not empty: the spaces stay here and are trimmed only when the camera name is
    // composed.
    raw.cameraMake = " ";
    raw.capturedAt = std::nan("");
    PhotoSummary photo(raw);
    EXPECT_EQ(photo.width, std::nullopt);
    EXPECT_EQ(photo.height, -1);
    EXPECT_EQ(photo.thumbnailUrl, std::nullopt);
    EXPECT_EQ(photo.cameraMake, " ");
    EXPECT_EQ(photo.capturedAt, std::nullopt);
    // Negative zero compares equal to zero, so it counts as no time as well.
    raw.capturedAt = -0.0;
    EXPECT_EQ(PhotoSummary(raw).capturedAt, std::nullopt);
    raw.capturedAt = 1.5;
    EXPECT_EQ(PhotoSummary(raw).capturedAt, 1.5);

    // No details at all: nothing known, not archived.
    EXPECT_EQ(PhotoSummary(Raw{}).details, PhotoSummary::Details{});

    PhotoSummary::Details details;
    // The extension loses its leading dot and is put in lower case, which the raw file check
    // builds on.
    details.fileExtension = ".DNG";
    details.focalLength = 0;
    // Unlike the height above, a negative aperture is dropped, not kept.
    details.aperture = -2;
    details.iso = 0;
    details.city = "";
    const auto cleaned = withDetails(details).details;
    EXPECT_EQ(cleaned.fileExtension, "dng");
    EXPECT_EQ(cleaned.focalLength, std::nullopt);
    EXPECT_EQ(cleaned.aperture, std::nullopt);
    EXPECT_EQ(cleaned.iso, std::nullopt);
    EXPECT_EQ(cleaned.city, std::nullopt);
}

TEST(PhotoSummary, RawFilesByExtensionOrMediaType) {
    PhotoSummary::Details dng;
    // Only one leading dot is removed. What is left, ".dng", is no raw extension.
    dng.fileExtension = "..dng";
    EXPECT_EQ(withDetails(dng).details.fileExtension, ".dng");
    EXPECT_FALSE(withDetails(dng).isRaw());
    dng.fileExtension = ".DNG";
    EXPECT_TRUE(withDetails(dng).isRaw());

    PhotoSummary::Details cr3;
    // The original name is enough, even when the current file name ends in jpg.
    cr3.originalFilename = "IMG_1.CR3";
    EXPECT_TRUE(withDetails(cr3, "IMG_1.jpg").isRaw());
    EXPECT_TRUE(withDetails({}, "IMG_1.nef").isRaw());
    EXPECT_FALSE(withDetails({}, "IMG_1.jpg").isRaw());

    PhotoSummary::Details sony;
    sony.fileExtension = "jpg";
    // The media type can make a photo raw against its extension. Case does not matter, but the
    // type has to begin with image/, as the video case below shows.
    sony.mimeType = "image/x-sony-arw";
    EXPECT_TRUE(withDetails(sony).isRaw());
    sony.mimeType = "image/X-CANON-CR3";
    EXPECT_TRUE(withDetails(sony).isRaw());
    sony.mimeType = "image/jpeg";
    EXPECT_FALSE(withDetails(sony).isRaw());
    sony.mimeType = "video/x-sony-arw";
    EXPECT_FALSE(withDetails(sony).isRaw());
}

TEST(PhotoSummary, ChoosesTheNewestEditThenTheThumbnail) {
    Raw raw;
    raw.thumbnailUrl = "thumb";
    raw.url = "original";
    raw.rotation = -90;
    // The values are address, thumbnail, width, height, blurhash and time. The last two edits
    // share the newest time, and the first of them has only a thumbnail.
    raw.editedImages = std::vector<PhotoSummary::RawEdit>{{"a", std::nullopt, 0, 10, "", 5.0},
                                                          {std::nullopt, "b-thumb", 1, 1, std::nullopt, 9.0},
                                                          {"c", std::nullopt, 1, 1, std::nullopt, 9.0}};
    PhotoSummary photo(raw);
    ASSERT_TRUE(photo.editedImages);
    // The width of 0 and the empty blurhash have become nothing, as they do for the photo itself.
    EXPECT_EQ((*photo.editedImages)[0],
              (EditedPhotoSummary{"a", std::nullopt, std::nullopt, 10, std::nullopt, 5.0}));
    // Equal times: the earlier in the list; its thumbnail is shown, its empty address never.
    EXPECT_EQ(photo.latestEdit()->thumbnailUrl, "b-thumb");
    EXPECT_EQ(photo.displayImage()->type, ImageDisplayType::editedThumbnail);
    // An edit is shown unturned; the photo's rotation of -90 does not apply to it.
    EXPECT_EQ(photo.displaySource(), (ImageSource{"b-thumb", 0}));
    // The newest edit has no address of its own, so the full image falls back to the original, and
    // -90 is normalised to 270.
    EXPECT_EQ(photo.fullImageSource(), (ImageSource{"original", 270}));

    // One edit without a time: the first edit.
    raw.editedImages = std::vector<PhotoSummary::RawEdit>{{"first", {}, {}, {}, {}, 1.0},
                                                          {"second", {}, {}, {}, {}, std::nullopt},
                                                          {"third", {}, {}, {}, {}, 3.0}};
    // The third edit has the latest time, but one missing time makes the whole comparison void.
    EXPECT_EQ(PhotoSummary(raw).latestEdit()->url, "first");
    EXPECT_EQ(PhotoSummary(raw).fullImageSource(), (ImageSource{"first", 0}));

    raw.editedImages.reset();
    PhotoSummary plain(raw);
    EXPECT_EQ(plain.displayImage()->type, ImageDisplayType::thumbnail);
    // With no edits left the thumbnail is used, and it does take the photo's rotation.
    EXPECT_EQ(plain.displaySource(), (ImageSource{"thumb", 270}));

    // The original with its own rotation of 0 under a rotation of 90.
    raw.thumbnailUrl.reset();
    raw.rotation = 90;
    PhotoSummary::Details details;
    details.originalRotation = 0;
    raw.details = details;
    // For the same image the source uses the original's own rotation of 0, while
    // rotationForDisplay below answers with the photo's 90. The two are not interchangeable.
    EXPECT_EQ(PhotoSummary(raw).displaySource(), (ImageSource{"original", 0}));
    EXPECT_EQ(PhotoSummary(raw).rotationForDisplay(*PhotoSummary(raw).displayImage()), 90);
    details.fullsizeUrl = "full";
    raw.details = details;
    // The full-size address comes before the original and turns by the photo's 90, not by the
    // original's 0.
    EXPECT_EQ(PhotoSummary(raw).fullImageSource(), (ImageSource{"full", 90}));
    EXPECT_EQ(PhotoSummary(Raw{}).displayImage(), std::nullopt);
    EXPECT_EQ(normalisedRotation(450), 90);
    EXPECT_EQ(imageDisplayTypeFromRawValue("edited-thumbnail"), ImageDisplayType::editedThumbnail);
    // Raw values have to match exactly, capitals included.
    EXPECT_EQ(imageDisplayTypeFromRawValue("Edited"), std::nullopt);
}

TEST(PhotoSummary, DerivedTexts) {
    Raw raw;
    // Only the lower-case spelling hides the badge; any other spelling here is shown as it came.
    raw.status = "completed";
    EXPECT_EQ(PhotoSummary(raw).statusBadgeText(), std::nullopt);
    raw.status = "Completed";
    EXPECT_EQ(PhotoSummary(raw).statusBadgeText(), "Completed");

    // The rate is rounded and then held between 0 and 5: 4.5 gives 5, 7 gives 5 and -1 gives 0.
    // Infinity gives 0 and not 5, because a rate that is not finite counts as none.
    const struct {
        std::optional<double> rate;
        int stars;
    } ratings[] = {{4.5, 5}, {7, 5}, {-1, 0}, {2.4, 2}, {std::nullopt, 0}, {INFINITY, 0}};
    for (const auto& r : ratings) {
        PhotoSummary::Details details;
        details.rate = r.rate;
        EXPECT_EQ(withDetails(details).starRating(), r.stars);
    }
    PhotoSummary::Details place;
    place.country = "France";
    EXPECT_EQ(withDetails(place).place(), "France");
    place.city = "Lyon";
    EXPECT_EQ(withDetails(place).place(), "Lyon, France");
    EXPECT_EQ(withDetails({}).place(), std::nullopt);

    raw.width = 6000;
    raw.height = 4000;
    // 6000 times 4000 is 24,000,000 pixels, shown with one decimal.
    EXPECT_EQ(PhotoSummary(raw).megapixelsText(), "24.0 MP");
    // The constructor lets a height of -1 through, so the text itself has to refuse it.
    raw.height = -1;
    EXPECT_EQ(PhotoSummary(raw).megapixelsText(), std::nullopt);
}

TEST(PhotoSummary, CameraNames) {
    // Both parts are trimmed. The make is left out when the model already starts with its first
    // word, whatever the case: "NIKON CORPORATION" with "NIKON Z 6" gives "NIKON Z 6", while Sony
    // is put before "ILCE-7M3".
    const struct {
        std::optional<std::string> make, model, name;
    } cases[] = {
        {"Canon", "Canon EOS R5", "Canon EOS R5"},
        {"NIKON CORPORATION", "NIKON Z 6", "NIKON Z 6"},
        {"Sony", "ILCE-7M3", "Sony ILCE-7M3"},
        {"  FUJIFILM  ", std::nullopt, "FUJIFILM"},
        {"", "", std::nullopt},
        {std::nullopt, " X100V ", "X100V"},
        {"canon", "CANON EOS", "CANON EOS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(composeCameraName(c.make, c.model), c.name);
    }
}

TEST(PhotoSummary, FromTheServicesAnswers) {
    const auto data = KorvaneAPI::LibraryScreenQuery::decodeData(
        JSONValue::fromJSONData(R"({"images":{"__typename":"ImageConnection",
      "edges":[{"__typename":"Image","id":7,"filename":"","originalFilename":"DSC_1.NEF","thumbnailUrl":"",
        "url":"https://x/o","fullsizeUrl":null,"blurhash":"LEHV","width":0,"height":4000,"sizeBytes":1200,
        "mimeType":"image/x-nikon-nef","extension":".NEF","capturedAt":0,"cameraMake":"NIKON","cameraModel":"Z 6",
        "lensModel":"","focalLength":0,"aperture":2.8,"exposureTime":"1/200","iso":100,"city":"Lyon","country":null,
        "rate":4,"status":"processing","rotation":0,"originalRotation":90,"archivedAt":"2024-01-01",
        "editedImages":[{"__typename":"EditedImage","url":"https://x/e","thumbnailUrl":null,"width":10,"height":0,
          "blurhash":null,"createdAt":3}]}],
      "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}})"));
    const PhotoSummary photo = PhotoSummary::fromLibraryEdge(data.images().edges().at(0));
    EXPECT_EQ(photo.id, 7);
    // An empty file name gives the placeholder even though the answer has an original file name.
    EXPECT_EQ(photo.filename, "Untitled photo");
    EXPECT_EQ(photo.thumbnailUrl, std::nullopt);
    EXPECT_EQ(photo.width, std::nullopt);
    EXPECT_EQ(photo.capturedAt, std::nullopt);
    EXPECT_EQ(photo.status, "processing");
    EXPECT_EQ(photo.details.fileExtension, "nef");
    EXPECT_EQ(photo.details.lensModel, std::nullopt);
    EXPECT_EQ(photo.details.focalLength, std::nullopt);
    EXPECT_EQ(photo.details.originalRotation, 90);
    // The summary keeps only whether there is an archive date, not the date.
    EXPECT_TRUE(photo.details.archived);
    EXPECT_TRUE(photo.isRaw());
    // Sizes of 0 are dropped inside edits too.
    EXPECT_EQ(photo.editedImages->at(0).height, std::nullopt);
}

TEST(PhotoSummary, FromTheProfilesPhotoList) {
    // Taken nearly as it comes: the file name and address unchanged, no blurhash or details.
    const auto data =
        KorvaneAPI::DesktopProfileLibraryQuery::decodeData(JSONValue::fromJSONData(R"({"images":{
      "__typename":"ImageConnection","edges":[{"__typename":"Image","id":9,"filename":"","url":"","thumbnailUrl":"",
        "rotation":-90,"originalRotation":0,"width":0,"height":300,
        "editedImages":[{"__typename":"EditedImage","url":"https://x/e","thumbnailUrl":"","width":0,"height":5,
          "createdAt":2}]}],
      "pageInfo":{"__typename":"PageInfo","page":1,"totalCount":1,"totalPages":1,"hasNextPage":false}}})"));
    const PhotoSummary photo = PhotoSummary::fromProfileEdge(data.images().edges().at(0));
    EXPECT_EQ(photo.id, 9);
    // No placeholder here, unlike in the library conversion.
    EXPECT_EQ(photo.filename, "");
    EXPECT_EQ(photo.url, "");
    EXPECT_EQ(photo.thumbnailUrl, std::nullopt);
    EXPECT_EQ(photo.width, std::nullopt);
    EXPECT_EQ(photo.height, 300);
    EXPECT_EQ(photo.rotation, -90);
    // The edit keeps its width of 0, which the library conversion would drop; only the empty
    // thumbnail address is cleared.
    EXPECT_EQ(photo.editedImages,
              (std::vector<EditedPhotoSummary>{{"https://x/e", std::nullopt, 0, 5, std::nullopt, 2.0}}));
    // The answer does carry an originalRotation, but it is not taken over, so the details stay at
    // their defaults.
    EXPECT_EQ(photo.details, PhotoSummary::Details{});
}

} // namespace
