/*
 * Turns the video service's answers into plain values, words them for display and keeps the state
 * behind the videos screen. List pages come in through loadVideosPage and single videos through
 * loadVideoDetail; make hands both to the query and the detail store as callbacks that hold the
 * network service. The grid and the selection both read the list through videos(), which removes
 * repeated identifiers, so they agree on what is loaded. Deleting, resetting and newly landed
 * uploads change that shared query, and the screen state is worked out afresh from it on each
 * call.
 */
#include "KorvaneApp/Library/VideosModel.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Library/ConnectionPage.h"
#include "KorvaneApp/Runtime/UploadLandingWatch.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneGraphQL/operations/mutations/DeleteVideoMutation.h"
#include "KorvaneGraphQL/operations/queries/VideoQuery.h"
#include "KorvaneGraphQL/operations/queries/VideosQuery.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Media/MediaCodecs.h"
#include "Media/MediaError.h"
#include "Text/ASCIICase.h"
#include "Text/Locale.h"
#include "Text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace korvane {

namespace {

// Read in make and written in setInspectorShown; under a changed key the choice a user already
// stored would no longer be found.
constexpr const char* inspectorKey = "KorvaneVideosInspectorShown";

// Serves both the list's edges and the single video of a detail, whose node types differ but share
// these accessors. The values fill VideoSummary by position, so their order must match its fields:
// width and height, or the two times, would still compile if swapped.
template <class Node> VideoSummary summaryOf(const Node& node) {
    return {node.id(),
            node.title(),
            Text::nonEmpty(node.description()),
            node.filename(),
            node.sizeBytes(),
            node.mimeType(),
            node.durationSeconds(),
            node.width(),
            node.height(),
            std::string(node.status().rawValue()),
            Text::nonEmpty(node.thumbnailUrl()),
            node.createdAt(),
            node.updatedAt()};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : " \u00B7 ") + part;
    }
    return text;
}

// The value with exactly `decimals` digits after the point, "%.Nf" as C writes it.
std::string fixed(double value, int decimals) {
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

} // namespace

// A title of nothing but white space counts as missing and gives way to the file's name.
std::string VideoSummary::displayTitle() const {
    const std::string_view trimmed = trimWhiteSpaceAndNewlines(title);
    return trimmed.empty() ? filename : std::string(trimmed);
}

std::string VideoSummary::fileSummary(const Text::Locale& locale) const {
    std::vector<std::string> parts;
    if (!filename.empty()) {
        parts.push_back(filename);
    }
    if (sizeBytes > 0) {
        parts.push_back(DisplayFormat::formatByteCount(sizeBytes, locale));
    }
    return joined(parts);
}

std::optional<std::string> VideoDetail::formatSummary() const {
    std::vector<std::string> parts;
    // An absent tag adds nothing, even when a name is set. Texts are compared after upper-casing,
    // so a container "opus" and an unnamed sound codec "opus" show one "OPUS".
    const auto add = [&](const std::optional<std::string>& tag, const std::optional<std::string>& name) {
        if (!tag) {
            return;
        }
        std::string text = name ? *name : Text::asciiUppercased(Text::trimmingBytes(*tag, " \t"));
        if (!text.empty() && std::find(parts.begin(), parts.end(), text) == parts.end()) {
            parts.push_back(std::move(text));
        }
    };
    add(containerFormat, std::nullopt);
    add(videoCodec, videoCodecName);
    if (hasAudio) {
        add(audioCodec, audioCodecName);
    }
    return parts.empty() ? std::nullopt : std::optional(joined(parts));
}

std::optional<std::string> VideoDetail::pictureSummary() const {
    std::vector<std::string> parts;
    const auto& w = video.width;
    const auto& h = video.height;
    // Both sides must be there and at least 1; a lone width would say nothing about the picture.
    if (w && h && *w >= 1 && *h >= 1) {
        parts.push_back(std::to_string(*w) + " \u00D7 " + std::to_string(*h));
    }
    if (auto rate = frameRateText(frameRate)) {
        parts.push_back(std::move(*rate));
    }
    return parts.empty() ? std::nullopt : std::optional(joined(parts));
}

