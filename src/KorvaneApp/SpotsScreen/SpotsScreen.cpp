/*
 * Lays the map and the inspector out in a splitter and joins the toolbar, the search field and the
 * window's hooks to two shared models. Toolbar and search input is written to the map model, while
 * the selection, the subtitle and a pending route are picked up by three steps run under
 * Observing. Return in the field goes through SpotsSearch to showResults, and a chosen menu row
 * ends in revealSpot or revealPlace. Requests that leave the screen, such as a photo, a maps link
 * or a chat, go out through hooks_. The inspector's width or collapsed state is restored in the
 * constructor and saved after drags, toggles and automatic opening.
 */
#include "KorvaneApp/SpotsScreen/SpotsScreen.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneApp/SpotsScreen/SpotInspectorView.h"
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "Text/Locale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>

namespace korvane {

// Members are initialised in declaration order, so map_ can take model_, inspector_ and
// hooks_.map; the parameters of the same purpose have been moved from by then.
SpotsScreen::SpotsScreen(std::shared_ptr<SpotsMapModel> model, std::shared_ptr<SpotInspectorModel> inspector,
                         SpotsScreenHooks hooks, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , inspector_(std::move(inspector))
    , hooks_(std::move(hooks))
    , split_(new QSplitter(Qt::Horizontal, this))
    , map_(new SpotsMapView(model_, inspector_, hooks_.map))
    , search_(new QLineEdit) {
    setObjectName("Spots");
    SpotInspectorView::Actions actions;
    actions.openPhoto = [this](const SpotPhotoItem& photo, const SpotPin& pin) { openPhoto(photo, pin); };
    actions.askTobrin = [this](const SpotPin& pin, const std::vector<SpotPhotoItem>& photos) {
        // The photos come from the inspector view here, not from inspector_ as in askTobrin();
        // with no hand-off to make, the click does nothing.
        if (auto handoff = spotsTobrinHandoff(pin, photos)) {
            hooks_.askTobrin(*handoff);
        }
    };
    actions.openInMaps = [this](const SpotPin& pin, const std::string& name) { openInMaps(pin, name); };
    inspectorView_ = new SpotInspectorView(inspector_, std::move(actions));
    map_->setMinimumWidth(360);
    inspectorView_->setMinimumWidth(300);
    inspectorView_->setMaximumWidth(380);
    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(true);
    split_->addWidget(map_);
    split_->addWidget(inspectorView_);
    // Only the inspector can be dragged shut. The map never collapses, and its stretch factor
    // gives it the spare width.
    split_->setCollapsible(0, false);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
    restoreSplit();
    // A drag to zero leaves inspectorWidth_ alone, so the last open width survives a collapse
    // within this run; saveSplit still records the collapse.
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        if (split_->sizes().size() > 1 && split_->sizes()[1] > 0) {
            inspectorWidth_ = split_->sizes()[1];
        }
        saveSplit();
    });

    search_->setPlaceholderText("Search spots and places");
    search_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(260);
    search_->setAccessibleName("Search");
    // Typing filters the map with the raw text at each edit; the place lookup waits for Return.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->filter.set(text.toStdString()); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button empties the field without an edit.
        if (text.isEmpty()) {
            model_->filter.set("");
        }
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { submitSearch(); });
    // The field text and the region are passed as callbacks, so SpotsSearch reads them as they
    // stand when it needs them, not as they were at construction.
    searching_ = std::make_unique<SpotsSearch>(
        model_, hooks_.places, [this]() { return search_->text().toStdString(); },
        [this]() -> GeoBounds {
            const MapRegion region = map_->mapView()->region();
            return GeoBounds::around(region.center.latitude, region.center.longitude, region.latitudeDelta,
                                     region.longitudeDelta);
        },
        [this](std::vector<SpotPin> spots, std::vector<PlaceResult> places) {
            showResults(std::move(spots), std::move(places));
        });

    // The Observing objects belong to lifetime_, the last member declared and so the first
    // destroyed: the steps go before the models and hooks they use. They are set up last because
    // they touch inspectorView_ and the hidden state that restoreSplit may have set.
    const auto loop = [this](void (SpotsScreen::*step)()) {
        lifetime_.own(std::make_unique<Observing>([this, step] { (this->*step)(); }));
    };
    loop(&SpotsScreen::syncSelection);
    loop(&SpotsScreen::takePendingRoute);
    loop(&SpotsScreen::refreshChrome);
}

