/*
 * Checks how camera readings become the texts of the fact and storage cards, as plain values
 * without widgets. A bare camera with just a host and port is filled field by field, and the
 * resulting cards are compared whole or by title, which also pins their order. A fixed English
 * locale is passed in for the fact cards, so the grouping of digits does not depend on the
 * machine.
 */
#include "KorvaneApp/CameraScreen/CameraInfoCards.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const Text::Locale english = Text::Locale::named("en_US");

// Keeps the order of the cards, so one comparison finds a missing, an extra and a misplaced card.
std::vector<std::string> titles(const std::vector<CameraMetric>& cards) {
    std::vector<std::string> out;
    for (const auto& card : cards) {
        out.push_back(card.title);
    }
    return out;
}

CameraInfoData bareCamera() {
    CameraInfoData info;
    info.device.host = "192.168.1.2";
    info.device.port = 8080;
    return info;
}

TEST(CameraInfoCardsTest, OnlyFactsWithAValueGetACardAndTheConnectionIsAlwaysThere) {
    auto info = bareCamera();
    info.batteryQuality = "good"; // without a level there is no battery card
    info.temperatureStatus = "";
    EXPECT_EQ(cameraMetrics(info, english),
              (std::vector<CameraMetric>{{"Connection", "192.168.1.2:8080", "HTTP"}}));

    info.device.model = "EOS R5";
    info.device.firmware = "1.8.1";
    info.device.serial = "0123";
    info.device.lens = "RF24-105mm";
    info.device.useTLS = true;
    info.device.apiVersion = "ver100";
    info.lensMounted = false;
    info.batteryLevel = "80";
    info.temperatureStatus = "normal";
    // The count is written with the locale's grouping, 12345 as 12,345. The duration is cut to
    // whole minutes: 125 gives 2 min, and the 59 further down gives 0 min, which still earns a
    // card because a value is there.
    info.recordable = CameraRecordable{12345, 125};
    info.dateTime = "Tue, 29 Dec 2026 10:00:00 +0100";
    info.recordingStorage = "card1";
    info.recordingDirectory = "100CANON";
    CameraPowerZoomStatus zoom;
    zoom.ready = true;
    zoom.location = "none";
    zoom.batteryOk = true;
    info.powerZoom = zoom;
    const auto cards = cameraMetrics(info, english);
    EXPECT_EQ(titles(cards),
              (std::vector<std::string>{"Model", "Firmware", "Serial", "Lens", "Battery", "Temperature",
                                        "Shots remaining", "Movie time", "Camera clock", "Recording to",
                                        "Connection", "Power zoom"}));
    EXPECT_EQ(cards[3].value, "No lens") << "a lens name with none mounted";
    EXPECT_EQ(cards[4], (CameraMetric{"Battery", "80%", "Condition: good"}));
    EXPECT_EQ(cards[6].value, "12,345");
    EXPECT_EQ(cards[7].value, "2 min");
    EXPECT_EQ(cards[9].value, "card1 / 100CANON");
    EXPECT_EQ(cards[10], (CameraMetric{"Connection", "192.168.1.2:8080", "HTTPS \u00B7 ver100"}));
    EXPECT_EQ(cards[11], (CameraMetric{"Power zoom", "Ready", "Power (PZ)"}));

    info = bareCamera();
    // With no still count the shots card goes while the movie card stays, so the two halves of the
    // reading are judged separately.
    info.recordable = CameraRecordable{std::nullopt, 59};
    info.recordingStorage = "card2";
    EXPECT_EQ(titles(cameraMetrics(info, english)),
              (std::vector<std::string>{"Movie time", "Recording to", "Connection"}))
        << "no lens name and no mount state: no lens card";
    EXPECT_EQ(cameraMetrics(info, english)[0].value, "0 min");
    EXPECT_EQ(cameraRecordingDestination(info), "card2");
}

TEST(CameraInfoCardsTest, AStorageCardSaysWhatIsFreeHowFullItIsAndHowManyItems) {
    CameraStorageSummary card{"card1", 1000, std::nullopt, 1, std::nullopt};
    EXPECT_EQ(cameraStorageCard(card, false), (CameraStorageCard{"card1", "\u2014", std::nullopt, "1 item"}))
        << "no free size: an em dash and no meter";
    // 13421772800 / 1024³ is 12.5, hence 12.5 GB free. The meter shows the used part: (53687091200
    // − 13421772800) / 53687091200 = 0.75, so 75.
    card.freeSizeBytes = std::int64_t{13421772800};
    card.maxSizeBytes = std::int64_t{53687091200};
    card.contentsCount.reset();
    EXPECT_EQ(cameraStorageCard(card, true),
              (CameraStorageCard{"card1 \u00B7 Recording", "12.5 GB free", 75, std::nullopt}));
    // A maximum of zero gives no percentage, as there is nothing to divide by.
    card.maxSizeBytes = 0;
    EXPECT_EQ(cameraStorageCard(card, false).usedPercent, std::nullopt);

    auto info = bareCamera();
    // Without a recording storage in the readings no match is made; the match then comes from the
    // equal name.
    EXPECT_FALSE(isRecordingStorage(info, card));
    info.recordingStorage = "card1";
    EXPECT_TRUE(isRecordingStorage(info, card));
}

} // namespace
