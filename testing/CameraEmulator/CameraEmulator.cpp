#include "testing/CameraEmulator/CameraEmulator.h"

#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <regex>
#include <set>

namespace korvane::testing {

namespace fs = std::filesystem;

namespace {

// What the camera's own CA certificate read answers.
const std::string caCertificatePEM = "-----BEGIN CERTIFICATE-----\nMIIBemulated\n-----END CERTIFICATE-----\n";

std::string jsonString(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 15];
                out += hex[c & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string pathList(const std::vector<std::string>& paths) {
    std::string out = "{\"path\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += (i ? "," : "") + jsonString(paths[i]);
    }
    return out + "]}";
}

ScriptedResponse message(int status, std::string_view text) {
    return ScriptedResponse::json(status, "{\"message\":" + jsonString(text) + "}");
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        const auto piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) {
            out.emplace_back(piece);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> queryItem(std::string_view query, std::string_view key) {
    for (const auto& item : split(query, '&')) {
        const auto equals = item.find('=');
        if (item.substr(0, equals) == key) {
            return equals == std::string::npos ? std::string() : item.substr(equals + 1);
        }
    }
    return std::nullopt;
}

// A string member of a flat JSON object such as {"action":"rotate","value":"90"}.
std::optional<std::string> stringMember(const std::string& body, const std::string& key) {
    const std::regex pattern("\"" + key + "\"\\s*:\\s*\"([^\"\\\\]*)\"");
    std::smatch match;
    if (!std::regex_search(body, match, pattern)) {
        return std::nullopt;
    }
    return match[1].str();
}

// The date as the camera writes it, in English whatever the locale: "Tue, 29 Dec 2026 11:58:53 GMT".
std::string httpDate(std::time_t time) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&time, &tm);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    char day[4];
    std::snprintf(day, sizeof day, "%02d", tm.tm_mday);
    return std::string(days[tm.tm_wday]) + ", " + day + " " + months[tm.tm_mon] + " " +
           std::to_string(tm.tm_year + 1900) + " " + clock + " GMT";
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Text::asciiLowercased(name.substr(dot + 1));
}

bool isMovie(const std::string& name) {
    const std::string e = extensionOf(name);
    return e == "mp4" || e == "mov" || e == "crm";
}

std::string contentTypeOf(const std::string& name) {
    const std::string e = extensionOf(name);
    if (e == "jpg" || e == "jpeg") {
        return "image/jpeg";
    }
    if (e == "mp4") {
        return "video/mp4";
    }
    if (e == "mov") {
        return "video/quicktime";
    }
    return "application/octet-stream";
}

// Whether a file is of the content type a listing asks for ("jpeg", "mp4", …; "all" or none: any).
bool ofType(const std::string& name, const std::optional<std::string>& type) {
    if (!type || *type == "all") {
        return true;
    }
    const std::string e = extensionOf(name);
    if (*type == "jpeg") {
        return e == "jpg" || e == "jpeg";
    }
    return e == *type;
}

std::string randomPassword() {
    static constexpr char letters[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device source;
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += letters[source() % (sizeof letters - 1)];
    }
    return out;
}

} // namespace

std::vector<CameraEmulator::Endpoint> CameraEmulator::defaultEndpoints() {
    std::vector<Endpoint> out;
    for (const std::string version : {"ver100", "ver110"}) {
        if (version == "ver110") {
            out.push_back({version, "shooting/liveview", false, true, false, false});
            out.push_back({version, "shooting/liveview/flip"});
            out.push_back({version, "event/polling", true, false, false, true});
            for (const char* stream : {"multipart", "scroll", "scrolldetail"}) {
                out.push_back(
                    {version, std::string("shooting/liveview/") + stream, true, false, false, true});
            }
        }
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

void CameraEmulator::makeCard(const std::string& folder, int photos) {
    const std::string cameraFolder = folder + "/sd/100EMU";
    const std::string previews = folder + "/.previews/sd/100EMU";
    fs::create_directories(cameraFolder);
    fs::create_directories(previews);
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
    const std::string movie = numbered("MVI", photos + 1, "MP4");
    makeClip(cameraFolder, movie, {.seconds = 1, .width = 320, .height = 240});
    makeHalvesJPEG(previews, movie + ".thumbnail.jpg", 160, 120);
}

CameraEmulator::CameraEmulator(Options options)
    : options_(std::move(options))
    , digest_([&] {
        auto d = options_.digest;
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
            if (!storage.is_directory() || name.starts_with(".")) {
                continue;
            }
            storages_.push_back(name);
            for (const auto& folder : fs::directory_iterator(storage.path())) {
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
                    const auto system = std::chrono::file_clock::to_sys(written);
                    card.lastModified = httpDate(std::chrono::system_clock::to_time_t(system));
                    if (isMovie(fileName)) {
                        card.playTime = static_cast<std::int64_t>(std::lround(probeDuration(card.diskPath)));
                    }
                    files_[name + "/" + folder.path().filename().string() + "/" + fileName] = std::move(card);
                }
            }
        }
        std::sort(storages_.begin(), storages_.end());
        if (const std::string previews = options_.cardFolder + "/.previews"; fs::is_directory(previews)) {
            for (const auto& entry : fs::recursive_directory_iterator(previews)) {
                if (entry.is_regular_file() && entry.path().string().ends_with(".display.jpg")) {
                    cardPictures_.push_back(readText(entry.path().string()));
                }
            }
        }
    }
    server_ = std::make_unique<HTTPTestServer>(
        HTTPTestServer::Options{.tls = options_.tls, .address = options_.address, .port = options_.port});
    server_->fallback([this](const RecordedRequest& request) { return answer(request); });
}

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

