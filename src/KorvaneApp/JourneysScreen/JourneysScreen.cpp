/*
 * Hosts the journeys list and, over it, the page of one open journey, and supplies the window's
 * toolbar, title and commands for whichever is showing. navigation_ holds the id of the open
 * journey and is the single point of control: card presses, routes, new journeys and the back
 * commands only change that id. syncPage() then creates or deletes the page to match. Changes made
 * on a page come back through listChanged(), which renews the list. The search field feeds the
 * model through pause_, which delays typed text.
 */
#include "KorvaneApp/JourneysScreen/JourneysScreen.h"

#include "Base/Error.h"
#include "Concurrency/Event.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/JourneysScreen/JourneyPage.h"
#include "KorvaneApp/JourneysScreen/JourneyPageRules.h"
#include "KorvaneApp/JourneysScreen/JourneysListView.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "Text/Locale.h"
#include "UI/Sheets.h"
#include "UI/SystemColor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>

namespace korvane {

// The back button's tooltip names the first of these, so the two should change together.
QList<QKeySequence> journeyBackKeys() {
    return {QKeySequence(Qt::ControlModifier | Qt::Key_BracketLeft),
            QKeySequence(Qt::AltModifier | Qt::Key_Left)};
}

// Kept free of widgets: the caller gathers the three facts and this only combines them.
bool journeyBackKeyTaken(bool backKey, bool editingText, bool journeyOpen) {
    return backKey && !editingText && journeyOpen;
}

namespace {

// Read-only fields do not count as editing, so the back keys work while one has the focus. A null
// focus gives false, since qobject_cast passes null through. QPlainTextEdit and QTextEdit need
// separate tests because neither derives from the other.
bool editingText(const QWidget* focus) {
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) {
        return !line->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) {
        return !plain->isReadOnly();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus)) {
        return !rich->isReadOnly();
    }
    return qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

} // namespace

JourneysScreen::JourneysScreen(std::shared_ptr<JourneysListModel> list, JourneysScreenHooks hooks,
                               Clock& clock, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(list))
    , hooks_(std::move(hooks))
    , list_(new JourneysListView(model_, this))
    , search_(new QLineEdit)
    , create_(
          new PillButton("New Journey", std::nullopt, PillButton::Tone::primary, PillButton::Size::regular))
    , searchItem_(new ToolbarItem(QStringLiteral("journeys.search"), search_, this))
    , createItem_(new ToolbarItem(QStringLiteral("journeys.new"), create_, this))
    , flexibleItem_(new ToolbarItem(QStringLiteral("flexibleSpace"), new QWidget, this))
    , backItem_(new ToolbarItem(
          QStringLiteral("journeys.back"),
          new ToolbarSymbolButton("chevron.left", 12, FontWeight::semibold(), SystemColor::secondaryLabel()),
          this))
    , pause_(clock, [this](std::string text) { model_->search(text); }) {
    setObjectName(QStringLiteral("JourneysScreen"));
    setFocusPolicy(Qt::ClickFocus);
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(list_);
    search_->setPlaceholderText(QStringLiteral("Search journeys"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(220);
    create_->setToolTip(QStringLiteral("Make a new journey"));
    searchItem_->setText(QStringLiteral("Search"));
    createItem_->setText(QStringLiteral("New Journey"));
    // The flexible space puts what follows it at the window's trailing edge.
    flexibleItem_->defaultWidget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QToolButton* back = backButton();
    back->setText(QStringLiteral("Journeys"));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(false);
    back->setToolTip(QStringLiteral("Back to Journeys (Ctrl+[)"));
    back->setAccessibleName(QStringLiteral("Back to Journeys"));
    backItem_->setText(QStringLiteral("Journeys"));
    backItem_->setNavigational(true);
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    // Anywhere in the window while the screen is on show, as long as a journey is open; text
    // being edited keeps the keys.
    for (const QKeySequence& keys : journeyBackKeys()) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Starts disabled because no journey is open yet; syncPage() switches the shortcuts as
        // journeys open and close.
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Focus is looked up at the moment of the press, since it may have moved since the
            // shortcut was made. The first argument is true because the shortcut itself has
            // already matched the key.
            if (journeyBackKeyTaken(true, editingText(QApplication::focusWidget()),
                                    navigation_.openJourneyId().has_value())) {
                goBack();
            }
        });
        backShortcuts_.push_back(shortcut);
    }
    // Each change waits for a pause; Return searches at once; the clear button ends the search
    // with the empty keyword at once. The model sends one request for a keyword however it came.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty()) {
            pause_.now({});
        } else {
            pause_.changed(text.toStdString());
        }
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { pause_.now(search_->text().toStdString()); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptied, by the clear button or otherwise: the search ends at once.
        if (text.isEmpty()) {
            pause_.now({});
        }
    });
    connect(create_, &QAbstractButton::clicked, this, [this] { presentCreateSheet(); });
    // Opening a journey only records its id; the page itself is made by syncPage().
    list_->onOpen.subscribe(
        lifetime_, [this](const JourneySummary& journey) { navigation_.setOpenJourneyId(journey.id); });
    list_->onCreate.subscribe(lifetime_, [this] { presentCreateSheet(); });
    // The observers form a chain: a pending route sets the open journey, and the open journey
    // decides the page. The third keeps the toolbar and title in step with the list.
    lifetime_.own(std::make_unique<Observing>([this] { takePendingRoute(); }));
    lifetime_.own(std::make_unique<Observing>([this] { syncPage(); }));
    lifetime_.own(std::make_unique<Observing>([this] {
        (void)model_->state(Text::Locale::current());
        chromeChanged();
    }));
}

