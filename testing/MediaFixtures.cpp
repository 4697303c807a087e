/*
 * Makes the pictures, clips and EXIF data that tests read, partly by running ffmpeg, vips and
 * exiv2 and partly by writing TIFF and ISO media bytes itself. Many makers come in pairs: a
 * function ending in "At" does the work in the folder it is given, and the public one hands it to
 * fileMadeOrShared under a key. That key has to name every input that shapes the file, or two
 * different requests would share one result. Makers start their tools through run(), which throws
 * on failure, while the probes at the end read a tool's output directly.
 */
#include "testing/MediaFixtures.h"

#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/SharedFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace korvane::testing {

namespace {

// to_string writes six decimals, whose zeros and bare point are cut here: 0.5 gives "0.5" and 60
// gives "60". The first loop halts at the point, so the zero of 60 itself stays.
std::string number(double value) {
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Making a picture bomb or a long video takes a minute of a loaded machine's time; the limit only
// keeps a hung tool from holding the test.
constexpr std::chrono::minutes fixtureLimit{10};

// Throws when the tool's exit code is not 0, so the makers need no checks of their own. The
// arguments are joined only for the message, which also carries the tool's output.
void run(const std::vector<std::string>& arguments) {
    CommandResult result = runCommand(arguments, {}, fixtureLimit);
    if (result.exitCode != 0) {
        std::string line;
        for (const auto& a : arguments) {
            line += a + " ";
        }
        throw std::runtime_error("failed (" + std::to_string(result.exitCode) + "): " + line + "\n" +
                                 result.output);
    }
}

// The shared start of the making commands: -nostdin keeps ffmpeg from reading the test's input, -y
// replaces an existing file without asking, and the log level leaves only errors for the message
// of run().
std::vector<std::string> ffmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    return arguments;
}

// The key of a clip: its extension (which picks the container), every option and the processors
// x264 splits its work by. The binding names every field, so that a field added to the options
// fails to build here until it is in the key.
std::string clipKey(const std::string& name, const ClipOptions& options) {
    const auto& [seconds, width, height, framesPerSecond, sound, silentSound, language, rotateDegrees,
                 container, creationTime, noisyMegabitsPerSecond, pixelFormat, pattern,
                 videoKilobitsPerSecond] = options;
    return FixtureKey("clip")
        .extensionOf(name)
        .real("seconds", seconds)
        .whole("width", width)
        .whole("height", height)
        .whole("framesPerSecond", framesPerSecond)
        .flag("sound", sound)
        .flag("silentSound", silentSound)
        .textOrNone("language", language)
        .wholeOrNone("rotateDegrees", rotateDegrees)
        .text("container", container)
        .textOrNone("creationTime", creationTime)
        .wholeOrNone("noisyMegabitsPerSecond", noisyMegabitsPerSecond)
        .text("pixelFormat", pixelFormat)
        .text("pattern", pattern)
        .wholeOrNone("videoKilobitsPerSecond", videoKilobitsPerSecond)
        .processors()
        .key();
}

// A picture of red and blue halves made by `at`, shared under the maker's name and its size.
std::string halvesMadeOrShared(const char* maker, const std::string& folder, const std::string& name,
                               int width, int height,
                               std::string (*at)(const std::string&, const std::string&, int, int)) {
    // The two JPEG makers can be asked for the same extension and size; only the maker's name
    // keeps their keys apart, so each maker needs a name of its own.
    return fileMadeOrShared(
        FixtureKey(maker).extensionOf(name).whole("width", width).whole("height", height).key(), folder, name,
        [&](const std::string& in, const std::string& named) { return at(in, named, width, height); });
}

// Builds one ffmpeg command piece by piece: the picture input, the sound input, the codecs and
// rates, the tags and last the output path. The order matters, since ffmpeg applies options to the
// file that follows them. A rotation takes a second run.
std::string clipAt(const std::string& folder, const std::string& name, const ClipOptions& options) {
    const std::string path = folder + "/" + name;
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string seconds = number(options.seconds);
    // A flat colour costs nothing to encode, which keeps long clips quick to make.
    const std::string picture =
        options.seconds >= 60
            ? "color=c=blue:s=" + size + ":r=" + std::to_string(options.framesPerSecond) + ":d=" + seconds
            : options.pattern + "=s=" + size + ":r=" + std::to_string(options.framesPerSecond) +
                  ":d=" + seconds;
    // The noise changes from frame to frame, which gives the encoder something to spend the
    // requested megabits on; a plain pattern would compress to far less.
    const std::string noise = options.noisyMegabitsPerSecond ? ",noise=alls=100:allf=t" : "";
    std::vector<std::string> arguments{"-f", "lavfi", "-i", picture + noise};
    if (options.sound) {
        // silentSound counts only together with sound: it makes a sound track that holds silence,
        // which is not the same as a clip without a track.
        std::string sound = options.silentSound ? "anullsrc=r=8000:cl=mono:d=" + seconds
                                                : "sine=frequency=440:sample_rate=8000:duration=" + seconds;
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", sound});
    }
    arguments.insert(arguments.end(),
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", options.pixelFormat});
    // The noisy rate wins when both rates are set. With neither, no rate is passed and the encoder
    // uses its own default.
    if (options.noisyMegabitsPerSecond) {
        arguments.insert(arguments.end(), {"-b:v", std::to_string(*options.noisyMegabitsPerSecond) + "M"});
    } else if (options.videoKilobitsPerSecond) {
        arguments.insert(arguments.end(), {"-b:v", std::to_string(*options.videoKilobitsPerSecond) + "k"});
    }
    if (options.sound) {
        // The container option picks nothing but the sound codec here; ffmpeg chooses the file's
        // format by the extension in the name.
        if (options.container == "mov") {
            arguments.insert(arguments.end(), {"-c:a", "pcm_s16le"});
        } else {
            arguments.insert(arguments.end(), {"-c:a", "aac", "-b:a", "16k"});
        }
        if (options.language) {
            // Names the output's first sound stream, so a language has no effect on a clip without
            // sound.
            arguments.insert(arguments.end(), {"-metadata:s:a:0", "language=" + *options.language});
        }
    }
    if (options.creationTime) {
        arguments.insert(arguments.end(), {"-metadata", "creation_time=" + *options.creationTime});
    }
    // A clip to be rotated is first encoded under a temporary name in the same folder, because
    // ffmpeg cannot copy a file onto itself. The prefix leaves the extension, and so the format,
    // as it was.
    const std::string made = options.rotateDegrees ? folder + "/unrotated-" + name : path;
    arguments.push_back(made);
    run(ffmpeg(arguments));
    if (options.rotateDegrees) {
        // ffmpeg writes the display matrix only when it copies the streams.
        run(ffmpeg({"-i", made, "-c", "copy", "-metadata:s:v:0",
                    "rotate=" + std::to_string(*options.rotateDegrees), path}));
        std::filesystem::remove(made);
    }
    return path;
}

} // namespace

std::string makeClip(const std::string& folder, const std::string& name, const ClipOptions& options) {
    return fileMadeOrShared(
        clipKey(name, options), folder, name,
        [&](const std::string& at, const std::string& named) { return clipAt(at, named, options); });
}

std::string makeShapedClip(const std::string& folder, const ClipShape& shape, double seconds) {
    // A 64 by 48 clip turned by 90 becomes "64x48-90.mp4", and one without rotation ends in "-0".
    // Length and pixel format are not in the name, so clips that differ only in those need
    // different folders.
    const std::string name = std::to_string(shape.width) + "x" + std::to_string(shape.height) + "-" +
                             std::to_string(shape.rotateDegrees.value_or(0)) + ".mp4";
    return makeClip(folder, name,
                    {.seconds = seconds,
                     .width = shape.width,
                     .height = shape.height,
                     .sound = false,
                     .rotateDegrees = shape.rotateDegrees,
                     .pixelFormat = shape.pixelFormat});
}

namespace {

std::string redThenBlueClipAt(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // Ten frames at ten a second, five red and then five blue, so the colour changes at 0.5
    // seconds. Key frames are at most three frames apart and there are no B-frames, so the frames
    // are stored in the order they are shown.
    run(ffmpeg({"-f",
                "lavfi",
                "-i",
                "color=c=red:s=16x16:r=10:d=0.5",
                "-f",
                "lavfi",
                "-i",
                "color=c=blue:s=16x16:r=10:d=0.5",
                "-filter_complex",
                "[0][1]concat=n=2:v=1",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-pix_fmt",
                "yuv420p",
                "-g",
                "3",
                "-bf",
                "0",
                path}));
    return path;
}

} // namespace

std::string makeRedThenBlueClip(const std::string& folder, const std::string& name) {
    return fileMadeOrShared(
        FixtureKey("red then blue clip").extensionOf(name).key(), folder, name,
        [&](const std::string& at, const std::string& named) { return redThenBlueClipAt(at, named); });
}

namespace {

std::string audioOnlyAt(const std::string& folder, const std::string& name, double seconds) {
    const std::string path = folder + "/" + name;
    run(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + number(seconds),
                "-c:a", "aac", "-b:a", "16k", path}));
    return path;
}

} // namespace