void CameraEmulator::setEndpoints(std::vector<Endpoint> endpoints) {
    std::lock_guard lock(mutex_);
    endpoints_ = std::move(endpoints);
}

void CameraEmulator::offerSetting(const std::string& suffix, std::string value,
                                  std::vector<std::string> ability) {
    std::lock_guard lock(mutex_);
    const bool listed = std::any_of(endpoints_.begin(), endpoints_.end(), [&](const Endpoint& e) {
        return e.version == "ver100" && e.suffix == suffix;
    });
    if (!listed) {
        endpoints_.push_back({.version = "ver100", .suffix = suffix, .get = true, .put = true});
    }
    offered_[suffix] = {std::move(value), std::move(ability)};
}

void CameraEmulator::setDeviceInformation(std::string json) {
    std::lock_guard lock(mutex_);
    deviceInformation_ = std::move(json);
}

void CameraEmulator::setLens(std::string json) {
    std::lock_guard lock(mutex_);
    lens_ = std::move(json);
}

void CameraEmulator::setListingCut(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    options_.listingCut = bytes;
}

void CameraEmulator::setDownload(Download download) {
    std::lock_guard lock(mutex_);
    download_ = download;
}

void CameraEmulator::setLiveView(LiveView liveView) {
    std::lock_guard lock(mutex_);
    liveView_ = std::move(liveView);
}

std::vector<std::string> CameraEmulator::streamsLeft() const {
    std::lock_guard lock(mutex_);
    return streamsLeft_;
}

ScriptedResponse CameraEmulator::poll(std::string_view query) {
    if (!events_.empty()) {
        auto r = ScriptedResponse::json(200, std::move(events_.front()));
        events_.pop_front();
        return r;
    }
    if (queryItem(query, "timeout") == "immediately") {
        return ScriptedResponse::json(200, "{}");
    }
    const std::uint64_t id = nextPoll_++;
    heldPolls_.push_back(id);
    changed_.notify_all();
    auto r = ScriptedResponse::json(200, "");
    r.gate = "event-poll-" + std::to_string(id);
    r.bodyWhenReady = [this, id] {
        std::lock_guard lock(mutex_);
        auto it = given_.find(id);
        std::string body = it == given_.end() ? "{}" : std::move(it->second);
        if (it != given_.end()) {
            given_.erase(it);
        }
        return body;
    };
    r.clientLeft = [this, id] {
        {
            std::lock_guard lock(mutex_);
            std::erase(heldPolls_, id);
            // An event given to a poll whose client left is not lost: the next poll takes it.
            if (auto it = given_.find(id); it != given_.end()) {
                events_.push_front(std::move(it->second));
                given_.erase(it);
            }
            streamsLeft_.push_back("event/polling");
        }
        changed_.notify_all();
    };
    return r;
}

ScriptedResponse CameraEmulator::monitoring() {
    ScriptedResponse r;
    r.headers = {{"Content-Type", "application/octet-stream"}};
    // Each event waiting goes out as one event unit (type 2), then the body stays open.
    for (auto& event : events_) {
        const auto size = static_cast<std::uint32_t>(event.size());
        std::string unit = {'\xff', '\x00', '\x02'};
        for (int shift = 24; shift >= 0; shift -= 8) {
            unit += static_cast<char>((size >> shift) & 0xFF);
        }
        unit += event + "\xff\xff";
        r.stream.push_back({.data = std::move(unit)});
    }
    events_.clear();
    if (r.stream.empty()) {
        r.stream.push_back({});
    }
    r.ending = ScriptedResponse::Ending::holdOpen;
    r.clientLeft = [this] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back("event/monitoring");
        }
        changed_.notify_all();
    };
    return r;
}

void CameraEmulator::offerShutter() {
    std::lock_guard lock(mutex_);
    shutter_ = true;
    for (const char* suffix : {"shooting/control/shutterbutton", "shooting/control/shutterbutton/manual"}) {
        endpoints_.push_back({.version = "ver100", .suffix = suffix, .get = false, .post = true});
    }
}

namespace {

constexpr const char* finderPrefix = "shooting/opticalfinder/";

// One frame or area of the viewfinder as the camera writes it.
std::string finderFrame(bool selected, int x, int y, int width, int height) {
    return "{\"select\":" + std::to_string(selected ? 1 : 0) + ",\"x\":" + std::to_string(x) +
           ",\"y\":" + std::to_string(y) + ",\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) + "}";
}

} // namespace

