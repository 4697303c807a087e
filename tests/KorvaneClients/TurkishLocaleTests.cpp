// Under a Turkish locale the C library lower-cases "I" to itself and upper-cases "i" to itself.
// Qt puts the process in the user's locale, so everything that changes the case of protocol text
// must do it by ASCII alone.
#include "KorvaneClients/rest/SnakeCaseKeys.h"
#include "KorvaneCore/upload/UploadUtilities.h"
#include "Networking/HTTPHeaders.h"
#include "Networking/URLComponents.h"
#include "Text/ASCIICase.h"
#include "Text/PathExtension.h"
#include "testing/GeneratedLocale.h"

#include <cctype>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::string_view_literals;

TEST(TurkishLocale, ExtensionsKeysAndHostsChangeCaseByASCII) {
    korvane::testing::GeneratedLocale turkish("tr_TR");
    if (!turkish.available()) {
        GTEST_SKIP() << "localedef could not make tr_TR.UTF-8 (the locales package holds its source)";
    }
    // The locale is in force: the C library's case mapping is the Turkish one.
    ASSERT_EQ(std::tolower('I'), 'I');
    ASSERT_EQ(std::toupper('i'), 'i');

    EXPECT_EQ(UploadUtilities::fileExtension("/Pictures/IMG_0001.HEIC"), "heic");
    EXPECT_EQ(UploadUtilities::fileExtension("/Pictures/SCAN.TIFF"), "tiff");
    EXPECT_TRUE(UploadUtilities::isSupportedImage("/Pictures/IMG_0001.HEIC"));
    EXPECT_EQ(Text::lowercasedPathExtension("/Movies/CLIP.AVI"), "avi");

    // Header names are compared without their case: "I" and "i" are the same letter in them.
    HTTPHeaders headers;
    headers.add("X-Image-ID", "42");
    EXPECT_EQ(headers.value("x-image-id"), "42");
    EXPECT_TRUE(HTTPHeaders::namesEqual("CONTENT-DISPOSITION", "content-disposition"));

    EXPECT_EQ(SnakeCaseKeys::toSnakeCase("imageId"sv), "image_id");
    EXPECT_EQ(SnakeCaseKeys::toSnakeCase("isIndexed"sv), "is_indexed");
    EXPECT_EQ(SnakeCaseKeys::toSnakeCase("myURLValue"sv), "my_url_value");
    EXPECT_EQ(SnakeCaseKeys::toCamelCase("file_ID"sv), "fileId");
    EXPECT_EQ(SnakeCaseKeys::toCamelCase("is_indexed"sv), "isIndexed");

    auto url = URLComponents::parse("HTTPS://IMAGES.KORVANE.IO:8443/Photos/IMG.HEIC");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "images.korvane.io");

    EXPECT_EQ(Text::asciiLowercased("ISTANBUL.HEIC"), "istanbul.heic");
    EXPECT_EQ(Text::asciiUppercased("istanbul"), "ISTANBUL");
    EXPECT_EQ(Text::asciiLowercased('I'), 'i');
    EXPECT_EQ(Text::asciiUppercased('i'), 'I');
    EXPECT_TRUE(Text::asciiCaseInsensitiveEqual("CONTENT-LENGTH", "content-length"));
    // Only ASCII letters change: the dotless and dotted i of Turkish stay as they are.
    EXPECT_EQ(Text::asciiLowercased("İI"), "İi");
    EXPECT_EQ(Text::asciiUppercased("ıi"), "ıI");
}