std::string makeAudioOnly(const std::string& folder, const std::string& name, double seconds) {
    return fileMadeOrShared(
        FixtureKey("audio only").extensionOf(name).real("seconds", seconds).key(), folder, name,
        [&](const std::string& at, const std::string& named) { return audioOnlyAt(at, named, seconds); });
}

// Takes a working clip and renames its codec. Four letters replace four, so every size and offset
// in the container still holds: the file can be opened and its stream found, but not decoded. The
// source has no sound, as a sound track would still be decodable.
std::string makeUndecodableClip(const std::string& folder, const std::string& name) {
    const std::string source = makeClip(folder, "decodable-" + name, ClipOptions{.sound = false});
    std::string bytes = readText(source);
    // The sample description names the codec by its four letters; no decoder knows "zzzz".
    for (std::size_t at = bytes.find("avc1"); at != std::string::npos; at = bytes.find("avc1", at + 4)) {
        bytes.replace(at, 4, "zzzz");
    }
    const std::string path = folder + "/" + name;
    writeText(path, bytes);
    return path;
}

namespace {

std::string halvesJPEGAt(const std::string& folder, const std::string& name, int width, int height) {
    const std::string path = folder + "/" + name;
    // Each half gets width / 2 whole pixels, so an odd width loses a column: 9 gives a picture 8
    // wide. Tests that check the size need an even width.
    const std::string half = std::to_string(width / 2) + "x" + std::to_string(height);
    run(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=" + half, "-f", "lavfi", "-i", "color=c=blue:s=" + half,
                "-filter_complex", "[0][1]hstack", "-frames:v", "1", "-q:v", "1", path}));
    return path;
}

} // namespace

std::string makeHalvesJPEG(const std::string& folder, const std::string& name, int width, int height) {
    return halvesMadeOrShared("halves JPEG", folder, name, width, height, halvesJPEGAt);
}

namespace {

std::string halvesProgressiveJPEGAt(const std::string& folder, const std::string& name, int width,
                                    int height) {
    // The baseline picture carries a .jpg ending of its own, so ffmpeg writes a JPEG for it
    // whatever ending the wanted name has.
    const std::string baseline = makeHalvesJPEG(folder, name + ".baseline.jpg", width, height);
    const std::string path = folder + "/" + name;
    // vips takes options for the saver in brackets after the file name; interlace makes a JPEG
    // progressive. The picture is encoded a second time here, not just rearranged.
    run({"vips", "copy", baseline, path + "[interlace,Q=90]"});
    std::filesystem::remove(baseline);
    return path;
}

} // namespace

