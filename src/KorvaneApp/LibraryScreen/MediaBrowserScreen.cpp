/*
 * Lays a grid beside a folding inspector, remembers the divider's place and covers both with a
 * stage when one is presented. The split only announces a wish to toggle; the screen writes the
 * subclass's switch and then brings the split in line with it. While stage_ is set, the toolbar,
 * the subtitle, the keyboard focus and the inspector toggle go to the stage instead. A subclass
 * hands over its panes through setPanes, and the show and hide events tell it when to be active.
 */
#include "KorvaneApp/LibraryScreen/MediaBrowserScreen.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "UI/WidgetFade.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace korvane {

// ---- Split ----

LibrarySplitController::LibrarySplitController(PreferenceStore* defaults, QWidget* parent)
    : QWidget(parent)
    , defaults_(defaults ? *defaults : PreferenceStore::standard())
    , split_(new QSplitter(Qt::Horizontal, this))
    , fold_(this) {
    split_->setObjectName(autosaveName);
    split_->setHandleWidth(1); // the thin divider
    split_->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
    // Qt emits splitterMoved for a drag of the handle and not for setSizes, so the frames of a
    // fold do not overwrite the remembered width. A size of 0 belongs to a hidden pane and is not
    // kept.
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = split_->sizes();
        if (sizes.size() > 1 && sizes[1] > 0) {
            inspectorWidth_ = sizes[1];
        }
        save();
    });
    fold_.onFrame = [this] { foldFrame(); };
}

void LibrarySplitController::setPanes(QWidget* grid, QWidget* inspector, bool collapsed) {
    inspector_ = inspector;
    collapsed_ = collapsed;
    grid->setMinimumWidth(gridMinimumWidth);
    inspector->setMinimumWidth(inspectorMinimumWidth);
    inspector->setMaximumWidth(inspectorMaximumWidth);
    split_->addWidget(grid);
    split_->addWidget(inspector);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    // Has to come before setSizes, which uses the width read here. With 320 saved and a controller
    // 1200 wide, the sizes asked for are 880 and 320.
    restoreWidth();
    inspector->setVisible(!collapsed);
    split_->setSizes({std::max(0, width() - inspectorWidth_), inspectorWidth_});
}

bool LibrarySplitController::inspectorCollapsed() const {
    return !inspector_ || collapsed_;
}