void CameraEmulator::offerShootingSettings() {
    struct Setting {
        const char* key;
        const char* value;
        std::vector<std::string> ability;
    };
    const Setting settings[] = {
        {"shootingmodedial", "m", {}},
        {"tv", "1/125", {"1/30", "1/60", "1/125", "1/250", "1/500"}},
        {"av", "f5.6", {"f2.8", "f4.0", "f5.6", "f8.0", "f11"}},
        {"iso", "400", {"auto", "100", "200", "400", "800", "1600"}},
        {"exposure", "+0.0", {"-1.0", "-0.7", "-0.3", "+0.0", "+0.3", "+0.7", "+1.0"}},
        {"wb", "auto", {"auto", "daylight", "shade", "cloudy", "tungsten", "flash"}},
        {"picturestyle", "standard", {"auto", "standard", "portrait", "landscape", "neutral", "monochrome"}},
        {"drive", "single", {"single", "highspeedcontinuous", "lowspeedcontinuous", "self_10sec"}},
        {"afmethod", "face+tracking", {"face+tracking", "spot", "1point", "zone"}},
        {"afoperation", "oneshot", {"oneshot", "servo"}},
        {"metering", "evaluative", {"evaluative", "partial", "spot", "center_weighted_average"}},
    };
    for (const Setting& setting : settings) {
        offerSetting(std::string("shooting/settings/") + setting.key, setting.value, setting.ability);
    }
    std::lock_guard lock(mutex_);
    shootingSettings_ = true;
    endpoints_.push_back({.version = "ver100", .suffix = "shooting/settings"});
}

std::string CameraEmulator::shootingSettings() const {
    constexpr std::string_view prefix = "shooting/settings/";
    std::string out;
    for (const auto& [suffix, setting] : offered_) {
        if (!suffix.starts_with(prefix) || suffix.find('/', prefix.size()) != std::string::npos) {
            continue;
        }
        std::string choices;
        for (std::size_t i = 0; i < setting.ability.size(); ++i) {
            choices += (i ? "," : "") + jsonString(setting.ability[i]);
        }
        out += (out.empty() ? "" : ",") + jsonString(suffix.substr(prefix.size())) +
               ":{\"value\":" + jsonString(setting.value) + ",\"ability\":[" + choices + "]}";
    }
    return "{" + out + "}";
}

void CameraEmulator::offerOpticalFinder() {
    offerSetting(std::string(finderPrefix) + "afareaselectionmode", "1point",
                 {"spot", "1point", "zone", "large_zone", "auto"});
    offerSetting(std::string(finderPrefix) + "afareaselection", "5",
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    std::lock_guard lock(mutex_);
    opticalFinder_ = true;
    for (const char* name : {"afframeinformation", "afareainformation"}) {
        endpoints_.push_back({.version = "ver100", .suffix = std::string(finderPrefix) + name});
    }
}

std::optional<std::string> CameraEmulator::opticalFinderLayout(const std::string& suffix) const {
    if (!opticalFinder_ || !suffix.starts_with(finderPrefix)) {
        return std::nullopt;
    }
    const auto offered = [&](const char* name) {
        auto found = offered_.find(std::string(finderPrefix) + name);
        return found == offered_.end() ? std::string() : found->second.value;
    };
    const std::string visible = R"("visible":{"x":0,"y":0,"width":6000,"height":4000})";
    const std::string name = suffix.substr(std::string_view(finderPrefix).size());
    if (name == "afframeinformation") {
        const std::string chosen = offered("afareaselection");
        std::string frames;
        for (int i = 0; i < 9; ++i) {
            const std::string id = std::to_string(i + 1);
            frames += (i ? "," : "") + jsonString(id) + ":" +
                      finderFrame(id == chosen, 1350 + (i % 3) * 1500, 850 + (i / 3) * 1000, 300, 300);
        }
        return R"({"afframenum":9,"afframe":{)" + frames + "}," + visible + "}";
    }
    if (name == "afareainformation") {
        const std::string mode = offered("afareaselectionmode");
        // Each mode's areas: how many across, and the size of one.
        const auto group = [&](const char* kind, int across, int width) {
            std::string areas;
            for (int i = 0; i < across; ++i) {
                areas += (i ? "," : "") + jsonString(std::string(kind) + std::to_string(i + 1)) + ":" +
                         finderFrame(mode == kind, 1200 + i * (3600 / across), 800, width, 2400);
            }
            return "{\"afareanum\":" + std::to_string(across) + ",\"afarea\":{" + areas + "}}";
        };
        return "{\"auto\":" + group("auto", 1, 3600) + ",\"large_zone\":" + group("large_zone", 2, 1800) +
               ",\"zone\":" + group("zone", 3, 1200) + "," + visible + "}";
    }
    return std::nullopt;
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

void CameraEmulator::pushEvent(std::string json) {
    std::optional<std::uint64_t> released;
    {
        std::lock_guard lock(mutex_);
        if (heldPolls_.empty()) {
            events_.push_back(std::move(json));
        } else {
            released = heldPolls_.front();
            heldPolls_.pop_front();
            given_[*released] = std::move(json);
        }
    }
    if (released) {
        server_->openGate("event-poll-" + std::to_string(*released));
    }
}

void CameraEmulator::releasePolls() {
    std::deque<std::uint64_t> released;
    {
        std::lock_guard lock(mutex_);
        released.swap(heldPolls_);
    }
    for (auto id : released) {
        server_->openGate("event-poll-" + std::to_string(id));
    }
}

std::size_t CameraEmulator::heldPolls() const {
    std::lock_guard lock(mutex_);
    return heldPolls_.size();
}

bool CameraEmulator::waitForHeldPolls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return heldPolls_.size() >= count; });
}

