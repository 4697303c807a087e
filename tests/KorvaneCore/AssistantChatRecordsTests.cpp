#include "KorvaneCore/assistant/AssistantChatDetail.h"
#include "KorvaneCore/assistant/AssistantChatSummary.h"
#include "KorvaneCore/assistant/PhotoCardDetails.h"
#include "KorvaneCore/json/SecondsSince1970.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using namespace std::chrono;
using namespace std::chrono_literals;

TEST(AssistantChatRecords, TimesAreSecondsSince1970WithFractionsKept) {
    // 2023-11-14 22:13:20 UTC
    const system_clock::time_point base = sys_days(2023y / November / 14) + 22h + 13min + 20s;
    AssistantChatSummary summary("c1", "Trip", 1700000000.5);
    EXPECT_EQ(summary.updatedAt, base + 500ms);
    EXPECT_EQ(AssistantChatSummary("c1", "Trip", base + 500ms), summary);
    AssistantChatDetail detail("c1", "Trip", "gpt-5.5", "[]", 1700000000.25);
    EXPECT_EQ(detail.updatedAt, base + 250ms);
    EXPECT_EQ(AssistantChatSummary("c", "", 0.0).updatedAt, system_clock::time_point{});
    EXPECT_EQ(AssistantChatSummary("c", "", -1.5).updatedAt, system_clock::time_point{} - 1500ms);
}

TEST(AssistantChatRecords, NumbersTheClockCannotHoldArePinnedInOrder) {
    const double huge = 1e300;
    EXPECT_EQ(dateFromSecondsSince1970(std::numeric_limits<double>::quiet_NaN()), system_clock::time_point{});
    EXPECT_EQ(dateFromSecondsSince1970(std::numeric_limits<double>::infinity()),
              dateFromSecondsSince1970(huge));
    EXPECT_EQ(dateFromSecondsSince1970(-std::numeric_limits<double>::infinity()),
              dateFromSecondsSince1970(-huge));
    EXPECT_GT(dateFromSecondsSince1970(huge),
              dateFromSecondsSince1970(4102444800.0)); // beyond 2100 still sorts later
    EXPECT_LT(dateFromSecondsSince1970(-huge), dateFromSecondsSince1970(-4102444800.0));
}

TEST(AssistantChatRecords, EqualityCoversEveryFieldWhileTheIdNamesTheChat) {
    AssistantChatSummary earlier("c1", "Trip", 1700000000.0);
    AssistantChatSummary later("c1", "Trip", 1700000000.001);
    EXPECT_NE(earlier, later);
    EXPECT_EQ(earlier.id, later.id);
    EXPECT_NE(std::hash<AssistantChatSummary>{}(earlier), std::hash<AssistantChatSummary>{}(later));

    // Stored messages are kept as the text that came, whatever it holds.
    for (const char* text :
         {"", "not json", "{\"a\":1}", "[{\"id\":\"m1\",\"role\":\"user\",\"parts\":[]}]"}) {
        AssistantChatDetail detail("c1", "", "m", text, 0.0);
        EXPECT_EQ(detail.messagesJSON, text);
        auto other = detail;
        other.messagesJSON += " ";
        EXPECT_NE(detail, other);
    }
}

TEST(AssistantChatRecords, PhotoCardsCompareEditsElementByElement) {
    PhotoCardDetails card{.id = 4, .filename = "a.jpg", .url = "https://cdn/a.jpg"};
    card.edits = {{"https://cdn/e1.jpg", std::nullopt, 10, 20, std::nullopt, 1.0}};
    auto copy = card;
    EXPECT_EQ(card, copy);
    EXPECT_EQ(std::hash<PhotoCardDetails>{}(card), std::hash<PhotoCardDetails>{}(copy));
    copy.edits[0].blurhash = "LEHV6n";
    EXPECT_NE(card, copy);
    copy = card;
    copy.sizeBytes = 0.0; // present differs from absent, even for zero
    EXPECT_NE(card, copy);
}
