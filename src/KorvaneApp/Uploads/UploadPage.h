#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class UploadCommands;
class UploadsSource;

// What the uploads page shows and what the user chose on it: the composed presentation, the
// list's scope, filter, search, expanded groups and selection, the short notice, whether the
// storage or password page was visited, the files of earlier uploads loaded on demand, and the
// one-time offer of automatic starts. The screen calls `refresh` on every render and reads the
// rest; the page follows the commands' three events. GUI thread only.
class UploadPage {
public:
    struct Notice {
        int id = 0;
        std::string text;
        bool operator==(const Notice&) const = default;
    };
    struct EarlierLoad {
        std::string key;
        UploadEntries::EarlierItems items;
    };

    static std::shared_ptr<UploadPage> make(std::shared_ptr<UploadsSource> source,
                                            std::shared_ptr<UploadCommands> commands);

    // Called when the page changed by itself (a visited page, a notice, a loaded group).
    Event<> onChange;
    std::chrono::system_clock::time_point now;
    Text::Locale locale;
    Text::TimeZone timeZone;
    UploadPresenter::Presentation presentation;
    UploadEntries::Scope chosenScope = UploadEntries::Scope::this_;
    UploadEntries::Filter filter = UploadEntries::Filter::all;
    std::string search;
    std::map<std::string, bool> expanded;
    bool storageVisited = false;
    bool credentialsVisited = false;
    std::optional<std::string> selected;
    std::optional<Notice> notice;
    int noticeCount = 0;
    std::optional<std::string> session;
    std::optional<UploadQueueView> shownView;
    std::optional<std::string> offeredFor;
    std::map<std::string, EarlierLoad> earlierLoads;

    void refresh();
    void markStorageVisited();
    void markCredentialsVisited();
    void showNotice(std::string text);

    UploadEntries::Scope scope() const;
    // The list's entries. Made again only when what they are made from changed (the queue state,
    // the list's choices, the panel, the loaded earlier files, the time, the locale): a render for
    // a notice, the minute's tick of an idle page or a scroll gets the last ones. Never null; the
    // list view holds the same ones.
    const UploadEntries::SharedEntries& entries();
    // How many times the entries were made, for the tests and the list's benchmark.
    int entriesBuilt() const { return entriesBuilt_; }
    // The earlier groups the list needs, loading those not loaded for their current counts.
    std::map<std::string, UploadEntries::EarlierItems> earlierItems();
    bool showsListTools() const;
    bool showsListHeader() const;
    bool showsClearHistory() const;
    bool earlierNeedsAttention() const;
    void setScope(UploadEntries::Scope scope);
    void toggle(const std::string& key);
    Async<std::vector<UploadItem>> earlierItems(UploadHistoryGroup group);
    Async<void> uploadAgain(UploadHistoryGroup group);

    // Changes when the group's counts or end time change, so that it is loaded again.
    static std::string loadKey(const UploadHistoryGroup& group);

private:
    UploadPage(std::shared_ptr<UploadsSource> source, std::shared_ptr<UploadCommands> commands);
    UploadPresenter::Presentation build() const;
    UploadEntries::Panel panel() const;

    std::shared_ptr<UploadsSource> source_;
    std::shared_ptr<UploadCommands> commands_;
    // What the last entries were made from, and the entries.
    std::optional<UploadEntries::Input> entriesInput_;
    UploadEntries::SharedEntries entries_;
    int entriesBuilt_ = 0;
    Lifetime lifetime_;
};

} // namespace korvane