std::string makeHalvesProgressiveJPEG(const std::string& folder, const std::string& name, int width,
                                      int height) {
    return halvesMadeOrShared("halves progressive JPEG", folder, name, width, height,
                              halvesProgressiveJPEGAt);
}

namespace {

std::string halvesTIFFAt(const std::string& folder, const std::string& name, int width, int height) {
    // Four pixels by two, red and blue halves, each pixel repeated over its share.
    const std::string seed = folder + "/" + name + ".seed.png";
    run(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=2x2", "-f", "lavfi", "-i", "color=c=blue:s=2x2",
                "-filter_complex", "[0][1]hstack,format=rgb24", "-frames:v", "1", seed}));
    const std::string path = folder + "/" + name;
    // zoom repeats pixels by whole factors: 400 by 300 gives 100 and 150. The width should be a
    // multiple of 4 and the height of 2, because the division drops the rest and a width of 402
    // also comes out as 400.
    run({"vips", "zoom", seed, path + "[compression=none]", std::to_string(width / 4),
         std::to_string(height / 2)});
    std::filesystem::remove(seed);
    return path;
}

} // namespace

std::string makeHalvesTIFF(const std::string& folder, const std::string& name, int width, int height) {
    return halvesMadeOrShared("halves TIFF", folder, name, width, height, halvesTIFFAt);
}

std::string makeNoiseJPEG(const std::string& folder, const std::string& name, int side,
                          const std::string& taken) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    // The brightness is random at each pixel while both colour planes stay at 128, which gives
    // grey noise that compresses badly and so a large file for its size. It is made anew on each
    // call, not shared under a key.
    run(ffmpeg(
        {"-f", "lavfi", "-i",
         "nullsrc=s=" + std::to_string(side) + "x" + std::to_string(side) + ",geq=random(1)*255:128:128",
         "-frames:v", "1", "-q:v", "3", path}));
    setExifTexts(path, {{"Exif.Photo.DateTimeOriginal", taken}});
    return path;
}

// Writes the frames of one moving test pattern as numbered JPEGs and returns their paths in order.
// The quality is ffmpeg's -q:v scale, on which a smaller number means a better picture.
std::vector<std::string> makeJPEGFrames(const std::string& folder, int count, int width, int height,
                                        int noise, int quality) {
    std::filesystem::create_directories(folder);
    run(ffmpeg({"-f", "lavfi", "-i",
                "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) +
                    ":r=25,noise=alls=" + std::to_string(noise) + ":allf=t",
                "-frames:v", std::to_string(count), "-q:v", std::to_string(quality),
                folder + "/frame-%04d.jpg"}));
    std::vector<std::string> paths;
    // ffmpeg numbers the frames from 1, and the format here has to match the pattern above. Even
    // the largest int fits the buffer, as 22 bytes with the ending zero.
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.jpg", i);
        paths.push_back(folder + name);
        // An exit code of 0 does not prove that all the frames were written, so each file is
        // looked for before its path is returned.
        if (!std::filesystem::exists(paths.back())) {
            throw std::runtime_error("ffmpeg made no " + paths.back());
        }
    }
    return paths;
}

namespace {

// The CRC-32 that PNG uses, worked out bit by bit with the register starting as all ones and
// inverted at the end. For the four letters "IEND" it gives 0xAE426082, the last four bytes of an
// ordinary PNG.
std::uint32_t crc32Of(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // would disturb the upper bits.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit becomes a mask: 0 - 1 is all ones and 0 - 0 is zero, so the polynomial
            // is applied only when the bit shifted out was set.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Writes the four bytes with the highest first: 258 becomes 00 00 01 02. The overload of the same
// name further down does the reverse and reads a number from bytes.
std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

} // namespace

// The length counts the data alone, while the checksum covers the type and the data. A chunk
// without data is therefore 12 bytes long: four of length, four letters and four of checksum. The
// type has to be four letters, which is not checked here.
std::string pngChunk(std::string_view type, std::string_view data) {
    const std::string body = std::string(type) + std::string(data);
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(crc32Of(body));
}

namespace {

std::string flatPictureAt(const std::string& folder, const std::string& name, int width, int height,
                          int bands, bool interlaced) {
    const std::string path = folder + "/" + name;
    // "vips black" makes a picture of zeros. The bracketed option goes to the saver that the
    // extension picks, so it needs a format that can be interlaced, such as PNG.
    run({"vips", "black", path + (interlaced ? "[interlace]" : ""), std::to_string(width),
         std::to_string(height), "--bands", std::to_string(bands)});
    return path;
}

} // namespace

std::string makeFlatPicture(const std::string& folder, const std::string& name, int width, int height,
                            int bands, bool interlaced) {
    return fileMadeOrShared(FixtureKey("flat picture")
                                .extensionOf(name)
                                .whole("width", width)
                                .whole("height", height)
                                .whole("bands", bands)
                                .flag("interlaced", interlaced)
                                .key(),
                            folder, name, [&](const std::string& at, const std::string& named) {
                                return flatPictureAt(at, named, width, height, bands, interlaced);
                            });
}

// Draws one plane of noise, turns it into bytes and uses that same plane for each band, so that a
// picture of three bands is still grey. Every step is a vips command of its own, which is why the
// results between them are kept in .v files beside the target and removed at the end.
std::string makeNoisePicture(const std::string& folder, const std::string& name, int width, int height,
                             int bands, bool interlaced) {
    const std::string path = folder + "/" + name;
    const std::string noise = folder + "/" + name + ".noise.v";
    const std::string grey = folder + "/" + name + ".grey.v";
    const std::string joined = folder + "/" + name + ".joined.v";
    run({"vips", "gaussnoise", noise, std::to_string(width), std::to_string(height), "--mean", "128",
         "--sigma", "60"});
    run({"vips", "cast", noise, grey, "uchar"});
    // vips takes a list of images as one argument with spaces between the names, so the folder and
    // the name must not contain a space themselves.
    std::string planes = grey;
    for (int band = 1; band < bands; ++band) {
        planes += " " + grey;
    }
    run({"vips", "bandjoin", planes, joined});
    // With a single band the grey plane is copied directly and the joined file goes unused.
    run({"vips", "copy", bands > 1 ? joined : grey, path + (interlaced ? "[interlace]" : "")});
    for (const std::string& made : {noise, grey, joined}) {
        std::filesystem::remove(made);
    }
    return path;
}

namespace {

std::string whitePNGAt(const std::string& folder, const std::string& name, double opacity) {
    const std::string path = folder + "/" + name;
    // The part after the @ is the opacity, 0 for clear and 1 for solid; rgba keeps it as an alpha
    // channel in the PNG.
    run(ffmpeg({"-f", "lavfi", "-i", "color=c=white@" + number(opacity) + ":s=8x8,format=rgba", "-frames:v",
                "1", path}));
    return path;
}

} // namespace

std::string makeWhitePNG(const std::string& folder, const std::string& name, double opacity) {
    return fileMadeOrShared(
        FixtureKey("white PNG").extensionOf(name).real("opacity", opacity).key(), folder, name,
        [&](const std::string& at, const std::string& named) { return whitePNGAt(at, named, opacity); });
}

namespace {

// A little-endian TIFF directory under construction: entries sorted by tag, values that do not
// fit in four bytes placed after the directory.
struct TIFFDirectory {
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type; // 1 byte, 2 ASCII, 3 short, 4 long, 10 signed rational
        // Counts values of the type, not bytes: three shorts have a count of 3 and six bytes of
        // value.
        std::uint32_t count;
        std::string value; // the value's bytes
    };
    // May be filled in any order, as write() sorts by tag.
    std::vector<Entry> entries;

