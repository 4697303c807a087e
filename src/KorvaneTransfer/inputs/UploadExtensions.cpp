/*
 * Holds the extension lists that sort paths into videos and sidecars and fill the file chooser.
 * Each list is built on first use and then only read through a const reference. The video table is
 * the single source for the video list and the video test, so a new video type is added there
 * alone.
 */
#include "KorvaneTransfer/inputs/UploadExtensions.h"

#include "KorvaneCore/upload/UploadUtilities.h"
#include "KorvaneTransfer/scanning/SupportedPhotoExtensions.h"

#include <algorithm>
#include <set>

namespace korvane {

const std::map<std::string, std::string, std::less<>>& videoMimeTypes() {
    // Initialization of a local static is thread-safe, which matters because folder files are
    // classified on several threads at once.
    static const std::map<std::string, std::string, std::less<>> table{
        {"3gp", "video/3gpp"},       {"avi", "video/x-msvideo"}, {"m4v", "video/x-m4v"},
        {"mkv", "video/x-matroska"}, {"mov", "video/quicktime"}, {"mp4", "video/mp4"},
        {"mpeg", "video/mpeg"},      {"mpg", "video/mpeg"},      {"ts", "video/mp2t"},
        {"webm", "video/webm"},
    };
    return table;
}

const std::vector<std::string>& supportedVideoExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> keys;
        for (const auto& [extension, type] : videoMimeTypes()) {
            keys.push_back(extension);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }();
    return extensions;
}

const std::vector<std::string>& sidecarExtensions() {
    static const std::vector<std::string> extensions{"xmp",  "thm", "lrv", "xml", "aae", "wav",
                                                     "json", "txt", "dop", "pp3", "cos"};
    return extensions;
}

const std::vector<std::string>& uploadDialogExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all;
        for (const auto* list : {&supportedPhotoExtensions(), &supportedVideoExtensions()}) {
            for (const std::string& extension : *list) {
                // Keeps the first occurrence, so an extension found in both lists stays at its
                // photo position and the order of the rest is unchanged.
                if (std::find(all.begin(), all.end(), extension) == all.end()) {
                    all.push_back(extension);
                }
            }
        }
        return all;
    }();
    return extensions;
}

bool isVideoPath(std::string_view path) {
    return videoMimeTypes().contains(UploadUtilities::fileExtension(path));
}

bool isSidecarPath(std::string_view path) {
    // A set copied once from the list serves the membership test, while the vector keeps the
    // listed order. `UploadInputs` tests for video first, so an extension in both tables would
    // count as video.
    static const std::set<std::string, std::less<>> set(sidecarExtensions().begin(),
                                                        sidecarExtensions().end());
    return set.contains(UploadUtilities::fileExtension(path));
}

} // namespace korvane
