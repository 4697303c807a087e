/*
 * Checks how EXIF date texts become canonical UTC timestamps with six fraction digits, and how
 * those timestamps become tagged capture candidates. ExifCaptureFields parses the raw strings,
 * CaptureIdentity turns seconds and nanoseconds or a clock time into text and lists the candidates
 * in order, and CaptureCandidate carries one tag and text through JSON and hashing. The expected
 * strings are compared character for character, so a change in rounding, padding or key order
 * shows up here.
 */
#include "KorvaneCore/photo/ExifCaptureFields.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Builds the fields in the positional order of the aggregate: date, fraction, offset of the
// original, then the file's general offset. Trailing arguments default to absent, so a row names
// just what it exercises.
ExifCaptureFields at(std::string dateTime, std::optional<std::string> subsec = std::nullopt,
                     std::optional<std::string> offsetOriginal = std::nullopt,
                     std::optional<std::string> offset = std::nullopt) {
    return {std::move(dateTime), std::move(subsec), std::move(offsetOriginal), std::move(offset)};
}

} // namespace

// Each row is read twice, with and without the fraction, and an unreadable date must give no value
// both times. The offset is subtracted to reach UTC: 10:20:30 at +02:00 is 08:20:30, and 22:00 on
// December 31 at -05:00 is 03:00 on January 1. Fraction digits are read as decimals after the
// point, so "5" means .5; ten digits are cut to nine and then rounded, which turns 123456789 ns
// into .123457. A bad offset is skipped, whereas a bad date rejects the whole reading.
TEST(ExifCaptureFields, CaptureDateOfDatesOffsetsAndFractions) {
    struct Case {
        const char* what;
        ExifCaptureFields fields;
        // The expected results of captureDate(true) and captureDate(false). They differ just where
        // a usable fraction is present, or where it rounds up into the next second.
        std::optional<std::string> withSubseconds, without;
    };
    const Case cases[] = {
        {"offset and fraction", at("2024:05:01 10:20:30", "5", "+02:00"), "2024-05-01T08:20:30.500000Z",
         "2024-05-01T08:20:30.000000Z"},
        {"no offset: local is UTC", at("2024:05:01 10:20:30"), "2024-05-01T10:20:30.000000Z",
         "2024-05-01T10:20:30.000000Z"},
        {"negative offset crosses the year", at("2024:12:31 22:00:00", std::nullopt, "-05:00"),
         "2025-01-01T03:00:00.000000Z", "2025-01-01T03:00:00.000000Z"},
        {"half-hour offset", at("2024:05:01 10:20:30", std::nullopt, "-05:30"), "2024-05-01T15:50:30.000000Z",
         "2024-05-01T15:50:30.000000Z"},
        {"fraction carries into the next second", at("2024:05:01 10:20:30", "9999999"),
         "2024-05-01T10:20:31.000000Z", "2024-05-01T10:20:30.000000Z"},
        {"ten fraction digits keep nine", at("2024:05:01 10:20:30", "1234567891"),
         "2024-05-01T10:20:30.123457Z", "2024-05-01T10:20:30.000000Z"},
        {"fraction stops at its first non-digit", at("2024:05:01 10:20:30", " 25ms"),
         "2024-05-01T10:20:30.250000Z", "2024-05-01T10:20:30.000000Z"},
        {"fraction in another script's digits is 0", at("2024:05:01 10:20:30", "\u0665"),
         "2024-05-01T10:20:30.000000Z", "2024-05-01T10:20:30.000000Z"},
        {"text after the seconds is ignored", at("2024:05:01 10:20:30.123"), "2024-05-01T10:20:30.000000Z",
         "2024-05-01T10:20:30.000000Z"},
        {"spaces around the date", at("  2024:05:01 10:20:30  "), "2024-05-01T10:20:30.000000Z",
         "2024-05-01T10:20:30.000000Z"},
        {"leap day of a leap year", at("2024:02:29 12:00:00"), "2024-02-29T12:00:00.000000Z",
         "2024-02-29T12:00:00.000000Z"},
        {"year one", at("0001:01:01 00:00:00"), "0001-01-01T00:00:00.000000Z", "0001-01-01T00:00:00.000000Z"},
        {"offset with a line end falls back to the file's offset",
         at("2024:05:01 10:20:30", std::nullopt, "+02:00\n", "+01:00"), "2024-05-01T09:20:30.000000Z",
         "2024-05-01T09:20:30.000000Z"},
        {"offset beyond 14 hours is none", at("2024:05:01 10:20:30", std::nullopt, "+15:00"),
         "2024-05-01T10:20:30.000000Z", "2024-05-01T10:20:30.000000Z"},
        {"offset without a sign is none", at("2024:05:01 10:20:30", std::nullopt, "02:00:"),
         "2024-05-01T10:20:30.000000Z", "2024-05-01T10:20:30.000000Z"},
        {"placeholder of zeros", at("0000:00:00 00:00:00"), std::nullopt, std::nullopt},
        {"hour 24", at("2024:05:01 24:00:00"), std::nullopt, std::nullopt},
        {"second 60", at("2024:05:01 10:20:60"), std::nullopt, std::nullopt},
        {"leap day of a common year", at("2023:02:29 12:00:00"), std::nullopt, std::nullopt},
        {"April 31", at("2024:04:31 12:00:00"), std::nullopt, std::nullopt},
        {"dashes", at("2024-05-01 10:20:30"), std::nullopt, std::nullopt},
        {"too short", at("2024:05:01 10:20"), std::nullopt, std::nullopt},
        {"a combining mark makes a digit no digit", at("2024:05:01 10:2\u03010:30"), std::nullopt,
         std::nullopt},
        {"also on the last digit read", at("2024:05:01 10:20:30\u0301"), std::nullopt, std::nullopt},
        {"only spaces", at("   "), std::nullopt, std::nullopt},
        {"no date", ExifCaptureFields{std::nullopt, "5", "+02:00", std::nullopt}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fields.captureDate(true), c.withSubseconds) << c.what;
        EXPECT_EQ(c.fields.captureDate(false), c.without) << c.what;
    }
}