// Builds the items on the first call and returns the same pointers afterwards. Until then source_
// is null, which refreshChrome has to allow for.
std::vector<ToolbarItem*> SpotsScreen::toolbarItems() {
    if (!items_.empty()) {
        return items_;
    }
    source_ = new SegmentedPicker({"Spots", "Where I shot"}, SegmentedPicker::TrackingMode::selectOne,
                                  [this](SegmentedPicker& picker) {
                                      const int index = picker.selectedSegment();
                                      if (index == 0) {
                                          model_->setSource(SpotsMapSource::spots);
                                      } else if (index == 1) {
                                          model_->setSource(SpotsMapSource::shots);
                                      }
                                  });
    source_->setToolTip("Public spots, or the places you took your photos");
    source_->setAccessibleName("Show");
    // refreshChrome skips a null source_, so the picker has to take the model's present source
    // when it is made.
    source_->setSelectedSegment(model_->source.get() == SpotsMapSource::shots ? 1 : 0);
    const auto button = &ToolbarSymbolButton::bordered;
    auto* drop =
        button("mappin.and.ellipse", "Drop Pin", "Drop a pin at the map’s centre to plan the light there");
    connect(drop, &QToolButton::clicked, this, [this] { dropPinAtCentre(); });
    auto* toggle = button("sidebar.trailing", "Inspector", "Show or hide the inspector");
    connect(toggle, &QToolButton::clicked, this, [this] {
        // isHidden() reports an explicit hide even while the window itself is not on screen, which
        // a test of isVisible() would confuse with a closed inspector.
        inspectorView_->setVisible(inspectorView_->isHidden());
        saveSplit();
    });
    items_ = {new ToolbarItem("spots.source", source_, this), new ToolbarItem("spots.dropPin", drop, this),
              new ToolbarItem("spots.search", search_, this),
              new ToolbarItem("spots.inspector", toggle, this)};
    return items_;
}

std::optional<QString> SpotsScreen::chromeSubtitle() const {
    return subtitle_ ? std::optional<QString>(QString::fromStdString(*subtitle_)) : std::nullopt;
}

// Keeps the picker and the subtitle in step with the model. chromeChanged() is called only when
// the text differs, and going from some text to none counts as a difference.
void SpotsScreen::refreshChrome() {
    auto text = spotsSubtitle(*model_, Text::Locale::current());
    if (source_) {
        source_->setSelectedSegment(model_->source.get() == SpotsMapSource::shots ? 1 : 0);
    }
    if (text != subtitle_) {
        subtitle_ = std::move(text);
        chromeChanged();
    }
}

// Passes the selection to the inspector and opens a hidden inspector only when the selected id is
// new. If the user closes it while pin A is selected, another update of A leaves it closed;
// deselecting resets the id, so choosing A again opens it.
void SpotsScreen::syncSelection() {
    const auto& selection = model_->selection.get();
    inspector_->select(selection);
    if (selection && lastSelectionID_ != selection->id && inspectorView_->isHidden()) {
        inspectorView_->show();
        saveSplit();
    }
    lastSelectionID_ = selection ? std::optional<std::string>(selection->id) : std::nullopt;
}

// The route is cleared only once the model has accepted it. A refused route stays pending, and
// showEvent tries it again.
void SpotsScreen::takePendingRoute() {
    if (auto route = hooks_.pendingRoute(); route && model_->open(*route)) {
        hooks_.clearPendingRoute();
    }
}

void SpotsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The map takes whatever the inspector leaves; the inspector keeps its width.
    if (inspectorView_->isHidden()) {
        return;
    }
    // The limits repeat the inspector's minimum and maximum widths. In a 1000 wide screen with the
    // default 336 and a handle of 1, the map gets 663; the floor of 0 covers a screen narrower
    // than the inspector.
    const int inspector = std::clamp(inspectorWidth_, 300, 380);
    split_->setSizes({std::max(width() - inspector - split_->handleWidth(), 0), inspector});
}

void SpotsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takePendingRoute();
}

// Escape is consumed only if there was a selection to cancel; otherwise it goes on to the default
// handling.
void SpotsScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && map_->cancelSelection()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SpotsScreen::dropPinAtCentre() {
    const SpotPin pin = SpotsMapModel::droppedPin(map_->mapView()->region().center);
    // The pin is stored as dropped before it is selected, so whatever reacts to the selection
    // already finds it there.
    model_->dropped.set(pin);
    model_->selection.set(pin);
}

void SpotsScreen::submitSearch() {
    searching_->submit(search_->text().toStdString());
}

