/*
 * Builds the counted and quoted phrases of the presenter; the media phrase is put together from
 * countNoun, which fixes how a number and its noun are joined.
 */
#include "KorvaneTransfer/presentation/UploadPresenterCounts.h"

#include "KorvaneTransfer/presentation/UploadText.h"

namespace korvane::UploadPresenter {

std::string number(std::int64_t value, const Text::Locale& locale) {
    return locale.groupedInteger(value);
}

std::string countNoun(std::int64_t count, std::string_view noun, const Text::Locale& locale) {
    return UploadText::count(count, noun, std::nullopt, locale);
}

std::string mediaCount(std::int64_t photos, std::int64_t videos, const Text::Locale& locale) {
    // Photos are left out only when there are videos to name instead; with neither, the last
    // return still gives a count of zero photos.
    if (photos == 0 && videos > 0) {
        return countNoun(videos, "video", locale);
    }
    if (videos > 0) {
        return countNoun(photos, "photo", locale) + " and " + countNoun(videos, "video", locale);
    }
    return countNoun(photos, "photo", locale);
}

std::string quotedName(std::string_view name, std::int64_t limit) {
    // The quotes are added after the cut, so the limit applies to the name alone.
    return "\u201c" + UploadText::truncateMiddle(name, limit) + "\u201d";
}

} // namespace korvane::UploadPresenter
