#pragma once

#include "Concurrency/Clock.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/Journeys/JourneysNavigation.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "KorvaneApp/Kit/ScreenChrome.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;

namespace korvane {

class JourneysListView;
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
// and, while a journey is open, that journey's page in the list's place. Which journey is open
// lives in the navigation; one binding turns it into the page shown. Main actor only.
class JourneysScreen : public QWidget, public ScreenChrome {
public:
    JourneysScreen(std::shared_ptr<JourneysListModel> list, JourneysScreenHooks hooks, Clock& clock,
                   QWidget* parent = nullptr);
    ~JourneysScreen() override;

    std::vector<ToolbarItem*> toolbarItems() override;
    std::optional<QString> chromeTitle() const override;
    std::optional<QString> chromeSubtitle() const override;

    JourneysNavigation& navigation() { return navigation_; }
    JourneysListView* list() const { return list_; }
    QWidget* page() const { return page_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* createButton() const { return create_; }
    // Runs the form for a new journey, as the toolbar's button and the empty list's do.
    void presentCreateSheet();
    // Ctrl+[ closes the open journey; true when it did.
    bool goBack();

protected:
    void keyPressEvent(QKeyEvent* event) override;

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
    QPushButton* create_;
    ToolbarItem* searchItem_;
    ToolbarItem* createItem_;
    JourneySearchPause pause_;
    std::vector<Observing> observing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Whether a key press is the back key (Ctrl+[, the Command-[ of the design) that the screen
// takes: never while text is being edited, where the editor keeps it.
bool isJourneyBackKey(int key, Qt::KeyboardModifiers modifiers);
bool journeyBackKeyTaken(bool backKey, bool editingText, bool journeyOpen);

} // namespace korvane
