// The settings the camera offers with their choices: the body's own, the shooting settings of
// manual mode and the optical viewfinder's autofocus with the layout of its frames and areas.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"

#include <algorithm>

namespace korvane::testing {

using namespace cameraemulator;

namespace {

constexpr const char* finderPrefix = "shooting/opticalfinder/";

// One frame or area of the viewfinder as the camera writes it.
std::string finderFrame(bool selected, int x, int y, int width, int height) {
    // The selection is written as the number 1 or 0, unlike the true and false of the endpoint
    // listing.
    return "{\"select\":" + std::to_string(selected ? 1 : 0) + ",\"x\":" + std::to_string(x) +
           ",\"y\":" + std::to_string(y) + ",\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) + "}";
}

} // namespace

// Locks mutex_ itself, so the methods that offer whole groups call it before they take the lock.
// Offering a suffix again replaces its value and choices without listing it twice.
void CameraEmulator::offerSetting(const std::string& suffix, std::string value,
                                  std::vector<std::string> ability) {
    std::lock_guard lock(mutex_);
    const bool listed = std::any_of(endpoints_.begin(), endpoints_.end(), [&](const Endpoint& e) {
        return e.version == "ver100" && e.suffix == suffix;
    });
    if (!listed) {
        endpoints_.push_back({.version = "ver100", .suffix = suffix, .get = true, .put = true});
    }
    // Keyed by the suffix alone: if the same suffix is also listed under another version, both
    // read and change this one setting.
    offered_[suffix] = {std::move(value), std::move(ability)};
}

void CameraEmulator::offerShootingSettings() {
    struct Setting {
        const char* key;
        const char* value;
        std::vector<std::string> ability;
    };
    // Each value is one of its own choices, except for the mode dial, which has none and so
    // refuses every PUT.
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
    // Taken only after the loop, because offerSetting locks the same mutex on each call.
    std::lock_guard lock(mutex_);
    shootingSettings_ = true;
    // The bare path answers all the settings in one object; ownAnswer does so only while
    // shootingSettings_ is set.
    endpoints_.push_back({.version = "ver100", .suffix = "shooting/settings"});
}

// Built anew from offered_ on each read, so it shows what earlier PUTs changed. The caller holds
// mutex_.
std::string CameraEmulator::shootingSettings() const {
    constexpr std::string_view prefix = "shooting/settings/";
    std::string out;
    for (const auto& [suffix, setting] : offered_) {
        // Takes direct children only: "shooting/settings/tv" becomes the key "tv", while a suffix
        // with a further slash after the prefix is left out.
        if (!suffix.starts_with(prefix) || suffix.find('/', prefix.size()) != std::string::npos) {
            continue;
        }
        out += (out.empty() ? "" : ",") + jsonString(suffix.substr(prefix.size())) + ":" +
               settingObject(setting.value, setting.ability);
    }
    return "{" + out + "}";
}

void CameraEmulator::offerOpticalFinder() {
    offerSetting(std::string(finderPrefix) + "afareaselectionmode", "1point",
                 {"spot", "1point", "zone", "large_zone", "auto"});
    // Frame 5 is the middle one of the nine that opticalFinderLayout lays out.
    offerSetting(std::string(finderPrefix) + "afareaselection", "5",
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    std::lock_guard lock(mutex_);
    opticalFinder_ = true;
    // These two are listed but not put into offered_, since their content is computed from the two
    // settings above.
    for (const char* name : {"afframeinformation", "afareainformation"}) {
        endpoints_.push_back({.version = "ver100", .suffix = std::string(finderPrefix) + name});
    }
}

// Called with mutex_ held. Returns nullopt when the viewfinder was not offered or the suffix is
// not one of the two layouts, which lets ownAnswer try its next check.
std::optional<std::string> CameraEmulator::opticalFinderLayout(const std::string& suffix) const {
    if (!opticalFinder_ || !suffix.starts_with(finderPrefix)) {
        return std::nullopt;
    }
    // Reads the current value each time, so a PUT to either selection setting shows in the next
    // layout read.
    const auto offered = [&](const char* name) {
        auto found = offered_.find(std::string(finderPrefix) + name);
        return found == offered_.end() ? std::string() : found->second.value;
    };
    const std::string visible = R"("visible":{"x":0,"y":0,"width":6000,"height":4000})";
    const std::string name = suffix.substr(std::string_view(finderPrefix).size());
    if (name == "afframeinformation") {
        const std::string chosen = offered("afareaselection");
        std::string frames;
        // Three columns and three rows, numbered along the rows. For i = 4 the id is "5", with x =
        // 1350 + 1 * 1500 = 2850 and y = 850 + 1 * 1000 = 1850; at 300 by 300 its middle is (3000,
        // 2000), the centre of the visible area.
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
            // The areas share a band 3600 wide that starts at x = 1200. Three zones step by 3600 /
            // 3 = 1200, which is also their width, so they stand at 1200, 2400 and 3600 without
            // gaps. The width passed in has to equal 3600 / across for this to hold.
            for (int i = 0; i < across; ++i) {
                // The selection belongs to the mode and not to one area: in "zone" all three zones
                // are marked, and in "spot" or "1point" nothing here is.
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

} // namespace korvane::testing
