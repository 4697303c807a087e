#pragma once

#include "Concurrency/Async.h"
#include "KorvaneAppCore/assistant/ChatLibraryItems.h"
#include "KorvaneAppCore/paging/PeoplePaging.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "Observation/Observable.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class NetworkService;

// The kinds of library item the picker browses, in the order its kind control shows them.
enum class ChatLibraryKind { photo, album, video, article };
inline constexpr std::array<ChatLibraryKind, 4> allChatLibraryKinds{
    ChatLibraryKind::photo, ChatLibraryKind::album, ChatLibraryKind::video, ChatLibraryKind::article};

// "photo", "album", "video", "article".
std::string_view rawValue(ChatLibraryKind kind);
// Exactly one of the four words; none for any other text.
std::optional<ChatLibraryKind> chatLibraryKind(std::string_view raw);
// The search term to send for a typed text: trimmed, none when empty, and for photos none unless
// longer than one character.
std::optional<std::string> searchTerm(ChatLibraryKind kind, std::string_view typed);

// The library picker behind the assistant's "attach from library" screen: the kind browsed, the
// search text typed, the pages loaded per kind (each kind keeps its own pages while the model
// lives) and the references picked, at most six. Loads go through the network service handed in
// with each call, always to the service, 48 items a page; a failed load shows as the current
// pager's `error`. Starts no task, holds no timer: the screen debounces and asks. Made shared (a
// load keeps it alive while it waits). GUI thread only.
class ChatLibraryPickerModel : public std::enable_shared_from_this<ChatLibraryPickerModel> {
public:
    using PhotoPage = KorvaneAPI::ImagesQuery::Data::Images;
    using AlbumPage = KorvaneAPI::JourneysQuery::Data::Me::Journeys;
    using VideoPage = KorvaneAPI::VideosQuery::Data::Videos;
    using ArticlePage = KorvaneAPI::LibraryArticlesQuery::Data::Me::Articles;

    static constexpr std::int32_t pageSize = 48;

    // Picks the first six references with distinct keys.
    explicit ChatLibraryPickerModel(const std::vector<AssistantContextRefData>& references = {});
    ChatLibraryPickerModel(const ChatLibraryPickerModel&) = delete;
    ChatLibraryPickerModel& operator=(const ChatLibraryPickerModel&) = delete;

    // Observed. Setting the kind or the search text only stores it.
    ChatLibraryKind kind() const { return kind_.get(); }
    void setKind(ChatLibraryKind kind) { kind_.set(kind); }
    const std::string& searchText() const { return searchText_.get(); }
    void setSearchText(std::string text) { searchText_.set(std::move(text)); }
    const std::vector<AssistantContextRefData>& selected() const { return selected_.get(); }
    // A pick was refused because six were picked; lowered by the next pick or any removal.
    bool isFull() const { return isFull_.get(); }

    PeoplePaging<PhotoPage>& photos() { return photos_; }
    PeoplePaging<AlbumPage>& albums() { return albums_; }
    PeoplePaging<VideoPage>& videos() { return videos_; }
    PeoplePaging<ArticlePage>& articles() { return articles_; }

    // Of the current kind, read through its pager (so observed with it). `items` is built anew
    // on each read: the loaded pages' entities, secret journeys and their articles left out, each
    // entity once at its first place.
    std::vector<AssistantEntity> items() const;
    bool isLoading() const;
    std::optional<std::string> error() const;
    bool hasNextPage() const;
    std::size_t loadedPageCount() const;
    // The current term for the current kind, empty for none.
    std::string effectiveSearch() const;
    // The current kind's pages answer the current term.
    bool hasLoadedCurrentSearch() const;

    bool isSelected(const AssistantEntity& entity) const;
    // Unpicks a picked entity; else picks it unless six are picked (then `isFull`).
    void toggle(const AssistantEntity& entity);
    // Unpicks every reference with the key of `reference`.
    void remove(const AssistantContextRefData& reference);

    // Refreshes the current kind unless its pages already answer the current term.
    Async<void> loadIfNeeded(std::shared_ptr<NetworkService> network);
    // The first page (`refresh`) or the next one of the kind current when called.
    Async<void> load(std::shared_ptr<NetworkService> network, bool refresh);
    Async<void> loadMore(std::shared_ptr<NetworkService> network) { return load(std::move(network), false); }

private:
    // Calls `visit` with the kind's pager.
    template <class Visit> decltype(auto) withPager(ChatLibraryKind kind, Visit&& visit) const;

    Observable<ChatLibraryKind> kind_{ChatLibraryKind::photo};
    Observable<std::string> searchText_;
    Observable<std::vector<AssistantContextRefData>> selected_;
    Observable<bool> isFull_{false};
    PeoplePaging<PhotoPage> photos_;
    PeoplePaging<AlbumPage> albums_;
    PeoplePaging<VideoPage> videos_;
    PeoplePaging<ArticlePage> articles_;
    // The term each kind was last refreshed with (empty for none).
    std::map<ChatLibraryKind, std::string> loadedSearch_;
};

} // namespace korvane
