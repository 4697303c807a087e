/*
 * Turns the uploads' state into a tray menu and the menu's commands into operations on the
 * uploads. A refresh passes through the coalescer to a rebuild, which computes a fresh model,
 * reports a new title or tooltip, and then rewords the existing items or makes them anew. While
 * the menu is open, and for one interval after it closes, the items are left alone; a catch-up
 * timer then rebuilds them. Chosen commands run as tasks of their own; a failure forces a new
 * build, opens the uploads screen and is reported under the command's title.
 */
#include "KorvaneApp/Surfaces/TrayMenu.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/MenuAction.h"
#include "KorvaneApp/Surfaces/SurfaceTimer.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Alerts.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QWidgetAction>

namespace korvane {

namespace {

using TrayMenuModel::CommandID;

// One status line of the menu, in its own font and label colour whether enabled or not, kept in
// the menu's appearance.
class StatusLineLabel final : public QLabel {
public:
    StatusLineLabel(const QString& text, const Font& font, const DynamicColor& color)
        : QLabel(text)
        , color_(color) {
        setFont(font.qfont());
        setContentsMargins(14, 3, 14, 3);
        restyle();
    }

protected:
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            restyle();
        }
        return QLabel::event(event);
    }

private:
    void restyle() {
        QPalette colors = palette();
        const QColor color = color_.resolve(this);
        // The item is disabled, so the label would take the Disabled group's colour; setting all
        // three groups keeps the line's own.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            colors.setColor(group, QPalette::WindowText, color);
        }
        setPalette(colors);
    }

    DynamicColor color_;
};

// Empty for open and quit, which have no action to fail, and for an action the presenter has no
// title for.
std::string failureTitle(CommandID id) {
    using UploadPresenter::ActionID;
    std::optional<ActionID> action;
    switch (id) {
    case CommandID::start:
        action = ActionID::start;
        break;
    case CommandID::pause:
        action = ActionID::pause;
        break;
    case CommandID::resume:
        action = ActionID::resume;
        break;
    case CommandID::pauseNow:
        action = ActionID::pauseNow;
        break;
    case CommandID::tryAgain:
        action = ActionID::tryAgain;
        break;
    case CommandID::retryFailed:
        action = ActionID::retryFailed;
        break;
    case CommandID::checkAgain:
        action = ActionID::checkAgain;
        break;
    case CommandID::addFolder:
        action = ActionID::addFolder;
        break;
    case CommandID::addFiles:
        action = ActionID::addFiles;
        break;
    case CommandID::open:
    case CommandID::quit:
        break;
    }
    return action ? UploadPresenter::failureTitle(*action).value_or("") : "";
}

} // namespace

std::shared_ptr<TrayMenu> TrayMenu::make(Hooks hooks, Clock& clock, Clock::Duration menuInterval,
                                         Clock::Duration openLimit) {
    return std::make_shared<TrayMenu>(std::move(hooks), clock, menuInterval, openLimit);
}

TrayMenu::TrayMenu(Hooks hooks, Clock& clock, Clock::Duration menuInterval, Clock::Duration openLimit)
    : hooks_(std::move(hooks))
    , clock_(clock)
    , menu_(std::make_unique<QMenu>())
    , coalescer_(menuInterval, clock)
    , menuInterval_(menuInterval)
    , menuOpenLimit_(openLimit) {
    menu_->setObjectName("KorvaneTrayMenu");
    menu_->setToolTipsVisible(true);
    // Ended with the lifetime: a menu closed as it is destroyed, after the rest of this, tells
    // nobody.
    const QMetaObject::Connection shown =
        QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { menuAboutToShow(); });
    const QMetaObject::Connection hidden =
        QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] { menuClosed(); });
    lifetime_.add([shown, hidden] {
        QObject::disconnect(shown);
        QObject::disconnect(hidden);
    });
}

// Goes through the coalescer, unlike the catch-up timer and a failed command, which call rebuild()
// directly.
void TrayMenu::refresh() {
    coalescer_.schedule([this] { rebuild(); });
}