int LibrarySplitController::shownInspectorWidth() const {
    // isHidden looks at the pane's own flag, so an open pane in a window that is not on screen yet
    // still counts as open.
    if (!inspector_ || inspector_->isHidden()) {
        return 0;
    }
    const QList<int> sizes = split_->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void LibrarySplitController::setInspectorCollapsed(bool collapsed, bool animated) {
    // Asking for the state already reached changes nothing, but a call made during a slide goes
    // through, so an unanimated one can finish the slide at once.
    if (!inspector_ || (collapsed_ == collapsed && !folding())) {
        return;
    }
    // Read before anything changes, so a reversed slide starts where the divider stands: a fold
    // from 300 turned back at 120 runs from 120 to 300.
    const int from = shownInspectorWidth();
    collapsed_ = collapsed;
    if (!animated) {
        fold_.remove("width");
        endFold();
        return;
    }
    // While it slides the pane may be narrower than it may be dragged to.
    inspector_->setMinimumWidth(0);
    inspector_->setVisible(true);
    placeDivider(from);
    Animation slide;
    slide.keyPath = "width";
    slide.from = {double(from)};
    slide.to = {collapsed ? 0.0 : double(inspectorWidth_)};
    slide.duration = foldDuration;
    slide.curve = foldCurve;
    fold_.add("width", std::move(slide));
}

// The minimum width of 0 set at the start of a slide doubles as the mark that its end is still to
// be handled. endFold puts the usual minimum back, so a later frame without a slide does nothing.
void LibrarySplitController::foldFrame() {
    if (!inspector_) {
        return;
    }
    if (const auto width = fold_.presentation("width")) {
        placeDivider(static_cast<int>(std::lround(width->front())));
    } else if (inspector_->minimumWidth() == 0) {
        endFold(); // the slide has ended
    }
}

// Finishes both a slide and an unanimated change. A folding pane is hidden only here, so it stays
// in view while it slides shut, and an opened one is asked to take the full remembered width.
void LibrarySplitController::endFold() {
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setVisible(!collapsed_);
    if (!collapsed_) {
        placeDivider(inspectorWidth_);
    }
    save();
}

void LibrarySplitController::placeDivider(int inspectorWidth) {
    split_->setSizes({std::max(0, split_->width() - inspectorWidth), inspectorWidth});
}

void LibrarySplitController::toggleInspector() {
    if (onToggleInspector) {
        onToggleInspector();
    }
}

void LibrarySplitController::save() {
    defaults_.setString(autosaveName, std::to_string(inspectorWidth_));
}

// A saved 500 becomes 380 and a saved 100 becomes 280. Text that does not start with a number, or
// a number too large for an int, makes stoi throw and leaves inspectorWidth_ as it was.
void LibrarySplitController::restoreWidth() {
    const auto saved = defaults_.stringValue(autosaveName);
    if (!saved) {
        return;
    }
    try {
        inspectorWidth_ = std::clamp(std::stoi(*saved), inspectorMinimumWidth, inspectorMaximumWidth);
    } catch (const std::exception&) {
        // Not a width: the default split.
    }
}

// ---- Root ----

LibraryRootView::LibraryRootView(QWidget* parent)
    : QWidget(parent) {
    // It holds the keyboard for the screen's commands and hands it on; it is no control Tab stops
    // at, or Tab would jump from it past the filter bar.
    setFocusPolicy(Qt::ClickFocus);
}

void LibraryRootView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Handing the focus on from inside its own change would confuse the window's focus chain.
    QTimer::singleShot(0, this, [this] {
        if (onFocus) {
            onFocus();
        }
    });
}

// ---- Browser ----

MediaBrowserScreen::MediaBrowserScreen(const QString& name, const QString& idName, PreferenceStore* defaults,
                                       QWidget* parent)
    : QWidget(parent)
    , idName_(idName)
    , root_(new LibraryRootView(this))
    , split_(new LibrarySplitController(defaults, root_)) {
    setObjectName(name);
    setAccessibleName(name);
}

MediaBrowserScreen::~MediaBrowserScreen() = default;

// Left to the subclass to call, because inspectorShown is pure virtual here and cannot be reached
// from this class's constructor. It is meant for one call, as it gives root_ its layout and adds
// the subscriptions.
void MediaBrowserScreen::setPanes(QWidget* grid, LibraryCollectionView* keys, QWidget* inspector) {
    keys_ = keys;
    split_->setPanes(grid, inspector, !inspectorShown());
    split_->onToggleInspector.subscribe(lifetime_, [this] { toggleInspector(); });
    root_->onFocus.subscribe(lifetime_, [this] { focusContent(); });
    auto* layout = new QHBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
}

bool MediaBrowserScreen::onScreen() const {
    return window() && window()->isVisible() && isVisible();
}

// ---- Chrome ----

std::vector<ToolbarItem*> MediaBrowserScreen::toolbarItems() {
    // stageScreen_ is a plain pointer, while stage_ turns null by itself when the stage is
    // deleted, so stage_ is the one to test. The chrome given to presentStage has to live as long
    // as its stage.
    if (stage_) {
        return stageScreen_->toolbarItems();
    }
    // The items are built at the first call without a stage, and the same pointers are returned
    // from then on.
    if (!items_.empty()) {
        return items_;
    }
    // The flexible space puts the items at the window's trailing edge.
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    std::vector<ToolbarEntry> entries = toolbarEntries();
    const auto button = &ToolbarSymbolButton::bordered;
    auto* add = button("plus", "Add Files", "Add Files… (Ctrl+O)");
    connect(add, &QToolButton::clicked, this, [this] { addFiles(); });
    auto* toggle = button("sidebar.trailing", "Inspector", "Show or Hide the Inspector (Ctrl+I)");
    connect(toggle, &QToolButton::clicked, this, [this] { toggleInspector(); });
    entries.push_back({QStringLiteral("addFiles"), add, QStringLiteral("Add Files")});
    entries.push_back({QStringLiteral("inspector"), toggle, QStringLiteral("Inspector")});
    items_.push_back(new ToolbarItem(QStringLiteral("flexibleSpace"), space, this));
    for (const ToolbarEntry& entry : entries) {
        // An idName_ of "videos" and the entry "addFiles" give "korvane.videos.addFiles".
        auto* item = new ToolbarItem(QStringLiteral("korvane.") + idName_ + u'.' + entry.identifier,
                                     entry.control, this);
        item->setText(entry.text);
        items_.push_back(item);
    }
    return items_;
}

