/*
 * Builds the two rows of controls above the upload list and keeps them in step with a HeaderModel.
 * Choices go out through the on... events, and the state to show comes back through setModel().
 * The filter is offered as tabs, as a chip with a menu, or both, as the screen rules decide from
 * the model and from whether the tabs fit. setModel() measures the tabs and applies the result;
 * resizeEvent() measures again with the stored model and applies it only when the answer changed.
 * Search text is handled apart, so that a model does not overwrite what the user is typing.
 */
#include "KorvaneApp/UploadsScreen/UploadListHeader.h"

#include "KorvaneApp/UploadsScreen/UploadStyle.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "UI/Appearance.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace Texts = UploadPresenter::Page;
using UploadEntries::Filter;
using UploadEntries::Scope;

namespace {

// The length is passed along because a string view need not end in a zero byte.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<int>(view.size()));
}

// Drawn once, on first use, and shared afterwards. Its orange is resolved for the light
// appearance, so it stays the same in dark mode.
const Image& attentionDot() {
    static const Image dot = Image::drawn(QSizeF(6, 6), false, [](QPainter& painter, const QRectF& rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColor::orange().resolve(AppearanceName::light));
        painter.drawEllipse(rect);
    });
    return dot;
}

// Reverses rawValue() for the text stored with the chip's menu items. A filter missing from this
// list gives nullopt, and choosing it in the menu then does nothing, so a new filter has to be
// added here too.
std::optional<Filter> filterNamed(const QString& raw) {
    for (auto filter : {Filter::all, Filter::attention, Filter::waiting, Filter::uploaded,
                        Filter::notUploaded, Filter::photo, Filter::video}) {
        if (QString::fromStdString(std::string(rawValue(filter))) == raw) {
            return filter;
        }
    }
    return std::nullopt;
}

} // namespace

UploadListHeader::UploadListHeader(QWidget* parent)
    : QWidget(parent) {
    setObjectName("UploadListHeader");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    scopeRow_ = new QWidget(this);
    scopeRow_->setFixedHeight(28);
    auto* scopeRow = new QHBoxLayout(scopeRow_);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(8);
    scope_ = new SegmentedPicker(scopeRow_);
    scope_->setSegmentCount(2);
    scope_->setTrackingMode(SegmentedPicker::TrackingMode::selectOne);
    scope_->setSegmentDistribution(SegmentedPicker::Distribution::fit);
    scope_->setFont(Brand::font(13, FontWeight::medium()));
    scope_->setLabel(std::string(Texts::thisUpload), 0);
    scope_->setLabel(std::string(Texts::earlier), 1);
    scope_->setSelectedSegment(0);
    scope_->setAccessibleName(text(Texts::show));
    scope_->setAction([this](SegmentedPicker& picker) {
        // Segment 1 is the earlier uploads and 0 this upload; setModel() uses the same numbering.
        onScope(picker.selectedSegment() == 1 ? Scope::earlier : Scope::this_);
    });
    scopeRow->addWidget(scope_);
    scopeRow->addStretch(1);
    clear_ = new PillButton(std::string(Texts::clearHistory), std::nullopt, PillButton::Tone::secondary,
                            PillButton::Size::regular, scopeRow_);
    QObject::connect(clear_, &QAbstractButton::clicked, this, [this] { onClearHistory(); });
    scopeRow->addWidget(clear_);
    column->addWidget(scopeRow_);

    filterRow_ = new QWidget(this);
    filterRow_->setFixedHeight(28);
    auto* filterRow = new QHBoxLayout(filterRow_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(8);
    tabs_ = new SegmentedPicker(filterRow_);
    tabs_->setStyle(SegmentedPicker::Style::plain);
    tabs_->setTrackingMode(SegmentedPicker::TrackingMode::selectOne);
    tabs_->setFont(Brand::tabularFont(12.5, FontWeight::medium()));
    tabs_->setAccessibleName("Filter");
    tabs_->setAction([this](SegmentedPicker& picker) {
        const int index = picker.selectedSegment();
        // The tabs can have no selection, given as -1, so the index is checked before it is used
        // on tabFilters_.
        if (index >= 0 && index < static_cast<int>(tabFilters_.size())) {
            onFilter(tabFilters_[static_cast<std::size_t>(index)]);
        }
    });
    // The chip sits 4 points after the tabs, and takes their place alone when they are hidden.
    auto* filters = new QHBoxLayout;
    filters->setSpacing(4);
    filters->addWidget(tabs_);
    filterRow->addLayout(filters);
    chip_ = new ChipPopUpButton(true, filterRow_);
    chip_->setFont(UploadStyle::smallMediumFont().qfont());
    chip_->setImage(SymbolImage::named("line.3.horizontal.decrease", 12));
    QObject::connect(chip_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        // Row 0 is the chip's own title and no filter. The signal comes from the user's choice,
        // not from setCurrentIndex(), so rebuilding the menu reports nothing.
        if (index <= 0) {
            return;
        }
        if (auto filter = filterNamed(chip_->itemData(index).toString())) {
            onFilter(*filter);
        }
    });
    filters->addWidget(chip_);
    filterRow->addStretch(1);
    jump_ = new PillButton(std::string(Texts::jumpToCurrent), "scope", PillButton::Tone::secondary,
                           PillButton::Size::regular, filterRow_);
    jump_->setToolTip(text(Texts::jumpToCurrent));
    QObject::connect(jump_, &QAbstractButton::clicked, this, [this] { onJump(); });
    filterRow->addWidget(jump_);
    search_ = new QLineEdit(filterRow_);
    search_->setPlaceholderText(text(Texts::searchFiles));
    search_->setAccessibleName(text(Texts::searchFiles));
    search_->setFont(UploadStyle::smallFont().qfont());
    search_->setFixedWidth(200);
    // Lets eventFilter() see Escape before the field does.
    search_->installEventFilter(this);
    // Qt sends textEdited for the user's edits but not for setText() or clear(), so text put in by
    // showSearch() is not reported back as a new search.
    QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& value) {
        editing_ = true;
        onSearch(value.toStdString());
    });
    // Sent on Return or when the field loses focus; from then on models may replace the text
    // again, unless the field still has focus.
    QObject::connect(search_, &QLineEdit::editingFinished, this, [this] { editing_ = false; });
    filterRow->addWidget(search_);
    column->addWidget(filterRow_);
    followAppearance();
}

