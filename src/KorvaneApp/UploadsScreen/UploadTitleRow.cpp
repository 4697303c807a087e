/*
 * Builds the upload controls for the window's toolbar: a storage button, a button with a popover
 * for the number of photos at a time, and two add buttons. Clicks leave as events for the owner to
 * subscribe to, and what to show comes back through `update()` and through the picker's `choice`
 * followed by `refresh()`. The popover reports a chosen number to the picker, which records it in
 * `choice`, redraws and then fires `onChange`. The buttons start without a parent, so the picker
 * and the row delete those that still have none when they are destroyed.
 */
#include "KorvaneApp/UploadsScreen/UploadTitleRow.h"

#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"
#include "UI/Translucency.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace Texts = UploadPresenter::Page;

namespace {

// The size is passed along because a `string_view` need not end in a zero byte.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<int>(view.size()));
}

// The wrapping width of 292 is the popover's fixed width of 324 less its side margins of 16 each.
// Change the three numbers together, or the text wraps too early or runs wider than its column.
Label* wrapping(const std::string& value, QWidget* parent) {
    auto* label = new Label(value, parent);
    label->setFont(UploadStyle::smallFont());
    label->setTextColor(SystemColor::secondaryLabel());
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setPreferredMaxLayoutWidth(292);
    return label;
}

} // namespace

// ---- ConcurrencyPopover

ConcurrencyPopover::ConcurrencyPopover(QWidget* parent)
    : QWidget(parent, Qt::Popup) {
    setObjectName("ConcurrencyPopover");
    // Rounded only where the desktop blends what is behind it; elsewhere the corners would be
    // black.
    rounded_ = Translucency::windowsBlend();
    setAttribute(Qt::WA_TranslucentBackground, rounded_);
    setAccessibleName(text(Texts::concurrencyLabel));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(10);
    auto* title = new Label(std::string(Texts::concurrencyLabel), this);
    title->setFont(UploadStyle::headlineFont().withPointSize(13));
    title->setTextColor(Brand::textPrimary());
    column->addWidget(title);
    choices_ = new SegmentedPicker(this);
    // Segment `i` stands for entry `i` of `concurrencyChoices`. The action below relies on this
    // when it turns the selected segment back into a number.
    choices_->setSegmentCount(static_cast<int>(Texts::concurrencyChoices.size()));
    for (std::size_t i = 0; i < Texts::concurrencyChoices.size(); ++i) {
        choices_->setLabel(std::to_string(Texts::concurrencyChoices[i]), static_cast<int>(i));
        choices_->setWidth(44, static_cast<int>(i));
    }
    choices_->setTrackingMode(SegmentedPicker::TrackingMode::selectOne);
    choices_->setFont(Brand::tabularFont(13, FontWeight::medium()));
    choices_->setAccessibleName(text(Texts::concurrencyLabel));
    // An index outside the choices, such as a negative one, is dropped before it is used to read
    // the array.
    choices_->setAction([this](SegmentedPicker& picker) {
        const int index = picker.selectedSegment();
        if (index >= 0 && index < static_cast<int>(Texts::concurrencyChoices.size())) {
            onChoose(Texts::concurrencyChoices[static_cast<std::size_t>(index)]);
        }
    });
    column->addWidget(choices_);
    // Empty for now: the text goes with the value, so `show()` sets both.
    help_ = wrapping("", this);
    column->addWidget(help_);
    column->addWidget(wrapping(std::string(UploadPresenter::videoConcurrencyNote), this));
    auto* settings = new QPushButton(text(Texts::uploadSettings), this);
    settings->setFlat(true);
    settings->setFont(UploadStyle::smallMediumFont().qfont());
    settings->setStyleSheet(QString("QPushButton { border: none; text-align: left; color: %1; }")
                                .arg(UploadStyle::accent().resolve(AppearanceName::light).name()));
    QObject::connect(settings, &QPushButton::clicked, this, [this] { onOpenSettings(); });
    column->addWidget(settings);
    setFixedWidth(324);
}

