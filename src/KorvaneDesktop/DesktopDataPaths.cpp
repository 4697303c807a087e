/*
 * Builds path strings only; nothing here creates or checks a folder. A base folder comes from the
 * environment or the home directory, folderName is appended to it, and entry adds a file name to
 * the chosen directory. Files kept per environment first pass the environment name through
 * safeFileComponent, so a "/" in it cannot lead into another folder.
 */
#include "KorvaneDesktop/DesktopDataPaths.h"

#include "KorvaneHome/config/KorvaneHomePaths.h"

#include <cstdlib>

namespace korvane {

namespace {

// "/data" and "/data/" both give "/data/Korvane". An empty folder gets a slash too, so the result
// starts at the filesystem root.
std::string joined(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') {
        folder.push_back('/');
    }
    folder.append(name);
    return folder;
}

// A relative base folder in the environment is invalid and is ignored, as the base directory
// rules say.
std::string baseFolder(const char* variable, std::string_view fallback) {
    const char* configured = std::getenv(variable);
    // An unset variable and an empty one both end at the fallback: the null test covers the first,
    // and the first character of an empty string is not "/".
    return configured && configured[0] == '/' ? std::string(configured) : joined(homeDirectory(), fallback);
}

} // namespace

std::string DesktopDataPaths::userDataFolder() {
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::string DesktopDataPaths::userCacheFolder() {
    return baseFolder("XDG_CACHE_HOME", ".cache");
}

std::string DesktopDataPaths::cacheDirectory() {
    return joined(userCacheFolder(), folderName);
}

std::string DesktopDataPaths::defaultDirectory() {
    return joined(userDataFolder(), folderName);
}

std::string DesktopDataPaths::entry(std::string_view name) const {
    return joined(directory, name);
}

std::string DesktopDataPaths::videoUploadQueueFile(std::string_view environment) const {
    return entry("video-upload-queue." + safeFileComponent(environment) + ".json");
}

std::string DesktopDataPaths::uploadLabelsFile(std::string_view environment) const {
    return entry("upload-labels." + safeFileComponent(environment) + ".json");
}

std::string DesktopDataPaths::uploadUnconfirmedFile(std::string_view environment) const {
    return entry("upload-unconfirmed." + safeFileComponent(environment) + ".json");
}

// "prod.eu/1" becomes "prod_eu_1". The mapping cannot be reversed, as "a.b" and "a/b" both give
// "a_b".
std::string DesktopDataPaths::safeFileComponent(std::string_view environment) {
    std::string result;
    result.reserve(environment.size());
    std::size_t i = 0;
    while (i < environment.size()) {
        unsigned char lead = static_cast<unsigned char>(environment[i]);
        if (lead < 0x80) {
            bool kept = (lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z') ||
                        (lead >= '0' && lead <= '9') || lead == '_' || lead == '-';
            result.push_back(kept ? static_cast<char>(lead) : '_');
            ++i;
            continue;
        }
        // A character outside the Basic Multilingual Plane is two UTF-16 code units, so two "_".
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut short at the end is taken one byte at a time, so the index never passes
        // the end: a final F0 9F gives "_" for each byte.
        if (i + length > environment.size()) {
            length = 1;
        }
        result.append(length == 4 ? "__" : "_");
        i += length;
    }
    return result;
}

} // namespace korvane
