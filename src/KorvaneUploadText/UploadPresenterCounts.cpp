/*
 * Puts counts and file names into the words the upload pages show. Grouped numbers come from the
 * locale, and the sentences build on the two basic helpers for a number and a number with its
 * noun. Both media counts share one template that chooses the parts, while the callable each
 * passes in decides how a number is written.
 */
#include "KorvaneUploadText/UploadPresenterCounts.h"

#include "KorvaneUploadText/UploadText.h"

namespace korvane::UploadPresenter {

std::string number(std::int64_t value, const Text::Locale& locale) {
    return locale.groupedInteger(value);
}

std::string countNoun(std::int64_t count, std::string_view noun, const Text::Locale& locale) {
    return UploadText::count(count, noun, std::nullopt, locale);
}

std::string cannotUploadCount(std::int64_t cannot, std::int64_t inHiddenFolders, std::string_view noun,
                              const Text::Locale& locale) {
    const auto counted = [&](std::int64_t count) {
        return noun.empty() ? number(count, locale) : countNoun(count, noun, locale);
    };
    // Requiring more than 0 keeps a count of 0 refused files, 0 of them hidden, out of the
    // hidden-folder wording.
    if (inHiddenFolders > 0 && inHiddenFolders == cannot) {
        return counted(cannot) + " in hidden folders can\u2019t be uploaded";
    }
    std::string text = counted(cannot) + " can\u2019t be uploaded";
    if (inHiddenFolders > 0) {
        text += " (" + number(inHiddenFolders, locale) + " in hidden folders)";
    }
    return text;
}

std::string notRecordedSentence(std::int64_t count, const Text::Locale& locale) {
    // The text starts in lower case and ends without a full stop, so it can stand inside a longer
    // line.
    return "this computer couldn\u2019t record " + countNoun(count, "file", locale) +
           (count == 1 ? " yet \u2014 it won\u2019t be sent again"
                       : " yet \u2014 they won\u2019t be sent again");
}

namespace {

template <class CountNoun>
std::string joinedMediaCount(std::int64_t photos, std::int64_t videos, CountNoun noun) {
    // The test on videos matters: with neither kind present, control falls to the last line and
    // gives the photo count of 0.
    if (photos == 0 && videos > 0) {
        return noun(videos, "video");
    }
    if (videos > 0) {
        return noun(photos, "photo") + " and " + noun(videos, "video");
    }
    return noun(photos, "photo");
}

} // namespace

std::string mediaCount(std::int64_t photos, std::int64_t videos, const Text::Locale& locale) {
    return joinedMediaCount(photos, videos, [&](std::int64_t count, std::string_view noun) {
        return countNoun(count, noun, locale);
    });
}

std::string mediaCount(std::int64_t photos, std::int64_t videos) {
    return joinedMediaCount(photos, videos, [](std::int64_t count, std::string_view noun) {
        // No locale is at hand here, so the plural is formed on the spot: 1 gives "1 photo", while
        // 0 and 2 give "0 photos" and "2 photos".
        std::string text = std::to_string(count) + " ";
        text += noun;
        if (count != 1) {
            text += 's';
        }
        return text;
    });
}

std::string quotedName(std::string_view name, std::int64_t limit) {
    // The quotes are added after shortening, so they do not count towards the limit.
    return "\u201c" + UploadText::truncateMiddle(name, limit) + "\u201d";
}

} // namespace korvane::UploadPresenter
