/*
 * Follows an assistant attachment from raw bytes to the server's answer. The preparer tests pass
 * bytes and a name to prepare, which judges the bytes by their content, leaves accepted ones
 * unchanged within a size limit and turns a TIFF or an oversized picture into a JPEG. The error
 * test maps what an upload threw to the same error type that prepare throws. The upload tests run
 * the client against a local HTTP server; their fixture sets the shared client configuration
 * before the test body and clears it afterwards.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageSource.h"
#include "KorvaneClients/assistant/AssistantAttachmentError.h"
#include "KorvaneClients/assistant/AssistantAttachmentPreparer.h"
#include "KorvaneClients/assistant/AssistantAttachmentUpload.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLError.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <array>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using AttachmentError = AssistantAttachmentError;

namespace {

// Both limits are inclusive and count bytes: 10 * 1024 * 1024 for pictures and 20 * 1024 * 1024
// for PDFs. They also appear inside the expected tooLarge errors, so a limit changed in the
// preparer has to change here too.
constexpr std::size_t imageLimit = 10'485'760;
constexpr std::size_t pdfLimit = 20'971'520;

// Turns the thrown error into a value that a table row can compare; nullopt means that prepare
// succeeded. An exception of another type passes through and fails the test.
std::optional<AttachmentError> preparationError(std::string data, std::string_view name) {
    try {
        AssistantAttachmentPreparer::prepare(std::move(data), name);
    } catch (const AttachmentError& error) {
        return error;
    }
    return std::nullopt;
}

// The PNG with a private ancillary chunk after its header chunk that brings it to exactly `size`
// bytes: still a valid PNG that every decoder reads.
std::string paddedPNG(const std::string& png, std::size_t size) {
    const std::size_t afterHeader = 8 + 25; // signature, then IHDR's length, type, 13 bytes and CRC
    // A chunk costs 12 bytes besides its payload: 4 each for length, type and CRC. For a 100-byte
    // PNG and a size of 1,000 the payload is 888, and 100 + 12 + 888 = 1,000. The size must be at
    // least png.size() + 12, because the unsigned subtraction wraps below that.
    const std::size_t payload = size - png.size() - 12;
    return png.substr(0, afterHeader) + fixtures::pngChunk("prVt", std::string(payload, 'p')) +
           png.substr(afterHeader);
}

// The JPEG with comment segments before its first frame-level segment, to more than `size` bytes.
std::string paddedJPEG(const std::string& jpeg, std::size_t size) {
    // Starts behind the two-byte start-of-image marker, where the first segment's marker begins.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at + 1]) >= 0xE0 &&
           static_cast<unsigned char>(jpeg[at + 1]) <= 0xEF) { // APPn segments, EXIF among them, stay first
        // The length field is big-endian and counts itself but not the marker, hence the extra 2.
        // A segment at 2 with the length bytes 00 10 ends at 2 + 2 + 16 = 20.
        at +=
            2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]));
    }
    std::string comments;
    while (jpeg.size() + comments.size() <= size) {
        // A segment takes 65,537 bytes: the marker FF FE, the largest length FF FF (65,535, its
        // own two bytes included) and 65,533 bytes of text. A 1,000-byte JPEG padded past
        // 10,485,760 needs 160 of them and comes to 10,486,920 bytes.
        comments += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(65533, 'c');
    }
    return jpeg.substr(0, at) + comments + jpeg.substr(at);
}

// Makes a fixture file, overwriting an existing one because of -y. A failed ASSERT_EQ returns from
// this helper but not from the calling test, which goes on with the failure recorded.
void ffmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto result = fixtures::runCommand(argv, {}, std::chrono::seconds(60));
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Returns the first three bytes of a pixel, which the caller reads as red, green and blue. Rows
// follow one another without padding, so in a bitmap 32 wide the pixel (16, 8) is number 8 * 32 +
// 16 = 272. The coordinates are not checked and must lie inside the bitmap.
std::array<int, 3> colourAt(const Bitmap& bitmap, int x, int y) {
    const int bpp = Bitmap::bytesPerPixel(bitmap.layout);
    const std::uint8_t* p = &bitmap.pixels[(static_cast<std::size_t>(y) * bitmap.width + x) * bpp];
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(AssistantAttachmentPreparer, SendsPDFsAsTheyAreWithinTheirLimit) {
    const std::string pdf = "%PDF-1.7\n" + std::string(100, 'x');
    struct Case {
        std::string data, name;
        std::optional<std::string> filename;
        std::optional<AttachmentError> error;
    };
    // A row without a filename expects a refusal. The five bytes of the PDF signature decide, not
    // the name: scan.jpeg holding a PDF becomes scan.pdf. The two big.pdf rows add 5 to pdfLimit -
    // 5 and to pdfLimit - 4, which gives exactly the limit and one byte over. A PNG signature with
    // unreadable content behind it is refused as unsupported, not as a separate kind of error.
    const std::vector<Case> cases = {
        {"%PDF-", "report", "report.pdf", {}},
        {pdf, "Report.PDF", "Report.PDF", {}},
        {pdf, " \n ", "attachment.pdf", {}},
        {pdf, "Documents/scan.jpeg", "scan.pdf", {}},
        {"%PDF-" + std::string(pdfLimit - 5, 'x'), "big.pdf", "big.pdf", {}},
        {"%PDF-" + std::string(pdfLimit - 4, 'x'), "big.pdf", {}, AttachmentError::tooLarge(pdfLimit)},
        {"%PDF", "short.pdf", {}, AttachmentError::unsupportedType()},
        {"", "empty.png", {}, AttachmentError::unsupportedType()},
        {"plain words, no picture", "notes.txt", {}, AttachmentError::unsupportedType()},
        {"\x89PNG\r\n\x1a\n broken inside", "broken.png", {}, AttachmentError::unsupportedType()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preparationError(c.data, c.name), c.error);
        // A refused row has no file to inspect, and calling prepare again would throw out of the
        // loop.
        if (!c.filename) {
            continue;
        }
        AssistantAttachmentFile file = AssistantAttachmentPreparer::prepare(c.data, c.name);
        EXPECT_EQ(file.filename, *c.filename);
        EXPECT_EQ(file.data, c.data);
    }
    EXPECT_EQ(AssistantAttachmentPreparer::prepare(pdf, "a").mimeType, "application/pdf");
}

TEST(AssistantAttachmentPreparer, NormalisesNamesForTheirType) {
    struct Case {
        const char* name;
        const char* mediaType;
        const char* expected;
    };
    // Surrounding blanks and leading folders go, and an extension that does not fit the media type
    // is replaced. One that fits keeps its spelling, so Scan.JPEG stays as it is, and an empty
    // name becomes attachment. For video/mp4 the name keeps the extension it came with.
    const Case cases[] = {
        {"  Photos/IMG_1.HEIC \n", "image/jpeg", "IMG_1.jpg"},
        {"Scan.JPEG", "image/jpeg", "Scan.JPEG"},
        {"a/b/photo.jpg", "image/jpeg", "photo.jpg"},
        {"picture", "image/png", "picture.png"},
        {"", "image/jpeg", "attachment.jpg"},
        {"clip.gif", "image/webp", "clip.webp"},
        {"folder/", "image/gif", "folder.gif"},
        {"x/odd.name", "video/mp4", "odd.name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssistantAttachmentPreparer::normalizedFilename(c.name, c.mediaType), c.expected) << c.name;
    }
}

TEST(AssistantAttachmentPreparer, KeepsAcceptedPicturesWithinTheLimitAndConvertsTheRest) {
    fixtures::TemporaryDirectory folder;
    const std::string png = fixtures::readText(fixtures::makeWhitePNG(folder.path(), "white.png", 1.0));
    const std::string gifPath = folder.path() + "/moving.gif";
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=32x16:r=4", "-frames:v", "3", gifPath});
    const std::string gif = fixtures::readText(gifPath);

    // Exactly at the limit the picture must come back byte for byte, padding chunk included.
    const std::string exact = paddedPNG(png, imageLimit);
    ASSERT_EQ(exact.size(), imageLimit);
    AssistantAttachmentFile kept = AssistantAttachmentPreparer::prepare(exact, "white.png");
    EXPECT_EQ(kept.mimeType, "image/png");
    EXPECT_EQ(kept.filename, "white.png");
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of ten megabytes.
    EXPECT_TRUE(kept.data == exact);

    // One byte more forces the conversion, although the picture itself is tiny. The extension has
    // to follow the new type.
    AssistantAttachmentFile over =
        AssistantAttachmentPreparer::prepare(paddedPNG(png, imageLimit + 1), "white.png");
    EXPECT_EQ(over.mimeType, "image/jpeg");
    EXPECT_EQ(over.filename, "white.jpg");
    // So small a result shows that the padding was not carried over into the JPEG.
    EXPECT_LT(over.data.size(), 10'000u);
    EXPECT_EQ(ImageSource::typeIdentifierOfBytes(over.data), "public.jpeg");

    // An animation within its limit keeps every frame: it goes out as it came.
    AssistantAttachmentFile moving = AssistantAttachmentPreparer::prepare(gif, "moving.GIF");
    EXPECT_EQ(moving.mimeType, "image/gif");
    EXPECT_EQ(moving.filename, "moving.GIF");
    EXPECT_TRUE(moving.data == gif);
}

TEST(AssistantAttachmentPreparer, ConvertsATIFFToAJPEGOfAtMost4096Pixels) {
    fixtures::TemporaryDirectory folder;
    const std::string path = folder.path() + "/IMG_1.tif";
    // The raw pixels would take 8000 * 6000 * 3 = 144,000,000 bytes; a single colour under deflate
    // keeps the fixture file small.
    ffmpeg({"-f", "lavfi", "-i", "color=c=0x336699:s=8000x6000", "-frames:v", "1", "-pix_fmt", "rgb24",
            "-compression_algo", "deflate", path});
    AssistantAttachmentFile file =
        AssistantAttachmentPreparer::prepare(fixtures::readText(path), " Photos/IMG_1.tif ");
    EXPECT_EQ(file.filename, "IMG_1.jpg");
    EXPECT_EQ(file.mimeType, "image/jpeg");
    std::optional<Bitmap> picture = ImageSource::decode(file.data);
    ASSERT_TRUE(picture);
    // The longer side is brought down to 4096 and the other follows in proportion: 6000 * 4096 /
    // 8000 = 3072.
    EXPECT_EQ(picture->width, 4096);
    EXPECT_EQ(picture->height, 3072);
}

TEST(AssistantAttachmentPreparer, ARotatedJPEGOverTheLimitComesOutUprightWithoutMetadata) {
    fixtures::TemporaryDirectory folder;
    // Left half red, right half blue, recorded lying on its side: shown upright, red is on top.
    const std::string path = fixtures::makeHalvesJPEG(folder.path(), "IMG_2.jpg", 64, 32);
    // Orientation 6 asks the viewer to turn the picture a quarter clockwise, which brings the
    // stored left edge to the top. Both EXIF edits have to be made before the file is read and
    // padded below.
    fixtures::setOrientation(path, 6);
    fixtures::setExifTexts(path, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"}});
    const std::string big = paddedJPEG(fixtures::readText(path), imageLimit);
    ASSERT_GT(big.size(), imageLimit);
    // The width is still 64 here, so decode does not apply the orientation. The 32 x 64 found
    // further down therefore means that the preparer turned the pixels themselves.
    ASSERT_EQ(ImageSource::decode(big)->width, 64); // the padding leaves a readable picture

    AssistantAttachmentFile file = AssistantAttachmentPreparer::prepare(big, "IMG_2.jpg");
    EXPECT_EQ(file.filename, "IMG_2.jpg");
    EXPECT_EQ(file.mimeType, "image/jpeg");
    EXPECT_LT(file.data.size(), 20'000u);
    EXPECT_EQ(file.data.find("Exif"), std::string::npos);
    // A run of c's would come from the padding comments, so finding none shows that they were
    // dropped along with the EXIF data.
    EXPECT_EQ(file.data.find("ccccccccccccccc"), std::string::npos);
    std::optional<Bitmap> picture = ImageSource::decode(file.data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 64);
    // Both points lie 24 rows from the seam at row 32, clear of any bleeding between the colours.
    // The loose bounds below allow for JPEG loss.
    const auto top = colourAt(*picture, 16, 8), bottom = colourAt(*picture, 16, 56);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(bottom[2], 200);
}

TEST(AssistantAttachmentError, MapsWhatAnUploadThrew) {
    // Wraps a server error as an exception_ptr, the form in which fromUploadError takes it. Code
    // and trace are the same in each row, so the rows differ in status and message.
    auto server = [](int status, std::string message) {
        return std::make_exception_ptr(AuthenticatedRESTError::server(
            status, std::move(message), std::string("why"), std::string("trace-1")));
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* mediaType;
        AttachmentError expected;
    };
    // A 413 names the limit of the media type, and video/mp4 falls back to the picture limit. A
    // 400 counts as unsupported when its message says so; otherwise the message is trimmed, and a
    // blank one becomes nullopt. An error that is already an AttachmentError keeps its own limit,
    // here 5. A sign-in failure is reported as a 401 without a trace, and missing data has nothing
    // but a message.
    const Case cases[] = {
        {"413 for a PDF", server(413, "big"), "application/pdf", AttachmentError::tooLarge(pdfLimit)},
        {"413 for a type without limit", server(413, "big"), "video/mp4",
         AttachmentError::tooLarge(imageLimit)},
        {"400 unsupported", server(400, "UNSUPPORTED format"), "image/png",
         AttachmentError::unsupportedType()},
        {"415", server(415, "no"), "image/png", AttachmentError::unsupportedType()},
        {"400 blanks", server(400, "  \n"), "image/png",
         AttachmentError::uploadFailed({400, std::string("why"), std::nullopt, std::string("trace-1")})},
        {"500", server(500, " Down for now "), "image/png",
         AttachmentError::uploadFailed(
             {500, std::string("why"), std::string("Down for now"), std::string("trace-1")})},
        {"already mapped", std::make_exception_ptr(AttachmentError::tooLarge(5)), "image/png",
         AttachmentError::tooLarge(5)},
        {"sign-in", std::make_exception_ptr(AuthError::unauthorized()), "image/png",
         AttachmentError::uploadFailed(
             {401, std::string("unauthorized"), AuthError::unauthorized().errorDescription(), std::nullopt})},
        {"no data", std::make_exception_ptr(AuthenticatedRESTError::noData()), "image/png",
         AttachmentError::uploadFailed(
             {std::nullopt, std::nullopt, std::string("No data returned"), std::nullopt})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentError::fromUploadError(c.error, c.mediaType), c.expected) << c.name;
    }
}

namespace {

// Gives each test its own loop and server and points the shared configuration at that server.
// Tests build their client without arguments, after SetUp has run.
struct AttachmentUploadTest : ::testing::Test {
    TestLoop loop;
    fixtures::HTTPTestServer server;

    void SetUp() override {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.endpoints = KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:1");
        c.session = std::make_shared<fixtures::FakeSessionStore>();
        c.recovery = std::make_shared<fixtures::FakeAuthRecovery>();
        KorvaneClient::configure(c);
    }
    // Runs before the members are destroyed, so the shared configuration no longer names the
    // server when it goes away.
    void TearDown() override { KorvaneClient::configure({}); }
};

} // namespace

TEST_F(AttachmentUploadTest, LandsByteExactAsTheOneFilePart) {
    server.route("/api/v1/ai/assistant/attachments",
                 fixtures::ScriptedResponse::json(200,
                                                  R"({"code":200,"msg":"ok","data":{"id":"att-1",)"
                                                  R"("url":"https://files/att-1","media_type":"image/png",)"
                                                  R"("filename":"white.png","size_bytes":1234}})"));
    std::string bytes;
    // As 7 is odd, i * 7 passes through all 256 byte values in every 256 steps, NUL, CR and LF
    // among them: i = 36 gives 252 and i = 37 gives 259, stored as 3. Code that treated the file
    // as text would damage it.
    for (int i = 0; i < 70'000; ++i) {
        bytes.push_back(static_cast<char>(i * 7));
    }
    AuthenticatedRESTClient client;
    std::vector<double> progress;
    AssistantAttachmentUpload upload = loop.run([&]() -> Async<AssistantAttachmentUpload> {
        co_return co_await AssistantAttachmentUpload::upload(client, {bytes, "white.png", "image/png"},
                                                             [&](double f) { progress.push_back(f); });
    });
    EXPECT_EQ(upload,
              (AssistantAttachmentUpload{"att-1", "https://files/att-1", "image/png", "white.png", 1234}));
    auto requests = server.requests("/api/v1/ai/assistant/attachments");
    ASSERT_EQ(requests.size(), 1u);
    const std::string contentType = requests[0].header("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=KorvaneBoundary-";
    ASSERT_EQ(contentType.substr(0, prefix.size()), prefix);
    // The prefix checked above contains a single equals sign, so what follows it is the whole
    // boundary, without quotes.
    const std::string boundary = contentType.substr(contentType.find('=') + 1);
    // Comparing the whole body also rules out extra parts and stray bytes. Delimiters start with
    // two hyphens, and the last one ends with two more.
    EXPECT_EQ(requests[0].body,
              "--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"white.png\"\r\n"
                  "Content-Type: image/png\r\n\r\n" +
                  bytes + "\r\n--" + boundary + "--\r\n");
}

TEST_F(AttachmentUploadTest, ARefusalBecomesAnAttachmentError) {
    server.route(
        "/api/v1/ai/assistant/attachments",
        fixtures::ScriptedResponse::json(413, R"({"code":413,"msg":"too big","reason":"too_large"})"));
    AuthenticatedRESTClient client;
    // Without an exception the result is nullopt, which cannot equal the expected error, so an
    // upload that wrongly succeeds fails the test.
    std::optional<AttachmentError> failure = loop.run([&]() -> Async<std::optional<AttachmentError>> {
        try {
            co_await AssistantAttachmentUpload::upload(client, {"%PDF-", "a.pdf", "application/pdf"}, {});
        } catch (const AttachmentError& error) {
            co_return error;
        }
        co_return std::nullopt;
    });
    // The limit comes from the media type of the file sent; the server's answer does not mention a
    // number.
    EXPECT_EQ(failure, AttachmentError::tooLarge(pdfLimit));
}
