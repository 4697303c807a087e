// The emulator itself: the card it reads from its folder (or makes), the endpoints it lists, its
// address and credentials, and the writes it kept. Each area of the API is answered in a file of
// its own: the routing and the overrides (CameraEmulatorRoutes.cpp), the settings
// (CameraEmulatorSettings.cpp), the shutter (CameraEmulatorShutter.cpp), the live view
// (CameraEmulatorLiveView.cpp), the card's contents and storage (CameraEmulatorContents.cpp) and the
// events (CameraEmulatorEvents.cpp).

#include "testing/CameraEmulator/CameraEmulator.h"

#include "testing/CameraEmulator/CameraEmulatorHTTP.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace korvane::testing {

using namespace cameraemulator;

namespace fs = std::filesystem;

namespace {

bool isMovie(const std::string& name) {
    const std::string e = extensionOf(name);
    return e == "mp4" || e == "mov" || e == "crm";
}

std::string randomPassword() {
    // Leaves out l, o, 0 and 1, which are easily misread when the password is typed by hand.
    static constexpr char letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device source;
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // sizeof counts the literal's closing null, so one is taken off to keep it out of the
        // password.
        out += letters[source() % (sizeof letters - 1)];
    }
    return out;
}

} // namespace

std::vector<CameraEmulator::Endpoint> CameraEmulator::defaultEndpoints() {
    std::vector<Endpoint> out;
    for (const std::string version : {"ver100", "ver110"}) {
        if (version == "ver110") {
            // The flags are get, post, put and del in that order, so this entry takes POST alone.
            // Entries without flags, like the next one, keep the defaults and take GET only.
            out.push_back({version, "shooting/liveview", false, true, false, false});
            out.push_back({version, "shooting/liveview/flip"});
            out.push_back({version, "event/polling", true, false, false, true});
            for (const char* stream : {"multipart", "scroll", "scrolldetail"}) {
                out.push_back(
                    {version, std::string("shooting/liveview/") + stream, true, false, false, true});
            }
        }
        // Event polling is listed under both versions, each time with GET and DELETE.
        if (version == "ver100") {
            out.push_back({version, "event/polling", true, false, false, true});
        }
        out.push_back({version, "deviceinformation"});
        out.push_back({version, "devicestatus/storage"});
        if (version == "ver100") {
            out.push_back({version, "devicestatus/lens"});
        }
        out.push_back({version, "contents", true, false, true, true});
        out.push_back({version, "shooting/settings/iso", true, false, true, false});
    }
    return out;
}

// Lays out the folders the constructor later scans. The previews sit under a name with a leading
// dot, which keeps that scan from taking them for a storage.
void CameraEmulator::makeCard(const std::string& folder, int photos) {
    const std::string cameraFolder = folder + "/sd/100EMU";
    const std::string previews = folder + "/.previews/sd/100EMU";
    fs::create_directories(cameraFolder);
    fs::create_directories(previews);
    // Pads the number to four digits, so that names up to 9999 sort in numeric order.
    const auto numbered = [](const char* stem, int n, const char* extension) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%04d.%s", stem, n, extension);
        return std::string(name);
    };
    for (int n = 1; n <= photos; ++n) {
        const std::string name = numbered("IMG", n, "JPG");
        makeHalvesJPEG(cameraFolder, name, 640, 480);
        makeHalvesJPEG(previews, name + ".thumbnail.jpg", 160, 120);
        makeHalvesJPEG(previews, name + ".display.jpg", 320, 240);
    }
    // The movie takes the number after the last photo: two photos are followed by MVI_0003.MP4.
    const std::string movie = numbered("MVI", photos + 1, "MP4");
    makeClip(cameraFolder, movie, {.seconds = 1, .width = 320, .height = 240});
    // The movie gets a thumbnail but no display preview, so it adds nothing to the pictures kept
    // for the live view.
    makeHalvesJPEG(previews, movie + ".thumbnail.jpg", 160, 120);
}

