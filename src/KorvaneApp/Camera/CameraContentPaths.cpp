#include "KorvaneApp/Camera/CameraContentPaths.h"

#include "Crypto/Crypto.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "Networking/URLComponents.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace korvane {
namespace {

constexpr std::array<std::string_view, 4> movieTypes{"MP4", "MOV", "CRM", "MXF"};
constexpr std::array<std::string_view, 6> photoTypes{"JPG", "JPEG", "HIF", "HEIF", "CR2", "CR3"};
constexpr std::array<std::string_view, 2> reelFolders{"XFVC", "CRM"};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& set, std::string_view text) {
    return std::find(set.begin(), set.end(), text) != set.end();
}

// The text with every "%XX" read as its byte; none for a "%" without two hexadecimal digits or
// bytes that are not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const std::optional<std::string> byte = Crypto::hexDecoded(text.substr(i + 1, 2));
        if (!byte) {
            return std::nullopt;
        }
        out += *byte;
        i += 2;
    }
    if (!Text::isValidUTF8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string decodedOrAsIs(std::string_view text) {
    if (auto decoded = percentDecoded(text)) {
        return std::move(*decoded);
    }
    return std::string(text);
}

} // namespace

std::string_view pictureKindWord(CameraPictureKind kind) noexcept {
    return kind == CameraPictureKind::display ? "display" : "thumbnail";
}

CameraContentLocation CameraContentLocator::parse(std::string_view contentId) {
    const auto parts = contentPathComponents(decodedOrAsIs(contentId));
    if (parts.size() == 3) {
        return {.directory = {.storage = parts[0], .folder = std::nullopt, .directory = parts[1]},
                .file = parts[2]};
    }
    if (parts.size() == 4) {
        return {.directory = {.storage = parts[0], .folder = parts[1], .directory = parts[2]},
                .file = parts[3]};
    }
    throw CameraServiceError::invalidRequest(cameraMessages::fileNotOnCamera);
}

std::vector<std::string> contentPathComponents(std::string_view text) {
    std::string path(text);
    if (auto url = URLComponents::parse(text); url && !url->scheme.empty()) {
        path = url->path;
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            pieces.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto at = std::find(pieces.begin(), pieces.end(), "contents");
    if (at == pieces.end()) {
        return {};
    }
    return {at + 1, pieces.end()};
}

std::string contentName(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string contentIdentifier(std::string_view path) {
    // Ill-formed UTF-8 comes back unchanged, which is the identifier then.
    return IdentifierText::uriComponentEncoded(path);
}

std::pair<std::optional<std::string>, std::string> splitDirectoryId(std::string_view id) {
    const auto slash = id.find('/');
    if (slash == std::string_view::npos) {
        return {std::nullopt, std::string(id)};
    }
    return {std::string(id.substr(0, slash)), std::string(id.substr(slash + 1))};
}

std::optional<int> contentAPIVersion(std::string_view contentId) {
    const std::string text = decodedOrAsIs(contentId);
    constexpr std::string_view head = "/ccapi/ver";
    constexpr std::string_view tail = "/contents/";
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const std::size_t digits = at + head.size();
        std::size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end == digits || text.compare(end, tail.size(), tail) != 0) {
            continue;
        }
        int version = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + digits, text.data() + end, version);
        if (ec != std::errc() || ptr != text.data() + end) {
            return std::nullopt;
        }
        return version;
    }
    return std::nullopt;
}

std::string contentFileType(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    return Text::asciiUppercased(fileName.substr(dot + 1));
}

bool isMovieFileType(std::string_view type) noexcept {
    return contains(movieTypes, type);
}

bool isPhotoFileType(std::string_view type) noexcept {
    return contains(photoTypes, type);
}

CameraMediaKind mediaKind(std::string_view fileName) {
    return isMovieFileType(contentFileType(fileName)) ? CameraMediaKind::movie : CameraMediaKind::photo;
}

CameraMediaKind contentMediaKind(std::string_view contentId) {
    return mediaKind(decodedOrAsIs(contentId));
}

std::vector<CCAPIContentDataKind> previewKinds(std::string_view fileName) {
    using K = CCAPIContentDataKind;
    const std::string type = contentFileType(fileName);
    if (isMovieFileType(type)) {
        return {K::thumbnail};
    }
    if (type == "CR3") {
        return {K::embedded, K::thumbnail};
    }
    if (type == "CR2") {
        return {K::display, K::embedded, K::thumbnail};
    }
    if (type == "HIF" || type == "HEIF") {
        return {K::thumbnail};
    }
    return {K::display, K::main, K::thumbnail};
}

bool isDisplayableImage(std::string_view bytes) noexcept {
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 12));
    if (head.size() == 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WEBP") {
        return true;
    }
    return head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG") || head.starts_with("GIF8");
}

std::optional<CameraAlbumDirectory> albumDirectory(std::string_view path) {
    const auto parts = contentPathComponents(path);
    if (parts.size() == 2) {
        return CameraAlbumDirectory{.id = parts[1], .name = parts[1], .movieReel = false};
    }
    if (parts.size() == 3) {
        return CameraAlbumDirectory{.id = parts[1].empty() ? parts[2] : parts[1] + "/" + parts[2],
                                    .name = parts[2],
                                    .movieReel = contains(reelFolders, Text::asciiUppercased(parts[1]))};
    }
    return std::nullopt;
}

} // namespace korvane
