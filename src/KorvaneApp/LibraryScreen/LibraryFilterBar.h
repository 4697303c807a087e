#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/LibraryFilter.h"
#include "KorvaneApp/LibraryScreen/LibraryFilterBarRules.h"

#include <QWidget>
#include <map>
#include <memory>

class QHBoxLayout;
class QMenu;

namespace korvane {

class LibraryBarButton;
class LibraryModel;

// One pill of the filter bar: the kind's name or what is chosen, a chevron while nothing is,
// and a small clear button while something is.
class FilterChipView : public QWidget {
public:
    explicit FilterChipView(LibraryFilter::Kind kind, QWidget* parent = nullptr);

    Event<FilterChipView*> onOpen;
    Event<LibraryFilter::Kind> onClear;

    void update(const FilterChipState& state);
    LibraryFilter::Kind kind() const { return kind_; }
    const FilterChipState& state() const { return state_; }
    // How many times the chip's text was laid out anew.
    int rebuilds() const { return rebuilds_; }
    LibraryBarButton* button() const { return button_; }
    LibraryBarButton* clearButton() const { return clearButton_; }
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryFilter::Kind kind_;
    LibraryBarButton* button_;
    LibraryBarButton* clearButton_;
    FilterChipState state_;
    bool shown_ = false;
    int rebuilds_ = 0;
};

// The 44-point row above the library grid: a chip per filter kind and "Clear All". Every
// action hands an edited copy of the model's filter to the model; the bar keeps none of its own.
class LibraryFilterBar : public QWidget {
public:
    explicit LibraryFilterBar(std::shared_ptr<LibraryModel> model, QWidget* parent = nullptr);
    ~LibraryFilterBar() override;

    // Sets every chip from the model's filter and choices; run inside an observation so that it
    // runs again when they change.
    void refresh();
    // The menu a chip opens, built from the filter and choices of now; the caller owns it.
    QMenu* makeMenu(LibraryFilter::Kind kind);
    // Presses the chip: the archived chip toggles, the others pop up their menu under the chip.
    void press(LibraryFilter::Kind kind);
    // The menu popped up last, while open.
    QMenu* shownMenu() const { return shownMenu_; }

    FilterChipView* chip(LibraryFilter::Kind kind) const { return chips_.at(kind); }
    LibraryBarButton* clearAll() const { return clearAll_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(const LibraryFilter& filter);

    std::shared_ptr<LibraryModel> model_;
    std::map<LibraryFilter::Kind, FilterChipView*> chips_;
    LibraryBarButton* clearAll_;
    QMenu* shownMenu_ = nullptr;
    Lifetime lifetime_;
};

} // namespace korvane