    // Lowest byte first, so le(0x0102, 2) gives 02 01. Bits beyond the given number of bytes are
    // dropped.
    static std::string le(std::uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        return out;
    }
    void shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
        std::string v;
        for (auto x : values) {
            v += le(x, 2);
        }
        entries.push_back({tag, 3, static_cast<std::uint32_t>(values.size()), v});
    }
    void longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
        std::string v;
        for (auto x : values) {
            v += le(x, 4);
        }
        entries.push_back({tag, 4, static_cast<std::uint32_t>(values.size()), v});
    }
    void bytes(std::uint16_t tag, std::vector<std::uint8_t> values) {
        entries.push_back(
            {tag, 1, static_cast<std::uint32_t>(values.size()), std::string(values.begin(), values.end())});
    }
    void ascii(std::uint16_t tag, const std::string& text) {
        // TIFF counts the ending zero of a text: "Korvane" is stored with a count of 8.
        entries.push_back({tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0')});
    }
    void signedRationals(std::uint16_t tag, std::vector<std::pair<std::int32_t, std::int32_t>> values) {
        std::string v;
        for (auto [n, d] : values) {
            // Each value takes eight bytes, numerator first. The cast to unsigned keeps the bit
            // pattern of a negative number.
            v += le(static_cast<std::uint32_t>(n), 4) + le(static_cast<std::uint32_t>(d), 4);
        }
        entries.push_back({tag, 10, static_cast<std::uint32_t>(values.size()), v});
    }
    // Gives the length that write() will produce, so that makeDNG can work out offsets before it
    // writes anything; the two have to change together. It is made of 2 bytes for the number of
    // entries, 12 for each entry and 4 for the next offset, plus the long values padded to even
    // lengths. Three entries of which one holds 6 bytes give 2 + 36 + 4 + 6 = 48.
    std::size_t size() const {
        std::size_t total = 2 + entries.size() * 12 + 4;
        for (const auto& e : entries) {
            total += e.value.size() > 4 ? e.value.size() + (e.value.size() % 2) : 0;
        }
        return total;
    }
    // The directory's bytes when it starts at `offset`, followed by the next directory's offset.
    std::string write(std::uint32_t offset, std::uint32_t next) {
        // TIFF wants the tags in ascending order, and makeDNG does not add them that way: it adds
        // 278 before 273.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        std::string head = le(entries.size(), 2);
        std::string tail;
        // The first byte after the table, where the values too long for their entries begin.
        std::uint32_t overflow = offset + static_cast<std::uint32_t>(2 + entries.size() * 12 + 4);
        for (const auto& e : entries) {
            head += le(e.tag, 2) + le(e.type, 2) + le(e.count, 4);
            if (e.value.size() <= 4) {
                // A value of up to four bytes stands in the entry itself, at the front of the
                // field, with zeros behind it.
                head += e.value + std::string(4 - e.value.size(), '\0');
            } else {
                // Offsets in a TIFF count from the start of the file, so the caller has to place
                // the directory exactly at the offset it passes.
                head += le(overflow + tail.size(), 4);
                tail += e.value;
                // Keeps the next value at an even offset, as TIFF asks; size() counts the same
                // padding.
                if (tail.size() % 2) {
                    tail.push_back('\0');
                }
            }
        }
        return head + le(next, 4) + tail;
    }
};

} // namespace