std::optional<QString> MediaBrowserScreen::chromeSubtitle() const {
    if (stage_) {
        return stageScreen_->chromeSubtitle();
    }
    return subtitle_ ? std::optional(QString::fromStdString(*subtitle_)) : std::nullopt;
}

void MediaBrowserScreen::showSubtitle(std::optional<std::string> subtitle) {
    if (subtitle == subtitle_) {
        return;
    }
    subtitle_ = std::move(subtitle);
    // Under a stage the new text is only stored; dismissStage announces the chrome again, and the
    // text can show then.
    if (!stage_) {
        chromeChanged();
    }
}

// ---- Inspector ----

void MediaBrowserScreen::toggleInspector() {
    if (stage_) {
        toggleStagePanel();
        return;
    }
    // The split reports the state it is heading for, so a second toggle during a slide turns it
    // back.
    setInspectorShown(split_->inspectorCollapsed());
    applyInspectorShown();
}

void MediaBrowserScreen::applyInspectorShown() {
    const bool shown = inspectorShown();
    // One side says collapsed and the other says shown, so equal values mean that they disagree.
    // Once they agree, a repeated call starts no new slide.
    if (split_->inspectorCollapsed() == shown) {
        split_->setInspectorCollapsed(!shown, motionAllowed(this));
    }
}

// ---- Stage ----

void MediaBrowserScreen::presentStage(QWidget* stage, ScreenChrome* chrome, double fadeIn) {
    if (stage_) {
        // Replaced: it goes once whatever asked for the new one has returned.
        stage_->hide();
        stage_->deleteLater();
    }
    stage->setGeometry(rect());
    stage->raise();
    stage_ = stage;
    stageScreen_ = chrome;
    fadeWidget(stage, FadeDirection::in, fadeIn);
    stageWindow_.enter(this);
    chromeChanged();
}

void MediaBrowserScreen::dismissStage(double fadeOut) {
    if (!stage_) {
        return;
    }
    // stage_ is cleared before the fade starts, so the toolbar, the focus and the whileStage
    // handlers already count the stage as gone, and a second dismissal returns early. The guarded
    // copy covers a stage deleted before its fade ends.
    QPointer<QWidget> old = stage_;
    stage_.clear();
    stageScreen_ = nullptr;
    fadeWidget(old, FadeDirection::out, fadeOut, [old] {
        if (old) {
            old->deleteLater();
        }
    });
    stageWindow_.restore(this);
    chromeChanged();
}

void MediaBrowserScreen::focusGrid() {
    if (keys_) {
        keys_->setFocus(Qt::OtherFocusReason);
    }
}

// The root passes its focus on a turn of the event loop late, so the screen may have been hidden
// meanwhile; the grid then does not take the keyboard.
void MediaBrowserScreen::focusContent() {
    if (stage_) {
        focusStage();
    } else if (onScreen()) {
        focusGrid();
    }
}

// ---- Appearance ----

void MediaBrowserScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setActive(true);
    // hideEvent restores the window's look even when the stage stays open, so the stage's look has
    // to be put on again here.
    if (stage_) {
        stageWindow_.enter(this);
    }
    appeared();
}

void MediaBrowserScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disappearing();
    stageWindow_.restore(this);
    setActive(false);
}

// Neither the root nor the stage is in a layout of the screen, so both are sized by hand.
void MediaBrowserScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    root_->setGeometry(rect());
    if (stage_) {
        stage_->setGeometry(rect());
    }
}

} // namespace korvane