// The search field is a stock one and the header is seen on its own (dragged, grabbed): both
// take the screen's appearance, which may differ from the application's palette.
void UploadListHeader::followAppearance() {
    QPalette palette = applicationPalette(Appearance::effective(this));
    // All three groups get the colour, so the background stays the same when the window becomes
    // inactive or the header is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Brand::background().resolve(this));
    }
    setPalette(palette);
}

bool UploadListHeader::event(QEvent* event) {
    if (Appearance::affects(event)) {
        followAppearance();
    }
    return QWidget::event(event);
}

bool UploadListHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The first Escape empties the field and keeps the focus there; a further one, with
        // nothing left to clear, leaves the search.
        if (!search_->text().isEmpty()) {
            search_->clear();
            // Reported by hand, because clear() does not send textEdited.
            onSearch("");
        } else {
            onLeaveSearch();
        }
        // Takes the key, so neither the field nor a parent acts on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UploadListHeader::focusSearch() {
    if (search_->isVisibleTo(this) && window()) {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    }
}

// Also runs while the tabs are hidden, since measureFit() needs them to hold the current labels.
// Equal filters and labels return early, which spares the new layout.
void UploadListHeader::configureTabs(const std::vector<UploadEntries::FilterOption>& options) {
    std::vector<Filter> filters;
    std::vector<std::string> labels;
    for (const auto& option : options) {
        filters.push_back(option.id);
        labels.push_back(UploadScreenRules::tabLabel(option));
    }
    if (filters == tabFilters_ && labels == tabLabels_) {
        return;
    }
    // tabFilters_ runs parallel to the segments: the tab action looks up the filter by segment
    // index, so both must come from the same options in the same order.
    tabFilters_ = filters;
    tabLabels_ = labels;
    tabs_->setSegmentCount(static_cast<int>(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        tabs_->setLabel(labels[i], static_cast<int>(i));
    }
    // New labels change the size the tabs want, and the layout has to ask for it again.
    tabs_->updateGeometry();
}

bool UploadListHeader::measureFit(const UploadScreenRules::HeaderModel& model) {
    if (width() <= 0) {
        // Before the first layout there is no width to measure against; the tabs are taken to fit,
        // and the first resize puts that right.
        return true;
    }
    const auto options = UploadScreenRules::tabOptions(model);
    if (options.size() < 2) {
        return false;
    }
    // Has to come before fittingSize(), which would otherwise measure the previous labels.
    configureTabs(options);
    const bool jumpShown = model.showsTools && model.showsJump;
    // The jump button counts only when it is shown; the last number equals the filter row's
    // spacing.
    return UploadScreenRules::tabsFit(model, width(), tabs_->fittingSize().width(),
                                      jumpShown ? jump_->sizeHint().width() : 0, 8);
}

void UploadListHeader::applyTabsAndChip(const UploadScreenRules::HeaderModel& model, bool fit) {
    tabsFit_ = fit;
    const auto options = UploadScreenRules::tabOptions(model);
    const bool show = UploadScreenRules::tabsShow(model, fit);
    tabs_->setVisible(show);
    if (show) {
        configureTabs(options);
        // Stays -1 when the model's filter has no tab. With tabs for all, waiting and uploaded,
        // the filter uploaded gives 2 and video gives -1.
        int selected = -1;
        for (std::size_t i = 0; i < options.size(); ++i) {
            tabs_->setEnabled(options[i].isAvailable(), static_cast<int>(i));
            if (options[i].id == model.filter) {
                selected = static_cast<int>(i);
            }
        }
        if (tabs_->selectedSegment() != selected) {
            tabs_->setSelectedSegment(selected);
        }
    }
    // Asked after the tabs are settled, as the chip's state depends on whether they show.
    const auto chip = UploadScreenRules::chip(model, show);
    chip_->setVisible(chip.visible);
    // An open menu is left alone; the next model after it closed rebuilds it.
    const bool open = chip_->view() && chip_->view()->isVisible();
    if (!open && !(menuOptions_ == model.options && shownTitle_ == chip.title)) {
        menuOptions_ = model.options;
        shownTitle_ = chip.title;
        ++menuBuilds_;
        chip_->clear();
        chip_->addItem(QString::fromStdString(chip.title));
        for (const auto& option : model.options) {
            // The raw value travels with the item, and filterNamed() turns it back into a filter
            // when the item is chosen.
            chip_->addItem(QString::fromStdString(UploadScreenRules::menuTitle(option)),
                           QString::fromStdString(std::string(rawValue(option.id))));
            if (!option.isAvailable()) {
                // In the combo box's standard item model this role holds the item's flags; 0
                // clears them, so the filter is listed but cannot be chosen.
                chip_->setItemData(chip_->count() - 1, 0, Qt::UserRole - 1);
            }
        }
        chip_->setCurrentIndex(0);
    }
    chip_->setAccessibleName(QString::fromStdString(chip.accessibilityLabel));
    chip_->setToolTip(chip.tooltip ? QString::fromStdString(*chip.tooltip) : QString());
}

void UploadListHeader::setModel(const UploadScreenRules::HeaderModel& model) {
    // The page renders on every progress tick; an equal model changes nothing but, maybe, the
    // search text, and measuring the tabs and labels again is most of what the header costs. A
    // menu left as it was while it was open is still built again.
    if (model_ && *model_ == model && menuOptions_ == model.options) {
        showSearch(model);
        return;
    }
    // Stored for resizeEvent(), which has no model of its own to measure with.
    model_ = model;
    scope_->setVisible(model.showsScope);
    const int scopeIndex = model.scope == Scope::earlier ? 1 : 0;
    if (scope_->selectedSegment() != scopeIndex) {
        scope_->setSelectedSegment(scopeIndex);
    }
    scope_->setLabel(Texts::thisUploadTitle(model.thisCount, UploadText::locale()), 0);
    scope_->setImage(model.earlierAttention ? std::optional<Image>(attentionDot()) : std::nullopt, 1);
    scope_->setToolTip(model.earlierAttention ? text(Texts::earlierNeedsAttention) : QString());
    clear_->setVisible(model.showsClearHistory);
    scopeRow_->setVisible(model.showsScope || model.showsClearHistory);
    jump_->setVisible(model.showsTools && model.showsJump);
    // Set before measureFit(), which reads this button's size hint: a narrow header drops the
    // title and leaves more room for the tabs.
    jump_->setTitle(model.narrow ? "" : std::string(Texts::jumpToCurrent));

    applyTabsAndChip(model, measureFit(model));

    search_->setVisible(model.showsTools);
    showSearch(model);
    search_->setFixedWidth(static_cast<int>(UploadScreenRules::searchWidth(model.narrow)));
    filterRow_->setVisible(model.showsTools);
}

void UploadListHeader::showSearch(const UploadScreenRules::HeaderModel& model) {
    const auto wanted = QString::fromStdString(model.search);
    // Text that already matches is not set again, since setText() would move the cursor to the
    // end.
    if (search_->text() != wanted) {
        // While the user types, older models do not take the text back; an empty one still clears.
        if (!(editing_ || search_->hasFocus()) || model.search.empty()) {
            search_->setText(wanted);
        }
    }
}

void UploadListHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!model_ || width() <= 0) {
        return;
    }
    const bool fit = measureFit(*model_);
    // Dragging the window edge measures at each step, but the tabs and chip are applied again only
    // when the width crosses the point where the tabs stop or start to fit.
    if (!tabsFit_ || *tabsFit_ != fit) {
        applyTabsAndChip(*model_, fit);
    }
}

} // namespace korvane