// Builds a DNG from an existing JPEG and made-up sensor samples. The file holds the 8-byte header,
// the preview's directory, the sensor's directory, the JPEG and the samples, in that order. The
// offsets are worked out in this order and the parts are appended in it at the end, so a new part
// has to be added in both places.
std::string makeDNG(const std::string& folder, const std::string& name, const std::string& previewJPEGPath,
                    int orientation, int sensorSide) {
    const std::string jpeg = readText(previewJPEGPath);
    const CommandResult size =
        runCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=width,height", "-of", "csv=p=0:s=x", previewJPEGPath});
    // ffprobe prints the size as "640x480", because the format asks for an x between the two
    // values; text without one means that no picture was measured.
    const auto x = size.output.find('x');
    if (size.exitCode != 0 || x == std::string::npos) {
        throw std::runtime_error("cannot measure " + previewJPEGPath);
    }
    const auto previewWidth = static_cast<std::uint32_t>(std::stoul(size.output.substr(0, x)));
    const auto previewHeight = static_cast<std::uint32_t>(std::stoul(size.output.substr(x + 1)));

    // LibRaw takes nothing smaller than 22 pixels as a sensor picture.
    const auto side = static_cast<std::uint32_t>(std::max(sensorSide, 22));
    std::string sensor;
    // The samples run through seven levels from 0x4000 to 0x5800 and start again. At two bytes
    // each, the smallest side of 22 gives 968 bytes.
    for (std::uint32_t i = 0; i < side * side; ++i) {
        sensor += TIFFDirectory::le(0x4000 + (i % 7) * 0x400, 2);
    }

    // IFD0 is the preview (as DNG files from cameras carry it); its sub-directory holds the
    // sensor data.
    TIFFDirectory preview;
    preview.longs(254, {1});
    preview.longs(256, {previewWidth});
    preview.longs(257, {previewHeight});
    preview.shorts(258, {8, 8, 8});
    preview.shorts(259, {7});
    preview.shorts(262, {6});
    preview.ascii(271, "Korvane");
    preview.ascii(272, "Fixture");
    preview.shorts(274, {static_cast<std::uint16_t>(orientation)});
    preview.shorts(277, {3});
    preview.longs(278, {previewHeight});
    preview.longs(273, {0}); // placed below
    preview.longs(279, {static_cast<std::uint32_t>(jpeg.size())});
    preview.longs(330, {0}); // placed below
    preview.bytes(50706, {1, 4, 0, 0});
    preview.bytes(50707, {1, 1, 0, 0});
    preview.ascii(50708, "Korvane Fixture");
    // Nine fractions that form an identity matrix row by row: 10000/10000 is 1 and 0/10000 is 0.
    preview.signedRationals(50721, {{10000, 10000},
                                    {0, 10000},
                                    {0, 10000},
                                    {0, 10000},
                                    {10000, 10000},
                                    {0, 10000},
                                    {0, 10000},
                                    {0, 10000},
                                    {10000, 10000}});
    preview.shorts(50778, {21});

    TIFFDirectory raw;
    raw.longs(254, {0});
    raw.longs(256, {side});
    raw.longs(257, {side});
    raw.shorts(258, {16});
    raw.shorts(259, {1});
    raw.shorts(262, {32803});
    raw.longs(273, {0}); // placed below
    raw.shorts(277, {1});
    raw.longs(278, {side});
    raw.longs(279, {static_cast<std::uint32_t>(sensor.size())});
    raw.shorts(33421, {2, 2});
    raw.bytes(33422, {0, 1, 1, 2});
    raw.longs(50717, {65535});
    // LibRaw reads the orientation of the sensor picture's own directory.
    raw.shorts(274, {static_cast<std::uint16_t>(orientation)});

    const std::uint32_t previewAt = 8;
    const auto rawAt = static_cast<std::uint32_t>(previewAt + preview.size());
    const auto jpegAt = static_cast<std::uint32_t>(rawAt + raw.size());
    // An odd JPEG is followed by one zero byte, which is appended below: 1001 bytes at offset 600
    // put the samples at 1602.
    const auto sensorAt = static_cast<std::uint32_t>(jpegAt + jpeg.size() + jpeg.size() % 2);
    // Fills in an offset that was entered as 0. Four bytes replace four, so the directory sizes
    // used for the offsets above stay true.
    auto place = [](TIFFDirectory& directory, std::uint16_t tag, std::uint32_t value) {
        for (auto& e : directory.entries) {
            if (e.tag == tag) {
                e.value = TIFFDirectory::le(value, 4);
            }
        }
    };
    place(preview, 273, jpegAt);
    place(preview, 330, rawAt);
    place(raw, 273, sensorAt);

    // The explicit length is needed because the text ends in a zero byte, at which a plain literal
    // would be cut.
    std::string file = std::string("II*\0", 4) + TIFFDirectory::le(previewAt, 4);
    // The next offset of 0 ends the chain here; the sensor's directory is reached through the
    // offset in tag 330 instead.
    file += preview.write(previewAt, 0);
    file += raw.write(rawAt, 0);
    file += jpeg;
    if (jpeg.size() % 2) {
        file.push_back('\0');
    }
    file += sensor;
    const std::string path = folder + "/" + name;
    writeText(path, file);
    return path;
}

void setOrientation(const std::string& jpegPath, int orientation) {
    run({"exiv2", "-M", "set Exif.Image.Orientation Short " + std::to_string(orientation), jpegPath});
}

void setExifThumbnail(const std::string& jpegPath, const std::string& thumbnailPath) {
    // exiv2 takes the thumbnail from "<name>-thumb.jpg" beside the photo.
    const std::filesystem::path photo(jpegPath);
    // For "a.jpg" this is "a-thumb.jpg" in the same folder. A file that already has that name is
    // overwritten and then removed.
    const auto beside = photo.parent_path() / (photo.stem().string() + "-thumb.jpg");
    std::filesystem::copy_file(thumbnailPath, beside, std::filesystem::copy_options::overwrite_existing);
    run({"exiv2", "-it", jpegPath});
    std::filesystem::remove(beside);
}

// Passes all the tags to a single exiv2 command, each as its own "set key type value", and changes
// the file in place. An unknown key or type makes exiv2 fail and run() throw.
void setExifTags(const std::string& path, const std::vector<ExifTag>& tags) {
    std::vector<std::string> command{"exiv2"};
    for (const ExifTag& tag : tags) {
        command.push_back("-M");
        command.push_back("set " + tag.key + " " + tag.type + " " + tag.value);
    }
    command.push_back(path);
    run(command);
}

