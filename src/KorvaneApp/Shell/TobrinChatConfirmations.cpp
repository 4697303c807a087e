/*
 * Turns rename and delete requests set on the store into alerts, and passes confirmed answers back
 * to it. An observer for each kind sees a request appear, and a task on the main actor takes it,
 * clears it and awaits the matching coroutine. Everything that lasts across an alert is held
 * weakly or by value, so an open alert keeps neither the store nor the owner alive.
 */
#include "KorvaneApp/Shell/TobrinChatConfirmations.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "UI/Alerts.h"

namespace korvane {

namespace {

// The entry is a copy, since the store's list may change while the alert is open.
Async<void> confirmRename(std::weak_ptr<TobrinStore> weak, std::weak_ptr<bool> alive,
                          QPointer<QWidget> window, SidebarChatsModel::Entry entry) {
    AlertOptions options;
    options.message = QStringLiteral("Rename Chat");
    options.informativeText = QStringLiteral("Give this chat a name you’ll recognise in the sidebar.");
    options.buttons = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    options.cancelIndex = 1;
    AlertField field{QString::fromStdString(entry.title),
                     QString::fromStdString(TobrinTexts::text("chat.newChat"))};
    const AlertFieldAnswer answer =
        co_await runFieldAlert(std::move(options), std::move(field), window ? window->window() : nullptr);
    // Locked only after the answer, when the store may be gone. Button 0 is Rename, the first in
    // the list above.
    auto store = weak.lock();
    if (answer.button != 0 || alive.expired() || !store)
        co_return;
    const std::string typed = answer.text.toStdString();
    const std::string name(trimWhiteSpaceAndNewlines(typed));
    // Compared after trimming: for a chat titled "Plans", typing "  Plans " changes nothing and is
    // not sent, and neither is a name of spaces alone.
    if (name.empty() || name == entry.title)
        co_return;
    (void)co_await store->renameChat(entry.id, name);
}

Async<void> confirmDelete(std::weak_ptr<TobrinStore> weak, std::weak_ptr<bool> alive,
                          QPointer<QWidget> window, SidebarChatsModel::Entry entry) {
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Delete this chat?");
    options.informativeText =
        QStringLiteral("“") + QString::fromStdString(entry.title) +
        QStringLiteral("” and all of its messages will be removed. This cannot be undone.");
    options.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    // If the window has gone by now, the alert gets a null parent.
    const int answer = co_await runAlert(std::move(options), window ? window->window() : nullptr);
    auto store = weak.lock();
    if (answer != 0 || alive.expired() || !store)
        co_return;
    (void)co_await store->deleteChat(entry.id);
}

} // namespace

namespace {

using Request = std::optional<SidebarChatsModel::Entry>;
using Confirm = Async<void> (*)(std::weak_ptr<TobrinStore>, std::weak_ptr<bool>, QPointer<QWidget>,
                                SidebarChatsModel::Entry);

// Takes the store's request read by `request` (cleared through `clear`) once, then confirms it.
Observing takingRequests(std::weak_ptr<TobrinStore> weak, std::weak_ptr<bool> alive, QPointer<QWidget> shown,
                         const Request& (TobrinStore::*request)() const, void (TobrinStore::*clear)(Request),
                         Confirm confirm) {
    // Reading the request here is what makes the observer run again when it is set. Clearing is
    // left to the task, so the observed run does not change the value it reads.
    return Observing([=] {
        auto store = weak.lock();
        if (!store || !((*store).*request)())
            return;
        // Taken once: the same chat can be asked for again later.
        spawn(MainActor::executor(), [=]() -> Async<void> {
            // Checked again because the task runs later. If two runs each spawned a task for one
            // request, the first clears it and the second finds nothing.
            auto store = weak.lock();
            if (!store || alive.expired() || !((*store).*request)())
                co_return;
            // Copied before the clearing below, which empties the optional it comes from.
            SidebarChatsModel::Entry entry = *((*store).*request)();
            ((*store).*clear)(std::nullopt);
            // Gives up the strong reference before the wait, which lasts as long as the user
            // leaves the alert open.
            store.reset();
            co_await confirm(weak, alive, shown, std::move(entry));
        });
    });
}

} // namespace

// Both kinds share one helper and differ in the getter, the setter and the coroutine. The helper
// receives alive_ as a weak pointer, so this object remains its only owner.
TobrinChatConfirmations::TobrinChatConfirmations(std::shared_ptr<TobrinStore> store, QWidget* window)
    : store_(store)
    , window_(window) {
    MainActor::assertIsolated("TobrinChatConfirmations");
    renames_.emplace(takingRequests(store, alive_, window, &TobrinStore::renameRequest,
                                    &TobrinStore::setRenameRequest, &confirmRename));
    deletes_.emplace(takingRequests(store, alive_, window, &TobrinStore::deleteRequest,
                                    &TobrinStore::setDeleteRequest, &confirmDelete));
}

// Members go in reverse order: the observers first, so no new request is taken, then alive_, which
// makes a pending alert's answer count for nothing.
TobrinChatConfirmations::~TobrinChatConfirmations() = default;

} // namespace korvane
