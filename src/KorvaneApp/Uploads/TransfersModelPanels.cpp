#include "Desktop/LocalFileURL.h"
#include "KorvaneApp/Uploads/TransfersModel.h"

#include <QList>
#include <QUrl>

namespace korvane {

std::shared_ptr<UploadsChooser> TransfersModel::makePanels(const std::weak_ptr<TransfersModel>& model,
                                                           const Engine& engine) {
    if (!engine.makePanels) {
        return nullptr;
    }
    // The panels reach the model only while it exists: a panel still open when the runtime is
    // replaced must not keep the old model alive or add to it.
    PanelHooks hooks;
    hooks.add = [model](std::vector<std::string> paths) -> Async<void> {
        if (auto alive = model.lock()) {
            co_await alive->add(std::move(paths));
        }
    };
    hooks.reportBackgroundFailure = [model](std::exception_ptr error, std::string text) {
        if (auto alive = model.lock()) {
            alive->reportBackgroundFailure(std::move(error), text);
        }
    };
    hooks.currentCard = [model]() -> std::optional<std::string> {
        auto alive = model.lock();
        if (!alive || !alive->currentCard) {
            return std::nullopt;
        }
        return alive->currentCard();
    };
    return engine.makePanels(std::move(hooks));
}

Async<bool> TransfersModel::chooseFiles() {
    auto panels = panels_;
    if (!panels) {
        co_return false;
    }
    co_return co_await panels->chooseFiles();
}

Async<bool> TransfersModel::chooseFolders() {
    auto panels = panels_;
    if (!panels) {
        co_return false;
    }
    co_return co_await panels->chooseFolders();
}

std::function<void(QList<QUrl>)> TransfersModel::incomingUpload(std::weak_ptr<TransfersModel> model) {
    return [model = std::move(model)](QList<QUrl> urls) {
        auto alive = model.lock();
        if (!alive) {
            return;
        }
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(urls.size()));
        // As bytes: a name that is not UTF-8 still names its file.
        for (const QUrl& url : urls) {
            if (std::optional<std::string> path = Desktop::localPath(url)) {
                paths.push_back(std::move(*path));
            }
        }
        alive->addInBackground(std::move(paths));
    };
}

} // namespace korvane