namespace {

// Sets each tag as Ascii text. It works only on files that exiv2 can write, which is why
// setExifTexts decides first whether to call it on the file itself or on a JPEG beside it.
void exiv2SetTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags) {
    std::vector<std::string> command{"exiv2"};
    for (const auto& [key, value] : tags) {
        command.push_back("-M");
        command.push_back("set " + key + " Ascii " + value);
    }
    command.push_back(path);
    run(command);
}

// Reads up to four bytes as one number, highest byte first: 01 02 gives 258. With more than four,
// the first ones would be shifted out of the result. A read past the end throws, so the parsers
// below end on a file that is cut short.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
    if (at + static_cast<std::size_t>(count) > bytes.size()) {
        throw std::runtime_error("ISO media file cut short");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string bigEndianBytes(std::uint64_t value, int count) {
    std::string out;
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

// One box of an ISO media file (HEIC, AVIF): its four letters and what follows its header.
struct MediaBox {
    std::string type;
    std::string body;
};

// Splits a run of bytes into the boxes that lie side by side in it, without looking inside them;
// callers pass a box's body back in to go a level deeper. A box's size includes its header, so a
// size of 12 means a body of 4 bytes.
std::vector<MediaBox> mediaBoxes(std::string_view bytes) {
    std::vector<MediaBox> boxes;
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint64_t size = bigEndian(bytes, at, 4);
        std::size_t header = 8;
        // A size of 1 says that the real size follows the type as 64 bits, which makes the header
        // 16 bytes long.
        if (size == 1) {
            size = (std::uint64_t(bigEndian(bytes, at + 8, 4)) << 32) | bigEndian(bytes, at + 12, 4);
            header = 16;
        } else if (size == 0) {
            // A size of 0 means that the box reaches to the end of the data.
            size = bytes.size() - at;
        }
        // A size smaller than the header would make the body's length wrap around, and one past
        // the end would claim bytes that are not there.
        if (size < header || at + size > bytes.size()) {
            throw std::runtime_error("malformed ISO media box");
        }
        boxes.push_back(
            {std::string(bytes.substr(at + 4, 4)), std::string(bytes.substr(at + header, size - header))});
        at += size;
    }
    return boxes;
}

// The reverse of mediaBoxes for one box. The size is always written in 32 bits and counts the 8
// bytes of header. For a box with a version and flags, the body has to begin with those four bytes
// already.
std::string mediaBox(const std::string& type, const std::string& body) {
    return bigEndianBytes(8 + body.size(), 4) + type + body;
}

// The TIFF structure of a JPEG's EXIF segment.
std::string exifTIFFOf(const std::string& jpeg) {
    // Starts behind the two bytes that open a JPEG and goes from segment to segment. A segment's
    // length counts its own two bytes but not the two of the marker, hence the step of 2 + length.
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF) {
            break;
        }
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        const std::size_t length = bigEndian(jpeg, at + 2, 2);
        if (marker == 0xE1 && jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
            // Marker, length and the six bytes of "Exif\0\0" take 10 bytes. The length covers the
            // last two of these, so 8 are taken off to leave the TIFF structure alone.
            return jpeg.substr(at + 10, length - 8);
        }
        at += 2 + length;
    }
    throw std::runtime_error("exiv2 wrote no EXIF segment");
}