// Replaces the previous menu with one built from the rules' items. The field is read again here
// because a place without a name is listed under the typed text.
void SpotsScreen::showResults(std::vector<SpotPin> spots, std::vector<PlaceResult> places) {
    const auto items =
        spotsResultItems(spots, places, search_->text().toStdString(), Text::Locale::current());
    if (menu_) {
        // Deferred deletion lets a menu whose own handler is still on the stack finish first.
        menu_->deleteLater();
    }
    menu_ = new QMenu(this);
    menu_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    for (const auto& item : items) {
        switch (item.kind) {
        case SpotsResultItem::Kind::header:
            menu_->addSection(QString::fromStdString(item.title));
            break;
        case SpotsResultItem::Kind::separator:
            menu_->addSeparator();
            break;
        case SpotsResultItem::Kind::spot: {
            QString title = QString::fromStdString(item.title);
            if (item.subtitle) {
                // QMenu puts the text after a tab in its right-hand column, where shortcuts
                // normally stand.
                title += "\t" + QString::fromStdString(*item.subtitle);
            }
            // The id is captured by value because items is gone by the time a row is chosen.
            menu_->addAction(title, this, [this, id = item.spotId] { revealSpot(id); });
            break;
        }
        case SpotsResultItem::Kind::place: {
            QString title = QString::fromStdString(item.title);
            if (item.subtitle) {
                title += "\t" + QString::fromStdString(*item.subtitle);
            }
            menu_->addAction(title, this, [this, at = item.coordinate] { revealPlace(at); });
            break;
        }
        case SpotsResultItem::Kind::nothing:
            menu_->addAction(QString::fromStdString(item.title))->setEnabled(false);
            break;
        }
    }
    // The search field lives in the toolbar and may not be visible; the menu then hangs from the
    // screen itself. popup() returns at once, so the menu has to outlive this call, as a child of
    // the screen.
    QWidget* anchor = search_->isVisible() ? static_cast<QWidget*>(search_) : static_cast<QWidget*>(this);
    menu_->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

void SpotsScreen::perform(const Command& command) {
    if (command.name != QStringLiteral("focusSearch:")) {
        return;
    }
    search_->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next keystroke replace it.
    search_->selectAll();
}

// Looks the id up among the pins shown now, not those shown when the menu opened. If a reload or a
// filter has removed the pin since, nothing happens.
void SpotsScreen::revealSpot(const std::string& pinId) {
    for (const auto& pin : model_->shownPins()) {
        if (pin.id == pinId) {
            model_->focusOn(pin);
            return;
        }
    }
}

// Drops the filter, which would otherwise go on matching pins against the place's name, then moves
// the focus. Emptying the field also makes a search still under way fail its text check, so its
// menu won't pop up over the place.
void SpotsScreen::revealPlace(GeoPoint at) {
    model_->filter.set("");
    search_->clear();
    // The raised serial makes each request a different value, so choosing the same place twice
    // still counts as a change.
    model_->focusSerial += 1;
    model_->focus.set(SpotsFocus{SpotsFocus::Point{at, 0.08}, model_->focusSerial});
}

// Applies the same rule as askTobrin(), so the command is offered just when it would hand
// something over.
bool SpotsScreen::canAskTobrin() const {
    return spotsTobrinHandoff(model_->selection.get(), inspector_->photos()).has_value();
}

void SpotsScreen::askTobrin() {
    if (auto handoff = spotsTobrinHandoff(model_->selection.get(), inspector_->photos())) {
        hooks_.askTobrin(*handoff);
    }
}

void SpotsScreen::refresh() {
    model_->scheduleReload(Clock::Duration::zero());
    inspector_->retry();
}

// The user's own photo opens inside the app. Another's leads to the web page of the spot, not of
// the photo, so a pin of another kind has nowhere to go and is ignored.
void SpotsScreen::openPhoto(const SpotPhotoItem& photo, const SpotPin& pin) {
    if (photo.isOwn) {
        hooks_.showRoute(ScreenRoute::photo(std::to_string(photo.id)));
        return;
    }
    const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind);
    if (!spot) {
        return;
    }
    if (auto link = spotWebLink(hooks_.webHost(), spot->id)) {
        hooks_.openURL(*link);
    }
}

void SpotsScreen::openInMaps(const SpotPin& pin, const std::string& name) {
    // The place itself, not where a pin merging it with others stands.
    const auto& shown = inspector_->pin.get();
    // The inspector's coordinate counts only while it shows this very pin; otherwise, or while it
    // has none, the pin's own coordinate serves.
    const GeoPoint at = shown && shown->id == pin.id ? inspector_->placeCoordinate().value_or(pin.coordinate)
                                                     : pin.coordinate;
    if (auto link = mapsLink(hooks_.mapsWebLink, at, name)) {
        hooks_.openURL(*link);
    }
}

// Stores either the word "collapsed" or the width as a decimal. A hidden inspector and one dragged
// to zero are saved alike.
void SpotsScreen::saveSplit() {
    const QList<int> sizes = split_->sizes();
    const bool collapsed = inspectorView_->isHidden() || (sizes.size() > 1 && sizes[1] == 0);
    const int width = sizes.size() > 1 ? sizes[1] : 0;
    PreferenceStore(PreferenceStore::standardSuite)
        .setString(splitAutosaveName, collapsed ? std::string("collapsed") : std::to_string(width));
}

// After "collapsed" the width stays at its default, since the stored word holds none. A number is
// clamped, so "900" gives 380; text that std::stoi can't read or that overflows throws and is
// ignored.
void SpotsScreen::restoreSplit() {
    const auto saved = PreferenceStore(PreferenceStore::standardSuite).stringValue(splitAutosaveName);
    if (!saved) {
        return;
    }
    if (*saved == "collapsed") {
        inspectorView_->hide();
        return;
    }
    try {
        inspectorWidth_ = std::clamp(std::stoi(*saved), 300, 380);
    } catch (const std::exception&) {
        // A value that is no width: the default split.
    }
}

} // namespace korvane
