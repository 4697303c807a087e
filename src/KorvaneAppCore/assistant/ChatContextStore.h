#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "Observation/Observable.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// The library items attached to the next message of a chat, as the composer shows them: at most
// six, never one item twice (references are matched by key, whatever their labels), and whether
// the last add was refused because the message was full. One per chat session. GUI thread only.
class ChatContextStore {
public:
    enum class Rejection { full };

    static constexpr std::size_t limit = AssistantContextRefData::maxCount;

    explicit ChatContextStore(const std::vector<AssistantContextRefData>& refs = {});
    ChatContextStore(const ChatContextStore&) = delete;
    ChatContextStore& operator=(const ChatContextStore&) = delete;

    // Observed; in the order attached. An equal write tells nobody.
    const std::vector<AssistantContextRefData>& refs() const { return refs_.get(); }
    // Observed; `full` after a refused add until the next change of the references.
    std::optional<Rejection> lastRejection() const { return lastRejection_.get(); }

    bool isEmpty() const { return refs().empty(); }
    bool isFull() const { return refs().size() >= limit; }
    bool contains(std::string_view key) const;

    // Whether the item is attached afterwards. An item already attached keeps its first label and
    // thumbnail; on a full store a new item is refused and `full` recorded.
    bool add(const AssistantContextRefData& ref);
    // Detaches every reference with the key (telling of the references even when none matched)
    // and forgets a refusal.
    void remove(std::string_view key);
    // Whether the item is attached afterwards.
    bool toggle(const AssistantContextRefData& ref);
    // The first six distinct items of the list, silently capped; forgets a refusal.
    void setRefs(const std::vector<AssistantContextRefData>& refs);
    // Detaches everything (telling even when empty) and forgets a refusal.
    void clear();

private:
    void forgetRejection();

    Observable<std::vector<AssistantContextRefData>> refs_;
    Observable<std::optional<Rejection>> lastRejection_;
};

} // namespace korvane
