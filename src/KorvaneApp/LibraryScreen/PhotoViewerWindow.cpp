/*
 * Shows one photo at a time on a dark stage, with stepping, zooming, sharing and an inspector
 * panel that slides. Steps and filmstrip picks change only the model; syncFromModel() then carries
 * the current photo to the stage, filmstrip and buttons and asks the store for its detail, and
 * refreshInspector() passes the stored detail to the inspector. Keys reach the root view first and
 * come to the controller through its callbacks, so focus goes back to the root after a step or a
 * pick. panelWidth_ alone decides how layoutViews() splits the window, and the slide works by
 * changing it frame by frame.
 */
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"

#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripView.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/LibraryScreen/PhotoStageView.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindowRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneApp/Widgets/ShareMenu.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/Image.h"
#include "UI/SymbolImage.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace korvane {

ViewerRootView::ViewerRootView(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    Appearance::set(this, AppearanceName::dark);
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    Accessibility::setTraits(this, traits);
    setAccessibleName(QStringLiteral("Photo Viewer"));
}

void ViewerRootView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(10, 10, 10));
}

// Cancel keys are taken before `onKey`, so the owner's key handler never sees them. Escape counts
// with any modifier, the period only with Ctrl and nothing else held.
void ViewerRootView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape ||
        (event->key() == Qt::Key_Period && event->modifiers() == Qt::ControlModifier)) {
        onCancel();
        event->accept();
        return;
    }
    // An empty `onKey` is skipped because calling an empty std::function throws. A key the owner
    // declines goes on to QWidget, which ignores it so that Qt offers it to the parent.
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt also passes up presses that a child ignored, so clicking an inert part of the stage brings
// the keyboard back here.
void ViewerRootView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

StageRoundButton::StageRoundButton(const std::string& symbol, const std::string& label, QWidget* parent)
    : QPushButton(parent)
    , symbol_(symbol) {
    setFixedSize(36, 36);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Without focus of its own the button leaves the keyboard where it is, so the arrow keys keep
    // working after a click.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(label));
    setToolTip(QString::fromStdString(label));
}

void StageRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, isDown() ? 56 : 31));
    // The radius is half the fixed side of 36, which makes the rounded rectangle a full circle.
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
    if (const auto image = SymbolImage::named(symbol_, 14, FontWeight::semibold())) {
        const QSizeF size = image->size();
        // Centres the symbol by its real size: one 14 wide starts at (36 - 14) / 2 = 11.
        const QRectF at((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
        image->paint(painter, at, QColor(Qt::white));
    }
}

// The initialisers read hooks_, not the parameter, which has already been moved from; this relies
// on hooks_ being declared before the members that use it. The widgets belong to their Qt parents,
// while the preference store and the pipeline are only borrowed and must outlive the controller.
PhotoViewerController::PhotoViewerController(std::shared_ptr<PhotoViewerModel> viewer,
                                             std::shared_ptr<DetailStore<PhotoDetail>> details,
                                             PhotoViewerHooks hooks, QWidget* parent)
    : QWidget(parent)
    , viewer_(std::move(viewer))
    , details_(std::move(details))
    , hooks_(std::move(hooks))
    , defaults_(hooks_.defaults ? *hooks_.defaults : PreferenceStore::standard())
    , root_(new ViewerRootView(this))
    , stageArea_(new QWidget(root_))
    , stage_(
          new PhotoStageView(stageArea_, hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared()))
    , filmstrip_(new PhotoFilmstripView(stageArea_,
                                        hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared()))
    , panel_(new QWidget(root_))
    , divider_(new QWidget(panel_))
    , inspector_(new PhotoInspectorView(InspectorMode::viewer, hooks_.map, panel_,
                                        hooks_.pipeline ? *hooks_.pipeline : RemoteImagePipeline::shared()))
    , previousButton_(new StageRoundButton("chevron.left", "Previous Photo", stageArea_))
    , nextButton_(new StageRoundButton("chevron.right", "Next Photo", stageArea_)) {
    // The panel starts open when no choice has been stored. Its width is set directly, so the
    // first layout shows the final state without a slide.
    inspectorShown_ = defaults_.boolValue(inspectorShownKey).value_or(true);
    panelWidth_ = inspectorShown_ ? inspectorWidth : 0;
    Appearance::set(this, AppearanceName::dark);

    root_->onKey = [this](QKeyEvent* event) { return handleKey(event); };
    // Subscriptions are tied to lifetime_, the last member declared and so the first destroyed,
    // while the model and the other members they use still exist.
    root_->onCancel.subscribe(lifetime_, [this] { cancel(); });
    filmstrip_->onPick.subscribe(lifetime_, [this](std::int64_t id) {
        viewer_->select(id);
        focusRoot();
    });
    QObject::connect(previousButton_, &QPushButton::clicked, this, [this] { previous(); });
    QObject::connect(nextButton_, &QPushButton::clicked, this, [this] { next(); });
    // A plain child QWidget does not paint its palette's window colour unless auto-fill is on; the
    // same holds for the divider below.
    panel_->setAutoFillBackground(true);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, QColor(20, 20, 20));
    panel_->setPalette(palette);
    divider_->setAutoFillBackground(true);
    QPalette line = divider_->palette();
    line.setColor(QPalette::Window, QColor(255, 255, 255, 20));
    divider_->setPalette(line);
    inspector_->onOpenJourney.subscribe(
        lifetime_, [this](std::int64_t id) { hooks_.showRoute(ScreenRoute::journey(std::to_string(id))); });
    inspector_->onRetryDetail.subscribe(lifetime_, [this] {
        if (const auto photo = viewer_->current()) {
            details_->load(photo->id, true);
        }
    });
    panel_->setVisible(inspectorShown_);
    panelAnimations_.onFrame = [this] { panelFrame(); };
    CommandRouting::attach(root_, this);

    // The observations are made after the child views and handlers are in place, because their
    // callbacks use the stage, filmstrip, buttons and inspector straight away.
    lifetime_.own(std::make_unique<Observing>([this] { syncFromModel(); }));
    lifetime_.own(std::make_unique<Observing>([this] { refreshInspector(); }));
    layoutViews();
}

PhotoViewerController::~PhotoViewerController() {
    // Undoes the attach from the constructor. The root still exists here, since Qt deletes child
    // widgets only in the base destructor, after this body.
    CommandRouting::detach(root_);
}

void PhotoViewerController::focusRoot() {
    root_->setFocus(Qt::OtherFocusReason);
}

void PhotoViewerController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    focusRoot();
}

// Brings the views in line with the model. With no current photo it returns early and leaves the
// last photo on screen.
void PhotoViewerController::syncFromModel() {
    const auto current = viewer_->current();
    if (!current) {
        return;
    }
    // The model's current photo can differ from its selected id. Selecting that photo makes the
    // two agree before the button checks below compare against currentID().
    if (viewer_->currentID() != current->id) {
        viewer_->select(current->id);
    }
    stage_->show(*current);
    filmstrip_->setPhotos(viewer_->window(6), current->id);
    const auto list = viewer_->photos();
    const bool first = !list.empty() && list.front().id == viewer_->currentID();
    const bool contained = std::any_of(list.begin(), list.end(),
                                       [&](const PhotoSummary& p) { return p.id == viewer_->currentID(); });
    // "Previous" needs the photo to be in the list and not at its front; a photo missing from the
    // list has no known place to step back from.
    previousButton_->setVisible(!list.empty() && contained && !first);
    nextButton_->setVisible(viewer_->hasNext());
    // This can run again for the same photo, for example when the list changes. shownID_ limits
    // the load and the spoken name to a real change of photo, and it is set before the load so
    // that a nested run would not repeat them.
    if (!shownID_ || *shownID_ != current->id) {
        shownID_ = current->id;
        details_->load(current->id, false);
        const std::string name = viewerPhotoName(*current);
        if (hooks_.announce) {
            hooks_.announce(name);
        } else {
            Announcements::post({name, 50});
        }
    }
    chromeChanged();
}

