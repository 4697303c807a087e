#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadSource.h"
#include "Text/Locale.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Whose path rules added paths follow. Card volumes sit under /Volumes on darwin, under /media or
// /run/media on linux, and on a drive letter other than the system's on win32.
enum class UploadPlatform { darwin, win32, linux };

template <> struct RawValues<UploadPlatform> {
    static constexpr std::array cases{
        std::pair{UploadPlatform::darwin, std::string_view("darwin")},
        std::pair{UploadPlatform::win32, std::string_view("win32")},
        std::pair{UploadPlatform::linux, std::string_view("linux")},
    };
};

namespace UploadPlatformPath {
// Leading characters that form the root: "/", "C:", "C:\", "\\server\share\".
std::size_t rootLength(UploadPlatform platform, std::string_view path);
std::string basename(UploadPlatform platform, std::string_view path);
// The parent, "." for a bare name and the root for a path directly below it.
std::string dirname(UploadPlatform platform, std::string_view path);
} // namespace UploadPlatformPath

// The name and source of one add, from the added paths' text alone; nothing on disk is read
// except by isFolder, which the caller asks beforehand.
struct DerivedUploadLabel {
    std::string label;
    UploadSource source = UploadSource::files;

    bool operator==(const DerivedUploadLabel&) const = default;

    // singleFolder: exactly one path was added and it is a folder. systemDrive: win32's "C:".
    static DerivedUploadLabel derive(const std::vector<std::string>& paths, UploadPlatform platform,
                                     bool singleFolder, std::string_view systemDrive,
                                     const Text::Locale& locale);
    static std::optional<std::string> volumeLabel(std::string_view path, UploadPlatform platform,
                                                  std::string_view systemDrive);
    // The label every path shares; none when any path lies on no card or on another one.
    static std::optional<std::string> commonVolumeLabel(const std::vector<std::string>& paths,
                                                        UploadPlatform platform,
                                                        std::string_view systemDrive);
    // A directory that is not a symbolic link, the path taken against the current directory.
    static bool isFolder(std::string_view path);
    // The first group of the pattern matched from the start of the text.
    static std::optional<std::string> firstCapture(std::string_view pattern, std::string_view text);
};

} // namespace korvane
