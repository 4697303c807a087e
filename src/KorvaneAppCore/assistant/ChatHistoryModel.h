#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/assistant/AssistantChatSummary.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class ChatDataSource;

// The user's stored assistant chats, paged 20 at a time from the chat data source: a first-page
// load replaces the list (a refresh keeps the shown chats until its answer arrives), further pages
// are appended, and a chat is taken out of the list at once when it is deleted and put back when
// the deletion fails. Only the newest first-page load applies its answer; a next page started
// before it is dropped. Holds no task of its own: whoever calls the operations owns them. Made
// shared (the operations keep it alive while they wait). GUI thread only.
class ChatHistoryModel : public std::enable_shared_from_this<ChatHistoryModel> {
public:
    enum class State { idle, loading, loaded, empty, failed };
    using DeleteChat = std::function<Async<void>(std::string id)>;

    static constexpr std::int32_t pageSize = 20;

    // Without a delete operation, deleting goes through the data source, and fails with
    // `NetworkError::noData` when the data source is gone.
    explicit ChatHistoryModel(std::weak_ptr<ChatDataSource> chatSource = {}, DeleteChat deleteChat = {});
    ChatHistoryModel(const ChatHistoryModel&) = delete;
    ChatHistoryModel& operator=(const ChatHistoryModel&) = delete;

    // Observed.
    const std::vector<AssistantChatSummary>& items() const { return items_.get(); }
    State state() const { return state_.get(); }
    bool hasNextPage() const { return hasNextPage_.get(); }
    bool isLoadingNextPage() const { return isLoadingNextPage_.get(); }
    bool nextPageFailed() const { return nextPageFailed_.get(); }
    bool deleteFailed() const { return deleteFailed_.get(); }

    // The number of the last page merged, 0 before the first answer.
    int page() const { return page_; }

    // Loads the first page and replaces the list; never fails to its caller.
    Async<void> load();
    // Loads the page after the last one merged and appends its new chats; never fails to its
    // caller. Does nothing unless chats are shown, a next page exists and none is being loaded.
    Async<void> loadNextPage();
    // True when the chat was deleted; false when no shown chat has that id or the deletion failed
    // (the chat is then back at its place).
    Async<bool> delete_(std::string id);

private:
    Async<void> deleteThroughDataSource(std::string id);

    std::weak_ptr<ChatDataSource> chatSource_;
    DeleteChat deleteChat_;
    Observable<std::vector<AssistantChatSummary>> items_;
    Observable<State> state_{State::idle};
    Observable<bool> hasNextPage_{false};
    Observable<bool> isLoadingNextPage_{false};
    Observable<bool> nextPageFailed_{false};
    Observable<bool> deleteFailed_{false};
    int page_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace korvane
