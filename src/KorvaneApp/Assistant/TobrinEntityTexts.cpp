/*
 * Derives the titles, subtitles and pictures shown for entities, and the rows of the chat sidebar.
 * The entity functions visit the payload and pick fields by its type; most subtitles go through
 * facts, where a missing value disappears together with its separator. sidebarEntries works on
 * chat summaries alone: it drops repeated ids, settles each title and time, and sorts last because
 * the settled times decide the order.
 */
#include "KorvaneApp/Assistant/TobrinEntityTexts.h"

#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Locale.h"
#include "Text/Text.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace korvane::TobrinEntityTexts {

namespace {

// The parts trimmed of spaces and tabs, the empty and missing ones dropped, the rest joined by
// " · ".
std::optional<std::string> facts(std::initializer_list<std::optional<std::string>> parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!part) {
            continue;
        }
        const std::string_view trimmed = Text::trimmingSpacesAndTabs(*part);
        if (trimmed.empty()) {
            continue;
        }
        // The separator is written only when something already stands before it, so a dropped
        // first part leaves no stray dot: none followed by "Oregon" gives just "Oregon".
        if (!out.empty()) {
            out += " · ";
        }
        out += trimmed;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

// Built on first use and shared afterwards. The language initialises a local static once even when
// several threads arrive together, so callers may hold the reference.
const Text::Locale& usEnglish() {
    static const Text::Locale locale = Text::Locale::named("en_US");
    return locale;
}

// The title before trimming and before any fallback to the kind's label. It may be empty or blank;
// title() deals with both.
std::string rawTitle(const AssistantEntity& entity) {
    return std::visit(
        [](const auto& item) -> std::string {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, PhotoEntity> || std::is_same_v<T, AlbumEntity>) {
                return item.name;
            } else if constexpr (std::is_same_v<T, PlaceEntity>) {
                std::string out = item.city;
                // "Bend" and "USA" give "Bend, USA"; without a city the result is "USA", and
                // without a country it is "Bend".
                if (!item.country.empty()) {
                    out += (out.empty() ? "" : ", ") + item.country;
                }
                return out;
            } else if constexpr (std::is_same_v<T, DreamEntity>) {
                // Only an empty title falls back to the date. One made of spaces is returned as it
                // is, and title() then trims it away and uses the kind's label, not the date.
                return item.title && !item.title->empty() ? *item.title : item.date;
            } else if constexpr (std::is_same_v<T, PersonEntity>) {
                return item.name.value_or("");
            } else if constexpr (std::is_same_v<T, VideoEntity> || std::is_same_v<T, ArticleEntity>) {
                return item.title;
            } else {
                return {};
            }
        },
        entity.payload());
}

} // namespace

std::string title(const AssistantEntity& entity) {
    // Kept in a named local because the trimmed view refers to its characters; a temporary would
    // be gone before the view is read.
    const std::string raw = rawTitle(entity);
    const std::string_view trimmed = trimWhiteSpaceAndNewlines(raw);
    if (!trimmed.empty()) {
        return std::string(trimmed);
    }
    return TobrinTexts::text(ChatEntityPresentation::kindLabelKey(entity.kind()));
}

std::optional<std::string> subtitle(const AssistantEntity& entity, const Text::TimeZone& zone) {
    const Text::Locale& locale = usEnglish();
    return std::visit(
        [&](const auto& item) -> std::optional<std::string> {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, PhotoEntity>) {
                return ChatEntityPresentation::photoSubtitle(item, locale, zone);
            } else if constexpr (std::is_same_v<T, AlbumEntity>) {
                return facts(
                    {photoCountText(item.photoCount),
                     ChatEntityPresentation::formatDateRange(item.dateFrom, item.dateTo, locale, zone)});
            } else if constexpr (std::is_same_v<T, PlaceEntity>) {
                return facts({photoCountText(item.photoCount), item.state});
            } else if constexpr (std::is_same_v<T, DreamEntity>) {
                return facts({item.date, photoCountText(item.photoCount)});
            } else if constexpr (std::is_same_v<T, PersonEntity>) {
                return photoCountText(item.photoCount);
            } else if constexpr (std::is_same_v<T, VideoEntity>) {
                return facts({ChatEntityPresentation::durationText(item.durationSeconds),
                              ChatEntityPresentation::formatDate(
                                  item.createdAt, ChatEntityPresentation::DatePrecision::day, locale, zone)});
            } else if constexpr (std::is_same_v<T, ArticleEntity>) {
                return item.albumName.empty() ? std::nullopt : std::optional<std::string>(item.albumName);
            } else {
                return std::nullopt;
            }
        },
        entity.payload());
}

std::optional<AssistantEntityImage> picture(const AssistantEntity& entity) {
    return std::visit(
        [](const auto& item) -> std::optional<AssistantEntityImage> {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, PhotoEntity>) {
                const auto source = ChatEntityPresentation::imageSource(item);
                return AssistantEntityImage{source.url, source.width, source.height, source.blurhash,
                                            source.rotation};
            } else if constexpr (std::is_same_v<T, AlbumEntity> || std::is_same_v<T, DreamEntity> ||
                                 std::is_same_v<T, ArticleEntity>) {
                return item.cover;
            } else if constexpr (std::is_same_v<T, PersonEntity>) {
                // A person brings only an address, so width, height, blurhash and rotation stay
                // unset.
                if (!item.portraitUrl) {
                    return std::nullopt;
                }
                return AssistantEntityImage{*item.portraitUrl, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt};
            } else if constexpr (std::is_same_v<T, GeneratedImageEntity>) {
                return item.image;
            } else if constexpr (std::is_same_v<T, VideoEntity>) {
                return item.poster;
            } else {
                // A place has no picture and ends here.
                return std::nullopt;
            }
        },
        entity.payload());
}

std::optional<std::string> photoCountText(std::int64_t count) {
    // Zero and negative counts give none, which lets facts leave the count out instead of writing
    // "0 photos".
    if (count < 1) {
        return std::nullopt;
    }
    if (count == 1) {
        return "1 photo";
    }
    return std::to_string(count) + " photos";
}

std::vector<SidebarChatsModel::Entry> sidebarEntries(const std::vector<AssistantChatSummary>& summaries,
                                                     const std::map<std::string, KeptPlace>& kept) {
    std::vector<SidebarChatsModel::Entry> out;
    // Holds views of the ids inside the caller's summaries, which stay put for the whole call.
    // Views of the ids in `out` would not do, since its strings move when the vector grows.
    std::set<std::string_view> seen;
    for (const AssistantChatSummary& summary : summaries) {
        // The first summary of an id wins, even when a later one carries a newer time.
        if (!seen.insert(summary.id).second) {
            continue;
        }
        const std::string_view title = trimWhiteSpaceAndNewlines(summary.title);
        auto updatedAt = summary.updatedAt;
        // With a time of 10:00 before a rename at 12:00, a chat last changed at 12:00 is listed at
        // 10:00, while one changed at 12:05 keeps 12:05. An equal time counts as the rename
        // itself.
        if (const auto place = kept.find(summary.id);
            place != kept.end() && updatedAt <= place->second.renamedAt) {
            updatedAt = place->second.before;
        }
        out.push_back(
            {summary.id, title.empty() ? TobrinTexts::text("chat.newChat") : std::string(title), updatedAt});
    }
    // The comparison must stay strict: with >= two equal times would each come before the other,
    // which breaks the ordering the sort relies on.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    return out;
}

} // namespace korvane::TobrinEntityTexts
