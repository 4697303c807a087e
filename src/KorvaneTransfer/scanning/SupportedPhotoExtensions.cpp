/*
 * Joins the image and raw extension lists once, on first use, and answers membership from a set
 * built out of that list.
 */
#include "KorvaneTransfer/scanning/SupportedPhotoExtensions.h"

#include "KorvaneCore/upload/UploadUtilities.h"

namespace korvane {

const std::vector<std::string>& supportedPhotoExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all = UploadConstants::imageExtensionList();
        const auto& raw = UploadConstants::rawExtensionList();
        all.insert(all.end(), raw.begin(), raw.end());
        return all;
    }();
    return extensions;
}

bool isSupportedPhotoExtension(std::string_view extension) {
    // The transparent comparator looks up a string_view without a temporary string. Matching is
    // exact, so callers lower-case first.
    static const std::set<std::string, std::less<>> set(supportedPhotoExtensions().begin(),
                                                        supportedPhotoExtensions().end());
    return set.contains(extension);
}

} // namespace korvane
