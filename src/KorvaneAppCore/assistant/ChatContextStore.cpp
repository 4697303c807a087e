/*
 * Keeps the references distinct and within the limit on every way in: whole lists pass through
 * uniqueCapped, single ones through the checks in add, and later changes to the list end in
 * forgetRejection.
 */
#include "KorvaneAppCore/assistant/ChatContextStore.h"

#include <algorithm>
#include <string>

namespace korvane {

ChatContextStore::ChatContextStore(const std::vector<AssistantContextRefData>& refs)
    : refs_(AssistantContextRefData::uniqueCapped(refs)) {}

bool ChatContextStore::contains(std::string_view key) const {
    const auto& current = refs();
    return std::any_of(current.begin(), current.end(), [&](const auto& ref) { return ref.key() == key; });
}

bool ChatContextStore::add(const AssistantContextRefData& ref) {
    // A duplicate counts as success even on a full list, so this check comes before the limit. An
    // earlier refusal stays recorded, as the list has not changed.
    if (contains(ref.key())) {
        return true;
    }
    if (refs().size() < limit) {
        refs_.modify([&](auto& refs) { refs.push_back(ref); });
        forgetRejection();
        return true;
    }
    lastRejection_.set(Rejection::full);
    return false;
}

void ChatContextStore::remove(std::string_view key) {
    refs_.modify([&](auto& refs) { std::erase_if(refs, [&](const auto& ref) { return ref.key() == key; }); });
    forgetRejection();
}

bool ChatContextStore::toggle(const AssistantContextRefData& ref) {
    // An owned copy, since ref may refer to an element of the list that remove erases.
    const std::string key = ref.key();
    if (!contains(key)) {
        return add(ref);
    }
    remove(key);
    return false;
}

void ChatContextStore::setRefs(const std::vector<AssistantContextRefData>& refs) {
    refs_.set(AssistantContextRefData::uniqueCapped(refs));
    forgetRejection();
}

void ChatContextStore::clear() {
    refs_.modify([](auto& refs) { refs.clear(); });
    forgetRejection();
}

void ChatContextStore::forgetRejection() {
    lastRejection_.set(std::nullopt);
}

} // namespace korvane