std::optional<std::string> VideoDetail::bitrateText() const {
    // Written as !(x > 0) so that NaN, which fails every comparison, is turned away together with
    // zero and negative rates.
    if (!bitrateBps || !(*bitrateBps > 0) || !std::isfinite(*bitrateBps)) {
        return std::nullopt;
    }
    const double bps = *bitrateBps;
    if (bps >= 1'000'000) {
        // Rounds to tenths of a megabit first, then drops a zero tenth: 8,460,000 gives 85 and
        // "8.5 Mbps", 12,040,000 gives 120 and "12 Mbps".
        const double tenths = std::round(bps / 100'000);
        if (std::fmod(tenths, 10) == 0) {
            return fixed(tenths / 10, 0) + " Mbps";
        }
        return fixed(tenths / 10, 1) + " Mbps";
    }
    return fixed(std::round(bps / 1000), 0) + " kbps";
}

std::optional<std::string> frameRateText(std::optional<double> framesPerSecond) {
    if (!framesPerSecond || !(*framesPerSecond > 0) || !std::isfinite(*framesPerSecond)) {
        return std::nullopt;
    }
    // Two digits are always written first, so the loop below meets the point before it can eat a
    // whole number's zeros: 30 goes "30.00", "30.", "30", while 24.5 ends as "24.5".
    std::string text = fixed(std::round(*framesPerSecond * 100) / 100, 2);
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + " fps";
}

std::optional<VideoRouteTarget> resolveVideoRoute(const std::optional<ScreenRoute>& route,
                                                  const std::vector<VideoSummary>& loaded) {
    if (!route || route->kind != ScreenRoute::Kind::video) {
        return std::nullopt;
    }
    std::string_view text = Text::trimmingBytes(route->id, " \t");
    // std::from_chars takes no leading plus, so one is removed here. A second plus, or a minus,
    // then fails the digits check: "+42" names video 42, "++42" and "-42" are invalid.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t id = 0;
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        return VideoRouteTarget{};
    }
    // The text is all digits by now, so what can still fail is a number too large for 64 bits, or
    // zero.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
        return VideoRouteTarget{};
    }
    for (const auto& video : dedupeVideosByID(loaded)) {
        if (video.id == id) {
            return VideoRouteTarget{VideoRouteTarget::Kind::loaded, id};
        }
    }
    // The identifier is passed on even though the list lacks it, so the caller can still ask for
    // that video.
    return VideoRouteTarget{VideoRouteTarget::Kind::notLoaded, id};
}