bool CameraEmulator::waitForStreamsLeft(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return streamsLeft_.size() >= count; });
}

std::size_t CameraEmulator::liveViewsSent() const {
    std::lock_guard lock(mutex_);
    return liveViewsSent_;
}

bool CameraEmulator::waitForLiveViewsSent(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return liveViewsSent_ >= count; });
}

void CameraEmulator::override(const std::string& path, Override answer) {
    std::lock_guard lock(mutex_);
    overrides_[path] = std::move(answer);
}

void CameraEmulator::clearOverride(const std::string& path) {
    std::lock_guard lock(mutex_);
    overrides_.erase(path);
}

std::vector<CameraEmulator::Write> CameraEmulator::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::optional<CameraEmulator::CardFile> CameraEmulator::cardFile(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? std::nullopt : std::optional(it->second);
}

std::string CameraEmulator::listing() const {
    std::map<std::string, std::vector<const Endpoint*>> byVersion;
    for (const auto& e : endpoints_) {
        byVersion[e.version].push_back(&e);
    }
    const std::string base = server_->baseURL();
    std::string out = "{";
    bool firstVersion = true;
    for (const auto& [version, list] : byVersion) {
        out += (firstVersion ? "" : ",") + jsonString(version) + ":[";
        firstVersion = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Endpoint& e = *list[i];
            const std::string path = "/ccapi/" + e.version + "/" + e.suffix;
            out += std::string(i ? "," : "") + "{\"path\":" + jsonString(path) +
                   ",\"url\":" + jsonString(base + path) + ",\"get\":" + (e.get ? "true" : "false") +
                   ",\"post\":" + (e.post ? "true" : "false") + ",\"put\":" + (e.put ? "true" : "false") +
                   ",\"delete\":" + (e.del ? "true" : "false") + "}";
        }
        out += "]";
    }
    return out + "}";
}

std::string CameraEmulator::versionOf(const std::string& suffix) const {
    // "ver110" → 110; a key without a number after "ver" ranks lowest.
    const auto number = [](const std::string& version) {
        long long n = -1;
        if (version.size() > 3) {
            std::from_chars(version.data() + 3, version.data() + version.size(), n);
        }
        return n;
    };
    std::string best;
    for (const auto& e : endpoints_) {
        if (e.suffix == suffix && (best.empty() || number(e.version) > number(best))) {
            best = e.version;
        }
    }
    return best;
}

std::string CameraEmulator::storageList() const {
    const std::string version = versionOf("contents");
    std::string out = "{\"storagelist\":[";
    for (std::size_t i = 0; i < storages_.size(); ++i) {
        const std::string& name = storages_[i];
        std::uint64_t used = 0;
        std::int64_t count = 0;
        for (const auto& [path, file] : files_) {
            if (path.starts_with(name + "/")) {
                used += file.size;
                ++count;
            }
        }
        const std::uint64_t capacity = 32ull << 30;
        out += std::string(i ? "," : "") + "{\"name\":" + jsonString(name);
        if (!version.empty()) {
            out += ",\"path\":" + jsonString("/ccapi/" + version + "/contents/" + name);
        }
        out += ",\"accesscapability\":\"readwrite\",\"maxsize\":" + std::to_string(capacity) +
               ",\"spacesize\":" + std::to_string(capacity - std::min(used, capacity)) +
               ",\"contentsnumber\":" + std::to_string(count) + "}";
    }
    return out + "]}";
}

