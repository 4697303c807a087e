#pragma once

#include "Concurrency/Async.h"
#include "Imaging/Bitmap.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What every preview of a photo is made from.
struct LocalPreviewSource {
    std::string id;
    std::string canonicalPath;
    double modifiedAtMs = 0;
    bool isRaw = false;
};

// A picture whose longer side is at most `maxPixelSize`, as the camera recorded it (not turned
// upright). A RAW file gives its embedded preview when that is at least half the wanted size,
// else its developed sensor data. Blocks. Throws LocalCatalogError.
Bitmap renderLocalPreview(const std::string& path, bool isRaw, int maxPixelSize);

// Whether a RAW file's embedded preview of `previewLongSide` pixels serves a request for
// `maxPixelSize`, for a picture of the given size (0 when not known).
bool embeddedPreviewServes(int previewLongSide, int pixelWidth, int pixelHeight, int maxPixelSize);

// PNG bytes; throws LocalCatalogError "No preview is available for this photo".
std::string encodePNG(const Bitmap& image);
std::optional<Bitmap> decodeImage(std::string_view bytes);

// The photo id and whether the detail size is asked, of "korvane-local://preview/<id>?size=…";
// none for anything else.
struct LocalPreviewRequest {
    std::string id;
    bool detail = false;
};
std::optional<LocalPreviewRequest> parseLocalPreviewRequest(const std::string& url,
                                                            const std::string& method);

// Rendered previews as PNG files in one folder, named by photo id, modification time and size:
// a changed file misses the cache without any bookkeeping.
struct LocalPreviewCache {
    std::string directory;
    std::function<Bitmap(const std::string& path, bool isRaw, int maxPixelSize)> render;

    static constexpr int gridSize = 512;
    static constexpr int detailSize = 2048;

    static std::string fileName(const LocalPreviewSource& source, int size);
    static std::string uprightFileName(const LocalPreviewSource& source, int orientation);

    // The grid or detail picture: the cached file, else rendered and stored. A cached file that
    // does not decode is removed and rendered once more. On a worker thread.
    Async<Bitmap> image(LocalPreviewSource source, bool detail) const;
    Async<std::string> uprightPNG(LocalPreviewSource source, int orientation) const;
    // Deletes every cached file of those photos; never fails.
    Async<void> remove(std::vector<std::string> ids) const;

    // Blocking forms of the above, for callers on a worker.
    Bitmap imageNow(const LocalPreviewSource& source, bool detail) const;
    void removeNow(const std::vector<std::string>& ids) const;
};

} // namespace korvane