// Gives a HEIF file (HEIC or AVIF) the EXIF block `tiff` as its primary image's Exif item, and
// lays it out as cameras write them: every item in one extent, offsets without a base, all the
// data in one mdat after the metadata.
void setHEIFExif(const std::string& path, const std::string& tiff) {
    const std::string file = readText(path);
    const auto top = mediaBoxes(file);
    // Points into "top", which is const and stays as it is until the file is written.
    const MediaBox* meta = nullptr;
    for (const auto& box : top) {
        if (box.type == "meta") {
            meta = &box;
        }
    }
    if (!meta || meta->body.size() < 4) {
        throw std::runtime_error(path + " holds no metadata box");
    }
    // The metadata box opens with four bytes of version and flags, and its children follow. They
    // are copies, which the steps below change and layOut then writes back.
    auto children = mediaBoxes(std::string_view(meta->body).substr(4));

    std::uint32_t primary = 0;
    // Collected in a pass of its own, because the item locations may refer to this box and can
    // come before it.
    std::string idat;
    for (const auto& child : children) {
        if (child.type == "pitm") {
            primary = child.body[0] == 0 ? bigEndian(child.body, 4, 2) : bigEndian(child.body, 4, 4);
        }
        if (child.type == "idat") {
            idat = child.body;
        }
    }

    struct Item {
        std::uint32_t id;
        // 0 means that the data lies in the file and moves to the new mdat; 1 means that it lies
        // in the idat box, which is kept unchanged.
        int construction;
        std::string data;
        std::uint32_t idatOffset = 0;
    };
    std::vector<Item> items;
    for (const auto& child : children) {
        if (child.type != "iloc") {
            continue;
        }
        const std::string& b = child.body;
        const int version = static_cast<unsigned char>(b[0]);
        // The widths of the fields to come are packed as four bits each: 0x44 stands for offsets
        // and lengths of four bytes.
        const int offsetSize = static_cast<unsigned char>(b[4]) >> 4;
        const int lengthSize = static_cast<unsigned char>(b[4]) & 15;
        const int baseSize = static_cast<unsigned char>(b[5]) >> 4;
        // Version 0 has no extent index, and its four bits are reserved there.
        const int indexSize = version >= 1 ? static_cast<unsigned char>(b[5]) & 15 : 0;
        std::size_t at = 6;
        // Each call moves "at" forward, so the calls below have to follow the box's field order
        // exactly. A width of 0 means that the field is absent and counts as 0.
        auto read = [&](int count) -> std::uint32_t {
            if (count == 0) {
                return 0;
            }
            if (count == 8) {
                at += 4; // our fixtures are far below 4 GB
                count = 4;
            }
            const auto value = bigEndian(b, at, count);
            at += static_cast<std::size_t>(count);
            return value;
        };
        const std::uint32_t count = read(version < 2 ? 2 : 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Braces evaluate their values from left to right, which the two reads rely on: the id
            // comes first, then the construction method.
            Item item{read(version < 2 ? 2 : 4), version >= 1 ? static_cast<int>(read(2) & 15) : 0, {}};
            read(2); // data reference index: this file
            const std::uint32_t base = read(baseSize);
            const std::uint32_t extents = read(2);
            for (std::uint32_t e = 0; e < extents; ++e) {
                // Read only to step over it; the extent's index is not used.
                read(indexSize);
                const std::uint32_t offset = base + read(offsetSize);
                const std::uint32_t length = read(lengthSize);
                if (item.construction == 0) {
                    // Joining the extents in order lets the new table describe each item with a
                    // single one.
                    item.data += file.substr(offset, length);
                } else if (item.construction == 1 && extents == 1) {
                    // Kept for the new table, since the idat box is written back as it was and the
                    // item stays where it is.
                    item.idatOffset = offset;
                    item.data = idat.substr(offset, length);
                } else {
                    throw std::runtime_error(path + " has items this fixture cannot lay out");
                }
            }
            items.push_back(std::move(item));
        }
    }

    // The Exif item, made when the encoder wrote none.
    std::optional<std::uint32_t> exifId;
    std::uint32_t largestId = 0;
    for (auto& child : children) {
        if (child.type != "iinf") {
            continue;
        }
        // Four bytes of version and flags, then the number of entries in two bytes for version 0
        // and in four for later ones.
        const std::size_t entriesAt = child.body[0] == 0 ? 6 : 8;
        for (const auto& entry : mediaBoxes(std::string_view(child.body).substr(entriesAt))) {
            const int version = static_cast<unsigned char>(entry.body[0]);
            const std::uint32_t id = version == 3 ? bigEndian(entry.body, 4, 4) : bigEndian(entry.body, 4, 2);
            largestId = std::max(largestId, id);
            // The type stands behind the version and flags, the id and a two-byte protection
            // index: 4 + 2 + 2 = 8, or 10 with the longer id of version 3.
            if (entry.body.compare(version == 3 ? 10 : 8, 4, "Exif") == 0) {
                exifId = id;
            }
        }
        if (!exifId) {
            exifId = largestId + 1;
            // A version 2 entry: version and flags, the id, no protection, the type and an empty
            // name closed by its zero.
            const std::string entry = std::string("\x02\0\0\0", 4) + bigEndianBytes(*exifId, 2) +
                                      std::string(2, '\0') + "Exif" + std::string(1, '\0');
            // entriesAt - 4 is the width of the number of entries, so the raised number is written
            // back in as many bytes as it was read from.
            const std::uint32_t entries = bigEndian(child.body, 4, entriesAt - 4) + 1;
            child.body = child.body.substr(0, 4) + bigEndianBytes(entries, static_cast<int>(entriesAt) - 4) +
                         child.body.substr(entriesAt) + mediaBox("infe", entry);
            // Only reserves the item's place; the loop below fills its data in, as it does for an
            // Exif item that was there before.
            items.push_back({*exifId, 0, {}});
        }
    }
    if (!exifId || primary == 0) {
        throw std::runtime_error(path + " names no primary image");
    }
    for (auto& item : items) {
        if (item.id == *exifId) {
            // The leading number says how many bytes lie between itself and the TIFF header: the 6
            // of "Exif\0\0".
            item.data = bigEndianBytes(6, 4) + std::string("Exif\0\0", 6) + tiff;
        }
    }

    // Readers find the Exif item by its description reference to the primary image.
    const std::string reference =
        mediaBox("cdsc", bigEndianBytes(*exifId, 2) + bigEndianBytes(1, 2) + bigEndianBytes(primary, 2));
    bool referenced = false;
    for (auto& child : children) {
        if (child.type != "iref") {
            continue;
        }
        // Later versions write ids in four bytes, so the two-byte reference made above could not
        // be added to them.
        if (child.body[0] != 0) {
            throw std::runtime_error(path + " has references this fixture cannot extend");
        }
        for (const auto& ref : mediaBoxes(std::string_view(child.body).substr(4))) {
            referenced = referenced || (ref.type == "cdsc" && bigEndian(ref.body, 0, 2) == *exifId);
        }
        if (!referenced) {
            child.body += reference;
        }
        // Set even when the reference was only just added, so that no second reference box is
        // appended below.
        referenced = true;
    }
    if (!referenced) {
        children.push_back({"iref", std::string(4, '\0') + reference});
    }

    // Item locations, version 1: id, construction method, data reference, one extent of offset
    // and length, four bytes each.
    auto locations = [&](std::uint32_t dataAt) {
        // The 0x44 gives four bytes each to offset and length, and the zero byte after it leaves
        // out the base offset and the extent index.
        std::string body =
            std::string("\x01\0\0\0", 4) + std::string("\x44\x00", 2) + bigEndianBytes(items.size(), 2);
        for (const auto& item : items) {
            std::uint32_t offset = item.idatOffset;
            if (item.construction == 0) {
                // Items in the file lie one after another from dataAt. The loop that gathers
                // "data" below goes through the same items in the same order, which these offsets
                // depend on.
                offset = dataAt;
                dataAt += static_cast<std::uint32_t>(item.data.size());
            }
            body += bigEndianBytes(item.id, 2) + bigEndianBytes(item.construction, 2) + bigEndianBytes(0, 2) +
                    bigEndianBytes(1, 2) + bigEndianBytes(offset, 4) + bigEndianBytes(item.data.size(), 4);
        }
        return body;
    };
    // Writes all boxes again except the old mdat, whose contents were collected into the items.
    // Inside the metadata box only the item locations are made anew; the other children are
    // written as they now stand.
    auto layOut = [&](std::uint32_t dataAt) {
        std::string metaBody = meta->body.substr(0, 4);
        for (const auto& child : children) {
            metaBody += mediaBox(child.type, child.type == "iloc" ? locations(dataAt) : child.body);
        }
        std::string out;
        for (const auto& box : top) {
            if (box.type != "mdat") {
                out += box.type == "meta" ? mediaBox("meta", metaBody) : mediaBox(box.type, box.body);
            }
        }
        return out;
    };
    // Laid out once just for its length: offsets always take four bytes, so the real ones do not
    // change it. The data begins 8 bytes further on, after the header of mdat, so a head of 400
    // bytes puts the first item at 408.
    const std::string head = layOut(0);
    std::string data;
    for (const auto& item : items) {
        if (item.construction == 0) {
            data += item.data;
        }
    }
    const auto dataAt = static_cast<std::uint32_t>(head.size() + 8);
    writeText(path, layOut(dataAt) + mediaBox("mdat", data));
}

