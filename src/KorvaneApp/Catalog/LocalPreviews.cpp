/*
 * Renders photo previews, keeps them as PNG files in one directory and recognises the URLs that
 * ask for them. A lookup builds a file name from the photo's id, modification time and variant; on
 * a miss the preview is rendered, stored through a rename and returned. The asynchronous methods
 * run this blocking work on the shared WorkerPool with their own copy of the cache. Nothing is
 * locked, so two simultaneous misses may both render, and the later rename wins. Files of a
 * photo's earlier modification times stay until its id is passed to remove.
 */
#include "KorvaneApp/Catalog/LocalPreviews.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace korvane {

namespace {

constexpr const char* noEmbeddedPreview = "This RAW file does not contain an embedded preview";
constexpr const char* noPreview = "No preview is available for this photo";

// Rounds halves upwards, also below zero: 1.5 gives 2 and -1.5 gives -1, where std::round would
// give -2. The result is part of the cache file names, so a change in rounding or formatting makes
// stored previews unreachable.
std::string roundedMilliseconds(double value) {
    if (std::isfinite(value)) {
        const double floor = std::floor(value);
        value = floor + (value - floor >= 0.5 ? 1 : 0);
    }
    return OrderedJSON::formatNumber(value);
}

int longSide(const Bitmap& bitmap) {
    return std::max(bitmap.width, bitmap.height);
}

// The bytes of the file, or none when it does not exist; any other failure throws.
std::optional<std::string> readIfExists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed open need not leave a telling errno behind, so access asks separately whether
        // the path exists.
        if (errno == ENOENT || ::access(path.c_str(), F_OK) != 0) {
            return std::nullopt;
        }
        throw std::system_error(errno, std::generic_category(), "could not read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes through a temporary file and a rename, so that a reader never sees half a preview.
void storeAtomically(const std::string& bytes, const std::string& directory, const std::string& path) {
    std::filesystem::create_directories(directory);
    // The process id and a new id keep apart the temporary files of workers or processes storing
    // the same preview at once. The file sits beside its target because a rename cannot cross file
    // systems.
    const std::string temporary = path + "." + std::to_string(::getpid()) + "." + newCatalogId() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::system_error(errno, std::generic_category(), "could not write " + temporary);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::system_error(error, "could not store " + path);
    }
}

// Takes versions 1 to 8 and the variant digits 8, 9, a and b, in either case. An accepted id
// consists of hex digits and hyphens alone, so it cannot bring a slash or a dot into a path.
bool isUUID(const std::string& id) {
    static const std::regex pattern(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$", std::regex::icase);
    return std::regex_match(id, pattern);
}

// One malformed escape rejects the whole text: "%41" gives "A", while "%4" and "%zz" give none. A
// plus sign stays a plus sign.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

} // namespace

// An embedded preview is good enough from half the wanted size on. For a limit of 2048, a 6000 x
// 4000 photo needs 1024 pixels on the long side; a 1600 x 1200 photo cannot fill the limit, so 800
// suffice. A size of 0 means unknown and the full limit counts.
bool embeddedPreviewServes(int previewLongSide, int pixelWidth, int pixelHeight, int maxPixelSize) {
    const int larger = std::max(pixelWidth, pixelHeight);
    const int wanted = larger > 0 && larger < maxPixelSize ? larger : maxPixelSize;
    return previewLongSide >= wanted / 2;
}

// The two kinds try their sources in opposite order. RAW files take the embedded preview first, if
// large enough, since developing the full image costs far more; other files render the full image
// and fall back to the embedded one, whatever its size.
Bitmap renderLocalPreview(const std::string& path, bool isRaw, int maxPixelSize) {
    if (!ImageSource::typeIdentifier(path)) {
        throw LocalCatalogError(noEmbeddedPreview);
    }
    if (isRaw) {
        const auto size = ImageSource::pixelSize(path).value_or(std::pair<int, int>{0, 0});
        if (auto embedded = ImageSource::thumbnail(path, maxPixelSize, ImageSource::Thumbnail::onlyIfAbsent);
            embedded && embeddedPreviewServes(longSide(*embedded), size.first, size.second, maxPixelSize)) {
            return *embedded;
        }
        // A RAW file whose embedded preview was missing or too small gets here. If this fails too,
        // the small preview is not used and the call throws.
        if (auto full = ImageSource::thumbnail(path, maxPixelSize, ImageSource::Thumbnail::always)) {
            return *full;
        }
        throw LocalCatalogError(noEmbeddedPreview);
    }
    if (auto full = ImageSource::thumbnail(path, maxPixelSize, ImageSource::Thumbnail::always)) {
        return *full;
    }
    if (auto embedded = ImageSource::thumbnail(path, maxPixelSize, ImageSource::Thumbnail::onlyIfAbsent)) {
        return *embedded;
    }
    throw LocalCatalogError(noEmbeddedPreview);
}

// Throws when encoding fails, so that callers never store or return an empty result.
std::string encodePNG(const Bitmap& image) {
    auto png = ImageSource::pngData(image);
    if (!png) {
        throw LocalCatalogError(noPreview);
    }
    return *png;
}

std::optional<Bitmap> decodeImage(std::string_view bytes) {
    return ImageSource::decode(bytes);
}

std::optional<LocalPreviewRequest> parseLocalPreviewRequest(const std::string& url,
                                                            const std::string& method) {
    const std::string verb = Text::asciiUppercased(method);
    if (verb != "GET" && verb != "HEAD") {
        return std::nullopt;
    }
    const std::string scheme = "korvane-local://";
    if (!url.starts_with(scheme)) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(url).substr(scheme.size());
    // The fragment goes first, so that a question mark after "#" is not taken for the start of a
    // query.
    const auto hashAt = rest.find('#');
    if (hashAt != std::string_view::npos) {
        rest = rest.substr(0, hashAt);
    }
    const auto queryAt = rest.find('?');
    const std::string_view beforeQuery = rest.substr(0, queryAt);
    const std::string_view query =
        queryAt == std::string_view::npos ? std::string_view() : rest.substr(queryAt + 1);
    const auto slash = beforeQuery.find('/');
    const std::string_view authority = beforeQuery.substr(0, slash);
    // No user or password, and the host exactly "preview".
    if (authority != "preview") {
        return std::nullopt;
    }
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : beforeQuery.substr(slash);
    // Everything after the first slash must be the id, so a further path segment or a trailing
    // slash fails the UUID test.
    auto id = percentDecoded(path.empty() ? path : path.substr(1));
    if (!id || !isUUID(*id)) {
        return std::nullopt;
    }
    LocalPreviewRequest request{*id, false};
    std::size_t at = 0;
    while (at <= query.size() && !query.empty()) {
        const auto end = query.find('&', at);
        const std::string_view item = query.substr(at, end == std::string_view::npos ? query.npos : end - at);
        const auto equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        // The first "size" item decides and ends the search: "size=grid&size=detail" asks for the
        // grid size, as does "size" without a value. Names and values are compared without
        // percent-decoding.
        if (name == "size") {
            request.detail = equals != std::string_view::npos && item.substr(equals + 1) == "detail";
            break;
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return request;
}

// The id has to come first and be followed by a hyphen, because removeNow finds a photo's files by
// that prefix. The modification time gives an edited photo a new name and thus a fresh preview.
std::string LocalPreviewCache::fileName(const LocalPreviewSource& source, int size) {
    return source.id + "-" + roundedMilliseconds(source.modifiedAtMs) + "-" + std::to_string(size) + ".png";
}

// The orientation is part of the name, so a photo whose orientation changes gets a new file. The
// 2048 is a literal and does not follow detailSize.
std::string LocalPreviewCache::uprightFileName(const LocalPreviewSource& source, int orientation) {
    return source.id + "-" + roundedMilliseconds(source.modifiedAtMs) + "-2048-upright-" +
           std::to_string(orientation) + ".png";
}

Bitmap LocalPreviewCache::imageNow(const LocalPreviewSource& source, bool detail) const {
    const int size = detail ? detailSize : gridSize;
    const std::string path = directory + "/" + fileName(source, size);
    if (auto bytes = readIfExists(path)) {
        if (auto image = decodeImage(*bytes)) {
            return *image;
        }
        // A broken file would fail every later request alike: drop it and render anew.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // A cancelled request stops here, before the costly rendering; a stored preview is returned
    // without this check.
    checkCancellation();
    Bitmap image = render(source.canonicalPath, source.isRaw, size);
    // Storing comes before the return, so a failed write makes the whole request fail.
    storeAtomically(encodePNG(image), directory, path);
    return image;
}

// The worker's lambda holds copies of the cache and the source, so it does not depend on this
// object while it runs.
Async<Bitmap> LocalPreviewCache::image(LocalPreviewSource source, bool detail) const {
    LocalPreviewCache cache = *this;
    co_return co_await WorkerPool::shared().run(
        [cache, source, detail] { return cache.imageNow(source, detail); });
}

Async<std::string> LocalPreviewCache::uprightPNG(LocalPreviewSource source, int orientation) const {
    LocalPreviewCache cache = *this;
    co_return co_await WorkerPool::shared().run([cache, source, orientation] {
        const std::string path = cache.directory + "/" + uprightFileName(source, orientation);
        // Stored bytes go back as they are, without the decoding check that imageNow makes.
        if (auto bytes = readIfExists(path)) {
            return *bytes;
        }
        // The turn is applied to the rendered detail size and not to the full photo, which keeps
        // it cheap.
        Bitmap upright =
            ImageFile::upright(cache.render(source.canonicalPath, source.isRaw, detailSize), orientation);
        std::string png = encodePNG(upright);
        storeAtomically(png, cache.directory, path);
        return png;
    });
}

// The prefix covers each size, modification time and upright variant of a photo. A directory that
// cannot be opened, for instance because nothing has been stored yet, ends the call quietly, and a
// file that cannot be deleted does not stop the sweep.
void LocalPreviewCache::removeNow(const std::vector<std::string>& ids) const {
    if (ids.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) {
        return;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            return;
        }
        const std::string name = it->path().filename().string();
        for (const std::string& id : ids) {
            if (name.starts_with(id + "-")) {
                std::error_code ignored;
                std::filesystem::remove(it->path(), ignored);
                break;
            }
        }
    }
}

Async<void> LocalPreviewCache::remove(std::vector<std::string> ids) const {
    LocalPreviewCache cache = *this;
    co_await WorkerPool::shared().run([cache, ids = std::move(ids)] { cache.removeNow(ids); });
}

} // namespace korvane