// Reads the card into memory once, then starts on the server. The initializers follow the members'
// declaration order, and digest_ and authentication_ read options_, so options_ must stay declared
// before them.
CameraEmulator::CameraEmulator(Options options)
    : options_(std::move(options))
    , digest_([&] {
        auto d = options_.digest;
        // Only this copy receives the generated password; options_.digest keeps the empty one, so
        // read the password from digest_.
        if (d.password.empty()) {
            d.password = randomPassword();
        }
        return d;
    }())
    , authentication_(options_.authentication)
    , endpoints_(defaultEndpoints())
    , deviceInformation_(
          "{\"manufacturer\":\"Emulated Cameras\",\"productname\":\"Loopback Camera\","
          "\"guid\":\"00000000-0000-4000-8000-000000000001\",\"serialnumber\":\"000000000001\","
          "\"macaddress\":\"02:00:00:00:00:01\",\"firmwareversion\":\"1.0.0\"}")
    , lens_("{\"name\":\"Test Zoom 24-70mm\",\"mount\":true}") {
    if (!options_.cardFolder.empty()) {
        for (const auto& storage : fs::directory_iterator(options_.cardFolder)) {
            const std::string name = storage.path().filename().string();
            // Loose files and dot folders, among them the previews, are not storages.
            if (!storage.is_directory() || name.starts_with(".")) {
                continue;
            }
            storages_.push_back(name);
            for (const auto& folder : fs::directory_iterator(storage.path())) {
                // Only files exactly two folders deep are taken: those lying directly in a storage
                // are passed over here, and deeper ones by the regular-file test below.
                if (!folder.is_directory()) {
                    continue;
                }
                for (const auto& file : fs::directory_iterator(folder.path())) {
                    const std::string fileName = file.path().filename().string();
                    if (!file.is_regular_file() || fileName.starts_with(".")) {
                        continue;
                    }
                    CardFile card;
                    card.diskPath = file.path().string();
                    card.size = file.file_size();
                    const auto written = fs::last_write_time(file.path());
                    // File times run on a clock of their own and must be converted before
                    // to_time_t can take them.
                    const auto system = std::chrono::file_clock::to_sys(written);
                    card.lastModified = httpDate(std::chrono::system_clock::to_time_t(system));
                    if (isMovie(fileName)) {
                        // Whole seconds, rounded to the nearest: a clip of 1.4 seconds gives 1.
                        // Other files keep playTime empty.
                        card.playTime = static_cast<std::int64_t>(std::lround(probeDuration(card.diskPath)));
                    }
                    // The key is the path below the card folder, such as "sd/100EMU/IMG_0001.JPG",
                    // the same form cardFile takes.
                    files_[name + "/" + folder.path().filename().string() + "/" + fileName] = std::move(card);
                }
            }
        }
        // Directory iteration has no set order, so the names are sorted here; files_ is a map and
        // sorts itself.
        std::sort(storages_.begin(), storages_.end());
        // The folder is checked first because the iterator throws when it does not exist, and a
        // card may come without previews.
        if (const std::string previews = options_.cardFolder + "/.previews"; fs::is_directory(previews)) {
            for (const auto& entry : fs::recursive_directory_iterator(previews)) {
                if (entry.is_regular_file() && entry.path().string().ends_with(".display.jpg")) {
                    cardPictures_.push_back(readText(entry.path().string()));
                }
            }
        }
    }
    // Made after the card is read, since the handler set below answers from that state.
    server_ = std::make_unique<HTTPTestServer>(
        HTTPTestServer::Options{.tls = options_.tls, .address = options_.address, .port = options_.port});
    // The handler holds a plain pointer to this emulator, which is valid as long as the object
    // neither moves nor dies before the server does; copying is deleted for the same reason.
    server_->fallback([this](const RecordedRequest& request) { return answer(request); });
}

// Stops the server before any member is destroyed, as its handler still uses them.
CameraEmulator::~CameraEmulator() {
    server_->stop();
}

const std::string& CameraEmulator::address() const {
    return server_->address();
}
std::uint16_t CameraEmulator::port() const {
    return server_->port();
}
std::string CameraEmulator::baseURL() const {
    return server_->baseURL();
}
std::string CameraEmulator::user() const {
    return digest_.user();
}
std::string CameraEmulator::password() const {
    return digest_.password();
}
std::string CameraEmulator::certificatePEM() const {
    return server_->certificatePEM();
}
std::string CameraEmulator::replaceCertificate() {
    return server_->replaceCertificate();
}

void CameraEmulator::setAuthentication(bool on) {
    std::lock_guard lock(mutex_);
    authentication_ = on;
}

// Replaces the whole list. To add one endpoint, pass defaultEndpoints() with the new entry
// appended.
void CameraEmulator::setEndpoints(std::vector<Endpoint> endpoints) {
    std::lock_guard lock(mutex_);
    endpoints_ = std::move(endpoints);
}

// The text is stored as given without being parsed, so malformed JSON is not noticed here.
void CameraEmulator::setDeviceInformation(std::string json) {
    std::lock_guard lock(mutex_);
    deviceInformation_ = std::move(json);
}

void CameraEmulator::setLens(std::string json) {
    std::lock_guard lock(mutex_);
    lens_ = std::move(json);
}

// Returns a copy made under the lock: a snapshot that later requests do not change.
std::vector<CameraEmulator::Write> CameraEmulator::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

} // namespace korvane::testing
