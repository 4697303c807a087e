/*
 * Checks the GraphQL enumerations against the texts used on the wire. One test walks the catalog
 * of all enumerations at run time, comparing some with a hand-written table and trying altered
 * spellings on each value. Others use the typed functions wireValue, enumCase and allCases on
 * chosen types. The last ones cover EnumValue, which wraps a case or an unknown text, so that a
 * value the schema doesn't list survives decoding and is written back unchanged.
 */
#include "KorvaneGraphQL/schema/EnumCatalog.h"
#include "KorvaneGraphQL/schema/enums/FocalLengthKind.h"
#include "KorvaneGraphQL/schema/enums/FrameKind.h"
#include "KorvaneGraphQL/schema/enums/GooglePhotosJobKind.h"
#include "KorvaneGraphQL/schema/enums/GooglePhotosJobStatus.h"
#include "KorvaneGraphQL/schema/enums/ImageOrderBy.h"
#include "KorvaneGraphQL/schema/enums/ImagePermission.h"
#include "KorvaneGraphQL/schema/enums/ImageStatus.h"
#include "KorvaneGraphQL/schema/enums/JourneyPermission.h"
#include "KorvaneGraphQL/schema/enums/JourneyStatus.h"
#include "KorvaneGraphQL/schema/enums/McpTransport.h"
#include "KorvaneGraphQL/schema/enums/PhotoCategory.h"
#include "KorvaneGraphQL/schema/enums/UserRegion.h"
#include "KorvaneGraphQL/schema/enums/VideoJobOrientation.h"
#include "KorvaneGraphQL/schema/enums/VideoJobStatus.h"
#include "KorvaneGraphQL/schema/enums/VideoOrderBy.h"
#include "KorvaneGraphQL/schema/enums/VideoOrientation.h"
#include "KorvaneGraphQL/schema/enums/WorkflowArgType.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>

using namespace korvane;
using namespace korvane::KorvaneAPI;