// Once a detail is stored, its photo takes the place of the list's summary. Until then the
// inspector gets the summary along with the loading state and any failure. The chrome is refreshed
// too, because the title can come from the detail.
void PhotoViewerController::refreshInspector() {
    const auto current = viewer_->current();
    if (!current) {
        return;
    }
    const auto detail = details_->detail(current->id);
    PhotoInspectorContent content;
    content.photo = detail ? detail->photo : *current;
    content.detail = detail;
    content.loadingDetail = details_->isLoading(current->id);
    content.detailError = details_->failure(current->id);
    inspector_->setContent(content);
    chromeChanged();
}

void PhotoViewerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Places everything from the window size and panelWidth_. At 1000 × 700 with the panel at 300, the
// stage area is 700 wide, the filmstrip starts at y = 642, and the picture takes x 64 to 636 and y
// 12 to 630. The buttons sit at x 16 and 648 with their top at 303, which leaves 12 between each
// button and the picture.
void PhotoViewerController::layoutViews() {
    root_->setGeometry(rect());
    const int w = width();
    const int h = height();
    // A window narrower than the panel would give a negative width; at 200 wide with a 300 panel
    // the stage area becomes 0 and the panel starts at the left edge.
    const int stageWidth = std::max(0, w - panelWidth_);
    stageArea_->setGeometry(0, 0, stageWidth, h);
    panel_->setGeometry(stageWidth, 0, panelWidth_, h);
    divider_->setGeometry(0, 0, 1, h);
    inspector_->setGeometry(0, 0, panelWidth_, h);
    const int filmTop = h - 14 - 44;
    filmstrip_->setGeometry(16, filmTop, std::max(0, stageWidth - 32), 44);
    const int stageTop = 12;
    const int stageHeight = std::max(0, filmTop - 12 - stageTop);
    stage_->setGeometry(64, stageTop, std::max(0, stageWidth - 128), stageHeight);
    const int middle = stageTop + stageHeight / 2;
    previousButton_->move(16, middle - 18);
    nextButton_->move(stageWidth - 16 - 36, middle - 18);
}

void PhotoViewerController::setPanelWidth(int width) {
    panelWidth_ = width;
    layoutViews();
}

bool PhotoViewerController::panelVisible() const {
    // isHidden() reports the panel's own flag, so the answer holds even while the window itself is
    // not on screen; isVisible() would be false then.
    return !panel_->isHidden();
}

// Reports the current photo's id, or none, to the opener and leaves this widget as it is. It hides
// QWidget::close(), which would close the widget itself.
void PhotoViewerController::close() {
    const auto current = viewer_->current();
    if (onClose) {
        onClose(current ? std::optional(current->id) : std::nullopt);
    }
}

void PhotoViewerController::previous() {
    viewer_->step(-1);
    focusRoot();
}

void PhotoViewerController::next() {
    viewer_->step(+1);
    focusRoot();
}

void PhotoViewerController::askTobrinAboutPhoto() {
    const auto current = viewer_->current();
    if (!current) {
        return;
    }
    hooks_.askTobrin(TobrinHandoff::photos({std::to_string(current->id)}));
}

// Flips and stores the choice at once, before any slide has finished. When opening, the panel is
// made visible first so that its growth can be seen; when closing with motion, it stays visible
// until panelFrame() sees the end.
void PhotoViewerController::toggleInspectorPanel() {
    inspectorShown_ = !inspectorShown_;
    defaults_.set(inspectorShownKey, inspectorShown_);
    const int target = inspectorShown_ ? inspectorWidth : 0;
    if (inspectorShown_) {
        panel_->setVisible(true);
    }
    if (!motionAllowed(this)) {
        panelAnimations_.remove("width");
        setPanelWidth(target);
        panel_->setVisible(inspectorShown_);
        return;
    }
    // A toggle during a slide turns it round from where it is; only the last slide's end
    // hides the panel.
    panelSlideShown_ = inspectorShown_;
    // The slide starts from the width now on screen: closing while the panel has opened to 120
    // runs from 120 to 0, still over the full duration.
    panelAnimations_.add("width", Animation{.keyPath = "width",
                                            .from = {double(panelWidth_)},
                                            .to = {double(target)},
                                            .duration = panelSlideDuration,
                                            .curve = TimingCurve::easeInEaseOut()});
}

