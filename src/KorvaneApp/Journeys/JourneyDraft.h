#pragma once

#include "KorvaneApp/Journeys/JourneySummary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

namespace KorvaneAPI {
struct CreateJourneyInput;
struct UpdateJourneyInput;
} // namespace KorvaneAPI

// The content of the journey form, as typed. Its dates are read as calendar days in its zone.
struct JourneyDraft {
    std::string name;
    std::string description;
    bool isSecret = false;
    std::optional<JourneyInstant> dateFrom;
    std::optional<JourneyInstant> dateTo;
    std::string timeZone;

    bool operator==(const JourneyDraft&) const = default;

    // Empty, not secret, no dates, in the computer's zone.
    static JourneyDraft blank();
    // The draft that edits a journey.
    static JourneyDraft fromSummary(const JourneySummary& summary);

    // "2024-03-09": the day of a date in the draft's zone (the computer's when the zone database
    // does not know it); none without a date.
    std::optional<std::string> dayString(std::optional<JourneyInstant> date) const;
    // None when the draft may be saved; otherwise the sentence that says why not.
    std::optional<std::string> validationMessage() const;
    KorvaneAPI::CreateJourneyInput createInput() const;
    // Only what differs from `original` besides the identifier, name and description. An
    // identifier outside the 32-bit range the service takes builds no input: it throws
    // JourneyIdentifierOutOfRange rather than name another journey.
    KorvaneAPI::UpdateJourneyInput updateInput(std::int64_t journeyId, const JourneyDraft& original,
                                               bool journeyHasTimeZone) const;
};

// The public link of a journey: the web host (the built-in web address without one), "/users/",
// the slug percent-encoded, "/journey/" and the identifier; none without a slug.
std::optional<std::string> journeyShareLink(const std::optional<std::string>& webHost,
                                            const std::optional<std::string>& slug, std::int64_t journeyId);

} // namespace korvane