ScriptedResponse CameraEmulator::answer(const RecordedRequest& request) {
    const std::string path = request.path();
    const auto question = request.target.find('?');
    const std::string query =
        question == std::string::npos ? std::string() : request.target.substr(question + 1);

    bool authenticate;
    {
        std::lock_guard lock(mutex_);
        authenticate = authentication_;
    }
    if (authenticate) {
        auto verdict =
            digest_.verify(request.method, request.target, request.body, request.header("Authorization"));
        if (!verdict.accepted) {
            auto refused = message(401, "Unauthorized");
            if (!verdict.challenge.empty()) {
                refused.headers.emplace_back("WWW-Authenticate", verdict.challenge);
            }
            return refused;
        }
    }

    std::optional<Override> replaced;
    {
        std::lock_guard lock(mutex_);
        if (auto it = overrides_.find(path); it != overrides_.end()) {
            replaced = it->second;
            if (it->second.times && --*it->second.times == 0) {
                overrides_.erase(it);
            }
        }
    }
    std::optional<std::string> event;
    if (!replaced) {
        ScriptedResponse out = ownAnswer(request, path, query, event);
        if (event) {
            pushEvent(std::move(*event));
        }
        return out;
    }

    ScriptedResponse out;
    switch (replaced->kind) {
    case Override::Kind::answer:
        if (replaced->body) {
            out = ScriptedResponse::json(replaced->status, *replaced->body);
        } else {
            out = ownAnswer(request, path, query, event);
            out.status = replaced->status;
        }
        if (replaced->status == 401) {
            if (auto challenge = digest_.challenge(); !challenge.empty()) {
                out.headers.emplace_back("WWW-Authenticate", challenge);
            }
        }
        break;
    case Override::Kind::badJSON:
        out = ScriptedResponse::json(replaced->status, replaced->body.value_or("{\"message\":\"cut sh"));
        break;
    case Override::Kind::silence:
        out.behaviour = ScriptedResponse::Behaviour::neverAnswer;
        break;
    case Override::Kind::reset:
        out.behaviour = ScriptedResponse::Behaviour::resetAtOnce;
        break;
    case Override::Kind::nonHTTP:
        out.behaviour = ScriptedResponse::Behaviour::rawBytes;
        out.body = replaced->body.value_or(std::string("\x16\x03\x01 this is no answer of HTTP\r\n\r\n"));
        break;
    }
    out.delay = replaced->delay;
    out.gate = replaced->gate;
    // A shot answered with another status still lands on the card, and says so.
    if (event) {
        pushEvent(std::move(*event));
    }
    return out;
}

ScriptedResponse CameraEmulator::ownAnswer(const RecordedRequest& request, std::string_view path,
                                           std::string_view query, std::optional<std::string>& event) {
    std::lock_guard lock(mutex_);
    if (path == "/ccapi" || path == "/ccapi/") {
        if (request.method != "GET") {
            return message(405, "Method not allowed");
        }
        return ScriptedResponse::json(200, listing());
    }
    if (!path.starts_with("/ccapi/")) {
        return message(404, "Not found");
    }
    auto segments = split(path.substr(7), '/');
    if (segments.empty()) {
        return message(404, "Not found");
    }
    const std::string version = segments.front();
    segments.erase(segments.begin());
    const bool versionListed = std::any_of(endpoints_.begin(), endpoints_.end(),
                                           [&](const Endpoint& e) { return e.version == version; });
    if (!versionListed) {
        return message(404, "Not found");
    }
    std::string rest;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        rest += (i ? "/" : "") + segments[i];
    }
    if (rest == "topurlfordev") {
        if (request.method != "GET") {
            return message(405, "Method not allowed");
        }
        return ScriptedResponse::json(200, listing());
    }
    const Endpoint* endpoint = nullptr;
    for (const auto& e : endpoints_) {
        if (e.version == version &&
            (rest == e.suffix || (e.suffix == "contents" && rest.starts_with("contents/")))) {
            endpoint = &e;
        }
    }
    if (!endpoint) {
        return message(404, "Not found");
    }
    const std::string& method = request.method;
    const bool allowed = (method == "GET" && endpoint->get) || (method == "POST" && endpoint->post) ||
                         (method == "PUT" && endpoint->put) || (method == "DELETE" && endpoint->del);
    if (!allowed) {
        return message(405, "Method not allowed");
    }

    if (endpoint->suffix == "contents") {
        return contents(request, version, {segments.begin() + 1, segments.end()}, query);
    }
    if (endpoint->suffix.starts_with("shooting/liveview/") && method == "GET") {
        return liveView(endpoint->suffix, query);
    }
    if (endpoint->suffix == "event/polling" && method == "GET") {
        return poll(query);
    }
    if (endpoint->suffix == "event/monitoring" && method == "GET") {
        return monitoring();
    }
    if (endpoint->suffix == "deviceinformation") {
        return ScriptedResponse::json(200, deviceInformation_);
    }
    if (endpoint->suffix == "devicestatus/storage") {
        return ScriptedResponse::json(200, storageList());
    }
    if (endpoint->suffix == "devicestatus/lens") {
        return ScriptedResponse::json(200, lens_);
    }
    if (endpoint->suffix == "functions/ssl/cacert" && method == "GET") {
        // The camera sends its CA certificate as bare bytes, without a content type.
        ScriptedResponse r;
        r.status = 200;
        r.body = caCertificatePEM;
        return r;
    }
    if (shootingSettings_ && endpoint->suffix == "shooting/settings" && method == "GET") {
        return ScriptedResponse::json(200, shootingSettings());
    }
    if (auto layout = opticalFinderLayout(endpoint->suffix)) {
        return ScriptedResponse::json(200, *layout);
    }
    if (auto offered = offered_.find(endpoint->suffix); offered != offered_.end()) {
        OfferedSetting& setting = offered->second;
        if (method != "GET") {
            const auto value = stringMember(request.body, "value");
            if (method != "PUT" || !value ||
                std::find(setting.ability.begin(), setting.ability.end(), *value) == setting.ability.end()) {
                return message(400, "Invalid parameter");
            }
            setting.value = *value;
            writes_.push_back({method, request.target, request.body});
        }
        std::string choices;
        for (std::size_t i = 0; i < setting.ability.size(); ++i) {
            choices += (i ? "," : "") + jsonString(setting.ability[i]);
        }
        return ScriptedResponse::json(200, "{\"value\":" + jsonString(setting.value) + ",\"ability\":[" +
                                               choices + "]}");
    }
    if (shutter_ && method == "POST" &&
        (endpoint->suffix == "shooting/control/shutterbutton" ||
         (endpoint->suffix == "shooting/control/shutterbutton/manual" &&
          stringMember(request.body, "action") == "full_press"))) {
        if (storages_.empty() || (liveView_.pictures.empty() && cardPictures_.empty())) {
            return message(503, "Device busy");
        }
        writes_.push_back({method, request.target, request.body});
        event = shoot();
        return ScriptedResponse::json(200, "{}");
    }
    // Any other endpoint keeps what was last written to it and answers it back.
    if (method == "GET") {
        auto it = storedSettings_.find(endpoint->suffix);
        return ScriptedResponse::json(200, it == storedSettings_.end() ? "{}" : it->second);
    }
    writes_.push_back({method, request.target, request.body});
    storedSettings_[endpoint->suffix] = request.body;
    return ScriptedResponse::json(200, "{}");
}

