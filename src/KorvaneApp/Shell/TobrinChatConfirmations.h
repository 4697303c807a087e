#pragma once

#include "KorvaneApp/Runtime/Observing.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace korvane {

class TobrinStore;

// Asks the user before a saved chat is renamed or deleted from the sidebar: takes the store's
// rename and delete requests (each once) and shows the alert for it as a sheet of the window;
// only a confirmed, changed name or a confirmed delete reaches the store. Main actor only.
class TobrinChatConfirmations {
public:
    TobrinChatConfirmations(std::shared_ptr<TobrinStore> store, QWidget* window);
    ~TobrinChatConfirmations();
    TobrinChatConfirmations(const TobrinChatConfirmations&) = delete;
    TobrinChatConfirmations& operator=(const TobrinChatConfirmations&) = delete;

private:
    std::weak_ptr<TobrinStore> store_;
    QPointer<QWidget> window_;
    // Released with this object: an alert answered after it does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<Observing> renames_;
    std::optional<Observing> deletes_;
};

} // namespace korvane
