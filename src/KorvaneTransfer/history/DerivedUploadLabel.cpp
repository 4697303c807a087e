/*
 * Finds a short name for a set of added paths by trying the most telling one first: the card
 * volume they share, the single folder that was added, the parent folder they have in common, and
 * at last a count of items. Paths are cut by the rules of the platform passed in, not those of the
 * machine running the code, so win32 paths can be handled anywhere. The path functions split off
 * the root first and then work on the remainder, which keeps a drive or share from being taken for
 * a folder name. `isFolder` is the one step that asks the file system; its answer is meant to
 * reach `derive` as `singleFolder`.
 */
#include "KorvaneTransfer/history/DerivedUploadLabel.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/history/UploadLabelWording.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "Text/ASCIICase.h"
#include "Text/Regex.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Outside win32 a backslash is an ordinary character of a file name, so "a\b" is one name there.
bool isSeparator(UploadPlatform platform, char c) {
    return c == '/' || (platform == UploadPlatform::win32 && c == '\\');
}

std::string_view droppingTrailingSeparators(UploadPlatform platform, std::string_view text) {
    while (!text.empty() && isSeparator(platform, text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The index of the last separator, or `npos`. The counter runs one ahead of the index because an
// unsigned index could not step below zero to end the loop.
std::size_t lastSeparator(UploadPlatform platform, std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i) {
        if (isSeparator(platform, text[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

// The path must not be empty, since its first character is read unchecked; `rootLength` sees to
// that.
std::size_t win32RootLength(std::string_view path) {
    const auto separator = [](char c) { return isSeparator(UploadPlatform::win32, c); };
    if (path.size() >= 2 && path[1] == ':' && Text::isASCIILetter(path[0])) {
        // "C:" and "C:clip" have a root of 2, "C:\clip" one of 3 because the separator belongs to
        // the root.
        return path.size() == 2 || !separator(path[2]) ? 2 : 3;
    }
    if (!separator(path[0])) {
        return 0;
    }
    // A network path's root covers server and share: in "\\nas\cards\day" the server ends at 5 and
    // the share at 11, so the root is 12 with the separator after it, or 11 when the path stops at
    // the share.
    if (path.size() >= 2 && separator(path[1])) {
        std::size_t serverEnd = 2;
        while (serverEnd < path.size() && !separator(path[serverEnd])) {
            ++serverEnd;
        }
        // With no server name or nothing after it, as in "\\nas", only the first separator counts
        // as root. The same goes for an empty share name below.
        if (serverEnd == 2 || serverEnd == path.size()) {
            return 1;
        }
        const std::size_t shareStart = serverEnd + 1;
        std::size_t shareEnd = shareStart;
        while (shareEnd < path.size() && !separator(path[shareEnd])) {
            ++shareEnd;
        }
        if (shareEnd == shareStart) {
            return 1;
        }
        return shareEnd < path.size() ? shareEnd + 1 : shareEnd;
    }
    return 1;
}

// Kept in lower case because the folder name is lowercased before it is compared, and compared
// whole: "DCIM" matches, "DCIM2" does not.
constexpr std::array<std::string_view, 7> kCameraFolderNames{"dcim",    "private", "avchd", "m4root",
                                                             "mp_root", "clip",    "xdroot"};

} // namespace

std::size_t UploadPlatformPath::rootLength(UploadPlatform platform, std::string_view path) {
    if (path.empty()) {
        return 0;
    }
    if (platform != UploadPlatform::win32) {
        return path[0] == '/' ? 1 : 0;
    }
    return win32RootLength(path);
}

std::string UploadPlatformPath::basename(UploadPlatform platform, std::string_view path) {
    // Cutting the root first makes the name of "C:clip.mov" "clip.mov" and leaves a bare root with
    // an empty name, which `derive` relies on to move on to its next choice.
    std::string_view rest = droppingTrailingSeparators(platform, path.substr(rootLength(platform, path)));
    const std::size_t last = lastSeparator(platform, rest);
    return std::string(last == std::string_view::npos ? rest : rest.substr(last + 1));
}

std::string UploadPlatformPath::dirname(UploadPlatform platform, std::string_view path) {
    const std::size_t root = rootLength(platform, path);
    const std::string_view rootText = path.substr(0, root);
    const std::string_view rest = path.substr(root);
    const std::string_view trimmed = droppingTrailingSeparators(platform, rest);
    const std::size_t last = lastSeparator(platform, trimmed);
    if (rest.empty() || last == std::string_view::npos) {
        return rootText.empty() ? "." : std::string(rootText);
    }
    // Separators before the last name are trimmed as well, so "a//b" gives "a" and paths that
    // differ only in doubled separators there share one parent.
    return std::string(rootText) + std::string(droppingTrailingSeparators(platform, trimmed.substr(0, last)));
}

std::optional<std::string> DerivedUploadLabel::firstCapture(std::string_view pattern, std::string_view text) {
    std::optional<std::vector<std::optional<std::string>>> groups;
    try {
        groups = Text::Regex(pattern).matchAtStart(text);
    } catch (const Text::Regex::PatternError&) {
        return std::nullopt; // a pattern that does not compile matches nothing
    }
    // Group 0 is the whole match, so fewer than two entries means the pattern has no group to
    // return. A group that took no part in the match also gives none.
    if (!groups || groups->size() < 2) {
        return std::nullopt;
    }
    return (*groups)[1];
}

std::optional<std::string> DerivedUploadLabel::volumeLabel(std::string_view path, UploadPlatform platform,
                                                           std::string_view systemDrive) {
    static const Text::Regex darwinVolume("^/Volumes/([^/]+)");
    // The folder between "media" and the volume is skipped: "/run/media/user/CARD/DCIM" gives
    // "CARD".
    static const Text::Regex linuxVolume("^/(?:run/)?media/[^/]+/([^/]+)");
    static const Text::Regex win32Drive("^([A-Za-z]):(?:[\\\\/]+([^\\\\/]*))?");
    const auto capture = [&](const Text::Regex& regex) -> std::optional<std::string> {
        auto groups = regex.matchAtStart(path);
        if (!groups || groups->size() < 2) {
            return std::nullopt;
        }
        return (*groups)[1];
    };
    switch (platform) {
    case UploadPlatform::darwin:
        return capture(darwinVolume);
    case UploadPlatform::linux:
        return capture(linuxVolume);
    case UploadPlatform::win32:
        break;
    }
    auto groups = win32Drive.matchAtStart(path);
    if (!groups || groups->size() < 3 || !(*groups)[1]) {
        return std::nullopt;
    }
    const std::string drive = *(*groups)[1] + ":";
    // Only the first two characters of `systemDrive` are compared, without regard to case, so
    // "c:\" also excludes "C:". An empty value excludes no drive.
    if (Text::asciiCaseInsensitiveEqual(drive, systemDrive.substr(0, 2))) {
        return std::nullopt;
    }
    const std::optional<std::string>& folder = (*groups)[2];
    // A drive letter alone does not prove a card, so the top folder must be a known camera one:
    // "E:\DCIM\100" is labelled, "E:\Projects\a.mov" is not. The bare drive, "E:" or "E:\", has no
    // folder to judge and is accepted.
    if (folder && !folder->empty()) {
        const std::string lower = Text::lowercased(*folder);
        bool camera = false;
        for (std::string_view name : kCameraFolderNames) {
            camera = camera || lower == name;
        }
        if (!camera) {
            return std::nullopt;
        }
    }
    return UploadLabelWording::driveLabel((*(*groups)[1])[0]);
}

std::optional<std::string> DerivedUploadLabel::commonVolumeLabel(const std::vector<std::string>& paths,
                                                                 UploadPlatform platform,
                                                                 std::string_view systemDrive) {
    // A path without a volume is stored as an empty value of its own, so {"CARD", none} counts two
    // and gives no label. No paths at all count zero, with the same result.
    std::set<std::optional<std::string>> distinct;
    for (const std::string& path : paths) {
        distinct.insert(volumeLabel(path, platform, systemDrive));
    }
    if (distinct.size() != 1) {
        return std::nullopt;
    }
    return *distinct.begin();
}

DerivedUploadLabel DerivedUploadLabel::derive(const std::vector<std::string>& paths, UploadPlatform platform,
                                              bool singleFolder, std::string_view systemDrive,
                                              const Text::Locale& locale) {
    if (auto card = commonVolumeLabel(paths, platform, systemDrive)) {
        return {*card, UploadSource::card};
    }
    if (paths.size() == 1 && singleFolder) {
        std::string name = UploadPlatformPath::basename(platform, paths.front());
        // The root "/" has no name and falls through; its parent is "/" again, so it ends as a
        // count of one item with source `files`.
        if (!name.empty()) {
            return {std::move(name), UploadSource::folder};
        }
    }
    std::vector<std::string> parents;
    for (const std::string& path : paths) {
        std::string parent = UploadPlatformPath::dirname(platform, path);
        if (std::find(parents.begin(), parents.end(), parent) == parents.end()) {
            parents.push_back(std::move(parent));
        }
    }
    // "/a/day1/x.mov" and "/a/day1/y.mov" are named "day1". Files lying directly in the root, or
    // in different folders, fall to the count, as does an empty list.
    if (parents.size() == 1) {
        const std::string& parent = parents.front();
        std::string name = UploadPlatformPath::basename(platform, parent);
        const bool isRoot = parent == parent.substr(0, UploadPlatformPath::rootLength(platform, parent));
        if (!name.empty() && !isRoot) {
            return {std::move(name), UploadSource::files};
        }
    }
    return {UploadLabelWording::itemCount(static_cast<std::int64_t>(paths.size()), locale),
            UploadSource::files};
}

bool DerivedUploadLabel::isFolder(std::string_view path) {
    const std::string absolute = standardizePath(path, POSIX::currentDirectory().value_or("/"));
    struct stat info {};
    // `lstat` does not follow a link, so a link to a folder is no folder here. A path that cannot
    // be examined, such as a missing one, answers false too.
    if (::lstat(absolute.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode);
}

} // namespace korvane
