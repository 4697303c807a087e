// Where a request goes: its digest checked, an override answering in the endpoint's place, or the
// endpoint of the listings that answers it; and the listings themselves.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"

#include <algorithm>
#include <charconv>

namespace korvane::testing {

using namespace cameraemulator;

namespace {

// What the camera's own CA certificate read answers.
const std::string caCertificatePEM = "-----BEGIN CERTIFICATE-----\nMIIBemulated\n-----END CERTIFICATE-----\n";

// Where a request under "/ccapi" goes: the listing, one of the endpoints listed (its version and
// the path's segments after it), or nowhere.
struct CameraRoute {
    // Kind::endpoint is the one outcome for which cameraRouteOf fills the three members below; for
    // the others they keep their defaults.
    enum class Kind { listing, endpoint, notFound, notAllowed };
    Kind kind = Kind::notFound;
    // Points into the vector given to cameraRouteOf, so it dangles once that vector grows.
    // ownAnswer holds mutex_ for as long as it uses the route, and the offer methods take the same
    // lock before they append.
    const CameraEmulator::Endpoint* endpoint = nullptr;
    std::string version;
    // Still begins with the endpoint's own suffix: "/ccapi/ver110/contents/sd/100EMU" leaves
    // {"contents", "sd", "100EMU"}.
    std::vector<std::string> segments;
};

// The path is settled before the method, so an unknown path is notFound whatever the method, and
// notAllowed means that the path exists.
CameraRoute cameraRouteOf(const std::string& method, std::string_view path,
                          const std::vector<CameraEmulator::Endpoint>& endpoints) {
    using Kind = CameraRoute::Kind;
    if (path == "/ccapi" || path == "/ccapi/") {
        return {.kind = method == "GET" ? Kind::listing : Kind::notAllowed};
    }
    if (!path.starts_with("/ccapi/")) {
        return {};
    }
    // Seven characters are the length of "/ccapi/", so the first segment is the version.
    auto segments = split(path.substr(7), '/');
    if (segments.empty()) {
        return {};
    }
    const std::string version = segments.front();
    segments.erase(segments.begin());
    // A version exists only through the endpoints listed under it. This is checked before
    // "topurlfordev", which therefore answers under any listed version but not under an unknown
    // one.
    const bool versionListed =
        std::any_of(endpoints.begin(), endpoints.end(),
                    [&](const CameraEmulator::Endpoint& e) { return e.version == version; });
    if (!versionListed) {
        return {};
    }
    std::string rest;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        rest += (i ? "/" : "") + segments[i];
    }
    // Leads to the same listing as the root, with the endpoints of all versions and not just the
    // one asked for.
    if (rest == "topurlfordev") {
        return {.kind = method == "GET" ? Kind::listing : Kind::notAllowed};
    }
    const CameraEmulator::Endpoint* endpoint = nullptr;
    // The loop runs to the end, so of two entries with the same version and suffix the later one
    // decides which methods are allowed.
    for (const auto& e : endpoints) {
        // The suffix must match whole, except that "contents" also covers everything beneath it.
        // The slash in the comparison keeps a name such as "contentsold" out.
        if (e.version == version &&
            (rest == e.suffix || (e.suffix == "contents" && rest.starts_with("contents/")))) {
            endpoint = &e;
        }
    }
    if (!endpoint) {
        return {};
    }
    // A method other than these four, HEAD for instance, matches none of the terms and ends as
    // notAllowed.
    const bool allowed = (method == "GET" && endpoint->get) || (method == "POST" && endpoint->post) ||
                         (method == "PUT" && endpoint->put) || (method == "DELETE" && endpoint->del);
    if (!allowed) {
        return {.kind = Kind::notAllowed};
    }
    return {
        .kind = Kind::endpoint, .endpoint = endpoint, .version = version, .segments = std::move(segments)};
}

// An offered setting read, or changed by a PUT naming one of its choices (kept among the writes);
// any other write is refused.
ScriptedResponse offeredSettingAnswer(const RecordedRequest& request, std::string& value,
                                      const std::vector<std::string>& ability,
                                      std::vector<CameraEmulator::Write>& writes) {
    const std::string& method = request.method;
    if (method != "GET") {
        const auto asked = stringMember(request.body, "value");
        // With an empty ability no value can be found, so a setting offered without choices can be
        // read but every PUT to it is refused.
        if (method != "PUT" || !asked || std::find(ability.begin(), ability.end(), *asked) == ability.end()) {
            return message(400, "Invalid parameter");
        }
        // value refers to the caller's stored setting, so later reads see the change. ownAnswer
        // calls this with mutex_ held.
        value = *asked;
        writes.push_back({method, request.target, request.body});
    }
    return ScriptedResponse::json(200, settingObject(value, ability));
}

} // namespace

// The key is the path without its query, as answer looks it up. A second override for the same
// path replaces the first, along with what was left of its count.
void CameraEmulator::override(const std::string& path, Override answer) {
    std::lock_guard lock(mutex_);
    overrides_[path] = std::move(answer);
}

void CameraEmulator::clearOverride(const std::string& path) {
    std::lock_guard lock(mutex_);
    overrides_.erase(path);
}

// Takes no lock itself and relies on ownAnswer holding mutex_. The map puts the versions in string
// order, while the endpoints within a version keep the order in which they were added.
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

