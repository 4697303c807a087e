/*
 * Turns the data read from a camera into the finished texts of the information page, without
 * touching a widget. cameraMetrics sends nearly all its facts through one helper that drops
 * missing values, so the order of the calls is the order of the cards. cameraStorageCard words a
 * single storage, and its caller says whether it is the one being recorded to.
 */
#include "KorvaneApp/CameraScreen/CameraInfoCards.h"

#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"

namespace korvane {

std::optional<std::string> cameraRecordingDestination(const CameraInfoData& info) {
    if (!info.recordingStorage) {
        return std::nullopt;
    }
    // A folder without a storage gives none, a storage alone gives its name, and "card1" with
    // "PHOTOS" gives "card1 / PHOTOS".
    if (!info.recordingDirectory) {
        return info.recordingStorage;
    }
    return *info.recordingStorage + " / " + *info.recordingDirectory;
}

std::vector<CameraMetric> cameraMetrics(const CameraInfoData& info, const Text::Locale& locale) {
    std::vector<CameraMetric> cards;
    const auto add = [&](const char* title, const std::optional<std::string>& value,
                         std::optional<std::string> detail = std::nullopt) {
        // The value decides alone: a battery with a known condition but no level gets no card.
        if (value && !value->empty()) {
            cards.push_back({title, *value, std::move(detail)});
        }
    };
    const auto& device = info.device;
    add("Model", device.model);
    add("Firmware", device.firmware);
    add("Serial", device.serial);
    // A lens reported as not mounted wins over a lens name the device may still carry.
    add("Lens", info.lensMounted == false ? std::optional<std::string>("No lens") : device.lens);
    add("Battery",
        info.batteryLevel ? std::optional(CameraPresentation::batteryText(*info.batteryLevel)) : std::nullopt,
        info.batteryQuality ? std::optional("Condition: " + *info.batteryQuality) : std::nullopt);
    add("Temperature", info.temperatureStatus);
    const auto& recordable = info.recordable;
    add("Shots remaining", recordable && recordable->stillImage
                               ? std::optional(locale.groupedInteger(*recordable->stillImage))
                               : std::nullopt);
    // Seconds become minutes: 1800 gives 30.
    add("Movie time", recordable && recordable->movieDuration
                          ? std::optional(std::to_string(*recordable->movieDuration / 60) + " min")
                          : std::nullopt);
    add("Camera clock", info.dateTime);
    add("Recording to", cameraRecordingDestination(info));
    std::string scheme = device.useTLS ? "HTTPS" : "HTTP";
    if (device.apiVersion) {
        scheme += " \u00B7 " + *device.apiVersion;
    }
    add("Connection", device.host + ":" + std::to_string(device.port), scheme);
    if (const auto& zoom = info.powerZoom) {
        // Added without the helper, since the value is one of two fixed texts and can't be
        // missing.
        cards.push_back(
            {"Power zoom", zoom->ready ? "Ready" : "Not ready", CameraPresentation::powerZoomSummary(*zoom)});
    }
    return cards;
}

CameraStorageCard cameraStorageCard(const CameraStorageSummary& storage, bool recording) {
    CameraStorageCard card;
    card.title = storage.name + (recording ? " \u00B7 Recording" : "");
    // Unknown free space keeps the card and shows a dash, while an unknown item count or fill
    // level leaves its field empty for the page to skip.
    card.value = storage.freeSizeBytes ? CameraPresentation::storageByteText(*storage.freeSizeBytes) + " free"
                                       : std::string("\u2014");
    card.usedPercent = CameraPresentation::usedPercent(storage);
    if (storage.contentsCount) {
        card.items =
            DisplayFormat::formatCount(*storage.contentsCount, "item", std::nullopt, Text::Locale::current());
    }
    return card;
}

bool isRecordingStorage(const CameraInfoData& info, const CameraStorageSummary& storage) {
    // Matched by name; with no recording storage reported, no card matches.
    return info.recordingStorage && *info.recordingStorage == storage.name;
}

} // namespace korvane