void TrayMenu::rebuild() {
    GuiThread::assertIsolated("TrayMenu");
    // Without a source the model is that of an empty queue, so the same path builds the menu
    // before start-up is ready.
    UploadsSource* source = hooks_.source ? hooks_.source() : nullptr;
    TrayMenuModel::Model next =
        source ? TrayMenuModel::model(source->state(), source->review(), UploadText::locale())
               : TrayMenuModel::model(UploadQueueState::empty(), std::nullopt, UploadText::locale());
    // The status goes out before the open check, so the tooltip follows the upload while the items
    // stand still. The first rebuild always reports, as there is no model yet.
    if (!model_ || model_->title != next.title || model_->tooltip != next.tooltip) {
        onStatus(next.title, next.tooltip);
    }
    model_ = next;
    // The open menu never changes under the pointer.
    if (menuOpen_) {
        return;
    }
    if (builtMenu_ == model_->menu) {
        return;
    }
    ++rebuilds_;
    // builtMenu_ is what the items show and model_ the latest state; the two can part while the
    // menu is open. Rewording is tried first and gives way to a full build, as when a command
    // becomes enabled.
    if (!builtMenu_ || !retext(*builtMenu_, model_->menu)) {
        build(model_->menu);
    }
    builtMenu_ = model_->menu;
    if (onBuilt) {
        onBuilt();
    }
}

// Returns false with nothing changed when the items cannot be kept: the first loop checks every
// entry, and the second, which writes, runs only after all have passed. Otherwise a refusal
// halfway would leave a mix of old and new words.
bool TrayMenu::retext(const std::vector<TrayMenuModel::Entry>& before,
                      const std::vector<TrayMenuModel::Entry>& after) {
    // While a batch runs only the status lines' words change, several times a second: the items
    // already made take the new words, rather than every item and its label being made again.
    if (before.size() != after.size()) {
        return false;
    }
    // build() makes exactly one action per entry, a submenu and a separator included, so entry i
    // and action i belong together.
    const QList<QAction*> actions = menu_->actions();
    if (actions.size() != static_cast<qsizetype>(after.size())) {
        return false;
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool lines = std::holds_alternative<TrayMenuModel::Line>(before[i]) &&
                           std::holds_alternative<TrayMenuModel::Line>(after[i]);
        if (!lines && !(before[i] == after[i])) {
            return false;
        }
        if (lines && !dynamic_cast<QWidgetAction*>(actions[static_cast<qsizetype>(i)])) {
            return false;
        }
    }
    int lineIndex = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto* line = std::get_if<TrayMenuModel::Line>(&after[i]);
        if (!line) {
            continue;
        }
        // Counts status lines, not entries, as build() does, so the first line keeps its font even
        // with a separator before it. It advances for unchanged lines too.
        const int index = lineIndex++;
        if (std::get<TrayMenuModel::Line>(before[i]) == *line) {
            continue;
        }
        auto* action = static_cast<QWidgetAction*>(actions[static_cast<qsizetype>(i)]);
        const QString text = QString::fromStdString(line->text);
        // The font goes with the words: a later line that gains a spaced em dash changes to the
        // monospaced one.
        const QFont font = lineFont(index, line->text).qfont();
        action->setText(text);
        action->setFont(font);
        if (auto* label = dynamic_cast<QLabel*>(action->defaultWidget())) {
            label->setText(text);
            label->setFont(font);
        }
    }
    return true;
}

// A second line such as "12 files — 3 MB/s" is set in the monospaced 11.5 font for its spaced
// dash; as the first line it would get the semibold 13, since the index is tested before the text.
Font TrayMenu::lineFont(int lineIndex, const std::string& text) {
    return lineIndex == 0                               ? Brand::font(13, FontWeight::semibold())
           : text.find(" \u2014 ") != std::string::npos ? Brand::monoFont(11.5, FontWeight::regular())
                                                        : Brand::font(12, FontWeight::regular());
}

