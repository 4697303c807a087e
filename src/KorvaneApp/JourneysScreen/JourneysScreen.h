#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/Journeys/JourneysNavigation.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "UI/CommandRouting.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;

namespace korvane {

class JourneysListView;
class PillButton;
class ScreenRootView;

// What the screen reaches outside itself: making a journey, the page of an open journey, the
// window's pending route and where failures go.
struct JourneysScreenHooks {
    // Creates the journey of a draft and answers its identifier; throws on failure.
    std::function<Async<std::int64_t>(JourneyDraft)> createJourney;
    // The page of one journey, told through `changed` after it changed the journey (true: it
    // was deleted). None: the screen has no page to show and the list stays.
    std::function<QWidget*(std::int64_t journeyId, std::function<void(bool deleted)> changed)> makePage;
    // A journey route waiting for this screen: consumed (cleared) when the navigation takes it.
    std::function<std::optional<ScreenRoute>()> pendingRoute;
    std::function<void()> clearPendingRoute;
};

// The journeys sidebar item's screen: the list with its search and the new-journey command,
// and, while a journey is open, that journey's page in the list's place with the way back to the
// list before the page's commands. Which journey is open lives in the navigation; one binding
// turns it into the page shown. GUI thread only.
class JourneysScreen : public QWidget, public ScreenChrome, public CommandResponder {
public:
    JourneysScreen(std::shared_ptr<JourneysListModel> list, JourneysScreenHooks hooks, Clock& clock,
                   QWidget* parent = nullptr);

    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;

    JourneysNavigation& navigation() { return navigation_; }
    JourneysListView* list() const { return list_; }
    QWidget* page() const { return page_; }
    QLineEdit* searchField() const { return search_; }
    PillButton* createButton() const { return create_; }
    QToolButton* backButton() const;
    // Runs the form for a new journey, as the toolbar's button and the empty list's do.
    void presentCreateSheet();
    // Closes the open journey (the back button, its keys, the sidebar's row clicked again); true
    // when one was open.
    bool goBack();

    // CommandResponder: "goBack:" while a journey is open; "askTobrin:" and "refresh:", which
    // reach the open journey, or refresh the list.
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

private:
    void syncPage();
    void takePendingRoute();
    void listChanged();

    std::shared_ptr<JourneysListModel> model_;
    JourneysScreenHooks hooks_;
    JourneysNavigation navigation_;
    JourneysListView* list_;
    QWidget* page_ = nullptr;
    std::optional<std::int64_t> pageJourney_;
    QLineEdit* search_;
    PillButton* create_;
    ToolbarItem* searchItem_;
    ToolbarItem* createItem_;
    ToolbarItem* flexibleItem_;
    ToolbarItem* backItem_;
    std::vector<QShortcut*> backShortcuts_;
    JourneySearchPause pause_;
    Lifetime lifetime_;
};

// The keys that close the open journey anywhere in the window: Ctrl+[ and the desktop's Back,
// Alt+Left. Taken only while a journey is open and no text is being edited, where the editor
// keeps them.
QList<QKeySequence> journeyBackKeys();
bool journeyBackKeyTaken(bool backKey, bool editingText, bool journeyOpen);

} // namespace korvane
