/*
 * Checks the two halves of an upload: the multipart body that carries the parts, and the helpers
 * that classify a path, choose its MIME type and hash its file. Bodies are compared with stored
 * golden files, while the hashing test writes a small file of its own and removes it at the end.
 */
#include "Base/Error.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneCore/upload/UploadUtilities.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

using namespace korvane;

namespace {

// Binary mode keeps CR and LF as stored, which a byte comparison needs. A file that can't be
// opened records a failure and gives an empty string.
std::string golden(const char* name) {
    auto path = std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(MultipartFormDataBuilder, WritesBodiesByteForByte) {
    std::string boundary = "KorvaneBoundary-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // The explicit length 7 is needed because the data holds a zero byte; built from the literal
    // alone, the string would stop after two bytes.
    std::vector<MultipartUploadPart> parts{
        // A quote, a CR and an LF in the file name must not break out of the header line.
        {"file", "my \"pho\rto\n.jpg", "image/jpeg", std::string("\xff\xd8\x00\r\n\xff\xd9", 7)},
        {"no\"te", "Zoë café.txt", "text/plain; charset=utf-8", ""},
    };
    EXPECT_EQ(MultipartFormDataBuilder::build(parts, boundary), golden("multipart-two-parts.bin"));
    EXPECT_EQ(MultipartFormDataBuilder::build({}, "B"), golden("multipart-empty.bin"));
}

TEST(MultipartFormDataBuilder, MakesAFreshBoundaryPerBody) {
    std::string a = MultipartFormDataBuilder::newBoundary();
    std::string b = MultipartFormDataBuilder::newBoundary();
    std::regex form("KorvaneBoundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(MultipartFormDataBuilder::contentType(a), "multipart/form-data; boundary=" + a);
}

TEST(UploadUtilities, ClassifiesPathsByTheirLastExtension) {
    // Case is ignored and only the last extension counts. A dot in a folder name or at the start
    // of a file name doesn't begin one.
    EXPECT_TRUE(UploadUtilities::isRAW("/cards/IMG_0001.CR3"));
    EXPECT_TRUE(UploadUtilities::isRAW("photo.jpg.nef"));
    EXPECT_FALSE(UploadUtilities::isRAW("photo.nef.jpg"));
    EXPECT_TRUE(UploadUtilities::isSupportedImage("a/b.HEIC"));
    EXPECT_FALSE(UploadUtilities::isSupportedImage("a.mov"));
    EXPECT_FALSE(UploadUtilities::isSupportedImage("dir.jpg/file"));
    EXPECT_EQ(UploadUtilities::fileExtension("/x/.profile"), "");
    EXPECT_EQ(UploadUtilities::fileExtension("noext"), "");
    EXPECT_EQ(UploadUtilities::supportedExtensions().size(), 22u);

    struct Case {
        const char* path;
        std::optional<std::string_view> declared;
        const char* upload;
    };
    // A declared image type wins over the path, as with image/avif for a .jpg, but text/plain is
    // passed over for the path's own type. A RAW file or a bare name with nothing declared is sent
    // as image/jpeg, whereas mimeType below keeps the RAW type.
    const Case cases[] = {
        {"photo.png", "image/png", "image/png"},   {"photo.png", "text/plain", "image/png"},
        {"photo.dng", std::nullopt, "image/jpeg"}, {"photo", std::nullopt, "image/jpeg"},
        {"photo.jpg", "image/avif", "image/avif"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadUtilities::uploadMIMEType(c.path, c.declared), c.upload) << c.path;
    }
    EXPECT_EQ(UploadUtilities::mimeType("x.RW2"), "image/x-panasonic-rw2");
    EXPECT_EQ(UploadUtilities::mimeType("x.mov"), "application/octet-stream");
    EXPECT_EQ(UploadUtilities::mimeType("x.mov", "video/quicktime"), "video/quicktime");
}

TEST(UploadUtilities, HashesFilesUpToTheSizeLimit) {
    // The process id keeps test runs at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("korvane-upload-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "abc.jpg";
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // they are hashed.
    std::ofstream(file, std::ios::binary) << "abc";
    EXPECT_EQ(UploadUtilities::sha256Hex(file, 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The limit is inclusive and is judged by the size passed in, not by the file, which holds
    // three bytes.
    EXPECT_TRUE(UploadUtilities::sha256Hex(file, UploadConstants::maximumDigestSize).has_value());
    // Above the limit nothing is read, so even a missing file gives none rather than an error.
    EXPECT_EQ(UploadUtilities::sha256Hex(dir / "missing", UploadConstants::maximumDigestSize + 1),
              std::nullopt);
    // Within the limit the file is opened, so a missing one throws.
    EXPECT_THROW(UploadUtilities::sha256Hex(dir / "missing", 3), korvane::Error);
    std::filesystem::remove_all(dir);
}