ScriptedResponse CameraEmulator::liveView(const std::string& suffix, std::string_view query) {
    const LiveView& view = liveView_;
    const std::vector<std::string>& pictures = view.pictures.empty() ? cardPictures_ : view.pictures;
    if (pictures.empty()) {
        return message(503, "Live view not available");
    }
    if (suffix == "shooting/liveview/flip") {
        ScriptedResponse r;
        r.headers = {{"Content-Type", "image/jpeg"}};
        r.body = pictures.front();
        return r;
    }
    ScriptedResponse r;
    if (suffix == "shooting/liveview/multipart") {
        r.headers = {{"Content-Type", "multipart/x-mixed-replace; boundary=frame"}};
    } else if (suffix == "shooting/liveview/scroll") {
        r.headers = {{"Content-Type", "image/jpeg"}};
    } else {
        r.headers = {{"Content-Type", "application/octet-stream"}};
    }
    const std::string path = suffix;
    r.clientLeft = [this, path] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back(path);
        }
        changed_.notify_all();
    };
    r.ending = ScriptedResponse::Ending::holdOpen;
    if (view.failBeforeFirstFrame) {
        r.stream.push_back({}); // a chunked head and nothing after it
        r.ending = ScriptedResponse::Ending::closeAbruptly;
        return r;
    }
    const auto unitHead = [](char type, std::uint32_t size) {
        std::string out = {'\xff', '\x00', type};
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((size >> shift) & 0xff);
        }
        return out;
    };
    const auto unit = [unitHead](char type, std::string_view payload) {
        return unitHead(type, static_cast<std::uint32_t>(payload.size())) + std::string(payload) + "\xff\xff";
    };
    const bool withInfo = !queryItem(query, "kind") || queryItem(query, "kind") != "image";
    // One picture as the stream frames it.
    auto framed = [=, partLength = view.partLength, junk = view.junk,
                   detail = view.detail](std::size_t i, const std::string& picture) {
        std::string data;
        if (suffix == "shooting/liveview/multipart") {
            data = "--frame\r\nContent-Type: image/jpeg\r\n";
            if (partLength) {
                data += "Content-Length: " + std::to_string(picture.size()) + "\r\n";
            }
            data += "\r\n" + picture + "\r\n";
        } else if (suffix == "shooting/liveview/scroll") {
            data = (i ? junk : std::string()) + picture;
        } else {
            data = unit('\x00', picture);
            if (withInfo && !detail.empty()) {
                data += unit('\x01', detail);
            } else if (withInfo) {
                data += unit('\x01', "{\"afframe\":[{\"positionx\":" + std::to_string(100 + i) +
                                         ",\"positiony\":200,\"width\":80,\"height\":60}]}");
            }
        }
        return data;
    };
    // The head of a picture that never ends: a part without a length, a unit announcing the most
    // a unit may carry, a JPEG whose compressed data runs on.
    auto endlessHead = [=]() -> std::string {
        if (suffix == "shooting/liveview/multipart") {
            return "--frame\r\nContent-Type: image/jpeg\r\n\r\n\xff\xd8";
        }
        if (suffix == "shooting/liveview/scroll") {
            return std::string("\xff\xd8\xff\xda\x00\x02", 6);
        }
        return unitHead('\x00', 16'777'216) + "\xff\xd8";
    };
    // Made as they go out, so that a long stream is never held whole: the pictures in turn, then
    // the picture without end, then the body stays open.
    struct Going {
        std::size_t sent = 0;
        std::uint64_t endlessLeft = 0;
        bool endlessBegun = false;
        std::uint64_t bytes = 0; // sent before the piece being made
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };
    auto going = std::make_shared<Going>();
    going->endlessLeft = view.endlessPictureBytes;
    // At a link's pace a piece waits until the bytes before it have had their time.
    const auto paced = [rate = view.bytesPerSecond, going](StreamStep step) {
        if (rate > 0) {
            const auto due = std::chrono::milliseconds(going->bytes * 1000 / rate);
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - going->start);
            step.delay = std::max(step.delay, due - elapsed);
            going->bytes += step.data.size();
        }
        return step;
    };
    r.streamMore = [this, going, paced, pictures = std::make_shared<const std::vector<std::string>>(pictures),
                    frames = view.frames, interval = view.interval, framed = std::move(framed),
                    endlessHead = std::move(endlessHead)]() -> std::optional<StreamStep> {
        if (going->sent < frames) {
            const std::size_t i = going->sent++;
            return paced(StreamStep{.data = framed(i, (*pictures)[i % pictures->size()]),
                                    .delay = i ? interval : std::chrono::milliseconds(0)});
        }
        if (going->endlessLeft > 0) {
            std::string data = std::exchange(going->endlessBegun, true) ? std::string() : endlessHead();
            // Bytes that hold no delimiter, no marker and no end.
            const std::size_t more =
                static_cast<std::size_t>(std::min<std::uint64_t>(going->endlessLeft, 256 * 1024));
            data.append(more, 'U');
            going->endlessLeft -= more;
            return paced(StreamStep{.data = std::move(data)});
        }
        {
            std::lock_guard lock(mutex_);
            ++liveViewsSent_;
        }
        changed_.notify_all();
        return std::nullopt;
    };
    return r;
}

