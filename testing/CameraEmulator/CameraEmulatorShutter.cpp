// The shutter: a shot puts the live view's picture on the card as its next photo, and names it in
// an event.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace korvane::testing {

using namespace cameraemulator;

namespace fs = std::filesystem;

void CameraEmulator::offerShutter() {
    std::lock_guard lock(mutex_);
    shutter_ = true;
    for (const char* suffix : {"shooting/control/shutterbutton", "shooting/control/shutterbutton/manual"}) {
        endpoints_.push_back({.version = "ver100", .suffix = suffix, .get = false, .post = true});
    }
}

std::string CameraEmulator::shoot() {
    // Into the first folder of the first storage (one of its own when the card has none), numbered
    // after the highest the folder holds.
    const std::string storage = storages_.front();
    std::string folder = "100EMU";
    if (auto first = files_.lower_bound(storage + "/");
        first != files_.end() && first->first.starts_with(storage + "/")) {
        folder = split(first->first, '/')[1];
    }
    int highest = 0;
    for (const auto& [path, file] : files_) {
        const auto parts = split(path, '/');
        if (parts.size() == 3 && parts[0] == storage && parts[1] == folder && parts[2].size() >= 8) {
            int n = 0;
            std::from_chars(parts[2].data() + 4, parts[2].data() + 8, n);
            highest = std::max(highest, n);
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", highest + 1);
    const std::string key = storage + "/" + folder + "/" + name;
    const std::string& picture = (liveView_.pictures.empty() ? cardPictures_ : liveView_.pictures).front();
    const std::string diskPath = options_.cardFolder + "/" + key;
    fs::create_directories(fs::path(diskPath).parent_path());
    writeText(diskPath, picture);
    const std::string previews = options_.cardFolder + "/.previews/" + key;
    fs::create_directories(fs::path(previews).parent_path());
    writeText(previews + ".thumbnail.jpg", picture);
    writeText(previews + ".display.jpg", picture);
    CardFile card;
    card.diskPath = diskPath;
    card.size = picture.size();
    card.lastModified = httpDate(std::time(nullptr));
    files_[key] = std::move(card);
    return "{\"addedcontents\":[" + jsonString("/ccapi/" + versionOf("contents") + "/contents/" + key) + "]}";
}

} // namespace korvane::testing
