/*
 * Keeps an observable list of chats in step with paged answers from a data source. The first-page
 * load raises a generation counter, and both kinds of load compare it again after waiting, so an
 * answer that belongs to an older generation changes nothing. Deletion works the other way round:
 * the list changes before the wait and is repaired afterwards if the request fails.
 */
#include "KorvaneAppCore/assistant/ChatHistoryModel.h"

#include "Concurrency/Attempt.h"
#include "KorvaneClients/assistant/ChatDataSource.h"
#include "KorvaneClients/service/NetworkError.h"

#include <algorithm>
#include <set>

namespace korvane {

ChatHistoryModel::ChatHistoryModel(std::weak_ptr<ChatDataSource> chatSource, DeleteChat deleteChat)
    : chatSource_(std::move(chatSource))
    , deleteChat_(std::move(deleteChat)) {}

Async<void> ChatHistoryModel::load() {
    auto self = shared_from_this();
    const auto token = ++generation_;
    // Only an empty list switches to loading, so a refresh of shown chats leaves the state alone.
    if (items().empty() && state() != State::loading) {
        state_.set(State::loading);
    }
    auto source = chatSource_.lock();
    if (!source) {
        if (items().empty()) {
            state_.set(State::failed);
        }
        co_return;
    }
    auto answer = co_await attempt(source->chats(1, pageSize));
    source.reset();
    if (generation_ != token) {
        co_return;
    }
    if (!answer.ok()) {
        // A failed refresh of a shown list is silent: the list stays with its state and flags.
        if (items().empty()) {
            state_.set(State::failed);
        }
        co_return;
    }
    auto page = std::move(answer).value();
    // Read before the move below, which gives the vector away.
    const bool empty = page.chats.empty();
    items_.set(std::move(page.chats));
    // Counting restarts: after three merged pages, a refresh leaves one page and the next request
    // asks for page 2.
    page_ = 1;
    hasNextPage_.set(page.hasNextPage);
    nextPageFailed_.set(false);
    isLoadingNextPage_.set(false);
    state_.set(empty ? State::empty : State::loaded);
}

Async<void> ChatHistoryModel::loadNextPage() {
    auto self = shared_from_this();
    auto source = chatSource_.lock();
    if (!hasNextPage() || isLoadingNextPage() || state() != State::loaded || !source) {
        co_return;
    }
    // Copied, not raised: a next page must not invalidate a first-page load.
    const auto token = generation_;
    isLoadingNextPage_.set(true);
    auto answer = co_await attempt(source->chats(page_ + 1, pageSize));
    source.reset();
    if (generation_ != token) {
        co_return;
    }
    if (!answer.ok()) {
        // `page` stays, so the next call asks for the same page again.
        nextPageFailed_.set(true);
        isLoadingNextPage_.set(false);
        co_return;
    }
    auto page = std::move(answer).value();
    // Chats already shown are left out; the list tells its observers even when none is new.
    items_.modify([&](std::vector<AssistantChatSummary>& items) {
        // Pages are asked for by number, so a chat that moves to the front between two requests
        // can push the last one of page 1 onto page 2.
        std::set<std::string> shown;
        for (const auto& chat : items) {
            shown.insert(chat.id);
        }
        for (auto& chat : page.chats) {
            if (!shown.contains(chat.id)) {
                items.push_back(std::move(chat));
            }
        }
    });
    ++page_;
    hasNextPage_.set(page.hasNextPage);
    nextPageFailed_.set(false);
    isLoadingNextPage_.set(false);
}

Async<bool> ChatHistoryModel::delete_(std::string id) {
    auto self = shared_from_this();
    const auto found = std::find_if(items().begin(), items().end(),
                                    [&](const AssistantChatSummary& chat) { return chat.id == id; });
    if (found == items().end()) {
        co_return false;
    }
    // Position and chat are copied out now, because setting the list below invalidates the
    // iterator.
    const auto position = static_cast<std::size_t>(found - items().begin());
    AssistantChatSummary removed = *found;
    auto remaining = items();
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(position));
    items_.set(std::move(remaining));
    // With a next page left the state stays loaded, which loadNextPage requires.
    if (items().empty() && !hasNextPage() && state() != State::empty) {
        state_.set(State::empty);
    }
    const auto outcome = co_await attempt(deleteChat_ ? deleteChat_(id) : deleteThroughDataSource(id));
    if (outcome.ok()) {
        deleteFailed_.set(false);
        co_return true;
    }
    // Back at its place, or at the end when the list has meanwhile become shorter.
    auto restored = items();
    // With position 3 and two chats left, min(3, 2) inserts at index 2, the end; an unclamped
    // index would be out of range.
    restored.insert(restored.begin() + static_cast<std::ptrdiff_t>(std::min(position, restored.size())),
                    std::move(removed));
    items_.set(std::move(restored));
    // Undoes the empty state that removing the last chat may have set.
    state_.set(State::loaded);
    deleteFailed_.set(true);
    co_return false;
}

Async<void> ChatHistoryModel::deleteThroughDataSource(std::string id) {
    auto source = chatSource_.lock();
    if (!source) {
        // Reaches delete_ as a failed outcome, so the chat is put back.
        throw NetworkError::noData();
    }
    co_await source->deleteChat(std::move(id));
}

} // namespace korvane