void TrayMenu::build(const std::vector<TrayMenuModel::Entry>& entries) {
    // clear() deletes the actions the menu owns, but a submenu's action belongs to the submenu,
    // and the submenu to the menu: both would outlive the rebuild, one more with every change of
    // an upload's state.
    qDeleteAll(menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    menu_->clear();
    int lineIndex = 0;
    // The actions are the menu's, which is this object's own.
    for (const auto& entry : entries) {
        if (const auto* line = std::get_if<TrayMenuModel::Line>(&entry)) {
            const Font font = lineFont(lineIndex, line->text);
            // A status line is no command, yet it reads in the label colours: a disabled item
            // of its own would be drawn in the disabled grey.
            auto* action = new QWidgetAction(menu_.get());
            action->setText(QString::fromStdString(line->text));
            action->setFont(font.qfont());
            action->setDefaultWidget(
                new StatusLineLabel(QString::fromStdString(line->text), font,
                                    lineIndex == 0 ? SystemColor::label() : SystemColor::secondaryLabel()));
            action->setEnabled(false);
            menu_->addAction(action);
            ++lineIndex;
        } else if (const auto* command = std::get_if<TrayMenuModel::Command>(&entry)) {
            const CommandID id = command->id;
            auto* action = new MenuAction(
                QString::fromStdString(command->label), QString(), [this, id] { perform(id); }, menu_.get());
            action->setEnabled(command->enabled);
            if (command->toolTip) {
                action->setToolTip(QString::fromStdString(*command->toolTip));
            }
            if (command->accelerator) {
                action->setShortcut(keySequence(*command->accelerator));
            }
            menu_->addAction(action);
        } else if (const auto* concurrency = std::get_if<TrayMenuModel::Concurrency>(&entry)) {
            // A direct child of the menu, which is how the next build finds and deletes it, along
            // with the actions parented to it.
            QMenu* submenu = menu_->addMenu(QString::fromStdString(concurrency->label));
            for (int option : concurrency->options) {
                auto* action = new MenuAction(
                    QString::number(option), QString(), [this, option] { pickConcurrency(option); }, submenu);
                action->setCheckable(true);
                action->setChecked(option == concurrency->value);
                submenu->addAction(action);
            }
        } else {
            menu_->addSeparator();
        }
    }
}

void TrayMenu::menuAboutToShow() {
    menuOpen_ = true;
    // Matters when the menu opens again within the interval: a catch-up left running would clear
    // menuOpen_ and rebuild under the pointer.
    if (catchUp_) {
        catchUp_->cancel();
    }
    catchUp_.reset();
    if (openLimit_) {
        openLimit_->cancel();
    }
    // Some trays never report the menu closing; after the limit it counts as closed.
    openLimit_ = surfaceTimer(lifetime_, clock_, menuOpenLimit_, [this] { closing(); });
}

void TrayMenu::menuClosed() {
    closing();
}

// menuOpen_ stays true until the catch-up fires, so an item chosen as the menu closes is not
// deleted by a rebuild in that moment. Both the close report and the open limit end here; a second
// close restarts the wait rather than adding a timer.
void TrayMenu::closing() {
    if (openLimit_) {
        openLimit_->cancel();
    }
    openLimit_.reset();
    if (catchUp_) {
        catchUp_->cancel();
    }
    catchUp_ = surfaceTimer(lifetime_, clock_, menuInterval_, [this] {
        menuOpen_ = false;
        rebuild();
    });
}

// Quit and open are handled before the source is looked up, so they work also while start-up is
// not ready or has failed. The others pick an operation, and run() carries it out.
void TrayMenu::perform(CommandID id) {
    if (id == CommandID::quit) {
        hooks_.quit();
        return;
    }
    if (id == CommandID::open) {
        hooks_.openUploads();
        return;
    }
    UploadsSource* source = hooks_.source();
    if (!source) {
        // Before start-up is ready there is nothing to command: show where uploads will appear.
        hooks_.openUploads();
        return;
    }
    std::function<Async<void>(UploadsSource&)> operation;
    switch (id) {
    case CommandID::start:
        operation = [](UploadsSource& s) { return s.startUpload(); };
        break;
    case CommandID::pause:
        operation = [](UploadsSource& s) { return s.pause(); };
        break;
    case CommandID::resume:
    case CommandID::tryAgain:
        operation = [](UploadsSource& s) { return s.resume(); };
        break;
    case CommandID::retryFailed:
        operation = [](UploadsSource& s) { return s.retryFailed(); };
        break;
    case CommandID::checkAgain:
        operation = [](UploadsSource& s) { return s.checkAgain(); };
        break;
    case CommandID::pauseNow:
        // Takes a copy of the confirm hook, not this, because the operation can outlast the menu.
        // When the presenter has no prompt for the state, it pauses without asking; a refusal ends
        // without an error, so nothing is reported.
        operation = [confirm = hooks_.confirm](UploadsSource& s) -> Async<void> {
            if (auto prompt = UploadPresenter::pauseNowPrompt(s.state())) {
                if (!co_await confirm(*prompt)) {
                    co_return;
                }
            }
            co_await s.pauseNow();
        };
        break;
    case CommandID::addFolder:
        hooks_.openUploads();
        operation = [](UploadsSource& s) -> Async<void> { co_await s.chooseFolders(); };
        break;
    case CommandID::addFiles:
        hooks_.openUploads();
        operation = [](UploadsSource& s) -> Async<void> { co_await s.chooseFiles(); };
        break;
    case CommandID::open:
    case CommandID::quit:
        return;
    }
    run(std::move(operation), failureTitle(id));
}

void TrayMenu::pickConcurrency(int value) {
    UploadsSource* source = hooks_.source();
    if (!source || source->state().preferences.concurrency == value) {
        return;
    }
    run([value](UploadsSource& s) { return s.setConcurrency(value); },
        std::string(UploadPresenter::Commands::concurrencyFailure));
}

// Two tasks: the outer one belongs to the menu's lifetime and waits, the inner one does the work
// and is not in that lifetime. The source is looked up again because it may be gone by the time
// the task starts.
void TrayMenu::run(std::function<Async<void>(UploadsSource&)> operation, std::string title) {
    lifetime_.spawn([this, operation = std::move(operation), title = std::move(title)]() -> Async<void> {
        UploadsSource* source = hooks_.source();
        if (!source) {
            co_return;
        }
        // The uploads' own task: what was asked for runs to its end also when the menu goes
        // meanwhile; only a menu still there shows its failure.
        Task<void> work = spawn(GuiThread::executor(), [operation, source] { return operation(*source); });
        const std::exception_ptr failure = (co_await attempt(work)).error();
        if (!failure) {
            co_return;
        }
        // The failed command may have left items that no longer match what was shown.
        builtMenu_.reset();
        // With builtMenu_ empty, neither the equality test nor the rewording can cut this short:
        // every item is made anew. If the menu is open, that waits for the catch-up.
        rebuild();
        hooks_.openUploads();
        hooks_.report(failure, title);
    });
}

// Portable text means that an accelerator such as "Ctrl+Q" reads the same in every language of the
// desktop.
QKeySequence TrayMenu::keySequence(const std::string& accelerator) {
    return QKeySequence::fromString(QString::fromStdString(accelerator), QKeySequence::PortableText);
}

Async<bool> TrayMenu::confirmPauseNow(UploadPresenter::PauseNowPrompt prompt) {
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QString::fromStdString(prompt.message);
    options.informativeText = QString::fromStdString(prompt.detail);
    options.buttons = {QString::fromStdString(prompt.confirm), QString::fromStdString(prompt.cancel)};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    const int answer = co_await runAlert(options, nullptr);
    // Button 0 is the destructive confirm; every other answer, such as 1 for cancel, counts as no.
    co_return answer == 0;
}

} // namespace korvane
