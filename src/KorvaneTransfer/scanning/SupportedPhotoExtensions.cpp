#include "KorvaneTransfer/scanning/SupportedPhotoExtensions.h"

namespace korvane {

const std::vector<std::string>& supportedPhotoExtensions() {
    static const std::vector<std::string> extensions{
        "jpg", "jpeg", "png", "webp", "gif", "tif", "tiff", "heic", "heif", "bmp", "avif",
        "cr2", "cr3",  "nef", "arw",  "dng", "raf", "orf",  "pef",  "rw2",  "srw", "x3f"};
    return extensions;
}

bool isSupportedPhotoExtension(std::string_view extension) {
    static const std::set<std::string, std::less<>> set(supportedPhotoExtensions().begin(),
                                                        supportedPhotoExtensions().end());
    return set.contains(extension);
}

} // namespace korvane
