#pragma once

#include "Text/Locale.h"

#include <cstdint>
#include <string>
#include <string_view>

// Counts as the upload pages write them, in the integer form of the locale passed in, and file
// names as sentences quote them.
namespace korvane::UploadPresenter {

// The integer with the locale's grouping.
std::string number(std::int64_t value, const Text::Locale& locale);

// The number, a space and the noun, with "s" appended unless the count is exactly 1.
std::string countNoun(std::int64_t count, std::string_view noun, const Text::Locale& locale);

// "3 photos", "1 photo and 1 video", "3 videos" (no photo part when there are only videos), and
// "0 photos" for nothing at all.
std::string mediaCount(std::int64_t photos, std::int64_t videos, const Text::Locale& locale);
// The same with the counts as plain decimals, for the compact surfaces: "1234 photos".
std::string mediaCount(std::int64_t photos, std::int64_t videos);

// The files refused as the pages count them, saying how many of them lie in a hidden folder:
// "3 can’t be uploaded", "2 in hidden folders can’t be uploaded" when those are all of them, "3
// can’t be uploaded (2 in hidden folders)" otherwise. With a noun, the first count carries it
// ("3 files can’t be uploaded").
std::string cannotUploadCount(std::int64_t cannot, std::int64_t inHiddenFolders, std::string_view noun,
                              const Text::Locale& locale);

// A finished batch whose deliveries this computer could not record yet says so in place of
// "Upload complete", and why nothing is lost: "this computer couldn’t record 3 files yet — they
// won’t be sent again". Once the records are written the usual texts return.
inline constexpr std::string_view notRecordedHeadline = "Uploaded, not yet recorded";
std::string notRecordedSentence(std::int64_t count, const Text::Locale& locale);

// The name in curly double quotes, shortened in the middle to the limit first: “IMG_…0042.CR3”.
std::string quotedName(std::string_view name, std::int64_t limit);

} // namespace korvane::UploadPresenter