// While the slide has a value, its rounded width drives the layout, so 149.6 becomes 150. The
// first call without a value is the end of the slide.
void PhotoViewerController::panelFrame() {
    if (const auto width = panelAnimations_.presentation("width")) {
        setPanelWidth(static_cast<int>(std::lround(width->front())));
        return;
    }
    if (!panelSlideShown_) {
        return; // no slide was under way
    }
    // Taking the marker out makes the end count once. An end that no longer matches the user's
    // choice is dropped, so it cannot hide a panel that was just reopened.
    const bool shown = *std::exchange(panelSlideShown_, std::nullopt);
    if (inspectorShown_ != shown) {
        return;
    }
    setPanelWidth(shown ? inspectorWidth : 0);
    panel_->setVisible(shown);
}

bool PhotoViewerController::handleKey(QKeyEvent* event) {
    ViewerKeyPress press;
    // The keypad modifier is left out of the mask, because Qt sets it for arrow keys on macOS and
    // they would otherwise count as modified.
    press.modified = (event->modifiers() &
                      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    switch (event->key()) {
    case Qt::Key_Left:
        press.key = ViewerKeyPress::Key::left;
        break;
    case Qt::Key_Right:
        press.key = ViewerKeyPress::Key::right;
        break;
    case Qt::Key_Space:
        press.key = ViewerKeyPress::Key::space;
        break;
    default:
        break;
    }
    switch (viewerKeyAction(press)) {
    case ViewerKey::previous:
        viewer_->step(-1);
        return true;
    case ViewerKey::next:
        viewer_->step(+1);
        return true;
    case ViewerKey::close:
        close();
        return true;
    case ViewerKey::unhandled:
        break;
    }
    return false;
}

// Backs out one level at a time: at 3× the first Esc zooms back to 1×, and Esc closes the viewer
// once the stage no longer counts as zoomed.
void PhotoViewerController::cancel() {
    if (StageZoom::zoomed(stage_->magnification())) {
        stage_->setMagnification(1.0, std::nullopt, true);
        return;
    }
    close();
}

// The items are built on the first request and the same ones are returned afterwards.
std::vector<ToolbarItem*> PhotoViewerController::toolbarItems() {
    if (items_.empty()) {
        makeToolbarItems();
    }
    return items_;
}

void PhotoViewerController::makeToolbarItems() {
    const QFont font = Brand::font(13, FontWeight::medium()).qfont();
    const auto button = [&](const QString& title, const char* symbol, FontWeight weight, const QString& tip,
                            const QString& accessible) {
        // The stage turns the window dark, so the symbols are white; beside a title they are
        // the title's size, alone the toolbar's.
        auto* control = new ToolbarSymbolButton(symbol, title.isEmpty() ? 15 : 12, weight, QColor(Qt::white));
        control->setText(title);
        control->setToolButtonStyle(title.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        control->setFont(font);
        control->setToolTip(tip);
        control->setAccessibleName(accessible);
        return control;
    };
    auto* back = button(QStringLiteral("Library"), "chevron.backward", FontWeight::semibold(),
                        QStringLiteral("Back to Library (Esc)"), QStringLiteral("Back to Library"));
    QObject::connect(back, &QToolButton::clicked, this, [this] { close(); });
    auto* tobrin = button(QStringLiteral("Edit with Tobrin"), "sparkles", FontWeight::medium(),
                          QStringLiteral("Edit with Tobrin (Ctrl+J)"), QStringLiteral("Edit with Tobrin"));
    QObject::connect(tobrin, &QToolButton::clicked, this, [this] { askTobrinAboutPhoto(); });
    auto* share = button(QString(), "square.and.arrow.up", FontWeight::regular(), QStringLiteral("Share"),
                         QStringLiteral("Share"));
    // The menu opens without a loop of its own (a tool button's menu would run one).
    QObject::connect(share, &QToolButton::clicked, this, [this, share] {
        // shareMenu() has to come first: it creates the menu that rebuildShareMenu() fills through
        // shareMenu_, which is null until then.
        QMenu* menu = shareMenu();
        rebuildShareMenu();
        menu->popup(share->mapToGlobal(QPoint(0, share->height())));
    });
    auto* info = button(QString(), "info.circle", FontWeight::regular(),
                        QStringLiteral("Show or Hide Info (Ctrl+I)"), QStringLiteral("Info"));
    QObject::connect(info, &QToolButton::clicked, this, [this] { toggleInspectorPanel(); });
    auto* space = new QWidget;
    // The expanding spacer takes up the free width and pushes the items after it to the far end.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* backItem = new ToolbarItem(QStringLiteral("korvane.viewer.back"), back, this);
    // The way back leads, before the photo's facts in the subtitle.
    backItem->setNavigational(true);
    items_ = {backItem, new ToolbarItem(QStringLiteral("flexibleSpace"), space, this),
              new ToolbarItem(QStringLiteral("korvane.viewer.tobrin"), tobrin, this),
              new ToolbarItem(QStringLiteral("korvane.viewer.share"), share, this),
              new ToolbarItem(QStringLiteral("korvane.viewer.info"), info, this)};
}

QMenu* PhotoViewerController::shareMenu() {
    if (!shareMenu_) {
        shareMenu_ = new QMenu(this);
        // Refilling just before each opening makes the link follow the current photo, whoever
        // opens the menu.
        QObject::connect(shareMenu_, &QMenu::aboutToShow, this, [this] { rebuildShareMenu(); });
        rebuildShareMenu();
    }
    return shareMenu_;
}

void PhotoViewerController::rebuildShareMenu() {
    std::vector<std::string> links;
    if (const auto link = viewerShareLink(viewer_->current())) {
        links.push_back(*link);
    }
    fillShareMenu(shareMenu_, links, hooks_.openURL);
}

std::optional<QString> PhotoViewerController::chromeTitle() const {
    const auto current = viewer_->current();
    return QString::fromStdString(
        viewerTitleText(current, current ? details_->detail(current->id) : std::nullopt));
}

std::optional<QString> PhotoViewerController::chromeSubtitle() const {
    const auto current = viewer_->current();
    const auto position = viewer_->position();
    const std::string text = viewerSubtitle(current ? current->capturedAt : std::nullopt,
                                            position ? std::optional(position->first) : std::nullopt,
                                            position ? std::optional(position->second) : std::nullopt,
                                            Text::TimeZone::current(), Text::Locale::current());
    if (text.empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(text);
}

bool PhotoViewerController::respondsTo(const QString& name) const {
    return name == u"askTobrin:" || name == u"toggleInspector:";
}

// Besides answering, this updates the sender's check mark when the sender is a QAction. Only
// "askTobrin:" can be refused, when there is no photo to hand over.
bool PhotoViewerController::validate(const Command& command) const {
    if (command.name == u"askTobrin:") {
        return viewer_->current().has_value();
    }
    // "Show Info" is marked while the panel is open.
    if (command.name == u"toggleInspector:") {
        if (auto* action = qobject_cast<QAction*>(command.sender)) {
            action->setCheckable(true);
            action->setChecked(inspectorShown_);
        }
    }
    return true;
}

void PhotoViewerController::perform(const Command& command) {
    if (command.name == u"askTobrin:") {
        askTobrinAboutPhoto();
    } else if (command.name == u"toggleInspector:") {
        toggleInspectorPanel();
    }
}

} // namespace korvane
