/*
 * Pins down the pure functions that turn chat entities into what the interface draws: image
 * sources with their turn and pixel size, collapsed lists, status badges, chip labels, clock texts
 * and date texts. The tests hand values straight to the functions and compare the results, so no
 * loop, service or shared state is involved. Photo cases start from one sample photo and change
 * only the members under test. Dates are formatted with an explicit locale and time zone, which
 * keeps the expected strings independent of the machine.
 */
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
namespace P = ChatEntityPresentation;

namespace {

PhotoEntity photo() {
    PhotoEntity p;
    p.id = 7;
    // Both images start without a turn of their own, so a test sees a turn only where it sets one.
    p.thumbnail = {"https://x/t.jpg", 400, 300, "LKO2", std::nullopt};
    p.original = {"https://x/o.jpg", 4000, 3000, std::nullopt, std::nullopt};
    return p;
}

TEST(ChatEntityPresentation, AnEditedPhotoIsDrawnUnturned) {
    PhotoEntity p = photo();
    p.rotation = 90;
    p.thumbnail.rotation = 90;
    p.originalRotation = 180;
    p.edited = AssistantEntityImage{"https://x/e.jpg", 3000, 4000, "E", 270};

    // Once an edited image is present, the turns 90, 180 and 270 are all ignored and the result is
    // 0. The tile still uses the thumbnail's address; only the full image switches to the edited
    // one.
    EXPECT_EQ(P::imageSource(p), (P::ImageSource{"https://x/t.jpg", "LKO2", 400, 300, 0}));
    EXPECT_EQ(P::fullImageSource(p), (P::ImageSource{"https://x/e.jpg", "E", 3000, 4000, 0}));
}

TEST(ChatEntityPresentation, AnUneditedPhotoTakesTheTurnOfItsThumbnailElseItsOwn) {
    PhotoEntity p = photo();
    p.rotation = 270;
    auto tile = P::imageSource(p);
    // The thumbnail has no turn of its own here, so the photo's 270 is used, and the full image
    // falls back to it in the same way.
    EXPECT_EQ(tile.rotation, 270);
    EXPECT_TRUE(tile.isQuarterTurn());
    EXPECT_EQ(P::fullImageSource(p), (P::ImageSource{"https://x/o.jpg", std::nullopt, 4000, 3000, 270}));

    p.thumbnail.rotation = 180;
    p.originalRotation = 90;
    // Now the more specific values win over the photo's 270: the thumbnail's 180 for the tile and
    // originalRotation's 90 for the full image.
    EXPECT_EQ(P::imageSource(p).rotation, 180);
    EXPECT_FALSE(P::imageSource(p).isQuarterTurn());
    EXPECT_EQ(P::fullImageSource(p).rotation, 90);

    AssistantEntityImage cover{"https://x/c.jpg", 10, 20, std::nullopt, 90};
    EXPECT_EQ(P::ImageSource::from(cover).rotation, 90);
    // A turn passed by the caller beats the image's own 90, and it is kept as given: -90 is not
    // rewritten as 270.
    EXPECT_EQ(P::ImageSource::from(cover, -90).rotation, -90);
    cover.rotation.reset();
    EXPECT_EQ(P::ImageSource::from(cover).rotation, 0);
}

TEST(ChatEntityPresentation, QuarterTurnsAndPixelSizes) {
    P::ImageSource source;
    for (std::int64_t turn : {90, 270, -90, 450, -270}) {
        // The comma expression sets the turn first and then asks about it. A quarter turn is an
        // odd multiple of 90 in either direction: 450 is 5 × 90 and -270 is -3 × 90.
        EXPECT_TRUE((source.rotation = turn, source.isQuarterTurn())) << turn;
    }
    for (std::int64_t turn : {0, 180, -180, 360, 45}) {
        EXPECT_FALSE((source.rotation = turn, source.isQuarterTurn())) << turn;
    }

    struct Case {
        std::optional<double> side;
        std::optional<std::int64_t> pixels;
    };
    // Halves round up, so 1023.5 gives 1024 and 0.5 still gives 1. Zero, negative and missing
    // sides give no size, and so does 1e300, which lies far beyond the range of a 64-bit integer.
    for (const auto& c : {Case{1023.5, 1024},
                          {1023.4, 1023},
                          {0.5, 1},
                          {0, std::nullopt},
                          {-3, std::nullopt},
                          {std::nullopt, std::nullopt},
                          {1e300, std::nullopt}}) {
        source.width = c.side;
        source.height = c.side;
        EXPECT_EQ(source.pixelWidth(), c.pixels) << c.side.value_or(-1);
        EXPECT_EQ(source.pixelHeight(), c.pixels);
    }
}

TEST(ChatEntityPresentation, ListsCollapseToTheirLimit) {
    struct Case {
        P::Collapse collapse;
        std::int64_t visible, hidden;
        bool canCollapse;
    };
    // Unexpanded, the visible count is the smaller of total and limit, with negatives counting as
    // 0: 20 with limit 12 shows 12 and hides 8, while 5 with limit -1 shows 0 and hides 5.
    // Collapsing is offered only when the list is expanded and longer than its limit, so 3 with
    // limit 4 never offers it.
    for (const auto& c : {Case{{20, 12, false}, 12, 8, false},
                          {{20, 12, true}, 20, 0, true},
                          {{3, 4, false}, 3, 0, false},
                          {{3, 4, true}, 3, 0, false},
                          {{-5, 4, true}, 0, 0, false},
                          {{5, -1, false}, 0, 5, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.collapse.total << "/" << c.collapse.limit << " " << c.collapse.expanded);
        EXPECT_EQ(c.collapse.visibleCount(), c.visible);
        EXPECT_EQ(c.collapse.hiddenCount(), c.hidden);
        EXPECT_EQ(c.collapse.canCollapse(), c.canCollapse);
    }
    const std::vector<int> items{1, 2, 3, 4, 5};
    // The total given, 20, is larger than the 5 items at hand. Expanded, the visible count would
    // be 20, so the cut has to stop at the end of the vector.
    EXPECT_EQ(P::Collapse(20, 3, false).visible(items), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(P::Collapse(20, 3, true).visible(items), items);
}

TEST(ChatEntityPresentation, BadgesOfVisibilityAndStatuses) {
    // Surrounding white space and letter case are dropped before the lookup, and "shared" leads to
    // the key of the protected badge.
    auto badge = P::visibility("  SHARED \n");
    EXPECT_EQ(badge.kind, P::Visibility::Case::known);
    EXPECT_EQ(badge.key, "chat.entity.visibility.protected");
    EXPECT_EQ(badge.systemImage, "person.2");
    EXPECT_EQ(P::visibility("Private").systemImage, "lock");
    EXPECT_EQ(P::visibility("public").key, "chat.entity.visibility.public");
    // An unknown value is shown as raw text: it is trimmed, but its capital letter stays.
    EXPECT_EQ(P::visibility(" Friends "), (P::Visibility{P::Visibility::Case::raw, {}, {}, "Friends"}));
    EXPECT_EQ(P::visibility("  \t").kind, P::Visibility::Case::hidden);

    for (const char* hidden : {"Completed", "READY", " ", ""}) {
        EXPECT_EQ(P::dreamStatus(hidden).kind, P::DreamStatus::Case::hidden) << hidden;
    }
    EXPECT_EQ(P::dreamStatus("PENDING").labelKey(), "chat.entity.dreamStatus.pending");
    EXPECT_EQ(P::dreamStatus(" failed ").labelKey(), "chat.entity.dreamStatus.failed");
    EXPECT_EQ(P::dreamStatus(" queued "), (P::DreamStatus{P::DreamStatus::Case::raw, "queued"}));
    EXPECT_EQ(P::dreamStatus("queued").labelKey(), std::nullopt);

    EXPECT_EQ(P::videoStatusKey("pending"), "chat.entity.videoStatus.pending");
    // Video statuses are matched exactly, unlike dream statuses, where "PENDING" is accepted.
    EXPECT_EQ(P::videoStatusKey("Pending"), std::nullopt);
    EXPECT_EQ(P::videoStatusKey("failed"), "chat.entity.videoStatus.failed");
    EXPECT_EQ(P::videoStatusKey("ready"), std::nullopt);
    EXPECT_EQ(P::articleStatusKey("draft"), "chat.entity.articleStatus.draft");
    EXPECT_EQ(P::articleStatusKey("published "), std::nullopt);
}

TEST(ChatEntityPresentation, ChipsKindsAndAlbumActions) {
    // A blank name counts as no name. A person then gets a label of its own, while the photo below
    // falls back to the label of its kind.
    EXPECT_EQ(P::refLabel({AssistantEntityKind::person, 1, "   ", std::nullopt}).label,
              P::RefLabel::Case::unnamedPerson);
    auto photoRef = P::refLabel({AssistantEntityKind::photo, 1, "", std::nullopt});
    EXPECT_EQ(photoRef.label, P::RefLabel::Case::kind);
    EXPECT_EQ(photoRef.entityKind, AssistantEntityKind::photo);
    EXPECT_EQ(P::refLabel({AssistantEntityKind::person, 1, " Ana ", std::nullopt}).text, "Ana");

    EXPECT_EQ(P::kindLabelKey(AssistantEntityKind::generatedImage), "chat.entity.kind.generatedImage");
    EXPECT_EQ(P::kindLabelKey(AssistantEntityKind::album), "chat.entity.kind.album");
    EXPECT_EQ(P::kindSymbol(AssistantEntityKind::album), "rectangle.stack");
    EXPECT_EQ(P::kindSymbol(AssistantEntityKind::article), "doc.text");

    AlbumEntity album;
    album.id = 3;
    // An album offers no actions until it is marked as owned; ownership then switches on both.
    EXPECT_TRUE(P::albumActions(album).isEmpty());
    album.owned = true;
    EXPECT_EQ(P::albumActions(album), (P::AlbumActions{true, true}));
}

TEST(ChatEntityPresentation, DurationsReadAsAClock) {
    struct Case {
        std::optional<double> seconds;
        std::optional<std::string> text;
    };
    // Seconds are rounded before they are split, so 59.5 becomes 60 and reads "1:00". The check
    // for a positive length comes before the rounding: 0.4 still gives "0:00", but 0 gives
    // nothing. The hours part appears from 3600 on; 3727 is 3600 + 2 × 60 + 7.
    for (const auto& c : {Case{59.5, "1:00"},
                          {0.4, "0:00"},
                          {247, "4:07"},
                          {3600, "1:00:00"},
                          {3727, "1:02:07"},
                          {0, std::nullopt},
                          {-4, std::nullopt},
                          {std::nullopt, std::nullopt},
                          {std::numeric_limits<double>::infinity(), std::nullopt}}) {
        EXPECT_EQ(P::durationText(c.seconds), c.text) << c.seconds.value_or(-1);
    }
}

TEST(ChatEntityPresentation, DatesRangesAndSubtitles) {
    const auto locale = Text::Locale::named("en_US");
    const auto zone = *Text::TimeZone::named("America/New_York");
    const double march9 = 1709996400;  // 2024-03-09 15:00 UTC
    const double march28 = 1711638000; // 2024-03-28
    const double may2 = 1714658400;    // 2024-05-02
    EXPECT_EQ(P::formatDate(march9, P::DatePrecision::day, locale, zone), "Mar 9, 2024");
    EXPECT_EQ(P::formatDate(march9, P::DatePrecision::month, locale, zone), "Mar 2024");
    // A timestamp of 0 means "no date", the same as a missing one, and not the start of the epoch.
    EXPECT_EQ(P::formatDate(0, P::DatePrecision::day, locale, zone), std::nullopt);
    EXPECT_EQ(P::formatDate(std::nullopt, P::DatePrecision::day, locale, zone), std::nullopt);
    // 2024-03-01 03:00 UTC is still February in New York.
    EXPECT_EQ(P::formatDate(1709262000, P::DatePrecision::month, locale, zone), "Feb 2024");

    // Range ends are formatted by month, and two ends in the same month collapse into one text. If
    // one end is missing or 0, the other stands alone.
    EXPECT_EQ(P::formatDateRange(march9, march28, locale, zone), "Mar 2024");
    EXPECT_EQ(P::formatDateRange(march9, may2, locale, zone), "Mar 2024 \u2013 May 2024");
    EXPECT_EQ(P::formatDateRange(0, may2, locale, zone), "May 2024");
    EXPECT_EQ(P::formatDateRange(march9, std::nullopt, locale, zone), "Mar 2024");
    EXPECT_EQ(P::formatDateRange(0, std::nullopt, locale, zone), std::nullopt);

    PhotoEntity p = photo();
    // The subtitle joins whichever of date and place are present; the separator appears only when
    // both are.
    EXPECT_EQ(P::photoSubtitle(p, locale, zone), std::nullopt);
    p.capturedAt = march9;
    EXPECT_EQ(P::photoSubtitle(p, locale, zone), "Mar 9, 2024");
    p.place = "Lisbon";
    EXPECT_EQ(P::photoSubtitle(p, locale, zone), "Mar 9, 2024 \u00b7 Lisbon");
    p.capturedAt.reset();
    EXPECT_EQ(P::photoSubtitle(p, locale, zone), "Lisbon");
}

} // namespace
