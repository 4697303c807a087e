#include "Text/ByteCountText.h"
#include "Text/Locale.h"
#include "Text/NumberText.h"
#include "testing/CommaDecimalLocale.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace korvane;

namespace {

// Every size the application's texts give as an example, each under the text that writes it and
// through the function that text calls. The texts differ on purpose (thousands or steps of 1,024,
// their own decimals, grouping and smallest unit), so one function answering for another shows
// up here as a row that fails.
TEST(ByteCountText, EveryTextWritesItsSizesByItsOwnRule) {
    const Text::Locale english = Text::Locale::named("en_US");
    const Text::Locale german = Text::Locale::named("de_DE");
    using Write = std::function<std::string(double)>;
    const auto whole = [](double bytes) { return static_cast<std::int64_t>(bytes); };
    const Write upload = [&](double b) { return Text::binaryByteCount(whole(b)); };
    const Write grouped = [&](double b) { return Text::groupedInteger(whole(b), ","); };
    const Write uploadText = [](double b) { return Text::decimalByteCount(b); };
    const Write oneDecimal = [](double v) { return Text::oneDecimalHalfUp(v); };
    const Write compact = [&](double b) { return Text::compactByteCount(whole(b)); };
    const Write inEnglish = [&](double b) { return Text::localeByteCount(b, english); };
    const Write inGerman = [&](double b) { return Text::localeByteCount(b, german); };
    const Write fixed = [&](double b) { return Text::fixedByteCount(whole(b)); };
    const Write file = [&](double b) { return Text::fileByteCount(whole(b)); };
    const Write memory = [&](double b) { return Text::memoryByteCount(whole(b)); };
    const Write threshold = [](double b) { return Text::thresholdByteCount(b); };

    const double kib = 1024;
    const double mib = kib * 1024;
    const double gib = mib * 1024;
    const double pib = gib * 1024 * 1024;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* rule;
        const Write& write;
        double bytes;
        const char* text;
    } rows[] = {
        // The upload engine's formatter, in steps of 1,024.
        {"formatUploadBytes", upload, 0, "0 B"},
        {"formatUploadBytes", upload, 1023, "1023 B"},
        {"formatUploadBytes", upload, 1536, "1.5 KB"},
        {"formatUploadBytes", upload, 10'240, "10 KB"},
        {"formatUploadBytes", upload, 10'188, "9.9 KB"},
        {"formatUploadBytes", upload, 10'230, "10.0 KB"},
        {"formatBinaryByteCount", upload, 107'374'182'400, "100 GB"},
        {"formatGroupedNumber", grouped, 1'234'567, "1,234,567"},

        // The uploads' pages, in decimal units.
        {"UploadText.bytes", uploadText, 0, "0 B"},
        {"UploadText.bytes", uploadText, 999, "999 B"},
        {"UploadText.bytes", uploadText, 1000, "1.0 KB"},
        {"UploadText.bytes", uploadText, 1250, "1.3 KB"},
        {"UploadText.bytes", uploadText, 99'940, "99.9 KB"},
        {"UploadText.bytes", uploadText, 123'456, "123 KB"},
        {"UploadText.bytes", uploadText, 999'499, "999 KB"},
        {"UploadText.bytes", uploadText, 999'500, "1.0 MB"},
        {"UploadText.bytes", uploadText, 1'500'000'000, "1.5 GB"},
        {"UploadText.bytes", uploadText, -5, "0 B"},
        {"UploadText.bytes", uploadText, nan, "0 B"},
        {"UploadText.bytes", uploadText, 999.6, "1000 B"},
        {"UploadText.bytes", uploadText, 999'999, "1.0 MB"},
        {"UploadText.bytes", uploadText, 1e15, "1000 TB"},
        {"UploadText.bytes", uploadText, 5e15, "5000 TB"},
        {"UploadText.decimal", oneDecimal, 1.25, "1.3"},
        {"UploadText.decimal", oneDecimal, 1.75, "1.8"},
        {"UploadText.decimal", oneDecimal, 2.75, "2.8"},
        {"UploadText.decimal", oneDecimal, 0.5, "0.5"},
        {"UploadText.decimal", oneDecimal, 99.96, "100.0"},

        // The compact upload vocabulary.
        {"UploadFormat.compactByteText", compact, 1536, "1.5 KB"},
        {"UploadFormat.compactByteText", compact, 10'240, "10 KB"},
        {"UploadFormat.compactByteText", compact, 0, "0 B"},

        // The account's storage line: the desktop's file sizes, decimal, zero in digits.
        {"formatStorageUsage (file style)", file, 1'200'000'000, "1.2 GB"},
        {"formatStorageUsage (file style)", file, 5'000'000'000, "5 GB"},
        {"formatStorageUsage (file style)", file, 0, "0 bytes"},
        {"formatStorageUsage (file style)", file, -5, "0 bytes"},

        // The logs' total: the desktop's memory count, 1 KB = 1,024 bytes.
        {"log files total (memory style)", memory, 1536, "1.5 KB"},
        {"log files total (memory style)", memory, 2048, "2 KB"},

        // Local photos: the unit is chosen before the value is written.
        {"LocalPhotosText.byteCount", inEnglish, 0, "0 B"},
        {"LocalPhotosText.byteCount", inEnglish, -5, "0 B"},
        {"LocalPhotosText.byteCount", inEnglish, 1, "1 B"},
        {"LocalPhotosText.byteCount", inEnglish, 1023, "1,023 B"},
        {"LocalPhotosText.byteCount", inEnglish, 1024, "1 KB"},
        {"LocalPhotosText.byteCount", inEnglish, 1536, "1.5 KB"},
        {"LocalPhotosText.byteCount de_DE", inGerman, 1536, "1,5 KB"},
        {"LocalPhotosText.byteCount", inEnglish, 1'000'000, "976.6 KB"},
        {"LocalPhotosText.byteCount", inEnglish, 1'048'575, "1,024 KB"},
        {"LocalPhotosText.byteCount", inEnglish, 25'165'824, "24 MB"},
        {"LocalPhotosText.byteCount", inEnglish, 1'073'741'824, "1 GB"},
        {"LocalPhotosText.byteCount", inEnglish, pib, "1,024 TB"},

        // The camera: the pages in the locale's numbers, the storage cards in printf's.
        {"camera byteText", inEnglish, 1023, "1,023 B"},
        {"camera byteText", inEnglish, 1024, "1 KB"},
        {"camera byteText", inEnglish, 1536, "1.5 KB"},
        {"camera byteText", inEnglish, 512, "512 B"},
        {"camera byteText", inEnglish, pib, "1,024 TB"},
        {"camera storageByteText", fixed, 1024, "1.0 KB"},
        {"camera storageByteText", fixed, 1023, "1023 B"},
        {"camera storageByteText", fixed, 1536, "1.5 KB"},
        {"camera storageByteText", fixed, 512, "512 B"},
        {"camera storageByteText", fixed, pib, "1024.0 TB"},
        {"camera storage card", fixed, 0, "0 B"},

        // The viewer's file line, the videos and the assistant.
        {"formatByteCount", inEnglish, 1536, "1.5 KB"},
        {"formatByteCount", inEnglish, 1'048'576, "1 MB"},
        {"formatByteCount", inEnglish, 1023, "1,023 B"},
        {"formatByteCount", inEnglish, 0.4, "0 B"},
        {"formatByteCount", inEnglish, 1024, "1 KB"},
        {"formatByteCount", inEnglish, 1023.96 * 1024, "1,024 KB"},
        {"formatByteCount", inEnglish, 5 * pib, "5,120 TB"},
        {"formatByteCount", inEnglish, -1, "0 B"},
        {"formatByteCount", inEnglish, infinity, "0 B"},
        {"video card detail", inEnglish, 0, "0 B"},

        // The photo facts, in decimal units by thresholds.
        {"PhotoCardFacts.byteSizeText", threshold, 512, "512 bytes"},
        {"PhotoCardFacts.byteSizeText", threshold, 1, "1 bytes"},
        {"PhotoCardFacts.byteSizeText", threshold, 0.3, "0 bytes"},
        {"PhotoCardFacts.byteSizeText", threshold, 1536, "2 KB"},
        {"PhotoCardFacts.byteSizeText", threshold, 999'999, "1 MB"},
        {"PhotoCardFacts.byteSizeText", threshold, 2'500'000, "2.5 MB"},
        {"PhotoCardFacts.byteSizeText", threshold, 3'000'000, "3 MB"},
        {"PhotoCardFacts.byteSizeText", threshold, 1'234'567'890, "1.23 GB"},
        {"PhotoCardFacts.byteSizeText", threshold, 2e12, "2 TB"},
        {"PhotoCardFacts.byteSizeText", threshold, 0, "0 KB"},
        {"PhotoCardFacts.byteSizeText", threshold, -5, "0 KB"},
        {"PhotoCardFacts.byteSizeText", threshold, infinity, "0 KB"},
        {"PhotoCardFacts.byteSizeText", threshold, nan, "0 KB"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.write(row.bytes), row.text) << row.rule << " of " << row.bytes;
    }
}

// Where the rules meet the same count, they part: the faults the one shared formatter made.
TEST(ByteCountText, TheRulesPartWhereTheTextsDo) {
    const Text::Locale english = Text::Locale::named("en_US");
    // 1,023 bytes: grouped in the locale, plain in the engine and the storage cards, in thousands
    // on the uploads' pages, spelled out by the desktop's styles.
    EXPECT_EQ(Text::localeByteCount(1023, english), "1,023 B");
    EXPECT_EQ(Text::binaryByteCount(1023), "1023 B");
    EXPECT_EQ(Text::fixedByteCount(1023), "1023 B");
    EXPECT_EQ(Text::decimalByteCount(1023), "1.0 KB");
    EXPECT_EQ(Text::memoryByteCount(1023), "1023 bytes");
    EXPECT_EQ(Text::fileByteCount(1023), "1 KB");
    EXPECT_EQ(Text::thresholdByteCount(1023), "1 KB");
    // 10,752 bytes are 10.5 KB: away from zero, to the even neighbour, or kept as a decimal.
    EXPECT_EQ(Text::binaryByteCount(10'752), "11 KB");
    EXPECT_EQ(Text::compactByteCount(10'752), "10 KB");
    EXPECT_EQ(Text::localeByteCount(10'752, english), "10.5 KB");
    EXPECT_EQ(Text::fixedByteCount(10'752), "10.5 KB");
    EXPECT_EQ(Text::memoryByteCount(10'752), "10.5 KB");
    // Nothing: each text's own zero.
    EXPECT_EQ(Text::memoryByteCount(0), "Zero KB");
    EXPECT_EQ(Text::fileByteCount(0), "0 bytes");
    EXPECT_EQ(Text::thresholdByteCount(0), "0 KB");
    EXPECT_EQ(Text::localeByteCount(0, english), "0 B");
}

// Exact powers of 1,024 stay in their own unit, and rounding carries into the next unit only in
// the styles that say so.
TEST(ByteCountText, UnitsAtTheirEdges) {
    const Text::Locale english = Text::Locale::named("en_US");
    for (int power = 1; power <= 4; ++power) {
        const double bytes = std::ldexp(1.0, 10 * power);
        SCOPED_TRACE(power);
        EXPECT_EQ(Text::localeByteCount(bytes, english).substr(0, 2), "1 ");
        EXPECT_EQ(Text::binaryByteCount(static_cast<std::int64_t>(bytes)).substr(0, 4), "1.0 ");
        EXPECT_EQ(Text::fixedByteCount(static_cast<std::int64_t>(bytes)).substr(0, 4), "1.0 ");
        EXPECT_EQ(Text::compactByteCount(static_cast<std::int64_t>(bytes)).substr(0, 4), "1.0 ");
    }
    EXPECT_EQ(Text::localeByteCount(1'048'575, english), "1,024 KB");
    EXPECT_EQ(Text::binaryByteCount(1'048'575), "1024 KB");
    EXPECT_EQ(Text::compactByteCount(1'048'575), "1024 KB");
    EXPECT_EQ(Text::memoryByteCount(1'048'575), "1 MB");
    EXPECT_EQ(Text::memoryByteCount(1'048'576), "1 MB");
    EXPECT_EQ(Text::memoryByteCount(5 * 1024 * 1024 + 512 * 1024), "5.5 MB");
    EXPECT_EQ(Text::memoryByteCount(1), "1 byte");
    EXPECT_EQ(Text::fileByteCount(999'999), "1 MB");
    EXPECT_EQ(Text::fileByteCount(1'230'000'000), "1.23 GB");
    EXPECT_EQ(Text::fileByteCount(1), "1 byte");
    EXPECT_EQ(Text::thresholdByteCount(999'999'999), "1 GB");
    // Beyond TB the count stays in TB, also at the far end of a 64-bit count.
    EXPECT_EQ(Text::binaryByteCount(std::numeric_limits<std::int64_t>::max()), "8388608 TB");
    EXPECT_EQ(Text::compactByteCount(std::numeric_limits<std::int64_t>::max()), "8388608 TB");
    EXPECT_EQ(Text::localeByteCount(static_cast<double>(std::numeric_limits<std::int64_t>::max()), english),
              "8,388,608 TB");
    EXPECT_EQ(Text::fileByteCount(std::numeric_limits<std::int64_t>::max()), "9223.37 PB");
}

// Only the locale-following count follows a locale, and only the one it is given: the
// process's own (Qt calls setlocale) changes no digit.
TEST(ByteCountText, TheProcessLocaleChangesNoDigit) {
    korvane::testing::CommaDecimalLocale german;
    ASSERT_TRUE(german.available()) << "could not compile the de_DE locale";
    EXPECT_EQ(Text::binaryByteCount(1536), "1.5 KB");
    EXPECT_EQ(Text::compactByteCount(1536), "1.5 KB");
    EXPECT_EQ(Text::fixedByteCount(1536), "1.5 KB");
    EXPECT_EQ(Text::memoryByteCount(1536), "1.5 KB");
    EXPECT_EQ(Text::fileByteCount(1'500'000), "1.5 MB");
    EXPECT_EQ(Text::thresholdByteCount(2'500'000), "2.5 MB");
    EXPECT_EQ(Text::localeByteCount(1536, Text::Locale::named("en_US")), "1.5 KB");
}

} // namespace
