/*
 * Shows the library's filter as a row of chips and turns clicks on them into new filters for the
 * model. State flows one way: refresh reads the model's filter and choices and gives each chip a
 * FilterChipState, and a click computes an edited filter and passes it to the model through apply
 * without touching the chips. They change when refresh runs again. What a chip says, what a menu
 * lists and what a choice does to the filter are decided by the functions of
 * LibraryFilterBarRules; the code here builds the widgets and wires them up.
 */
#include "KorvaneApp/LibraryScreen/LibraryFilterBar.h"

#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "Text/Locale.h"
#include "UI/Accessibility.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace korvane {

// --- FilterChipView ---

FilterChipView::FilterChipView(LibraryFilter::Kind kind, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , button_(new LibraryBarButton(this))
    , clearButton_(new LibraryBarButton(this)) {
    // The view into the kind's name is copied to a string because the texts below are put together
    // from it.
    const std::string name(filterKindName(kind));
    auto xmark = SymbolImage::named("xmark", 9, FontWeight::bold());
    if (xmark) {
        xmark->setAccessibilityDescription("Clear " + name);
    }
    clearButton_->setImage(xmark);
    clearButton_->setFixedContentWidth(16);
    clearButton_->setAccessibleName(QString::fromStdString("Clear " + name + " filter"));
    clearButton_->setToolTip("Clear");
    clearButton_->setTint(Brand::onAccent());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 9, 0);
    row->setSpacing(4);
    row->addWidget(button_);
    row->addWidget(clearButton_);
    setFixedHeight(26);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { onOpen(this); });
    QObject::connect(clearButton_, &QAbstractButton::clicked, this, [this] { onClear(kind_); });
    // Gives the chip its inactive look at once, so that it can be shown before the first refresh.
    // The archived chip has no chevron because it toggles instead of opening a menu.
    update({name, false, kind != LibraryFilter::Kind::archived, name, "Off"});
}

// Hides QWidget::update within this class, which is why the repaint at the end is called by its
// qualified name. An equal state returns early, so refreshing the whole bar lays out only the
// chips that changed; shown_ lets the first call through even if its state equals the default one.
void FilterChipView::update(const FilterChipState& state) {
    if (shown_ && state == state_) {
        return;
    }
    shown_ = true;
    state_ = state;
    ++rebuilds_;
    clearButton_->setVisible(state.active);
    button_->setTitle(state.title);
    button_->setTitleFont(Brand::font(12, FontWeight::medium()));
    button_->setTitleColor(state.active ? Brand::onAccent() : Brand::ink());
    button_->setTint(Brand::inkSecondary());
    button_->setImage(state.chevron ? SymbolImage::named("chevron.down", 8, FontWeight::semibold())
                                    : std::nullopt,
                      LibraryBarButton::ImagePlace::trailing);
    button_->setAccessibleName(QString::fromStdString(state.accessibleLabel));
    AccessibilityTraits traits;
    traits.role = QAccessible::Button;
    // The label and value are read from state_ when asked for, not copied here, so they follow the
    // chip's present state.
    traits.label = [this] { return state_.accessibleLabel; };
    traits.value = [this] { return std::optional<int>(state_.active ? 1 : 0); };
    // Going through click() makes a press by assistive technology raise onOpen by the same path as
    // the mouse.
    traits.press = [this] {
        button_->click();
        return true;
    };
    Accessibility::setTraits(button_, std::move(traits));
    button_->setAccessibleDescription(QString::fromStdString(state.accessibleValue));
    QWidget::update();
}

QColor FilterChipView::fillColor() const {
    return (state_.active ? Brand::accent() : Brand::controlFill()).resolve(this);
}

QColor FilterChipView::borderColor() const {
    return (state_.active ? Brand::accent() : Brand::controlBorder()).resolve(this);
}

void FilterChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillColor());
    // A pen 1 wide is centred on the outline, so the half-pixel inset keeps the whole border
    // inside the widget: at a height of 26 the outline runs from 0.5 to 25.5. A radius of half the
    // height rounds the ends into a pill.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, height() / 2.0, height() / 2.0);
}

// --- LibraryFilterBar ---