QToolButton* JourneysScreen::backButton() const {
    // The cast is unchecked and relies on the constructor giving backItem_ a ToolbarSymbolButton,
    // which is a QToolButton.
    return static_cast<QToolButton*>(backItem_->defaultWidget());
}

// With a page open, the list's search and create items give way to the back button, followed by
// the page's own items at the trailing edge. A page that is no ScreenChrome adds none.
std::vector<ToolbarItem*> JourneysScreen::toolbarItems() {
    if (page_) {
        std::vector<ToolbarItem*> items{backItem_, flexibleItem_};
        if (auto* chrome = dynamic_cast<ScreenChrome*>(page_)) {
            for (ToolbarItem* item : chrome->toolbarItems()) {
                items.push_back(item);
            }
        }
        return items;
    }
    return {flexibleItem_, searchItem_, createItem_};
}

std::optional<QString> JourneysScreen::chromeTitle() const {
    if (page_) {
        const auto* chrome = dynamic_cast<const ScreenChrome*>(page_);
        const auto title = chrome ? chrome->chromeTitle() : std::nullopt;
        // A page without a title of its own, for instance while its journey is unknown, reads
        // "Journey" and not the list's "Journeys".
        return title ? title : std::optional<QString>(QStringLiteral("Journey"));
    }
    return QStringLiteral("Journeys");
}

std::optional<QString> JourneysScreen::chromeSubtitle() const {
    if (page_) {
        const auto* chrome = dynamic_cast<const ScreenChrome*>(page_);
        // A page without a subtitle leaves it empty; the list's subtitle never stands in for it.
        return chrome ? chrome->chromeSubtitle() : std::nullopt;
    }
    const auto subtitle = model_->state(Text::Locale::current()).subtitle;
    return subtitle ? std::optional<QString>(QString::fromStdString(*subtitle)) : std::nullopt;
}

void JourneysScreen::takePendingRoute() {
    if (!hooks_.pendingRoute) {
        return;
    }
    const auto route = hooks_.pendingRoute();
    // The order of the tests matters: the route is cleared only after navigation_ has accepted it,
    // so a refused route stays pending. Without a clear hook the route is still opened.
    if (route && navigation_.open(*route) && hooks_.clearPendingRoute) {
        hooks_.clearPendingRoute();
    }
}