// Offsets and fractions without a date count as empty because they cannot place a photo in time.
// Text that is no valid date still counts as present, so isEmpty() being false does not promise
// that captureDate() returns a value.
TEST(ExifCaptureFields, EmptinessLooksOnlyAtTheDate) {
    EXPECT_TRUE((ExifCaptureFields{std::nullopt, "5", "+02:00", "+02:00"}.isEmpty()));
    EXPECT_TRUE((ExifCaptureFields{"", std::nullopt, std::nullopt, std::nullopt}.isEmpty()));
    EXPECT_FALSE((ExifCaptureFields{"nonsense", std::nullopt, std::nullopt, std::nullopt}.isEmpty()));
}

// The arguments are whole seconds since 1970 and nanoseconds within that second. Nanoseconds are
// rounded to microseconds with halves going up, so 500 gives .000001; 999,999,600 rounds to a full
// million microseconds and must move into the seconds, while 999,999,499 stays at .999999.
TEST(ExifCaptureFields, CanonicalTextBeforeTheEpochAndAtTheCarry) {
    EXPECT_EQ(CaptureIdentity::isoText(-1, 0), "1969-12-31T23:59:59.000000Z");
    EXPECT_EQ(CaptureIdentity::isoText(0, 999'999'600), "1970-01-01T00:00:01.000000Z");
    EXPECT_EQ(CaptureIdentity::isoText(0, 999'999'499), "1970-01-01T00:00:00.999999Z");
    EXPECT_EQ(CaptureIdentity::isoText(951'782'400, 500), "2000-02-29T00:00:00.000001Z");
    // Years of other widths keep the printf form of four digits at least, the sign among them.
    EXPECT_EQ(CaptureIdentity::isoText(253'402'300'800, 0), "10000-01-01T00:00:00.000000Z");
    // One day before 0001-01-01, which the text writes as year 0000.
    EXPECT_EQ(CaptureIdentity::isoText(-62'135'683'200, 0), "0000-12-31T00:00:00.000000Z");
    // The minus sign takes one of the four places, so year -5 is written "-005" and not "-0005".
    EXPECT_EQ(CaptureIdentity::isoText(-62'319'888'000, 0), "-005-03-01T00:00:00.000000Z");
}

// The order is fixed: the EXIF time with its fraction, the same time without it, then the creation
// date. A text already in the list is not added again under another tag, so a file without a
// fraction gives a single EXIF entry.
TEST(CaptureIdentity, CandidatesInOrderEachTextOnce) {
    using std::chrono::system_clock;
    // Converts fractional seconds to the clock's own tick, which differs between standard
    // libraries; duration_cast cuts off whatever is finer than that tick.
    const auto at = [](double seconds) {
        return system_clock::time_point(
            std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(seconds)));
    };
    const ExifCaptureFields withFraction{"2024:05:01 10:20:30", "5", "+02:00", std::nullopt};
    const ExifCaptureFields whole{"2024:05:01 10:20:30", std::nullopt, "+02:00", std::nullopt};
    struct Case {
        const char* what;
        ExifCaptureFields fields;
        std::optional<system_clock::time_point> created;
        std::vector<CaptureCandidate> expected;
    };
    // 1714551630 is 2024-05-01 08:20:30 UTC, the same instant as the EXIF time at +02:00. With .25
    // added the creation text is new and is listed; without it the text equals the "exif-nosub"
    // entry and is dropped. In the row with a zero placeholder date the fraction "5" has no date
    // to belong to, so the creation date stands alone, and its 0.4 microseconds round down to
    // .000000.
    const Case cases[] = {
        {"fraction: with and without",
         withFraction,
         std::nullopt,
         {{"exif", "2024-05-01T08:20:30.500000Z"}, {"exif-nosub", "2024-05-01T08:20:30.000000Z"}}},
        {"no fraction: one EXIF text", whole, std::nullopt, {{"exif", "2024-05-01T08:20:30.000000Z"}}},
        {"a creation date of its own",
         whole,
         at(1714551630.25),
         {{"exif", "2024-05-01T08:20:30.000000Z"}, {"creation", "2024-05-01T08:20:30.250000Z"}}},
        {"a creation date equal to the EXIF time adds nothing",
         withFraction,
         at(1714551630),
         {{"exif", "2024-05-01T08:20:30.500000Z"}, {"exif-nosub", "2024-05-01T08:20:30.000000Z"}}},
        {"no EXIF time: the creation date alone",
         ExifCaptureFields{"0000:00:00 00:00:00", "5", std::nullopt, std::nullopt},
         at(0.0000004),
         {{"creation", "1970-01-01T00:00:00.000000Z"}}},
        {"nothing", ExifCaptureFields{}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // Vector equality checks tags, texts and their order together.
        EXPECT_EQ(CaptureIdentity::candidates(c.fields, c.created), c.expected) << c.what;
    }
}

// A clock time has to be split into a whole second and a non-negative remainder before rounding.
// For -250 ms that means second -1 plus 750 ms; cutting towards zero would give second 0 and a
// negative fraction.
TEST(CaptureIdentity, CreationTextRoundsToTheMicrosecond) {
    using namespace std::chrono;
    const auto at = [](nanoseconds since) {
        return system_clock::time_point(duration_cast<system_clock::duration>(since));
    };
    EXPECT_EQ(CaptureIdentity::creationText(at(seconds(1714551630) + nanoseconds(500'000'000))),
              "2024-05-01T08:20:30.500000Z");
    EXPECT_EQ(CaptureIdentity::creationText(at(seconds(0) + nanoseconds(1'499))),
              "1970-01-01T00:00:00.000001Z");
    // Before 1970 the second is the one below, the fraction counted up from it.
    EXPECT_EQ(CaptureIdentity::creationText(at(-milliseconds(250))), "1969-12-31T23:59:59.750000Z");
    // A fraction a hair below the next second carries into it.
    EXPECT_EQ(CaptureIdentity::creationText(at(seconds(59) + nanoseconds(999'999'700))),
              "1970-01-01T00:01:00.000000Z");
}

// The written text has a fixed key order, but reading accepts the keys in either order and ignores
// extra ones.
TEST(CaptureCandidate, JSONTagFirstAndBothKeysRequired) {
    const CaptureCandidate candidate{"exif-nosub", "2024-05-01T08:20:30.000000Z"};
    EXPECT_EQ(candidate.jsonText(), R"({"tag":"exif-nosub","capturedAt":"2024-05-01T08:20:30.000000Z"})");
    EXPECT_EQ(CaptureCandidate::fromJSONText(candidate.jsonText()), candidate);
    EXPECT_EQ(CaptureCandidate::fromJSONText(R"({"capturedAt":"b","extra":1,"tag":"a"})"),
              (CaptureCandidate{"a", "b"}));
    // The same type must also survive the generic JSONValue coder, not just its own text
    // functions.
    EXPECT_EQ(JSONValue::encoding(candidate).decode<CaptureCandidate>(), candidate);
    // A missing key, a value of the wrong type, a null, an array and text that is not JSON must
    // all surface as DecodingError, so a caller has one exception type to catch for these.
    for (const char* text : {R"({"tag":"exif"})", R"({"tag":"exif","capturedAt":5})",
                             R"({"tag":null,"capturedAt":"x"})", R"(["exif","x"])", "not json"}) {
        EXPECT_THROW(CaptureCandidate::fromJSONText(text), JSONValue::DecodingError) << text;
    }
    // A separately built equal value must hash the same, or lookups in hashed containers would
    // miss it.
    EXPECT_EQ(std::hash<CaptureCandidate>{}(candidate),
              std::hash<CaptureCandidate>{}(CaptureCandidate{"exif-nosub", "2024-05-01T08:20:30.000000Z"}));
    // The tag is part of the identity: two candidates with the same time but different tags are
    // not equal.
    EXPECT_NE(candidate, (CaptureCandidate{"exif", candidate.capturedAt}));
}