LibraryFilterBar::LibraryFilterBar(std::shared_ptr<LibraryModel> model, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , clearAll_(new LibraryBarButton(this)) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(6);
    for (const auto kind : libraryFilterKinds) {
        auto* chip = new FilterChipView(kind, this);
        // Both handlers read the model's filter when the event fires, not when the bar is built,
        // so that an edit starts from the filter then in force.
        chip->onOpen.subscribe(lifetime_, [this](FilterChipView* pressed) { press(pressed->kind()); });
        chip->onClear.subscribe(lifetime_, [this](LibraryFilter::Kind cleared) {
            apply(filterWithKindCleared(model_->filter(), cleared));
        });
        chips_[kind] = chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    clearAll_->setTitle("Clear All");
    clearAll_->setTitleFont(Brand::font(12, FontWeight::medium()));
    clearAll_->setTitleColor(Brand::accentInk());
    clearAll_->setAccessibleName("Clear all filters");
    QObject::connect(clearAll_, &QAbstractButton::clicked, this,
                     [this] { apply(resetFacets(model_->filter())); });
    row->addWidget(clearAll_, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, which keeps the chips together at the left.
    row->addStretch(1);
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    traits.label = [] { return std::string("Filters"); };
    Accessibility::setTraits(this, std::move(traits));
}

LibraryFilterBar::~LibraryFilterBar() = default;

void LibraryFilterBar::refresh() {
    const LibraryFilter& filter = model_->filter();
    const auto& options = model_->options();
    // Null until the choices have data. The chips are still updated then, since the filter alone
    // says whether each one is active.
    const LibraryFilterOptions* data = options && options->data() ? &*options->data() : nullptr;
    for (const auto& [kind, chip] : chips_) {
        chip->update(filterChipState(kind, filter, data));
    }
    clearAll_->setVisible(!clearAllHidden(filter));
}

void LibraryFilterBar::apply(const LibraryFilter& filter) {
    model_->applyFilter(filter);
}

// Builds the menu from a snapshot of the choices, but each action applies its item to the filter
// the model holds when it is triggered. The bar is the menu's parent, so the menu goes with the
// bar if nothing deletes it earlier.
QMenu* LibraryFilterBar::makeMenu(LibraryFilter::Kind kind) {
    const auto& options = model_->options();
    const LibraryFilterOptions* data = options && options->data() ? &*options->data() : nullptr;
    FilterOptionsStatus status;
    if (options) {
        status.pending = options->status() == QueryStatus::pending;
        status.fetching = options->isFetching();
        status.failed = options->status() == QueryStatus::error;
    }
    // Passing data() without a length works because filterKindName returns views of whole string
    // literals, which end in a null character.
    auto* menu = new QMenu(QString(filterKindName(kind).data()), this);
    const Text::Locale locale = Text::Locale::current();
    for (const auto& item : filterMenu(kind, model_->filter(), data, status, locale)) {
        if (item.role == FilterMenuItem::Role::separator) {
            menu->addSeparator();
            continue;
        }
        // The count sits after two spaces, in the secondary colour.
        QString title = QString::fromStdString(item.title);
        if (item.count) {
            title += "  " + QString::fromStdString(*item.count);
        }
        QAction* action = menu->addAction(title);
        action->setEnabled(item.enabled);
        // Only the rows that stand for a value carry a check mark; the clear and retry rows are
        // plain commands.
        if (item.role == FilterMenuItem::Role::option || item.role == FilterMenuItem::Role::stars) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (item.role == FilterMenuItem::Role::status) {
            continue;
        }
        // The item is captured by value: the list being looped over is gone by the time the user
        // chooses an action.
        QObject::connect(action, &QAction::triggered, this, [this, item] {
            if (item.role == FilterMenuItem::Role::retry) {
                // Trying again only fetches the choices anew and leaves the filter as it is. The
                // query is looked up again here because the model may no longer have one.
                if (const auto& query = model_->options()) {
                    (void)query->refetch();
                }
                return;
            }
            apply(filterAfterChoosing(model_->filter(), item));
        });
    }
    return menu;
}

void LibraryFilterBar::press(LibraryFilter::Kind kind) {
    // This has to come before makeMenu, because filterMenu lists nothing for the archived kind and
    // an empty menu would pop up.
    if (kind == LibraryFilter::Kind::archived) {
        apply(filterWithArchivedToggled(model_->filter()));
        return;
    }
    QMenu* menu = makeMenu(kind);
    // popup returns while the menu is still open, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shownMenu_ = menu;
    QObject::connect(menu, &QObject::destroyed, this, [this, menu] {
        // Clears the pointer only if it still names this menu; a newer one may have taken its
        // place before this one was destroyed.
        if (shownMenu_ == menu) {
            shownMenu_ = nullptr;
        }
    });
    FilterChipView* chip = chips_.at(kind);
    // The point is in the chip's own coordinates: for a chip 26 high the menu opens 30 below its
    // top, a gap of 4.
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height() + 4)));
}

void LibraryFilterBar::paintEvent(QPaintEvent*) {
    // The hairline along the bottom edge.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Brand::controlBorder().resolve(this));
}

} // namespace korvane
