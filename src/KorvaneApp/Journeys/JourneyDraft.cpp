/*
 * Carries a journey between its summary, the form's draft and the inputs sent to the service. A
 * draft starts from blank or fromSummary, is edited, is checked by validationMessage and then
 * becomes a create or an update input; neither builder runs the check itself. Name and description
 * are trimmed the same way in the check and in both builders, so what was measured is what is
 * sent. Dates leave as calendar days made by dayString in the draft's zone, not as instants.
 * journeyShareLink stands apart and builds a journey's web address from a host, a slug and an
 * identifier.
 */
#include "KorvaneApp/Journeys/JourneyDraft.h"

#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneGraphQL/schema/inputs/CreateJourneyInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateJourneyInput.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Networking/URLComponents.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

namespace korvane {

namespace {

// The sign goes in front of the padding and does not count toward the width: 987 at width 4 gives
// "0987", -5 gives "-0005". A number wider than the width is kept whole.
std::string padded(int value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return (value < 0 ? "-" : "") + digits;
}

// Both limits count graphemes of the trimmed text, so an accented letter or an emoji built from
// several code points counts as one.
constexpr std::size_t nameLimit = 100;
constexpr std::size_t descriptionLimit = 500;

} // namespace

JourneyDraft JourneyDraft::blank() {
    JourneyDraft draft;
    draft.timeZone = Text::TimeZone::current().identifier();
    return draft;
}

JourneyDraft JourneyDraft::fromSummary(const JourneySummary& summary) {
    JourneyDraft draft;
    draft.name = summary.name;
    draft.description = summary.description;
    // The form knows only secret or not, so the other three visibilities all become false here.
    draft.isSecret = summary.visibility == JourneyVisibility::secret;
    draft.dateFrom = summary.dateFrom;
    draft.dateTo = summary.dateTo;
    // The computer's zone stands in only when the summary has no zone. A name the zone database
    // does not know is kept as it is, and dayString deals with it.
    draft.timeZone = summary.timeZone ? *summary.timeZone : Text::TimeZone::current().identifier();
    return draft;
}

std::optional<std::string> JourneyDraft::dayString(std::optional<JourneyInstant> date) const {
    if (!date) {
        return std::nullopt;
    }
    const auto named = Text::TimeZone::named(timeZone);
    // The zone decides the day: 23:30 UTC on 9 March 2024 is "2024-03-09" in UTC but "2024-03-10"
    // in Tokyo.
    const auto fields = (named ? *named : Text::TimeZone::current()).gregorianFields(*date);
    if (!fields) {
        return std::nullopt;
    }
    return padded(fields->year, 4) + "-" + padded(fields->month, 2) + "-" + padded(fields->day, 2);
}

// The first rule that fails gives the message, in the order name, description, dates.
std::optional<std::string> JourneyDraft::validationMessage() const {
    // Trimming comes first, so a name of spaces alone counts as missing.
    const std::string title(trimWhiteSpaceAndNewlines(name));
    if (title.empty()) {
        return "Give the journey a name.";
    }
    if (Text::graphemeCount(title) > nameLimit) {
        return "Keep the name under " + std::to_string(nameLimit) + " characters.";
    }
    if (Text::graphemeCount(trimWhiteSpaceAndNewlines(description)) > descriptionLimit) {
        return "Keep the description under " + std::to_string(descriptionLimit) + " characters.";
    }
    if (dateFrom && dateTo) {
        const auto first = dayString(dateFrom), last = dayString(dateTo);
        // Compares days, not instants: a start at 18:00 and an end at 09:00 on the same day pass.
        // Zero padding makes text order match date order for four-digit years, as "2024-03-09"
        // sorts before "2024-03-10".
        if (first && last && *last < *first) {
            return "The first day comes after the last.";
        }
    }
    return std::nullopt;
}

KorvaneAPI::CreateJourneyInput JourneyDraft::createInput() const {
    KorvaneAPI::CreateJourneyInput input{.name = std::string(trimWhiteSpaceAndNewlines(name)),
                                         .tagIds = std::vector<std::int32_t>{}};
    // A new journey without a description leaves the field out, while updateInput sends the empty
    // text so that an edit can erase the old one.
    if (std::string text = std::string(trimWhiteSpaceAndNewlines(description)); !text.empty()) {
        input.description = std::move(text);
    }
    // A new journey starts with the private permission whatever the form holds; secrecy travels
    // separately in isSecret.
    input.permission =
        KorvaneAPI::EnumValue<KorvaneAPI::JourneyPermission>(KorvaneAPI::JourneyPermission::private_);
    input.isSecret = isSecret;
    if (auto day = dayString(dateFrom)) {
        input.dateFrom = *std::move(day);
    }
    if (auto day = dayString(dateTo)) {
        input.dateTo = *std::move(day);
    }
    // The zone goes along only when there is a date for it to explain.
    if (dateFrom || dateTo) {
        input.timezone = timeZone;
    }
    return input;
}

KorvaneAPI::UpdateJourneyInput JourneyDraft::updateInput(std::int64_t journeyId, const JourneyDraft& original,
                                                         bool journeyHasTimeZone) const {
    KorvaneAPI::UpdateJourneyInput input{.id = journeyIdentifier32(journeyId)};
    input.name = std::string(trimWhiteSpaceAndNewlines(name));
    input.description = std::string(trimWhiteSpaceAndNewlines(description)); // sent even when empty
    if (isSecret != original.isSecret) {
        input.isSecret = isSecret;
    }
    // Changes are judged by day text, so moving a date from 09:00 to 18:00 within one day sends
    // nothing.
    bool datesChanged = false;
    // Each draft's day in its own zone.
    if (const auto first = dayString(dateFrom); first != original.dayString(original.dateFrom)) {
        datesChanged = true;
        if (first) {
            input.dateFrom = *first;
        } else {
            // An absent dateFrom alone would look the same as an unchanged one, so removing the
            // date needs its own flag.
            input.clearDateFrom = true;
        }
    }
    if (const auto last = dayString(dateTo); last != original.dayString(original.dateTo)) {
        datesChanged = true;
        if (last) {
            input.dateTo = *last;
        } else {
            input.clearDateTo = true;
        }
    }
    // A journey that already has a zone never gets one from an edit.
    if (!journeyHasTimeZone && datesChanged && (dateFrom || dateTo)) {
        // Clearing both dates is a change too, but leaves no day that needs a zone.
        input.timezone = timeZone;
    }
    return input;
}

std::optional<std::string> journeyShareLink(const std::optional<std::string>& webHost,
                                            const std::optional<std::string>& slug, std::int64_t journeyId) {
    if (!slug || slug->empty()) {
        return std::nullopt;
    }
    std::string base = webHost && !webHost->empty() ? *webHost : "https://" + serviceWebDomain();
    // Without this, a host ending in a slash would give a double slash before "users".
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    std::string link = base + "/users/" + IdentifierText::uriComponentEncoded(*slug) + "/journey/" +
                       std::to_string(journeyId);
    // The parse is only a test that the host and path form an address; the text itself is
    // returned.
    if (!URLComponents::parse(link)) {
        return std::nullopt;
    }
    return link;
}

} // namespace korvane
