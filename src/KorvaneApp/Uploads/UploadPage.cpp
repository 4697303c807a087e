/*
 * Holds what the uploads page shows: the presentation built from the source's state, the user's
 * scope, filter, search and expanded groups, and the list entries made from them. refresh takes in
 * a new source state, while entries builds the list on demand and reuses it as long as its input
 * is equal. Items of earlier batches are read lazily, and a finished read calls onChange so that
 * the view asks for the entries again. refresh, setScope and toggle don't call onChange
 * themselves, so their caller has to update the view.
 */
#include "KorvaneApp/Uploads/UploadPage.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Uploads/UploadCommands.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "Text/NumberText.h"

#include <algorithm>

namespace korvane {

std::shared_ptr<UploadPage> UploadPage::make(std::shared_ptr<UploadsSource> source,
                                             std::shared_ptr<UploadCommands> commands) {
    std::shared_ptr<UploadPage> page(new UploadPage(std::move(source), commands));
    // The handlers hold a raw pointer because a shared one would keep the page alive through its
    // own subscriptions; tying them to the page's lifetime_ ends them with it.
    commands->onStorageVisited.subscribe(page->lifetime_, [raw = page.get()] { raw->markStorageVisited(); });
    commands->onCredentialsVisited.subscribe(page->lifetime_,
                                             [raw = page.get()] { raw->markCredentialsVisited(); });
    commands->onNotice.subscribe(page->lifetime_,
                                 [raw = page.get()](std::string text) { raw->showNotice(std::move(text)); });
    page->refresh();
    return page;
}

UploadPage::UploadPage(std::shared_ptr<UploadsSource> source, std::shared_ptr<UploadCommands> commands)
    : now(std::chrono::system_clock::now())
    , locale(Text::Locale::named("en_US"))
    , timeZone(Text::TimeZone::current())
    , source_(std::move(source))
    , commands_(std::move(commands)) {
    // A first presentation without the shell's setup, so the member is filled before make calls
    // refresh for the full one. Setting session here keeps that first refresh from treating the
    // current batch as new.
    UploadPresenter::PresentOptions options{now,    false,    false,
                                            locale, timeZone, UploadPresenter::Setup::none};
    presentation = UploadPresenter::present(source_->state(), source_->review(), options);
    session = source_->state().currentBatchId;
}

UploadPresenter::Presentation UploadPage::build() const {
    const auto& state = source_->state();
    auto setup = commands_->shell().setup ? commands_->shell().setup() : UploadPresenter::Setup::none;
    // A first upload only while nothing was uploaded on this computer before.
    setup.firstUpload = setup.firstUpload && state.earlier.empty();
    UploadPresenter::PresentOptions options{now, storageVisited, credentialsVisited, locale, timeZone, setup};
    return UploadPresenter::present(state, source_->review(), options);
}

UploadEntries::Panel UploadPage::panel() const {
    return UploadEntries::Panel::of(presentation);
}

void UploadPage::refresh() {
    const auto& state = source_->state();
    if (state.currentBatchId != session) {
        // A new batch: the choices made for the last one do not carry over.
        session = state.currentBatchId;
        chosenScope = UploadEntries::Scope::this_;
        filter = UploadEntries::Filter::all;
        search.clear();
        expanded.clear();
        selected.reset();
    }
    auto built = build();
    // The visited flags belong to one view. The first build has already used them, so after a
    // change of view they are cleared and the presentation is built again; otherwise the new view
    // would open with wording meant for a page visited from the last one.
    if (!shownView || *shownView != built.view) {
        shownView = built.view;
        if (storageVisited || credentialsVisited) {
            storageVisited = false;
            credentialsVisited = false;
            built = build();
        }
    }
    presentation = std::move(built);

    // Say the offer shows during batch a: offeredFor becomes a. When batch b begins without the
    // offer, the ids differ and the offer is recorded as made. If b shows it too, offeredFor just
    // moves to b. While no batch is current, the offer stays pending.
    if (presentation.quiet && presentation.quiet->id == UploadPresenter::ActionID::autoStart) {
        offeredFor = state.currentBatchId;
    } else if (offeredFor && state.currentBatchId && *offeredFor != *state.currentBatchId) {
        // An offer left unanswered counts as made once the next batch begins.
        offeredFor.reset();
        if (!state.preferences.autoStart && !state.preferences.autoStartOffered) {
            // Recorded also when the page closes meanwhile.
            commands_->run([source = source_](UploadCommands&) -> Async<void> {
                try {
                    co_await source->markAutoStartOffered();
                } catch (const CancellationError&) {
                    throw;
                } catch (...) {
                    // Recording the offer is a courtesy: the next batch offers again.
                }
            });
        }
    }
}

void UploadPage::markStorageVisited() {
    storageVisited = true;
    // Calls build rather than refresh, which would clear the flag just set if the view had changed
    // in the meantime.
    presentation = build();
    onChange();
}

void UploadPage::markCredentialsVisited() {
    credentialsVisited = true;
    presentation = build();
    onChange();
}

void UploadPage::showNotice(std::string text) {
    // The running number makes two notices with the same text distinct, so a repeated one can
    // still be noticed as new.
    ++noticeCount;
    notice = Notice{noticeCount, std::move(text)};
    onChange();
}

UploadEntries::Scope UploadPage::scope() const {
    // With an empty queue and no history there is nothing to switch between. chosenScope itself is
    // kept, so the user's choice applies again once either appears.
    if (presentation.view == UploadQueueView::empty && source_->state().earlier.empty()) {
        return UploadEntries::Scope::this_;
    }
    return chosenScope;
}

namespace {

// Everything but the state, which is compared last: it is by far the largest.
bool sameInput(const UploadEntries::Input& made, UploadEntries::Scope scope, UploadEntries::Filter filter,
               const std::string& search, const std::map<std::string, bool>& expanded,
               const UploadEntries::Panel& panel,
               const std::map<std::string, UploadEntries::EarlierItems>& earlierItems,
               std::chrono::system_clock::time_point now, const Text::Locale& locale,
               const Text::TimeZone& timeZone, const UploadQueueState& state) {
    return made.scope == scope && made.filter == filter && made.search == search &&
           made.expanded == expanded && made.panel == panel && made.now == now && made.locale == locale &&
           made.timeZone == timeZone && made.earlierItems == earlierItems && made.state == state;
}

} // namespace

const UploadEntries::SharedEntries& UploadPage::entries() {
    // Fetched before the comparison because it takes part in it: when a load finishes, the items
    // differ from those in entriesInput_ and the list is rebuilt. This call may also start loads.
    auto items = earlierItems();
    const auto& state = source_->state();
    const auto shownScope = scope();
    const auto shownPanel = panel();
    if (entriesInput_ && sameInput(*entriesInput_, shownScope, filter, search, expanded, shownPanel, items,
                                   now, locale, timeZone, state)) {
        return entries_;
    }
    entriesInput_ = UploadEntries::Input{state,      shownScope,       filter, search, expanded,
                                         shownPanel, std::move(items), now,    locale, timeZone};
    // The view may still hold the entries before: they go once it is handed these.
    entries_ =
        std::make_shared<const std::vector<UploadEntries::Entry>>(UploadEntries::entries(*entriesInput_));
    ++entriesBuilt_;
    return entries_;
}

std::map<std::string, UploadEntries::EarlierItems> UploadPage::earlierItems() {
    std::map<std::string, UploadEntries::EarlierItems> result;
    if (scope() != UploadEntries::Scope::earlier) {
        return result;
    }
    const bool searching = !UploadEntries::normalizedSearch(search).empty();
    const auto shown = panel();
    for (const auto& group : source_->state().earlier) {
        // Collapsed groups are not read, but a search needs the items of every group, since a
        // match may sit in a closed one.
        if (!searching && !UploadEntries::isExpanded(expanded, shown, UploadEntries::earlierKey(group.id))) {
            continue;
        }
        const std::string key = loadKey(group);
        // An entry still waiting for its answer matches as well, so repeated calls during a load
        // don't start a second read.
        if (auto found = earlierLoads.find(group.id);
            found != earlierLoads.end() && found->second.key == key) {
            result[group.id] = found->second.items;
            continue;
        }
        // Stored before the task starts, because the task finds its entry by id and key when the
        // answer arrives.
        earlierLoads[group.id] = EarlierLoad{key, UploadEntries::EarlierItems{}};
        result[group.id] = UploadEntries::EarlierItems{};
        lifetime_.spawn([this, source = source_, id = group.id, key]() -> Async<void> {
            auto items = co_await source->earlierItems(id);
            // Looked up afresh after the wait, as the map may have changed. If attention went from
            // 3 to 2 meanwhile and the group was asked for again, the entry carries another key
            // and this answer is dropped.
            auto found = earlierLoads.find(id);
            // An answer for counts that have changed since is dropped; the newer load decides.
            if (found == earlierLoads.end() || found->second.key != key) {
                co_return;
            }
            found->second.items =
                UploadEntries::EarlierItems{UploadEntries::EarlierItems::Kind::loaded, std::move(items)};
            onChange();
        });
    }
    return result;
}

bool UploadPage::showsListTools() const {
    const auto view = presentation.view;
    return !(scope() == UploadEntries::Scope::this_ &&
             (view == UploadQueueView::empty || view == UploadQueueView::checking));
}

bool UploadPage::showsListHeader() const {
    // With an empty queue but some history, the tools are hidden yet the header stays, so the
    // earlier uploads remain within reach.
    return showsListTools() ||
           (scope() == UploadEntries::Scope::this_ && presentation.view == UploadQueueView::empty &&
            !source_->state().earlier.empty());
}

bool UploadPage::showsClearHistory() const {
    return scope() == UploadEntries::Scope::earlier && !source_->state().earlier.empty();
}

bool UploadPage::earlierNeedsAttention() const {
    const auto& earlier = source_->state().earlier;
    return std::any_of(earlier.begin(), earlier.end(),
                       [](const UploadHistoryGroup& group) { return group.attention > 0; });
}

void UploadPage::setScope(UploadEntries::Scope newScope) {
    chosenScope = newScope;
    selected.reset();
    const auto options = UploadEntries::filterOptions(source_->state(), newScope);
    // The filter survives the switch if the new scope offers it too; otherwise it would hide rows
    // with no option shown as chosen.
    if (std::none_of(options.begin(), options.end(),
                     [&](const UploadEntries::FilterOption& option) { return option.id == filter; })) {
        filter = UploadEntries::Filter::all;
    }
}

void UploadPage::toggle(const std::string& key) {
    // The right side is evaluated first, so isExpanded still sees a missing key as missing before
    // the assignment inserts it.
    expanded[key] = !UploadEntries::isExpanded(expanded, panel(), key);
}

Async<std::vector<UploadItem>> UploadPage::earlierItems(UploadHistoryGroup group) {
    // Only a finished load with unchanged counts is reused; otherwise the source is asked directly
    // and the answer is not stored.
    if (auto found = earlierLoads.find(group.id);
        found != earlierLoads.end() && found->second.key == loadKey(group) &&
        found->second.items.kind == UploadEntries::EarlierItems::Kind::loaded) {
        co_return found->second.items.items;
    }
    co_return co_await source_->earlierItems(group.id);
}

Async<void> UploadPage::uploadAgain(UploadHistoryGroup group) {
    // Copied before the wait, so that the steps after it use only locals and not the page, which
    // may have closed by then.
    auto commands = commands_;
    auto items = co_await earlierItems(group);
    auto ids = UploadEntries::attentionIds(items);
    if (!ids.empty()) {
        co_await commands->uploadAgain(std::move(ids), "Couldn’t upload these files again");
    }
}

std::string UploadPage::loadKey(const UploadHistoryGroup& group) {
    const std::string separator = "\x1f";
    std::string key = group.id;
    // Any change in these counts or in the finish time gives a new key and so a new read. The
    // separator keeps neighbours apart: 1 and 23 would otherwise read the same as 12 and 3.
    for (const int count : {group.uploaded, group.alreadyInKorvane, group.attention, group.notUploaded}) {
        key += separator + Text::groupedInteger(count, "");
    }
    return key + separator + group.finishedAt.value_or("");
}

} // namespace korvane
