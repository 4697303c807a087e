#pragma once

#include "Observation/Observable.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace Text {
class TimeZone;
}

// The assistant's recent chats as the sidebar lists them, newest first, with the hooks through
// which the sidebar and the controller act on them. The assistant store fills it and answers
// `open`, `rename`, `delete_` and `loadMore`; the sidebar installs `focusSearch`. One per runtime.
// GUI thread only.
class SidebarChatsModel {
public:
    using Date = std::chrono::system_clock::time_point;

    struct Entry {
        std::string id;
        std::string title; // may be empty or only white space
        Date updatedAt;

        bool operator==(const Entry&) const = default;
    };

    // One dated heading of the sidebar and its chats, in list order.
    struct Group {
        std::string title;
        std::vector<Entry> entries;

        bool operator==(const Group&) const = default;
    };

    // Observed; an equal write tells nobody.
    const std::vector<Entry>& entries() const { return entries_.get(); }
    void setEntries(std::vector<Entry> entries) { entries_.set(std::move(entries)); }
    // The saved chat open in the assistant; none for a new chat.
    const std::optional<std::string>& openChatID() const { return openChatID_.get(); }
    void setOpenChatID(std::optional<std::string> id) { openChatID_.set(std::move(id)); }
    bool canLoadMore() const { return canLoadMore_.get(); }
    void setCanLoadMore(bool canLoadMore) { canLoadMore_.set(canLoadMore); }

    // Not observed. `open` with none asks for a new chat.
    std::function<void(const std::optional<std::string>&)> open;
    std::function<void(const Entry&)> rename;
    std::function<void(const Entry&)> delete_;
    std::function<void()> loadMore;
    std::function<void()> focusSearch;

    // The entries whose title holds the trimmed search text (case and diacritics aside; every
    // entry for a blank search) under their headings: "Today", "Yesterday", "Previous 7 Days",
    // "Previous 30 Days", then the month and year in the user's locale and time zone. Days are
    // calendar days of `calendar` counted back from `now`. Headings follow their first entries.
    std::vector<Group> groups(std::string_view search, Date now, const Text::TimeZone& calendar) const;

private:
    Observable<std::vector<Entry>> entries_;
    Observable<std::optional<std::string>> openChatID_;
    Observable<bool> canLoadMore_{false};
};

} // namespace korvane