ScriptedResponse CameraEmulator::contents(const RecordedRequest& request, const std::string& version,
                                          const std::vector<std::string>& segments, std::string_view query) {
    const std::string base = "/ccapi/" + version + "/contents";
    const std::string& method = request.method;
    if (segments.empty()) {
        std::vector<std::string> paths;
        for (const auto& s : storages_) {
            paths.push_back(base + "/" + s);
        }
        return ScriptedResponse::json(200, pathList(paths));
    }
    if (std::find(storages_.begin(), storages_.end(), segments[0]) == storages_.end() ||
        segments.size() > 3) {
        return message(404, "Not found");
    }
    if (segments.size() == 1) {
        std::set<std::string> folders;
        for (const auto& [path, file] : files_) {
            if (path.starts_with(segments[0] + "/")) {
                folders.insert(split(path, '/')[1]);
            }
        }
        std::vector<std::string> paths;
        for (const auto& f : folders) {
            paths.push_back(base + "/" + segments[0] + "/" + f);
        }
        return ScriptedResponse::json(200, pathList(paths));
    }
    const std::string folder = segments[0] + "/" + segments[1] + "/";
    if (segments.size() == 2) {
        const auto type = queryItem(query, "type");
        std::vector<std::string> names;
        for (const auto& [path, file] : files_) {
            if (path.starts_with(folder) && ofType(path, type)) {
                names.push_back(path);
            }
        }
        if (names.empty() && !std::any_of(files_.begin(), files_.end(),
                                          [&](const auto& f) { return f.first.starts_with(folder); })) {
            return message(404, "Not found");
        }
        if (method == "DELETE") {
            writes_.push_back({method, request.target, request.body});
            std::erase_if(files_, [&](const auto& f) { return f.first.starts_with(folder); });
            return ScriptedResponse::json(200, "{}");
        }
        const std::size_t pages =
            std::max<std::size_t>(1, (names.size() + options_.pageSize - 1) / options_.pageSize);
        const auto kind = queryItem(query, "kind");
        if (kind == "number") {
            return ScriptedResponse::json(200, "{\"contentsnumber\":" + std::to_string(names.size()) +
                                                   ",\"pagenumber\":" + std::to_string(pages) + "}");
        }
        if (kind == "chunked") {
            // The whole folder as objects of a page's size each, one after another.
            if (queryItem(query, "order") == "desc") {
                std::reverse(names.begin(), names.end());
            }
            std::vector<std::string> objects;
            for (std::size_t i = 0; i < names.size(); i += options_.pageSize) {
                std::vector<std::string> piece;
                for (std::size_t j = i; j < std::min(names.size(), i + options_.pageSize); ++j) {
                    piece.push_back(base + "/" + names[j]);
                }
                objects.push_back(pathList(piece));
            }
            ScriptedResponse r;
            r.headers = {{"Content-Type", "application/json"}};
            if (options_.listingCut == 0) {
                for (auto& object : objects) {
                    r.stream.push_back({.data = std::move(object)});
                }
            } else {
                std::string all;
                for (const auto& object : objects) {
                    all += object;
                }
                for (std::size_t i = 0; i < all.size(); i += options_.listingCut) {
                    r.stream.push_back({.data = all.substr(i, options_.listingCut)});
                }
            }
            return r;
        }
        std::size_t page = 1;
        if (auto asked = queryItem(query, "page")) {
            if (asked->empty() || asked->size() > 9 ||
                asked->find_first_not_of("0123456789") != std::string::npos || std::stoul(*asked) < 1) {
                return message(400, "Invalid parameter");
            }
            page = std::stoul(*asked);
        }
        std::vector<std::string> paths;
        for (std::size_t i = (page - 1) * options_.pageSize;
             i < std::min(names.size(), page * options_.pageSize); ++i) {
            paths.push_back(base + "/" + names[i]);
        }
        return ScriptedResponse::json(200, pathList(paths));
    }
    const std::string key = folder + segments[2];
    auto it = files_.find(key);
    if (it == files_.end()) {
        return message(404, "Not found");
    }
    CardFile& file = it->second;
    if (method == "DELETE") {
        writes_.push_back({method, request.target, request.body});
        files_.erase(it);
        return ScriptedResponse::json(200, "{}");
    }
    if (method == "PUT") {
        const auto action = stringMember(request.body, "action");
        const auto value = stringMember(request.body, "value");
        std::string* field = nullptr;
        if (action == "rotate") {
            field = &file.rotate;
        } else if (action == "protect") {
            field = &file.protect;
        } else if (action == "archive") {
            field = &file.archive;
        } else if (action == "rating") {
            field = &file.rating;
        }
        if (!field || !value) {
            return message(400, "Invalid parameter");
        }
        writes_.push_back({method, request.target, request.body});
        *field = *value;
        return ScriptedResponse::json(200, "{}");
    }
    const auto kind = queryItem(query, "kind");
    if (kind == "info") {
        std::string info =
            "{\"filesize\":" + std::to_string(file.size) + ",\"protect\":" + jsonString(file.protect) +
            ",\"archive\":" + jsonString(file.archive) + ",\"rotate\":" + jsonString(file.rotate) +
            ",\"rating\":" + jsonString(file.rating) +
            ",\"lastmodifieddate\":" + jsonString(file.lastModified);
        if (file.playTime) {
            info += ",\"playtime\":" + std::to_string(*file.playTime);
        }
        return ScriptedResponse::json(200, info + "}");
    }
    if (kind == "thumbnail" || kind == "display" || kind == "embedded") {
        const std::string preview = options_.cardFolder + "/.previews/" + key + "." + *kind + ".jpg";
        if (!fs::is_regular_file(preview)) {
            return message(404, "Not found");
        }
        ScriptedResponse r;
        r.headers = {{"Content-Type", "image/jpeg"}};
        r.body = readText(preview);
        return r;
    }
    if (kind) {
        return message(400, "Invalid parameter");
    }
    const Download& shape = download_;
    const std::string path = "contents";
    const auto noticeLeaving = [this, path] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back(path);
        }
        changed_.notify_all();
    };
    const bool shaped = shape.only.empty() || shape.only == key;
    if (shaped && (shape.announcedLength || shape.endless)) {
        ScriptedResponse r;
        r.headers = {{"Content-Type", contentTypeOf(segments[2])}};
        r.generatedBodySize =
            shape.endless ? std::numeric_limits<std::uint64_t>::max() : *shape.announcedLength;
        r.generatedChunked = shape.endless;
        r.clientLeft = noticeLeaving;
        return r;
    }
    if ((!shape.bytesPerSecond && !shape.stallAfterHead && !shape.closeAfter) || !shaped) {
        return ScriptedResponse::rangedFile(request, file.diskPath, file.size, contentTypeOf(segments[2]));
    }
    ScriptedResponse r =
        ScriptedResponse::ranged(request, readText(file.diskPath), contentTypeOf(segments[2]));
    // The same answer at the pace asked for, under its own length.
    r.headers.emplace_back("Content-Length", std::to_string(r.body.size()));
    const std::string body = std::move(r.body);
    r.body.clear();
    const std::size_t sent =
        shape.closeAfter ? std::min<std::size_t>(*shape.closeAfter, body.size()) : body.size();
    r.stream.push_back({}); // even an empty body goes out as steps
    if (!shape.stallAfterHead) {
        // Tenths of a second's worth, each after a tenth of a second.
        const std::size_t step =
            shape.bytesPerSecond ? std::max<std::size_t>(1, shape.bytesPerSecond / 10) : sent;
        for (std::size_t at = 0; at < sent; at += step) {
            r.stream.push_back({.data = body.substr(at, std::min(step, sent - at)),
                                .delay = std::chrono::milliseconds(shape.bytesPerSecond && at ? 100 : 0)});
        }
    }
    if (shape.stallAfterHead) {
        r.ending = ScriptedResponse::Ending::holdOpen;
    } else if (shape.closeAfter && *shape.closeAfter < body.size()) {
        r.ending = ScriptedResponse::Ending::closeAbruptly;
    }
    r.clientLeft = noticeLeaving;
    return r;
}

} // namespace korvane::testing