// Only fills in the content and leaves the popup open or closed as it was, so the picker can call
// it on each refresh. It hides `QWidget::show()`, which has to be called by its qualified name.
void ConcurrencyPopover::show(int value, const std::string& helpText) {
    const int segment = UploadScreenRules::ConcurrencyChoice::segment(value);
    if (choices_->selectedSegment() != segment) {
        choices_->setSelectedSegment(segment);
    }
    help_->setText(helpText);
}

// A click outside, Escape and `hide()` all end here, so `onClosed` covers each way the popup can
// close.
void ConcurrencyPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    onClosed();
}

void ConcurrencyPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double radius = rounded_ ? 12 : 0;
    // The half pixel of inset centres the 1-wide stroke inside the widget: at a width of 324 the
    // path runs from 0.5 to 323.5 and the stroke covers 0 to 324. Without it the outer half of the
    // line would be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, UploadStyle::cardFill().resolve(this));
    painter.setPen(QPen(UploadStyle::cardStroke().resolve(this), 1));
    painter.drawPath(path);
}

// ---- ConcurrencyPicker

ConcurrencyPicker::ConcurrencyPicker(QObject* parent)
    : QObject(parent) {
    button_ = new PillButton("", "chevron.down", PillButton::Tone::plain, PillButton::Size::regular);
    button_->setObjectName("ConcurrencyButton");
    button_->setToolTip(text(Texts::concurrencyHelp));
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { toggle(); });
    // The popover is a child of the button, so it is destroyed with it, whoever deletes the
    // button.
    popover_ = new ConcurrencyPopover(button_);
    popover_->onChoose.subscribe(lifetime_, [this](int value) { choose(value); });
    // The popup is hidden before the request is passed on, so it does not stay open over the
    // settings.
    popover_->onOpenSettings.subscribe(lifetime_, [this] {
        popover_->hide();
        onOpenSettings();
    });
    // The flag is cleared here and not in `toggle()`, since the popup also closes without a click
    // on the button.
    popover_->onClosed.subscribe(lifetime_, [this] {
        choice.popoverShown = false;
        refresh();
    });
    refresh();
}

ConcurrencyPicker::~ConcurrencyPicker() {
    // The button goes here when the toolbar never took it; the popover it holds then closes
    // with nothing of the picker following it.
    lifetime_.end();
    // A button with a parent is that parent's to delete; deleting it here as well would pull it
    // out of a toolbar still in use.
    if (!button_->parent()) {
        delete button_;
    }
}

// Copies `choice` into the button and the popover, so it has to follow each change to `choice`.
// The title is compared first because each render of the screen comes through here, mostly with
// nothing new.
void ConcurrencyPicker::refresh() {
    const auto label = choice.label();
    if (button_->title() != label) {
        button_->setTitle(label);
    }
    button_->setAccessibleName(QString::fromStdString(label));
    popover_->show(choice.shown(), choice.help());
}

void ConcurrencyPicker::toggle() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    // The order matters: `choice` learns of the opening first, `refresh()` fills in the texts that
    // result, and only then is the popup sized, as the wrapped help text decides its height.
    choice.opened();
    refresh();
    popover_->adjustSize();
    // Placed 4 pixels under the button: for a button 28 high, the popup's top is at 32 in the
    // button's own coordinates, mapped to the screen because a popup is a window of its own.
    popover_->move(button_->mapToGlobal(QPoint(0, button_->height() + 4)));
    popover_->QWidget::show();
    popover_->choices()->setFocus(Qt::PopupFocusReason);
}

// A number that `choice` turns down ends here without an event. Otherwise the button is redrawn
// before `onChange` fires, so a listener that takes the choice back and refreshes has the last
// word.
void ConcurrencyPicker::choose(int value) {
    if (!choice.choose(value)) {
        return;
    }
    refresh();
    onChange(value);
}

// ---- UploadTitleRow

