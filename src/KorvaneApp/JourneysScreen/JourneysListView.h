#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/JourneysScreen/JourneyCardView.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneApp/JourneysScreen/JourneyGridView.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class Label;
class PillButton;
class SkeletonView;

using JourneyCardGrid = JourneyGridView<JourneySummary, JourneyCardView>;
using JourneySkeletonGrid = JourneyGridView<int, SkeletonView>;

// The user's journeys as a page of cards: placeholders while the first page loads, the cards,
// a message when there are none or the load failed, and a footer for the further pages. It
// renders the model's state and hands the press of a card and the wish for a new journey to
// its owner. GUI thread only.
class JourneysListView : public QWidget {
public:
    explicit JourneysListView(std::shared_ptr<JourneysListModel> model, QWidget* parent = nullptr);

    Event<const JourneySummary&> onOpen;
    Event<> onCreate;

    const std::shared_ptr<JourneysListModel>& model() const { return model_; }
    JourneyCardGrid* grid() const { return grid_; }
    JourneySkeletonGrid* skeleton() const { return skeleton_; }
    JourneyMessageView* message() const { return message_; }
    QWidget* footer() const { return footer_; }
    Label* footerLabel() const { return footerLabel_; }
    PillButton* footerRetry() const { return footerRetry_; }
    const std::optional<JourneysListState>& state() const { return state_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showMessage(const std::string& title, const std::string& text, const std::string& button,
                     std::function<void()> action);

    std::shared_ptr<JourneysListModel> model_;
    JourneySkeletonGrid* skeleton_;
    JourneyCardGrid* grid_;
    JourneyMessageView* message_;
    QWidget* footer_;
    Label* footerLabel_;
    PillButton* footerRetry_;
    std::optional<JourneysListState> state_;
    Lifetime lifetime_;
};

} // namespace korvane
