/*
 * Browses four kinds of library item, each with its own pager, and keeps a list of picked
 * references beside them. A load fixes the kind and search term at its start, pairs that kind's
 * pager with the matching fetch function and, for a refresh, records the term afterwards. Reads go
 * to the pager of the kind current at that moment and convert its pages into entities on the spot.
 * Picks are matched by key and do not depend on the loaded pages, so they survive a change of kind
 * or search.
 */
#include "KorvaneAppCore/assistant/ChatLibraryPickerModel.h"

#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <set>

namespace korvane {

namespace {

using namespace KorvaneAPI;

// Joins the edges of all pages in page order. The element type is derived from what edges()
// returns; that is a value, so moving its elements out leaves the stored pages intact.
template <class Page> auto edgesOf(const std::vector<Page>& pages) {
    std::vector<typename decltype(std::declval<const Page&>().edges())::value_type> edges;
    for (const auto& page : pages) {
        for (auto& edge : page.edges()) {
            edges.push_back(std::move(edge));
        }
    }
    return edges;
}

// One overload per page type lets items() use the same call for whichever pager it is given.
std::vector<AssistantEntity> entitiesOf(const std::vector<ChatLibraryPickerModel::PhotoPage>& pages) {
    return ChatLibraryItems::photos(edgesOf(pages));
}
std::vector<AssistantEntity> entitiesOf(const std::vector<ChatLibraryPickerModel::AlbumPage>& pages) {
    return ChatLibraryItems::albums(edgesOf(pages));
}
std::vector<AssistantEntity> entitiesOf(const std::vector<ChatLibraryPickerModel::VideoPage>& pages) {
    return ChatLibraryItems::videos(edgesOf(pages));
}
std::vector<AssistantEntity> entitiesOf(const std::vector<ChatLibraryPickerModel::ArticlePage>& pages) {
    return ChatLibraryItems::articles(edgesOf(pages));
}

InputPagination pagination(std::int32_t page) {
    return InputPagination{.page = page, .pageSize = ChatLibraryPickerModel::pageSize};
}

// The term, or an explicit null for no search.
NullableInput<std::string> keyword(const std::string& term) {
    return term.empty() ? NullableInput<std::string>(nullptr) : NullableInput<std::string>(term);
}

constexpr auto networkOnly = GraphQLCachePolicy::networkOnly;

// The four fetch functions share one signature so that loadPages can take any of them as a plain
// function pointer. Service and term are passed by value because the coroutine needs them for as
// long as it is suspended.
Async<ChatLibraryPickerModel::PhotoPage> photoPage(std::shared_ptr<NetworkService> network, std::int32_t page,
                                                   std::string term) {
    ImagesQuery query(pagination(page), nullptr, nullptr);
    // Filter and relevance order are set together: without a term there is nothing to rank by, and
    // both stay null.
    if (!term.empty()) {
        query.filter = ImageFilter{.search = term};
        query.orderBy = EnumValue<ImageOrderBy>(ImageOrderBy::relevance);
    }
    const auto data = co_await network->fetch(std::move(query), networkOnly, true);
    co_return data.images();
}

Async<ChatLibraryPickerModel::AlbumPage> albumPage(std::shared_ptr<NetworkService> network, std::int32_t page,
                                                   std::string term) {
    const auto data =
        co_await network->fetch(JourneysQuery(pagination(page), keyword(term)), networkOnly, true);
    co_return data.me().journeys();
}

Async<ChatLibraryPickerModel::VideoPage> videoPage(std::shared_ptr<NetworkService> network, std::int32_t page,
                                                   std::string term) {
    VideosQuery query(nullptr, pagination(page), nullptr);
    // Unlike photos, a video search sets only the filter and leaves the order null.
    if (!term.empty()) {
        query.filter = VideoFilter{.search = term};
    }
    const auto data = co_await network->fetch(std::move(query), networkOnly, true);
    co_return data.videos();
}

Async<ChatLibraryPickerModel::ArticlePage> articlePage(std::shared_ptr<NetworkService> network,
                                                       std::int32_t page, std::string term) {
    const auto data =
        co_await network->fetch(LibraryArticlesQuery(pagination(page), keyword(term)), networkOnly, true);
    co_return data.me().articles();
}

// One load of a kind's pager: each page fetched with the term the load began with.
template <class Page>
Async<void> loadPages(PeoplePaging<Page>& pager, bool refresh, std::shared_ptr<NetworkService> network,
                      std::string term,
                      Async<Page> (*fetch)(std::shared_ptr<NetworkService>, std::int32_t, std::string)) {
    // The pager supplies the page number, while service and term are captured by value, so a text
    // typed during the wait cannot change the request.
    co_await pager.load(
        refresh, [network, term, fetch](std::int32_t page) { return fetch(network, page, term); },
        [](const Page& page) { return page.pageInfo().hasNextPage(); });
}

} // namespace

std::string_view rawValue(ChatLibraryKind kind) {
    switch (kind) {
    case ChatLibraryKind::photo:
        return "photo";
    case ChatLibraryKind::album:
        return "album";
    case ChatLibraryKind::video:
        return "video";
    // Leaves the switch instead of returning, so the function ends in a return whatever value it
    // is given.
    case ChatLibraryKind::article:
        break;
    }
    return "article";
}

std::optional<ChatLibraryKind> chatLibraryKind(std::string_view raw) {
    // Compares with rawValue's own words, so the two directions cannot drift apart. The match is
    // exact: "Photo" gives none.
    for (const auto kind : allChatLibraryKinds) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<std::string> searchTerm(ChatLibraryKind kind, std::string_view typed) {
    const std::string_view trimmed = trimWhiteSpaceAndNewlines(typed);
    // A typed " a " is trimmed to "a", which is no search for photos but a valid one for albums.
    // Graphemes are counted rather than bytes, so a single accented letter is still one character.
    if (trimmed.empty() || (kind == ChatLibraryKind::photo && Text::graphemeCount(trimmed) <= 1)) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

// Six references handed in do not raise isFull; only a refused toggle does.
ChatLibraryPickerModel::ChatLibraryPickerModel(const std::vector<AssistantContextRefData>& references)
    : selected_(AssistantContextRefData::uniqueCapped(references)) {}

// The visitor sees the pagers as const and must return the same type for all four, because the
// return type is deduced once from all the returns.
template <class Visit>
decltype(auto) ChatLibraryPickerModel::withPager(ChatLibraryKind kind, Visit&& visit) const {
    switch (kind) {
    case ChatLibraryKind::photo:
        return visit(photos_);
    case ChatLibraryKind::album:
        return visit(albums_);
    case ChatLibraryKind::video:
        return visit(videos_);
    case ChatLibraryKind::article:
        break;
    }
    return visit(articles_);
}

// Pages holding A, B and then B, C give A, B, C. The result can therefore hold fewer items than
// the pages do, and an empty result does not mean that no page was loaded.
std::vector<AssistantEntity> ChatLibraryPickerModel::items() const {
    auto entities = withPager(kind(), [](const auto& pager) { return entitiesOf(pager.pages()); });
    std::set<std::string> seen;
    std::vector<AssistantEntity> out;
    for (auto& entity : entities) {
        // insert reports false in `second` for an id already seen. The id is taken before the
        // entity is moved.
        if (seen.insert(entity.id()).second) {
            out.push_back(std::move(entity));
        }
    }
    return out;
}

// The kind is read on each call, so switching it changes the answer without a load. The same holds
// for the error, next-page and page-count reads below.
bool ChatLibraryPickerModel::isLoading() const {
    return withPager(kind(), [](const auto& pager) { return pager.isLoading(); });
}

std::optional<std::string> ChatLibraryPickerModel::error() const {
    return withPager(kind(), [](const auto& pager) { return pager.error(); });
}

bool ChatLibraryPickerModel::hasNextPage() const {
    return withPager(kind(), [](const auto& pager) { return pager.hasNextPage(); });
}

std::size_t ChatLibraryPickerModel::loadedPageCount() const {
    return withPager(kind(), [](const auto& pager) { return pager.pages().size(); });
}

// Depends on the kind as well as the text: a typed "a" gives an empty term for photos and "a" for
// albums, so switching the kind can change the term.
std::string ChatLibraryPickerModel::effectiveSearch() const {
    return searchTerm(kind(), searchText()).value_or("");
}

bool ChatLibraryPickerModel::hasLoadedCurrentSearch() const {
    const auto found = loadedSearch_.find(kind());
    // The page count is checked too, because load records a term without looking at the outcome.
    // Photos refreshed without a term still match after typing "a", whose photo term is empty;
    // "ab" no longer matches.
    return found != loadedSearch_.end() && found->second == effectiveSearch() && loadedPageCount() > 0;
}

bool ChatLibraryPickerModel::isSelected(const AssistantEntity& entity) const {
    const std::string key = entity.id();
    for (const auto& reference : selected()) {
        // Relies on an entity's id and the key of its reference being equal for the same item.
        // toggle depends on this too: otherwise a picked entity could not be found again to unpick
        // it.
        if (reference.key() == key) {
            return true;
        }
    }
    return false;
}

void ChatLibraryPickerModel::toggle(const AssistantEntity& entity) {
    const std::string key = entity.id();
    // Works on a copy and sets it once, so observers see the finished list.
    auto picked = selected();
    for (auto at = picked.begin(); at != picked.end(); ++at) {
        if (at->key() == key) {
            // Erasing invalidates the iterator, so the loop must not continue after this; the
            // return below ends it.
            picked.erase(at);
            selected_.set(std::move(picked));
            isFull_.set(false);
            return;
        }
    }
    // Comes after the search above, so a picked entity can still be unpicked when the list is
    // full. With six picked, a seventh leaves the list as it was and only raises the flag.
    if (picked.size() >= AssistantContextRefData::maxCount) {
        isFull_.set(true);
        return;
    }
    auto reference = entity.contextRef();
    // An entity that offers no reference cannot be picked; list and flag stay untouched.
    if (!reference) {
        return;
    }
    picked.push_back(std::move(*reference));
    selected_.set(std::move(picked));
    isFull_.set(false);
}

void ChatLibraryPickerModel::remove(const AssistantContextRefData& reference) {
    // Copied before the list changes: `reference` may be an element of selected(), which erasing
    // would overwrite or destroy.
    const std::string key = reference.key();
    selected_.modify([&](std::vector<AssistantContextRefData>& picked) {
        std::erase_if(picked, [&](const AssistantContextRefData& each) { return each.key() == key; });
    });
    // Lowered even when no reference had that key.
    isFull_.set(false);
}

Async<void> ChatLibraryPickerModel::loadIfNeeded(std::shared_ptr<NetworkService> network) {
    auto self = shared_from_this();
    if (hasLoadedCurrentSearch()) {
        co_return;
    }
    // A refresh, not a next page: the answer to a new term must start at its first page.
    co_await load(std::move(network), true);
}

Async<void> ChatLibraryPickerModel::load(std::shared_ptr<NetworkService> network, bool refresh) {
    // The pager is handed on by reference and is a member, so the model has to outlive the wait.
    auto self = shared_from_this();
    // The kind and term as the call began, whatever changes while it waits.
    const ChatLibraryKind loading = kind();
    const std::string term = effectiveSearch();
    // Pager and fetch function must agree on the page type, so a mismatched pair does not compile.
    switch (loading) {
    case ChatLibraryKind::photo:
        co_await loadPages(photos_, refresh, network, term, photoPage);
        break;
    case ChatLibraryKind::album:
        co_await loadPages(albums_, refresh, network, term, albumPage);
        break;
    case ChatLibraryKind::video:
        co_await loadPages(videos_, refresh, network, term, videoPage);
        break;
    case ChatLibraryKind::article:
        co_await loadPages(articles_, refresh, network, term, articlePage);
        break;
    }
    // Written under the kind the load began with: switching to videos while photos load still
    // records the term for photos. A later refresh overwrites the earlier term.
    if (refresh) {
        // Recorded also when the refresh failed: only the retry action repeats it.
        loadedSearch_.insert_or_assign(loading, term);
    }
}

} // namespace korvane