UploadTitleRow::UploadTitleRow(QObject* parent)
    : QObject(parent) {
    // Has no title until `update()` brings a storage presentation; until then its item stays
    // hidden.
    storage_ = new PillButton("", std::nullopt, PillButton::Tone::plain, PillButton::Size::regular);
    storage_->setObjectName("StorageButton");
    QObject::connect(storage_, &QAbstractButton::clicked, this, [this] { onOpenStorage(); });
    concurrency_ = new ConcurrencyPicker(this);
    addFolder_ = new PillButton(std::string(Texts::addFolder), "folder", PillButton::Tone::secondary,
                                PillButton::Size::regular);
    addFiles_ = new PillButton(std::string(Texts::addFiles), "plus", PillButton::Tone::primary,
                               PillButton::Size::regular);
    // Set before the toolbar items exist, because `toolbarItems()` copies the tips from the
    // buttons when it makes them.
    addFolder_->setToolTip(
        QString::fromStdString(Texts::withCount(Texts::addFolder, UploadPresenter::Shortcuts::addFolder)));
    addFiles_->setToolTip(
        QString::fromStdString(Texts::withCount(Texts::addFiles, UploadPresenter::Shortcuts::addFiles)));
    QObject::connect(addFolder_, &QAbstractButton::clicked, this, [this] { onAddFolder(); });
    QObject::connect(addFiles_, &QAbstractButton::clicked, this, [this] { onAddFiles(); });
}

// The picker's button is not in this list: the picker is a child object of the row, and its own
// destructor makes the same check.
UploadTitleRow::~UploadTitleRow() {
    // Controls the toolbar never took are still ours.
    for (auto* control : {static_cast<QWidget*>(storage_), static_cast<QWidget*>(addFolder_),
                          static_cast<QWidget*>(addFiles_)}) {
        if (!control->parent()) {
            delete control;
        }
    }
}

// Makes the items on the first call and returns the same ones afterwards. Their order is fixed, as
// `showItems()` addresses them by index: storage, picker, add folder, add files.
const std::vector<ToolbarItem*>& UploadTitleRow::toolbarItems() {
    if (items_.empty()) {
        items_ = {new ToolbarItem("korvane.upload.storage", storage_, this),
                  new ToolbarItem("korvane.upload.concurrency", concurrency_->button(), this),
                  new ToolbarItem("korvane.upload.addFolder", addFolder_, this),
                  new ToolbarItem("korvane.upload.addFiles", addFiles_, this)};
        items_[0]->setText(text(Texts::storageLow));
        items_[1]->setText(text(Texts::concurrencyLabel));
        items_[2]->setText(text(Texts::addFolder));
        items_[3]->setText(text(Texts::addFiles));
        for (auto* item : items_) {
            item->setToolTip(item->defaultWidget()->toolTip());
        }
        showItems();
    }
    return items_;
}

// Indexes the four items, so they must exist by now: `toolbarItems()` calls it after filling the
// list, and `update()` calls `toolbarItems()` first.
void UploadTitleRow::showItems() {
    // The toolbar shows and hides a control with its item; a hidden item is also disabled, so the
    // picker's item always shows.
    items_[0]->setVisible(storageShown_);
    items_[1]->setVisible(true);
    items_[2]->setVisible(addShown_);
    items_[3]->setVisible(addShown_);
}

// Without a storage value the button keeps its last title, symbol and tone and only its item is
// hidden.
void UploadTitleRow::update(const std::optional<UploadPresenter::StoragePresentation>& storage,
                            const std::string& host, bool showsAddButtons) {
    storageShown_ = storage.has_value();
    if (storage) {
        if (storage_->title() != storage->label) {
            storage_->setTitle(storage->label);
        }
        // Symbol and tone are set in both cases, so a button that was marked as tight goes back to
        // plain once space is free again.
        storage_->setSymbol(storage->tight ? std::optional<std::string>("internaldrive") : std::nullopt);
        storage_->setTone(storage->tight ? PillButton::Tone::destructive : PillButton::Tone::plain);
        storage_->setToolTip(QString::fromStdString(UploadPresenter::Commands::manageStorageLabel(host)));
    }
    addShown_ = showsAddButtons;
    // Called for its side effect of making the items, which `showItems()` needs.
    toolbarItems();
    showItems();
}

} // namespace korvane