// Brings the page in line with navigation_. If journey 7 is shown and 7 is still open, nothing
// happens and the page keeps its state; if 9 is open instead, the old page is deleted before the
// new one is made; if none is open, the list returns.
void JourneysScreen::syncPage() {
    const auto id = navigation_.openJourneyId();
    if (page_) {
        if (id && id == pageJourney_) {
            return;
        }
        delete page_;
        page_ = nullptr;
        pageJourney_.reset();
    }
    auto* stack = static_cast<QStackedLayout*>(layout());
    if (id && hooks_.makePage) {
        // The page calls back after a change, which renews the list; a deletion also closes the
        // journey, as there is nothing left to show.
        page_ = hooks_.makePage(*id, [this](bool deleted) {
            listChanged();
            if (deleted) {
                navigation_.setOpenJourneyId(std::nullopt);
            }
        });
    }
    if (page_) {
        pageJourney_ = id;
        // The page's commands and title follow its journey into the window's toolbar.
        if (auto* chrome = dynamic_cast<ScreenChrome*>(page_)) {
            chrome->onChromeChange.subscribe(lifetime_, [this] { chromeChanged(); });
        }
        stack->addWidget(page_);
        stack->setCurrentWidget(page_);
        if (window() && window()->isVisible()) {
            // Focus goes to the screen itself, so a text field that had it no longer makes
            // editingText() hold back the back keys. A window not yet visible is left alone.
            setFocus(Qt::OtherFocusReason);
        }
    } else {
        // Without a page to show the journey does not stay open behind the list.
        if (id) {
            navigation_.setOpenJourneyId(std::nullopt);
        }
        stack->setCurrentWidget(list_);
    }
    for (QShortcut* shortcut : backShortcuts_) {
        // Asks navigation_ again instead of using id, because the branch above may just have
        // closed the journey. With id 7 and no page made, the shortcuts must end up disabled.
        shortcut->setEnabled(navigation_.openJourneyId().has_value());
    }
    chromeChanged();
}

// Invalidating always happens, fetching only while the list is on show. Behind an open page the
// list is hidden and inactive, so the fetch waits for refetchIfStale() in
// JourneysListView::showEvent().
void JourneysScreen::listChanged() {
    model_->query()->invalidate();
    if (model_->active) {
        (void)model_->query()->refetch();
    }
}

// Returns whether there was a journey to close; with the list already showing it changes nothing.
bool JourneysScreen::goBack() {
    if (!navigation_.openJourneyId()) {
        return false;
    }
    navigation_.setOpenJourneyId(std::nullopt);
    return true;
}

bool JourneysScreen::respondsTo(const QString& name) const {
    return name == u"goBack:" || name == u"askTobrin:" || name == u"refresh:";
}

// Says whether a command can run now, where respondsTo() only says that its name is known. Asking
// Tobrin needs an open JourneyPage whose data passes journeyPageAllows(), so it is off on the
// list, while the data loads and for a secret journey. Going back needs an open journey, and
// refreshing is always possible.
bool JourneysScreen::validate(const Command& command) const {
    if (command.name == u"goBack:") {
        return navigation_.openJourneyId().has_value();
    }
    if (command.name == u"askTobrin:") {
        const auto* page = dynamic_cast<const JourneyPage*>(page_);
        return page && journeyPageAllows(JourneyPageAction::askTobrin, page->model()->data());
    }
    return true;
}

void JourneysScreen::perform(const Command& command) {
    auto* page = dynamic_cast<JourneyPage*>(page_);
    if (command.name == u"goBack:") {
        goBack();
    } else if (command.name == u"askTobrin:") {
        if (page) {
            page->askTobrin();
        }
    } else if (command.name == u"refresh:") {
        // Refresh acts on what is showing: a JourneyPage reloads itself, and without a page the
        // list is fetched again. A page of another type gets neither, and the list behind it is
        // left as it is.
        if (page) {
            page->reload();
        } else if (!page_) {
            (void)model_->query()->refetch();
        }
    }
}

void JourneysScreen::presentCreateSheet() {
    // The journey is made whether or not the screen is still there when the service answers;
    // only a screen still there lists and opens it.
    auto made = std::make_shared<Event<std::int64_t>>();
    made->subscribe(lifetime_, [this](std::int64_t id) {
        // Runs before the journey opens, while the list can still be active and is then fetched at
        // once; once a page covers it, the fetch would be put off.
        listChanged();
        navigation_.setOpenJourneyId(id);
    });
    auto* sheet =
        new JourneyFormSheet(JourneyFormMode::create, JourneyDraft::blank(),
                             [create = hooks_.createJourney, made](JourneyDraft draft) -> Async<void> {
                                 // Tested when the form submits, so without the hook the sheet
                                 // still opens and the error reaches the form.
                                 if (!create) {
                                     throw Error("Journeys can't be made here");
                                 }
                                 (*made)(co_await create(std::move(draft)));
                             });
    // A sheet the screen never got to open goes with the screen.
    lifetime_.spawn([this, held = std::unique_ptr<QDialog>(sheet)]() mutable -> Async<void> {
        // Until this runs, held owns the sheet and deletes it if the task is dropped; release()
        // then hands it to runSheet().
        co_await runSheet(held.release(), window());
    });
}

} // namespace korvane