namespace {

std::string upper(std::string_view s) {
    return Text::asciiUppercased(s);
}
std::string lower(std::string_view s) {
    return Text::asciiLowercased(s);
}

// The wire values of the enumerations that the operations send and read, written out from the
// service's schema independently of the generated tables.
const std::map<std::string, std::vector<std::string>> expectedWireValues = {
    {"JourneyPermission", {"private", "protected", "public"}},
    {"JourneyStatus", {"ready", "collecting"}},
    {"ImageOrderBy", {"CREATED_AT_DESC", "RATE_DESC", "RELEVANCE", "DISTANCE"}},
    {"ImageStatus", {"pending", "processing", "completed", "failed"}},
    {"VideoOrderBy", {"CREATED_AT_DESC", "CREATED_AT_ASC", "TITLE_ASC", "DURATION_DESC", "SIZE_DESC"}},
    {"VideoStatus", {"pending", "completed", "failed"}},
    {"VideoLanguage", {"en", "zh"}},
    {"VideoTranscriptStatus", {"pending", "processing", "completed", "failed", "skipped"}},
    {"ArticleStatus", {"draft", "published"}},
    {"Theme", {"LIGHT", "DARK", "SYSTEM"}},
    {"TimeFormat", {"TIME_12H", "TIME_24H"}},
    {"UserRegion", {"CN", "US", "EU", "RoW"}},
    {"McpOAuthStatus", {"not_connected", "pending", "connected", "expired", "revoked", "error"}},
    {"NotificationType",
     {"comment", "comment_reply", "reaction", "resource_share", "report", "message", "dream", "account"}},
    {"ReportCategory",
     {"spam", "harassment", "hate_speech", "nudity", "violence", "misinformation", "other"}},
    {"VideoJobStatus",
     {"queued", "provisioning", "preparing", "generating", "uploading", "tagging", "succeeded", "failed",
      "canceled", "timed_out"}},
    {"McpTransport", {"streamable_http"}},
};

// The typed enumerations are reached through the catalog here, so a new one is covered by the
// variant checks without an edit to the loop; only the expected count has to change.
TEST(Enumerations, EveryWireValueRoundTripsAndNoVariantIsAccepted) {
    auto all = allEnumerations();
    EXPECT_EQ(all.size(), 60u);
    std::size_t checked = 0;
    for (const auto& e : all) {
        SCOPED_TRACE(std::string(e.name));
        // Only the enumerations in the table have their list compared, order included. The rest
        // still go through the checks below.
        if (auto it = expectedWireValues.find(std::string(e.name)); it != expectedWireValues.end()) {
            EXPECT_EQ(std::vector<std::string>(e.wireValues.begin(), e.wireValues.end()), it->second);
            // Counts the table entries that were found. Compared with the table's size at the end,
            // it catches a name in the table that the catalog doesn't have, which would otherwise
            // be passed over in silence.
            ++checked;
        }
        for (std::size_t i = 0; i < e.wireValues.size(); ++i) {
            std::string wire(e.wireValues[i]);
            // The index of a case is its position in the list of wire values, so the order of that
            // list and that of the cases must agree.
            EXPECT_EQ(e.caseIndex(wire), i) << wire;
            auto known = e.roundTrip(wire);
            EXPECT_TRUE(known.known);
            EXPECT_EQ(known.written, wire);

            // Near misses that a lenient lookup might accept: another letter case, and a space or
            // line end around the text.
            std::vector<std::string> variants = {upper(wire), lower(wire), " " + wire, wire + " ",
                                                 wire + "\n"};
            // Turns "timed_out" into "timed-out", for example. A value without an underscore stays
            // the same and is skipped below.
            std::string dashed = wire;
            std::replace(dashed.begin(), dashed.end(), '_', '-');
            variants.push_back(dashed);
            for (const auto& variant : variants) {
                // A variant can be a real value: "CREATED_AT_DESC" in capitals is itself. Those
                // have to be left out, or the refusals below would fail for correct code.
                if (std::find(e.wireValues.begin(), e.wireValues.end(), variant) != e.wireValues.end()) {
                    continue;
                }
                EXPECT_FALSE(e.caseIndex(variant)) << variant;
                // Unknown text isn't dropped or corrected; it is marked as unknown and written
                // back exactly as it came.
                auto unknown = e.roundTrip(variant);
                EXPECT_FALSE(unknown.known) << variant;
                EXPECT_EQ(unknown.written, variant);
            }
        }
        EXPECT_FALSE(e.caseIndex(""));
    }
    EXPECT_EQ(checked, expectedWireValues.size());
}

// Words such as private and export are reserved in C++ and can't name a case, so the case carries
// an underscore. That underscore must never reach the wire, hence "export_" is refused.
TEST(Enumerations, KeywordCaseNamesHaveATrailingUnderscoreAndKeepTheirWireValue) {
    EXPECT_EQ(wireValue(ImagePermission::private_), "private");
    EXPECT_EQ(wireValue(ImagePermission::protected_), "protected");
    EXPECT_EQ(wireValue(JourneyPermission::public_), "public");
    EXPECT_EQ(wireValue(GooglePhotosJobKind::export_), "export");
    EXPECT_EQ(wireValue(WorkflowArgType::bool_), "bool");
    EXPECT_EQ(enumCase<GooglePhotosJobKind>("export"), GooglePhotosJobKind::export_);
    EXPECT_FALSE(enumCase<GooglePhotosJobKind>("export_"));
}

// Lookup is tied to the type asked for: the same text can be valid in two enumerations, and the
// same idea can be spelled differently, "landscape" in one and "LANDSCAPE" in the other.
TEST(Enumerations, SameWireValuesBelongToSeparateTypes) {
    EXPECT_EQ(enumCase<FrameKind>("film_strip"), FrameKind::filmStrip);
    for (const char* text : {"filmStrip", "FILM_STRIP", " film_strip", ""}) {
        EXPECT_FALSE(enumCase<FrameKind>(text)) << text;
    }
    EXPECT_EQ(enumCase<ImageOrderBy>("CREATED_AT_DESC"), ImageOrderBy::createdAtDesc);
    EXPECT_EQ(enumCase<VideoOrderBy>("CREATED_AT_DESC"), VideoOrderBy::createdAtDesc);
    EXPECT_FALSE(enumCase<ImageOrderBy>("created_at_desc"));
    EXPECT_EQ(enumCase<VideoJobOrientation>("landscape"), VideoJobOrientation::landscape);
    EXPECT_FALSE(enumCase<VideoOrientation>("landscape"));
    EXPECT_EQ(enumCase<VideoOrientation>("LANDSCAPE"), VideoOrientation::landscape);
    EXPECT_FALSE(enumCase<VideoJobOrientation>("LANDSCAPE"));
    // The schema spells this status "canceled", with one l, so the other spelling is no match.
    EXPECT_FALSE(enumCase<VideoJobStatus>("cancelled"));
    EXPECT_FALSE(enumCase<GooglePhotosJobStatus>("canceled"));
    // This wire value is in camel case itself. A rule that turned every case name into snake case
    // would break it, just as the mixed case of "RoW" below rules out a change to capitals.
    EXPECT_EQ(enumCase<FocalLengthKind>("midTelephoto"), FocalLengthKind::midTelephoto);
    EXPECT_FALSE(enumCase<FocalLengthKind>("mid_telephoto"));
    EXPECT_EQ(enumCase<UserRegion>("RoW"), UserRegion::roW);

    // ASSERT because front and back are called on the list below, which isn't allowed on an empty
    // one.
    ASSERT_EQ(allCases<PhotoCategory>().size(), 16u);
    EXPECT_EQ(wireValue(allCases<PhotoCategory>().front()), "portrait");
    EXPECT_EQ(wireValue(PhotoCategory::fineArt), "fine_art");
    EXPECT_EQ(wireValue(allCases<PhotoCategory>().back()), "other");
    EXPECT_EQ(allCases<McpTransport>().size(), 1u);
    // A value made from the case and one made from its text are equal, so it doesn't matter which
    // way a value was built.
    EXPECT_EQ(EnumValue<McpTransport>(McpTransport::streamableHttp),
              EnumValue<McpTransport>(std::string("streamable_http")));
}

// The raw text is what counts: equality and hash both follow it, for known and unknown values
// alike. "archived" and "Archived" are therefore two different values, though neither is a known
// case.
TEST(EnumValue, KeepsUnknownValuesAndComparesByRawText) {
    auto archived = EnumValue<ImageStatus>::fromJSON(JSONValue("archived"));
    EXPECT_FALSE(archived.isKnown());
    EXPECT_FALSE(archived.knownCase());
    EXPECT_EQ(archived.rawValue(), "archived");
    EXPECT_EQ(archived.jsonValue(), JSONValue("archived"));
    auto again = EnumValue<ImageStatus>::fromJSON(JSONValue("archived"));
    EXPECT_EQ(archived, again);
    // Equal values must hash alike, or a lookup in an unordered container would miss them.
    EXPECT_EQ(archived.hashValue(), again.hashValue());
    EXPECT_NE(archived, EnumValue<ImageStatus>("Archived"));

    auto pending = EnumValue<ImageStatus>::fromJSON(JSONValue("pending"));
    EXPECT_EQ(pending.knownCase(), ImageStatus::pending);
    EXPECT_EQ(pending, EnumValue<ImageStatus>(ImageStatus::pending));
    EXPECT_EQ(pending, ImageStatus::pending);
    EXPECT_TRUE(pending.matches(ImageStatus::pending));
    EXPECT_EQ(pending.hashValue(), enumHash(ImageStatus::pending));
    // The hash is that of the plain wire text, so the wrapped value, the bare case and the text
    // itself agree.
    EXPECT_EQ(pending.hashValue(), std::hash<std::string_view>{}("pending"));

    // An absent value equals no case: comparing an empty optional gives false for == and true for
    // !=, without reading a value that isn't there.
    std::optional<EnumValue<JourneyStatus>> none;
    EXPECT_FALSE(none == JourneyStatus::collecting);
    EXPECT_TRUE(none != JourneyStatus::collecting);

    auto values = EnumValue<JourneyStatus>::allValues();
    // Stops the test if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], JourneyStatus::ready);
    EXPECT_EQ(values[1], JourneyStatus::collecting);
}

// An unknown string is accepted, but a number, a boolean, null or an array is an error, even when
// the array holds a valid name.
TEST(EnumValue, RefusesJSONThatIsNotAString) {
    for (const auto& json : {JSONValue(1), JSONValue(true), JSONValue(), JSONValue::array({"pending"})}) {
        try {
            EnumValue<ImageStatus>::fromJSON(json);
            // Reached only if nothing was thrown. It records the failure with the offending JSON
            // and lets the loop go on to the next input.
            ADD_FAILURE() << json.compactJSONString();
        } catch (const GraphQLDecodingError& e) {
            EXPECT_EQ(e.kind(), GraphQLDecodingError::Kind::couldNotConvert);
            // The error carries the refused JSON and the type that was expected, enough to report
            // the cause without the caller keeping the input.
            EXPECT_EQ(e.value(), json);
            EXPECT_EQ(e.expectedType(), "String");
        }
    }
}

} // namespace
