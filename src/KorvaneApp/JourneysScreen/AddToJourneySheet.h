#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "Text/Locale.h"
#include "UI/RecyclingTable.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;

namespace korvane {

class Label;
class RemoteImageView;

// One journey to pick: its cover, its name and its photo count (and " · Secret").
class JourneyChoiceCell : public QWidget {
public:
    explicit JourneyChoiceCell(QWidget* parent = nullptr);
    void configure(const JourneyChoice& choice, const Text::Locale& locale);
    RemoteImageView* cover() const { return cover_; }
    Label* nameLabel() const { return name_; }
    Label* countLabel() const { return count_; }

private:
    RemoteImageView* cover_;
    Label* name_;
    Label* count_;
};

// The small sheet in which the user picks one of their journeys and adds the library's selected
// photos to it: a search (one search after a pause in typing), the journeys, a status line and
// Cancel and Add. `onDone` runs once after a successful add, before the sheet closes. With
// `createJourney`, "New Journey" makes one in the sheet (the journey form over it), which is then
// listed and picked: a user without journeys is not sent away. Opened as a window-modal sheet.
// GUI thread only.
class AddToJourneySheet : public QDialog, private RecyclingTable::Model {
public:
    // Makes a journey of a draft and answers its identifier.
    using CreateJourney = std::function<Async<std::int64_t>(JourneyDraft)>;

    AddToJourneySheet(std::shared_ptr<JourneyPickerModel> model, std::vector<std::int64_t> photoIds,
                      std::function<void(const JourneyAddResult&)> onDone, Clock& clock,
                      Text::Locale locale = Text::Locale::current(), QWidget* parent = nullptr,
                      CreateJourney createJourney = {});
    ~AddToJourneySheet() override;

    Label* titleLabel() const { return title_; }
    QLineEdit* searchField() const { return search_; }
    RecyclingTable* table() const { return table_; }
    Label* statusLabel() const { return status_; }
    PillButton* addButton() const { return addButton_; }
    // None without `createJourney`.
    PillButton* newJourneyButton() const { return newJourney_; }
    // The journey form, while it is open over the sheet.
    QDialog* journeyForm() const;
    const std::vector<JourneyChoice>& journeys() const { return journeys_; }

    void startAdd();
    void startNewJourney();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return adds, as the default button would: the kit's buttons are no push buttons.
    void keyPressEvent(QKeyEvent* event) override;
    // A double click on a row adds to its journey at once.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void updateAddButton();
    int rowCount() const override { return static_cast<int>(journeys_.size()); }
    int rowHeight(int) const override { return 44; }
    QString cellKind(int) const override { return QStringLiteral("journey-choice"); }
    QWidget* makeCell(const QString&) override { return new JourneyChoiceCell; }
    void configureCell(QWidget* cell, int row) override;
    void selectionChanged() override { updateAddButton(); }
    bool keyPressed(QKeyEvent* event) override;
    QString accessibleText(int row) const override;

    std::shared_ptr<JourneyPickerModel> model_;
    std::vector<std::int64_t> photoIds_;
    Text::Locale locale_;
    std::function<void(const JourneyAddResult&)> onDone_;
    Label* title_;
    QLineEdit* search_;
    RecyclingTable* table_;
    Label* status_;
    QWidget* spinner_;
    PillButton* addButton_;
    PillButton* newJourney_ = nullptr;
    CreateJourney createJourney_;
    QPointer<QDialog> form_;
    // The journey just made, picked once the list holds it.
    std::optional<std::int64_t> pickWhenListed_;
    std::vector<JourneyChoice> journeys_;
    JourneySearchPause pause_;
    Lifetime lifetime_;
};

} // namespace korvane
