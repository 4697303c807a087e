/*
 * Holds the stateless text rules of camera discovery: building the search datagram, reading an
 * answer's headers and turning a device description into a found camera. An answer passes through
 * the header parser, the service check and the host check before its description is fetched; the
 * description's text then yields the address, port and name. Descriptions are searched with
 * regular expressions, not parsed as XML, and unusable input gives false or no value.
 */
#include "KorvaneApp/Camera/CameraSSDPRules.h"

#include "Networking/URLComponents.h"
#include "Text/ASCIICase.h"
#include "Text/Regex.h"
#include "Text/Text.h"

namespace korvane {

namespace {

// The first capture of the first match of `pattern` in the text, without case.
class FirstCapture {
public:
    // The match is tied to the start of the text, so the lazy ".*?" skips ahead to the first
    // occurrence, and "(?s)" lets it cross line feeds. The added group captures nothing, which
    // keeps the pattern's own first capture at index 1.
    explicit FirstCapture(std::string_view pattern)
        : regex_("(?s).*?(?:" + std::string(pattern) + ")", Text::Regex::Options{.caseInsensitive = true}) {}

    std::optional<std::string> operator()(std::string_view text) const {
        auto groups = regex_.matchAtStart(text);
        if (!groups || groups->size() < 2) {
            return std::nullopt;
        }
        return (*groups)[1];
    }

private:
    Text::Regex regex_;
};

} // namespace

// The empty line at the end closes the header block, and "MX: 3" lets devices spread their answers
// over up to 3 seconds.
std::string cameraSSDPSearchMessage() {
    return "M-SEARCH * HTTP/1.1\r\n"
           "HOST: 239.255.255.250:" +
           std::to_string(1900) +
           "\r\n"
           "MAN: \"ssdp:discover\"\r\n"
           "MX: 3\r\n"
           "ST: urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1\r\n"
           "\r\n";
}

// Accepts lines ending in CRLF or a bare line feed. Lines without a colon, such as the status
// line, are skipped; a repeated header keeps its last value.
SSDPHeaders parseSSDPHeaders(std::string_view text) {
    SSDPHeaders headers;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed must consume the rest: npos + 1 wraps to 0, which would
        // remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Splitting at the first colon leaves those inside a location URL in the value.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string name = Text::asciiLowercased(Text::trimmingBytes(line.substr(0, colon), " \t"));
        const std::string_view value = Text::trimmingBytes(line.substr(colon + 1), " \t");
        if (name == "st") {
            headers.st = std::string(value);
        } else if (name == "location") {
            headers.location = std::string(value);
        }
    }
    return headers;
}

// True guarantees a non-empty location, which CameraSSDPDiscovery::receive relies on when it
// dereferences it.
bool isCameraControlAnswer(const SSDPHeaders& headers) {
    if (!headers.location || headers.location->empty()) {
        return false;
    }
    // A missing or empty search target is let through, leaving the description to decide.
    if (headers.st && !headers.st->empty()) {
        return headers.st->find("CameraControlAPIService") != std::string::npos;
    }
    return true;
}

CameraDeviceDescription parseDeviceDescription(std::string_view text) {
    // Tolerates a namespace prefix or attributes in the tag, and leaves white space around the
    // address out of the capture.
    static const FirstCapture accessElement(R"(<[^>]*accessURL[^>]*>\s*([^<\s]+)\s*</)");
    static const FirstCapture bareURL(R"((https?://[^\s<"]+/ccapi/?))");
    static const FirstCapture friendlyName(R"(<friendlyName>\s*([^<]+?)\s*</friendlyName>)");
    static const FirstCapture modelName(R"(<modelName>\s*([^<]+?)\s*</modelName>)");
    CameraDeviceDescription description;
    description.accessURL = accessElement(text);
    // Without such an element, the first web address in the text that reaches "/ccapi" is taken.
    if (!description.accessURL) {
        description.accessURL = bareURL(text);
    }
    description.name = friendlyName(text);
    if (!description.name) {
        description.name = modelName(text);
    }
    return description;
}

std::optional<FoundCamera> foundCameraFromDescription(std::string_view text) {
    const CameraDeviceDescription description = parseDeviceDescription(text);
    if (!description.accessURL) {
        return std::nullopt;
    }
    const auto url = URLComponents::parse(*description.accessURL);
    if (!url) {
        return std::nullopt;
    }
    bool useTLS = false;
    int port = 0;
    if (url->scheme == "https") {
        useTLS = true;
        port = 443;
    } else if (url->scheme == "http") {
        // Applies when the URL names no port: plain HTTP falls back to 8080, not 80, while an
        // explicit port replaces either default below.
        port = 8080;
    } else {
        return std::nullopt;
    }
    if (url->host.empty()) {
        return std::nullopt;
    }
    if (url->port) {
        port = *url->port;
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    // A description without a name still gives a camera, with no model.
    return FoundCamera{.host = url->host, .port = port, .useTLS = useTLS, .model = description.name};
}

// Compares text without resolving names, so a host name never equals a numeric address. The
// empty-address test keeps a URL without a host from matching an unknown sender.
bool urlNamesHost(std::string_view url, std::string_view address) {
    const auto components = URLComponents::parse(url);
    return components && !address.empty() && components->host == address;
}

} // namespace korvane
