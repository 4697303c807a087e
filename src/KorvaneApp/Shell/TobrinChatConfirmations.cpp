#include "KorvaneApp/Shell/TobrinChatConfirmations.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "UI/Alerts.h"

namespace korvane {

namespace {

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
    auto store = weak.lock();
    if (answer.button != 0 || alive.expired() || !store)
        co_return;
    const std::string typed = answer.text.toStdString();
    const std::string name(trimWhiteSpaceAndNewlines(typed));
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
    const int answer = co_await runAlert(std::move(options), window ? window->window() : nullptr);
    auto store = weak.lock();
    if (answer != 0 || alive.expired() || !store)
        co_return;
    (void)co_await store->deleteChat(entry.id);
}

} // namespace

TobrinChatConfirmations::TobrinChatConfirmations(std::shared_ptr<TobrinStore> store, QWidget* window)
    : store_(store)
    , window_(window) {
    MainActor::assertIsolated("TobrinChatConfirmations");
    std::weak_ptr<TobrinStore> weak = store;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QWidget> shown = window;
    renames_.emplace([weak, alive, shown] {
        auto store = weak.lock();
        if (!store || !store->renameRequest())
            return;
        // Taken once: the same chat can be asked for again later.
        spawn(MainActor::executor(), [weak, alive, shown]() -> Async<void> {
            auto store = weak.lock();
            if (!store || alive.expired() || !store->renameRequest())
                co_return;
            SidebarChatsModel::Entry entry = *store->renameRequest();
            store->setRenameRequest(std::nullopt);
            store.reset();
            co_await confirmRename(weak, alive, shown, std::move(entry));
        });
    });
    deletes_.emplace([weak, alive, shown] {
        auto store = weak.lock();
        if (!store || !store->deleteRequest())
            return;
        spawn(MainActor::executor(), [weak, alive, shown]() -> Async<void> {
            auto store = weak.lock();
            if (!store || alive.expired() || !store->deleteRequest())
                co_return;
            SidebarChatsModel::Entry entry = *store->deleteRequest();
            store->setDeleteRequest(std::nullopt);
            store.reset();
            co_await confirmDelete(weak, alive, shown, std::move(entry));
        });
    });
}

TobrinChatConfirmations::~TobrinChatConfirmations() = default;

} // namespace korvane