// The box tree Canon's cameras write a CR3's EXIF in: the movie box, Canon's own uuid box, and in
// it CMT1 with the TIFF structure of the main picture's tags.
std::string canonRawWith(const std::string& tiff) {
    static const std::string canonBox("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
    // The brand "crx " lands at byte 8 of the file, where setExifTexts looks for it to tell a CR3
    // from a HEIF file.
    const std::string fileType = mediaBox("ftyp", "crx " + bigEndianBytes(1, 4) + "crx isom");
    return fileType + mediaBox("moov", mediaBox("uuid", canonBox + mediaBox("CMT1", tiff)));
}

} // namespace

// The file holds the boxes around the EXIF block and no picture. The block's 14 bytes are the 8 of
// a TIFF header, 2 for zero entries and 4 for no next directory.
std::string makeCR3(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // An EXIF block with no tags of its own: little-endian, one empty directory.
    writeText(path, canonRawWith(std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14)));
    return path;
}

// Chooses the way by the file's first bytes and not by its name. exiv2 changes the named tags of
// an ordinary file and leaves the others alone. In an ISO media file the whole EXIF block is
// replaced, so tags from an earlier call are gone unless they are passed again.
void setExifTexts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags) {
    const std::string head = readText(path).substr(0, 12);
    if (head.size() < 12 || head.compare(4, 4, "ftyp") != 0) {
        exiv2SetTexts(path, tags);
        return;
    }
    // exiv2 writes no ISO media file: it writes the tags into a JPEG, whose EXIF block then
    // moves into the file.
    const std::string carrier = path + ".exif-carrier.jpg";
    const std::string folder = std::filesystem::path(carrier).parent_path().string();
    // The carrier's picture is never seen, so it can be tiny; only its EXIF segment is used.
    makeHalvesJPEG(folder, std::filesystem::path(carrier).filename().string(), 8, 8);
    exiv2SetTexts(carrier, tags);
    const std::string tiff = exifTIFFOf(readText(carrier));
    std::filesystem::remove(carrier);
    if (head.compare(8, 4, "crx ") == 0) {
        // A CR3 is written anew from the tags alone, which keeps nothing of what the file held
        // before.
        writeText(path, canonRawWith(tiff));
    } else {
        setHEIFExif(path, tiff);
    }
}

std::string makeEncodedPhoto(const std::string& folder, const std::string& name, int width, int height) {
#ifdef KORVANE_PHOTO_FIXTURE_TOOL
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    // The tool's path is compiled in through the macro; a build without it throws below, naming
    // the file that was asked for.
    run({KORVANE_PHOTO_FIXTURE_TOOL, path, std::to_string(width), std::to_string(height)});
    return path;
#else
    (void)width;
    (void)height;
    throw std::runtime_error("the photo fixture tool is not built here: " + folder + "/" + name);
#endif
}

// Gives the length in seconds, or NaN when the output does not begin with a number. NaN is unequal
// to everything, itself included, so a test that compares it with a length fails.
double probeDuration(const std::string& path) {
    CommandResult result = runCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                       "default=noprint_wrappers=1:nokey=1", path});
    char* end = nullptr;
    double value = std::strtod(result.output.c_str(), &end);
    return end == result.output.c_str() ? std::numeric_limits<double>::quiet_NaN() : value;
}

// Asks about the first stream of a kind: "a" becomes "a:0", the first sound stream. The line ends
// are cut off, so callers can compare the text directly.
std::string probeStream(const std::string& path, const std::string& kind, const std::string& entry) {
    CommandResult result =
        runCommand({"ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                    "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", path});
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// ffprobe may name a family of formats and not one: an MP4 file gives a list with commas that
// begins "mov,mp4".
std::string probeFormat(const std::string& path) {
    CommandResult result = runCommand({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                                       "default=noprint_wrappers=1:nokey=1", path});
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Decodes the first frame and scales it to exactly the given size, whatever its own proportions
// are. The result is rows from the top with three bytes a pixel and no header, so 4 by 2 gives 24
// bytes. The exit code is not looked at; a caller recognises a failed decode by the size of the
// result.
std::vector<unsigned char> ffmpegFrameRGB(const std::string& path, int width, int height) {
    CommandResult result = runCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1",
                                       "-s", std::to_string(width) + "x" + std::to_string(height), "-pix_fmt",
                                       "rgb24", "-f", "rawvideo", "-"});
    return {result.output.begin(), result.output.end()};
}

} // namespace korvane::testing