// Compares the versions as numbers, because as strings "ver90" would rank above "ver110". The
// result is empty when no endpoint has the suffix.
std::string CameraEmulator::versionOf(const std::string& suffix) const {
    // "ver110" → 110; a key without a number after "ver" ranks lowest.
    const auto number = [](const std::string& version) {
        long long n = -1;
        if (version.size() > 3) {
            // from_chars leaves n untouched when no digit follows, which is how -1 survives as the
            // lowest rank.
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

// The steps are ordered: digest, then override, then the endpoint, then the event. mutex_ is taken
// only in short blocks here, because ownAnswer locks it for itself.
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
    // A refused request returns from this block before the overrides are looked at, so it uses up
    // none of an override's times.
    if (authenticate) {
        auto verdict =
            digest_.verify(request.method, request.target, request.body, request.header("Authorization"));
        if (!verdict.accepted) {
            auto refused = message(401, "Unauthorized");
            // An unchallenged verifier gives an empty challenge, and the 401 then goes out without
            // the header.
            if (!verdict.challenge.empty()) {
                refused.headers.emplace_back("WWW-Authenticate", verdict.challenge);
            }
            return refused;
        }
    }

    // A copy, so that the entry can be erased and the answer built after the lock is released.
    std::optional<Override> replaced;
    {
        std::lock_guard lock(mutex_);
        if (auto it = overrides_.find(path); it != overrides_.end()) {
            replaced = it->second;
            // Counts down in the stored entry and not in the copy. With times at 2 the first
            // request leaves 1, the second reaches 0 and removes the entry, yet is still answered
            // from its copy. Without times the override stays until clearOverride.
            if (it->second.times && --*it->second.times == 0) {
                overrides_.erase(it);
            }
        }
    }
    // Filled by ownAnswer when a shot was taken, and pushed here once ownAnswer has let go of
    // mutex_.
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
        // With a body of its own the override keeps the endpoint from running at all: no write is
        // kept and no shot is taken. Without one the endpoint runs with all its effects and only
        // the status is exchanged.
        if (replaced->body) {
            out = ScriptedResponse::json(replaced->status, *replaced->body);
        } else {
            out = ownAnswer(request, path, query, event);
            out.status = replaced->status;
        }
        // A scripted 401 carries a challenge under a fresh nonce, like a real refusal, so the
        // client has something to sign its next attempt with.
        if (replaced->status == 401) {
            if (auto challenge = digest_.challenge(); !challenge.empty()) {
                out.headers.emplace_back("WWW-Authenticate", challenge);
            }
        }
        break;
    case Override::Kind::badJSON:
        // The default body is JSON that breaks off inside a string; the status is still the
        // override's.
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
    // Delay and gate apply to every kind of override, including those that send no HTTP answer.
    out.delay = replaced->delay;
    out.gate = replaced->gate;
    // A shot answered with another status still lands on the card, and says so.
    if (event) {
        pushEvent(std::move(*event));
    }
    return out;
}

// Holds mutex_ throughout, so that listing, shootingSettings, opticalFinderLayout and shoot can
// work on the shared state without locking. The checks go from the particular to the general, and
// whatever none of them claims reaches the plain store at the end.
ScriptedResponse CameraEmulator::ownAnswer(const RecordedRequest& request, std::string_view path,
                                           std::string_view query, std::optional<std::string>& event) {
    std::lock_guard lock(mutex_);
    const CameraRoute route = cameraRouteOf(request.method, path, endpoints_);
    switch (route.kind) {
    case CameraRoute::Kind::listing:
        return ScriptedResponse::json(200, listing());
    case CameraRoute::Kind::notFound:
        return message(404, "Not found");
    case CameraRoute::Kind::notAllowed:
        return message(405, "Method not allowed");
    case CameraRoute::Kind::endpoint:
        break;
    }
    const Endpoint* endpoint = route.endpoint;
    const std::string& method = request.method;
    // Drops the leading "contents", so {"contents", "sd", "100EMU"} is passed on as {"sd",
    // "100EMU"}. The route matched on that segment, so it is there to be skipped; a request for
    // "contents" alone passes an empty list.
    if (endpoint->suffix == "contents") {
        return contents(request, route.version, {route.segments.begin() + 1, route.segments.end()}, query);
    }
    // Only reads are taken here. Another allowed method on a live view endpoint goes on down and
    // is kept as a write.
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
    // Empty for everything but the two layouts, so the viewfinder's settings go on to the lookup
    // in offered_ below.
    if (auto layout = opticalFinderLayout(endpoint->suffix)) {
        return ScriptedResponse::json(200, *layout);
    }
    if (auto offered = offered_.find(endpoint->suffix); offered != offered_.end()) {
        return offeredSettingAnswer(request, offered->second.value, offered->second.ability, writes_);
    }
    // The plain button fires whatever the body says, the manual one only on "full_press". Its
    // other actions are kept by the store below and take no picture.
    if (shutter_ && method == "POST" &&
        (endpoint->suffix == "shooting/control/shutterbutton" ||
         (endpoint->suffix == "shooting/control/shutterbutton/manual" &&
          stringMember(request.body, "action") == "full_press"))) {
        // shoot takes the first storage and the first picture without checking, so both must exist
        // before it is called.
        if (storages_.empty() || (liveView_.pictures.empty() && cardPictures_.empty())) {
            return message(503, "Device busy");
        }
        writes_.push_back({method, request.target, request.body});
        event = shoot();
        return ScriptedResponse::json(200, "{}");
    }
    // Any other endpoint keeps what was last written to it and answers it back.
    if (method == "GET") {
        // Until something has been written the endpoint answers an empty object.
        auto it = storedSettings_.find(endpoint->suffix);
        return ScriptedResponse::json(200, it == storedSettings_.end() ? "{}" : it->second);
    }
    writes_.push_back({method, request.target, request.body});
    // The body is kept exactly as it came, without a check that it is JSON, and the next GET
    // returns it with status 200.
    storedSettings_[endpoint->suffix] = request.body;
    return ScriptedResponse::json(200, "{}");
}

} // namespace korvane::testing