int videoGridColumns(double width, double spacing) {
    if (!(width > 0)) {
        return 1;
    }
    // n columns have n - 1 gaps, so one extra spacing on the width makes each column cost 260 plus
    // a spacing. The result goes to the nearest whole number, so columns can end up slightly under
    // 260: 800 wide with spacing 16 gives 816 / 276 = 2.96, hence 3 columns of 256.
    const double n = std::round((width + spacing) / (spacing + 260));
    // The cap comes before the cast because a double outside int's range has no defined
    // conversion; NaN and infinity end up as 1.
    return n >= 2 && std::isfinite(n) ? static_cast<int>(std::min(n, 10'000.0)) : 1;
}

// The map holds the newest value and the separate list the order of first sight, which an
// unordered map would lose. Identifiers 7, 9, 7 come out as 7 with the third entry's value, then
// 9.
std::vector<VideoSummary> dedupeVideosByID(const std::vector<VideoSummary>& videos) {
    std::unordered_map<std::int64_t, VideoSummary> latest;
    std::vector<std::int64_t> order;
    for (const auto& video : videos) {
        if (!latest.contains(video.id)) {
            order.push_back(video.id);
        }
        latest.insert_or_assign(video.id, video);
    }
    std::vector<VideoSummary> result;
    for (const std::int64_t id : order) {
        result.push_back(latest.at(id));
    }
    return result;
}

std::string videoCountText(std::int64_t count, const Text::Locale& locale) {
    return DisplayFormat::formatCount(count, "video", std::nullopt, locale);
}

Async<PageResult<VideoSummary>> loadVideosPage(std::shared_ptr<NetworkService> network, std::int64_t page) {
    using namespace KorvaneAPI;
    // Clamped before narrowing, so a page below 1 asks for page 1 and a huge one cannot wrap to a
    // negative number.
    const auto wirePage = static_cast<std::int32_t>(std::clamp<std::int64_t>(page, 1, 2147483647));
    const auto data = co_await network->fetch(VideosQuery(NullableInput<VideoFilter>(),
                                                          InputPagination{.page = wirePage, .pageSize = 24},
                                                          NullableInput<EnumValue<VideoOrderBy>>()),
                                              GraphQLCachePolicy::networkOnly, true);
    co_return pageOfConnection<VideoSummary>(data.videos(), [](const auto& edge) { return summaryOf(edge); });
}

namespace {

// The codecs' names, from the media libraries' tables off the main thread. Without the media
// libraries the tags stand as they came.
Async<void> nameCodecs(VideoDetail& detail) {
    // The detail is filled in place through the reference, so it must outlive the waits here;
    // loadVideoDetail keeps it in its own frame while it awaits this.
    std::vector<MediaCodecs::Query> codecs;
    const std::optional<std::string> videoTag =
        detail.videoCodec ? std::optional(std::string(Text::trimmingBytes(*detail.videoCodec, " \t")))
                          : std::nullopt;
    const std::optional<std::string> audioTag =
        detail.hasAudio && detail.audioCodec
            ? std::optional(std::string(Text::trimmingBytes(*detail.audioCodec, " \t")))
            : std::nullopt;
    if (videoTag) {
        codecs.push_back({*videoTag, MediaCodecs::Kind::video});
    }
    if (audioTag) {
        codecs.push_back({*audioTag, MediaCodecs::Kind::audio});
    }
    // Without tags there is nothing to look up, and both names stay unset.
    if (codecs.empty()) {
        co_return;
    }
    std::vector<std::optional<std::string>> names;
    // A media error costs only the names: formatSummary then shows the upper-cased tags. Other
    // exceptions pass through and fail the whole detail.
    try {
        names = co_await MediaCodecs::displayNames(std::move(codecs));
    } catch (const MediaError&) {
        co_return;
    }
    // Names come back in the order asked, and only for tags that were asked. With sound alone its
    // name is at 0, so the conditions below must mirror those that filled the query.
    std::size_t at = 0;
    if (videoTag) {
        detail.videoCodecName = names.at(at++);
    }
    if (audioTag) {
        detail.audioCodecName = names.at(at++);
    }
}

} // namespace

Async<VideoDetail> loadVideoDetail(std::shared_ptr<NetworkService> network, std::int64_t id) {
    const std::int32_t wireID = mediaIdentifier32(id);
    const auto data =
        co_await network->fetch(KorvaneAPI::VideoQuery(wireID), GraphQLCachePolicy::networkOnly, true);
    const auto video = data.video();
    // The request can succeed and still bring no video; that is reported as an error rather than
    // as an empty detail.
    if (!video) {
        throw UploadErrorText("This video is no longer in your library");
    }
    VideoDetail detail;
    detail.video = summaryOf(*video);
    detail.url = Text::nonEmpty(video->url());
    detail.blurhash = video->blurhash();
    detail.recordedAt = video->recordedAt();
    for (const auto& journey : video->journeys()) {
        detail.journeys.push_back({journey.id(), journey.name()});
    }
    detail.containerFormat = video->containerFormat();
    detail.videoCodec = video->videoCodec();
    detail.audioCodec = video->audioCodec();
    detail.frameRate = video->frameRate();
    detail.bitrateBps = video->bitrateBps();
    detail.hasAudio = video->hasAudio();
    // Has to follow the assignments above, since it reads the codec tags and hasAudio from the
    // detail.
    co_await nameCodecs(detail);
    co_return detail;
}

std::shared_ptr<VideosModel> VideosModel::make(std::shared_ptr<NetworkService> network,
                                               PreferenceStore* defaults, Clock& clock) {
    // The constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<VideosModel> model(new VideosModel());
    QueryPolicy policy;
    policy.staleAfter = std::chrono::seconds(30);
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    // The callbacks capture the network service and not the model, so the query and the store
    // never keep the model alive in a circle.
    model->query_ = InfiniteQuery<VideoSummary>::make(
        policy, "The action did not complete",
        [network](std::int64_t page) { return loadVideosPage(network, page); }, clock);
    model->details_ = DetailStore<VideoDetail>::make(
        200, "Couldn't load this video", [network](std::int64_t id) { return loadVideoDetail(network, id); });
    model->remove = [network](std::int64_t id) -> Async<void> {
        (void)co_await network->perform(KorvaneAPI::DeleteVideoMutation(mediaIdentifier32(id)));
    };
    model->defaults_ = defaults;
    if (defaults) {
        // With no stored choice the inspector starts out shown.
        model->inspectorShown_.set(defaults->boolValue(inspectorKey).value_or(true));
    }
    return model;
}

void VideosModel::setInspectorShown(bool shown) {
    inspectorShown_.set(shown);
    if (defaults_) {
        defaults_->set(inspectorKey, shown);
    }
}

std::vector<VideoSummary> VideosModel::videos() const {
    // The list can shift between two page loads and bring the same video on both pages, so the
    // joined items are deduplicated here.
    return dedupeVideosByID(query_->items());
}

VideosScreenState VideosModel::screenState(const Text::Locale& locale) const {
    VideosScreenState state;
    const auto& pages = query_->pages();
    const bool loaded = pages && !pages->empty();
    // The total is taken from the first page, while whether more can be loaded depends on the
    // last.
    state.subtitle = loaded ? videoCountText(pages->front().totalCount, locale) : "Loading…";
    if (loaded && pages->back().hasNextPage) {
        state.loadMore = query_->isFetchingNextPage() ? VideosScreenState::LoadMore::loading
                                                      : VideosScreenState::LoadMore::available;
    }
    // Only an error with no pages at all fills the screen. If pages are held, a failed reload
    // falls through and the videos stay on show.
    if (query_->status() == QueryStatus::error && !pages) {
        state.content = VideosScreenState::Failed{query_->errorMessage().value_or("")};
        state.loadMore = VideosScreenState::LoadMore::hidden;
    } else if (query_->status() == QueryStatus::pending || !pages) {
        state.content = VideosScreenState::Loading{};
        state.loadMore = VideosScreenState::LoadMore::hidden;
    } else if (auto list = videos(); !list.empty()) {
        state.content = VideosScreenState::Grid{std::move(list)};
    } else {
        // Loaded, yet without a single video; the load-more control is hidden even if the service
        // reports a further page.
        state.content = VideosScreenState::Empty{};
        state.loadMore = VideosScreenState::LoadMore::hidden;
    }
    return state;
}

// Only the identifier is stored, so the result carries the list's latest values, and is none while
// the chosen video is not on a loaded page.
std::optional<VideoSummary> VideosModel::selectedVideo() const {
    const auto id = selectedID();
    if (!id) {
        return std::nullopt;
    }
    for (auto& video : videos()) {
        if (video.id == *id) {
            return video;
        }
    }
    return std::nullopt;
}

Async<void> VideosModel::deleteVideo(std::int64_t id) {
    auto query = query_;
    auto store = details_;
    // Comes first: if the service refuses, the exception leaves the detail, the choice and the
    // list as they were.
    co_await remove(id);
    store->remove(id);
    // Checked after the wait, because another video may have been chosen meanwhile and that choice
    // must stay.
    if (selectedID_.get() == id) {
        selectedID_.set(std::nullopt);
    }
    query->invalidate();
    co_await query->refetch();
}

// The inspector switch is left alone, being a user preference and not account data. The reload is
// started without being awaited.
void VideosModel::reset() {
    query_->reset();
    details_->reset();
    selectedID_.set(std::nullopt);
    if (active) {
        (void)query_->refetch();
    }
}

// Unlike reset, this leaves the loaded details and the choice untouched.
void VideosModel::noteVideosLanded() {
    query_->invalidate();
    if (active) {
        (void)query_->refetch();
    }
}

// Calling this again replaces the earlier watch.
void VideosModel::watchLandings(std::weak_ptr<const UploadRevisions> transfers) {
    // The watch is the model's own and ends with it.
    landing_ =
        std::make_shared<UploadLandingWatch>(std::move(transfers), nullptr, [this] { noteVideosLanded(); });
}

} // namespace korvane
