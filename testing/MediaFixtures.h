#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Video, audio and image files made for a test with the ffmpeg and exiv2 programs, and what
// ffprobe reads back from them. Every maker writes into the folder it is given, names the file,
// and throws std::runtime_error when the program fails.
namespace korvane::testing {

struct ClipOptions {
    double seconds = 1;
    int width = 64;
    int height = 32;
    int framesPerSecond = 10;
    // A 440 Hz tone (or, for long clips, silence) at 8 kHz, mono.
    bool sound = true;
    bool silentSound = false;
    std::optional<std::string> language{};
    // Written into the container's display matrix, in ffmpeg's "rotate" sense.
    std::optional<int> rotateDegrees{};
    // "mp4" (H.264 and AAC) or "mov" (H.264 and PCM, quicker to make for long clips).
    std::string container = "mp4";
    std::optional<std::string> creationTime{};
    // Noise over the picture at this bit rate (megabits a second), for clips of a given size: at
    // 25, eight seconds are about 25 MB.
    std::optional<int> noisyMegabitsPerSecond{};
    // The coded pixel format; "yuv444p" (no chroma subsampling) takes odd widths and heights,
    // down to one pixel, which "yuv420p" refuses.
    std::string pixelFormat = "yuv420p";
    // ffmpeg's test pattern to draw ("testsrc", "testsrc2", …), below a minute.
    std::string pattern = "testsrc";
    // The picture's bit rate, for clips of some size without noise.
    std::optional<int> videoKilobitsPerSecond{};
};

// A clip of ffmpeg's test pattern (or a flat colour for clips of a minute or more).
std::string makeClip(const std::string& folder, const std::string& name, const ClipOptions& options);
// A silent clip of one frame size, named after it ("300x200-90.mp4"), for tables of the sizes and
// turns whose frames a scaler handles apart from the usual ones.
struct ClipShape {
    int width, height;
    std::optional<int> rotateDegrees;
    const char* pixelFormat;
};
std::string makeShapedClip(const std::string& folder, const ClipShape& shape, double seconds);
// A silent clip whose frames are red for the first half second and blue after, at ten frames a
// second with a key frame every third frame.
std::string makeRedThenBlueClip(const std::string& folder, const std::string& name);
// Sound only: an M4A file of a tone.
std::string makeAudioOnly(const std::string& folder, const std::string& name, double seconds);
// A clip whose video stream names a codec nobody decodes: it is measured, but gives no frame.
std::string makeUndecodableClip(const std::string& folder, const std::string& name);
// A JPEG of a picture whose left half is red and right half blue.
std::string makeHalvesJPEG(const std::string& folder, const std::string& name, int width, int height);
// The same picture as a progressive JPEG (several scans), through the vips program.
std::string makeHalvesProgressiveJPEG(const std::string& folder, const std::string& name, int width,
                                      int height);
// The same picture as a TIFF made by the vips program, its pixels uncompressed in strips: a file
// as large as its picture, as scans are.
std::string makeHalvesTIFF(const std::string& folder, const std::string& name, int width, int height);
// A JPEG of noise, so that its size is about what is asked and a transfer of it takes a moment,
// with its capture time ("2024:05:01 10:00:00") in EXIF.
std::string makeNoiseJPEG(const std::string& folder, const std::string& name, int side,
                          const std::string& taken);
// `count` JPEG pictures of a moving test pattern under noise (every one different), made in one
// ffmpeg run as frame-0001.jpg, frame-0002.jpg, … in the folder; their paths in order. More noise
// and a lower quality number make larger files (1920 × 1080 at noise 60, quality 2: about 1.8 MB).
std::vector<std::string> makeJPEGFrames(const std::string& folder, int count, int width, int height,
                                        int noise = 40, int quality = 4);
// One chunk of a PNG: its length, its type (four letters), the data and their CRC.
std::string pngChunk(std::string_view type, std::string_view data);
// A picture of one flat colour made by the vips program, JPEG or PNG by the name's extension, of
// `bands` bands (1 grey, 3 colour, 4 with alpha), interlaced (a progressive JPEG, an Adam7 PNG)
// when asked: small on disk however many pixels it holds.
std::string makeFlatPicture(const std::string& folder, const std::string& name, int width, int height,
                            int bands = 1, bool interlaced = false);
// The same of noise (grey noise in each band), so that a decoder touches every byte it holds: of the
// format the name's extension names (JPEG, PNG, GIF, WebP, HEIC, AVIF), interlaced when asked.
std::string makeNoisePicture(const std::string& folder, const std::string& name, int width, int height,
                             int bands = 3, bool interlaced = false);
// A PNG of white at the given opacity (0 to 1).
std::string makeWhitePNG(const std::string& folder, const std::string& name, double opacity);
// A DNG of a square sensor picture (`sensorSide` pixels a side, 16 bits, RGGB) that carries the
// JPEG at `previewJPEGPath` as its embedded preview, with the orientation tag given (1 is
// upright). Written byte by byte: no installed program makes DNG files.
std::string makeDNG(const std::string& folder, const std::string& name, const std::string& previewJPEGPath,
                    int orientation, int sensorSide = 64);
// Sets the EXIF orientation tag of a JPEG.
void setOrientation(const std::string& jpegPath, int orientation);
// Puts the JPEG at `thumbnailPath` into a JPEG's EXIF block as its thumbnail.
void setExifThumbnail(const std::string& jpegPath, const std::string& thumbnailPath);
// A Canon CR3 of metadata alone (no picture): its EXIF in the boxes the cameras write it in,
// without any tag until `setExifTexts` gives it some.
std::string makeCR3(const std::string& folder, const std::string& name);
// Sets EXIF tags of a photo to texts, such as {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"}:
// in place for the files exiv2 writes (JPEG, PNG, DNG); a HEIC or AVIF file gets the EXIF block
// exiv2 makes as its primary image's Exif item, laid out as cameras write them, and a CR3 from
// `makeCR3` gets it in place of its own.
void setExifTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags);
// One EXIF tag with a value of its own type, as exiv2 reads one: {"Exif.Photo.FNumber",
// "Rational", "28/10"}, {"Exif.GPSInfo.GPSLatitude", "Rational", "48/1 51/1 2400/100"}.
struct ExifTag {
    std::string key;
    std::string type;
    std::string value;
};
// Sets EXIF tags of a file exiv2 writes (JPEG, PNG, DNG) in place, all in one run.
void setExifTags(const std::string& path, const std::vector<ExifTag>& tags);
// A photo of gradients through the imaging wrapper, in the encoding its name's extension says
// (heic, avif, png, jpg), made by a program of its own so that the test's process has set up no
// imaging library yet.
std::string makeEncodedPhoto(const std::string& folder, const std::string& name, int width, int height);

// The container's duration by ffprobe; not a number when it cannot tell.
double probeDuration(const std::string& path);
// ffprobe's value of one entry of the first stream of a kind ("a" or "v"), such as "codec_name".
std::string probeStream(const std::string& path, const std::string& kind, const std::string& entry);
// The format names ffprobe gives the file ("mov,mp4,m4a,3gp,3g2,mj2").
std::string probeFormat(const std::string& path);
// The first frame as ffmpeg itself shows it (turned by the display matrix), as RGB bytes.
std::vector<unsigned char> ffmpegFrameRGB(const std::string& path, int width, int height);

} // namespace korvane::testing
