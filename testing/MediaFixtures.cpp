#include "testing/MediaFixtures.h"

#include "testing/ChildProcess.h"
#include "testing/FileContents.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace korvane::testing {

namespace {

std::string number(double value) {
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void run(const std::vector<std::string>& arguments) {
    CommandResult result = runCommand(arguments);
    if (result.exitCode != 0) {
        std::string line;
        for (const auto& a : arguments)
            line += a + " ";
        throw std::runtime_error("failed (" + std::to_string(result.exitCode) + "): " + line + "\n" +
                                 result.output);
    }
}

std::vector<std::string> ffmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    return arguments;
}

} // namespace

std::string makeClip(const std::string& folder, const std::string& name, const ClipOptions& options) {
    const std::string path = folder + "/" + name;
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string seconds = number(options.seconds);
    // A flat colour costs nothing to encode, which keeps long clips quick to make.
    const std::string picture =
        options.seconds >= 60
            ? "color=c=blue:s=" + size + ":r=" + std::to_string(options.framesPerSecond) + ":d=" + seconds
            : "testsrc=s=" + size + ":r=" + std::to_string(options.framesPerSecond) + ":d=" + seconds;
    std::vector<std::string> arguments{"-f", "lavfi", "-i", picture};
    if (options.sound) {
        std::string sound = options.silentSound ? "anullsrc=r=8000:cl=mono:d=" + seconds
                                                : "sine=frequency=440:sample_rate=8000:duration=" + seconds;
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", sound});
    }
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (options.sound) {
        if (options.container == "mov")
            arguments.insert(arguments.end(), {"-c:a", "pcm_s16le"});
        else
            arguments.insert(arguments.end(), {"-c:a", "aac", "-b:a", "16k"});
        if (options.language)
            arguments.insert(arguments.end(), {"-metadata:s:a:0", "language=" + *options.language});
    }
    if (options.creationTime)
        arguments.insert(arguments.end(), {"-metadata", "creation_time=" + *options.creationTime});
    const std::string made = options.rotateDegrees ? folder + "/unrotated-" + name : path;
    arguments.push_back(made);
    run(ffmpeg(arguments));
    if (options.rotateDegrees) {
        // ffmpeg writes the display matrix only when it copies the streams.
        run(ffmpeg({"-i", made, "-c", "copy", "-metadata:s:v:0",
                    "rotate=" + std::to_string(*options.rotateDegrees), path}));
    }
    return path;
}

std::string makeRedThenBlueClip(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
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

std::string makeAudioOnly(const std::string& folder, const std::string& name, double seconds) {
    const std::string path = folder + "/" + name;
    run(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + number(seconds),
                "-c:a", "aac", "-b:a", "16k", path}));
    return path;
}

std::string makeUndecodableClip(const std::string& folder, const std::string& name) {
    const std::string source = makeClip(folder, "decodable-" + name, ClipOptions{.sound = false});
    std::string bytes = readText(source);
    // The sample description names the codec by its four letters; no decoder knows "zzzz".
    for (std::size_t at = bytes.find("avc1"); at != std::string::npos; at = bytes.find("avc1", at + 4))
        bytes.replace(at, 4, "zzzz");
    const std::string path = folder + "/" + name;
    writeText(path, bytes);
    return path;
}

std::string makeHalvesJPEG(const std::string& folder, const std::string& name, int width, int height) {
    const std::string path = folder + "/" + name;
    const std::string half = std::to_string(width / 2) + "x" + std::to_string(height);
    run(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=" + half, "-f", "lavfi", "-i", "color=c=blue:s=" + half,
                "-filter_complex", "[0][1]hstack", "-frames:v", "1", "-q:v", "1", path}));
    return path;
}

std::string makeWhitePNG(const std::string& folder, const std::string& name, double opacity) {
    const std::string path = folder + "/" + name;
    run(ffmpeg({"-f", "lavfi", "-i", "color=c=white@" + number(opacity) + ":s=8x8,format=rgba", "-frames:v",
                "1", path}));
    return path;
}

void setOrientation(const std::string& jpegPath, int orientation) {
    run({"exiv2", "-M", "set Exif.Image.Orientation Short " + std::to_string(orientation), jpegPath});
}

void setExifTexts(const std::string& jpegPath, const std::vector<std::pair<std::string, std::string>>& tags) {
    std::vector<std::string> command{"exiv2"};
    for (const auto& [key, value] : tags) {
        command.push_back("-M");
        command.push_back("set " + key + " Ascii " + value);
    }
    command.push_back(jpegPath);
    run(command);
}

double probeDuration(const std::string& path) {
    CommandResult result = runCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                       "default=noprint_wrappers=1:nokey=1", path});
    char* end = nullptr;
    double value = std::strtod(result.output.c_str(), &end);
    return end == result.output.c_str() ? std::numeric_limits<double>::quiet_NaN() : value;
}

std::string probeStream(const std::string& path, const std::string& kind, const std::string& entry) {
    CommandResult result =
        runCommand({"ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                    "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", path});
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string probeFormat(const std::string& path) {
    CommandResult result = runCommand({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
                                       "default=noprint_wrappers=1:nokey=1", path});
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::vector<unsigned char> ffmpegFrameRGB(const std::string& path, int width, int height) {
    CommandResult result = runCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1",
                                       "-s", std::to_string(width) + "x" + std::to_string(height), "-pix_fmt",
                                       "rgb24", "-f", "rawvideo", "-"});
    return {result.output.begin(), result.output.end()};
}

} // namespace korvane::testing
