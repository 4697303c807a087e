/*
 * Builds the camera's live view page and keeps it in step with the model. Camera state reaches the
 * screen through render, while shooting settings are held in settings_ and shown by
 * refreshSettings; the model's event notices change settings_ piece by piece and a full load
 * replaces it. What the user does goes out through runCameraLiveTask, as work of the model, and
 * the answer comes back only while the page's lifetime_ lasts. Live view itself is tied to
 * visibility: window and page events lead to syncVisibility, which ends in setRunning, and
 * disappear lets go of held buttons before live view stops.
 */
#include "KorvaneApp/CameraScreen/CameraLiveViewPage.h"

#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraLiveParts.h"
#include "KorvaneApp/CameraScreen/CameraLiveRules.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewControls.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewStage.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "KorvaneHome/text/RawValues.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace korvane {

using CameraPresentation::TapMode;

namespace {

// A camera key paired with the text shown for it. The keys go to the camera unchanged and also
// index settings_, so a changed key loses its setting, while a title can be reworded freely.
struct KeyTitle {
    const char* key;
    const char* title;
};
// The bottom bar's readouts, from left to right. makeBottomBar fills readouts_ from this table and
// refreshSettings walks the same table with at(), which throws on a missing key, so both have to
// go on using it.
constexpr std::array<KeyTitle, 5> kReadouts{{
    {"shootingmodedial", "Mode"},
    {"tv", "Shutter"},
    {"av", "Aperture"},
    {"iso", "ISO"},
    {"exposure", "Exp"},
}};
// Settings changed in steps, from top to bottom of the inspector. Three of the titles are longer
// than their readouts, as "tv" is "Shutter" in the bar and "Shutter speed" here.
constexpr std::array<KeyTitle, 4> kSteppers{{
    {"tv", "Shutter speed"},
    {"av", "Aperture"},
    {"iso", "ISO"},
    {"exposure", "Exposure comp."},
}};
constexpr std::array<KeyTitle, 6> kFacts{{
    {"wb", "White balance"},
    {"picturestyle", "Picture style"},
    {"drive", "Drive"},
    {"afmethod", "AF method"},
    {"afoperation", "AF operation"},
    {"metering", "Metering"},
}};
// Focus moves in button order, nearest and largest first. The bracket count follows the digit in
// the key: "near3" shows three brackets to the left, "far1" one to the right. The key is what
// driveFocus receives.
constexpr std::array<KeyTitle, 6> kFocusDrives{{
    {"near3", "\u27E8\u27E8\u27E8"},
    {"near2", "\u27E8\u27E8"},
    {"near1", "\u27E8"},
    {"far1", "\u27E9"},
    {"far2", "\u27E9\u27E9"},
    {"far3", "\u27E9\u27E9\u27E9"},
}};

// Looks a setting up without adding it, as operator[] would. An absent key gives nullopt, which
// the callers take to mean that the camera does not report that setting; a found one is returned
// as a copy.
std::optional<CameraSettingSnapshot> entry(const std::map<std::string, CameraSettingSnapshot>& settings,
                                           const std::string& key) {
    const auto found = settings.find(key);
    return found == settings.end() ? std::nullopt : std::optional(found->second);
}

// A hairline between the page's parts.
class Separator : public QWidget {
public:
    explicit Separator(bool vertical) {
        if (vertical) {
            setFixedWidth(1);
        } else {
            setFixedHeight(1);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Brand::border().resolve(this)); }
    bool event(QEvent* event) override {
        // The colour is resolved at painting, so a repaint is enough to follow a change of
        // appearance.
        if (Appearance::affects(event)) {
            QWidget::update();
        }
        return QWidget::event(event);
    }
};

QWidget* makeSeparator(bool vertical) {
    return new Separator(vertical);
}

// `view` in a holder with `extraAfter` points of space below it, which goes with it when it is
// hidden.
QWidget* withSpaceBelow(QWidget* view, int extraAfter) {
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, extraAfter);
    layout->setSpacing(0);
    layout->addWidget(view);
    return holder;
}

Label* makeOptionLabel(const std::string& text) {
    return makeCameraTextLabel(text, Brand::textStyleFont(TextStyle::footnote), Brand::textSecondary());
}

// The shutter button: a ring about a disc in the primary text colour.
class ShutterButton : public CameraHoldButton {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Disabled wins over pressed: 0.4 when disabled, whatever the button's state, otherwise
        // 0.6 while down and 1.0 at rest.
        painter.setOpacity(isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.4);
        drawCameraShutterGlyph(painter, QRectF(rect()), Brand::textPrimary().resolve(this));
    }
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            QWidget::update();
        }
        return CameraHoldButton::event(event);
    }
};

// Holds the stage as the largest 3:2 box that fits 40 points inside its width and 8 inside its
// height, centred.
class StageHost : public QWidget {
public:
    explicit StageHost(QWidget* stage)
        : stage_(stage) {
        stage_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Clamped at zero, so a host narrower than 40 points or lower than 8 gives an empty stage
        // and not a negative size.
        const double widest = std::max(0, width() - 40);
        const double tallest = std::max(0, height() - 8);
        // The tighter of the two limits decides. A 1000 by 500 host leaves 960 by 492; 960 / 1.5
        // is 640, so the height of 492 wins and the stage is 738 wide, at x 131 and y 4. A 640 by
        // 600 host leaves 600 by 592; 600 / 1.5 is 400, so the stage is 600 by 400, at x 20 and y
        // 100.
        const double stageHeight = std::min(tallest, widest / 1.5);
        const QSizeF size(stageHeight * 1.5, stageHeight);
        stage_->setGeometry(
            QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size).toRect());
    }

private:
    QWidget* stage_;
};

} // namespace

// The initializers use model_, since the parameter has been moved from. Members are initialized in
// the order the class declares them, not the order written here, so model_ has to be declared
// before stage_, flicker_ and lens_, and drawer_ before drawerLayout_. In the body the widgets are
// built first, because render and refreshSettings go through pointers and maps that makeColumn and
// makeInspector fill.
CameraLiveViewPage::CameraLiveViewPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                       QWidget* parent)
    : QWidget(parent)
    , errors_(errors)
    , model_(std::move(model))
    , stage_(new CameraLiveViewStage(model_->newestFrame()))
    , shutter_(new ShutterButton())
    , afLock_(new CameraToggleButton("Hold focus", std::nullopt))
    , recordButton_(new CameraPlainButton())
    , allSettings_(new CameraPlainButton())
    , overlaysRow_(new CameraSwitchRow("Overlays", true))
    , movieModeRow_(new CameraSwitchRow("Movie mode", false))
    , tapControl_(new SegmentedPicker({"Focus", "White balance"}, SegmentedPicker::TrackingMode::selectOne,
                                      [this](SegmentedPicker&) { chooseTapMode(); }))
    , moreButton_(new CameraPlainButton())
    , drawer_(new QWidget())
    , drawerLayout_(new QVBoxLayout(drawer_))
    , flicker_(new CameraFlickerControls(errors, model_, this))
    , lens_(new CameraLensControls(errors, model_, this))
    , sizeControl_(new SegmentedPicker({"Small", "Medium"}, SegmentedPicker::TrackingMode::selectOne,
                                       [this](SegmentedPicker&) { chooseSize(); })) {
    drawerLayout_->setContentsMargins(0, 0, 0, 0);
    drawerLayout_->setSpacing(14);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QWidget* column = makeColumn();
    column->setMinimumWidth(420);
    root->addWidget(column, 1);
    root->addWidget(makeSeparator(true));
    auto* paper = new CameraInspectorPaper();
    paper->setFixedWidth(300);
    auto* paperLayout = new QVBoxLayout(paper);
    paperLayout->setContentsMargins(0, 0, 0, 0);
    paperLayout->addWidget(makeInspector());
    root->addWidget(paper);

    stage_->onPick.subscribe(lifetime_, [this](int x, int y) { handlePick(x, y); });
    flicker_->onSetting.subscribe(
        lifetime_, [this](const std::string& key, const std::string& value) { writeSetting(key, value); });
    // A flicker operation can change settings on the camera behind the page's back, so the whole
    // set is read again.
    flicker_->onShootingChanged.subscribe(lifetime_, [this] { loadShootingSettings(); });
    configureControls();
    // A page taken away while on screen lets go of the shutter and stops live view: after its
    // tasks and observations end, while its buttons still call back.
    lifetime_.add([this] { disappear(); });
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
    // The lambda does nothing when called. It is there to hold what observeEvents returned for as
    // long as lifetime_ holds the lambda.
    lifetime_.add(
        [events = model_->observeEvents([this](const CameraEventNotice& event) { handleEvent(event); })] {});
    stage_->onResize.subscribe(lifetime_, [this] { tellFrameShown(); });
    // Puts the controls in a defined state at once; the load that follows answers later and
    // refreshes them again.
    refreshSettings();
    loadShootingSettings();
}

// Destroying lifetime_ runs disappear, which uses the shutter, the lens controls and the model.
// The child objects are still there, as Qt deletes children in the base class destructor, after
// the members have gone. The members that disappear reads, model_ among them, must be declared
// before lifetime_ so that they are destroyed after it.
CameraLiveViewPage::~CameraLiveViewPage() = default;

// Until the model has capabilities, a default-constructed set stands in, so callers need no case
// for a camera that has not answered yet.
CameraCapabilities CameraLiveViewPage::capabilities() const {
    return model_->state().capabilities.value_or(CameraCapabilities{});
}

// ---- layout ----

QWidget* CameraLiveViewPage::makeColumn() {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new StageHost(stage_), 1);
    layout->addWidget(makeBottomBar());
    return column;
}

QWidget* CameraLiveViewPage::makeBottomBar() {
    auto* bar = new QWidget();
    bar->setFixedHeight(116);
    auto* readouts = new QHBoxLayout();
    readouts->setSpacing(22);
    for (const KeyTitle& row : kReadouts) {
        auto* readout = new CameraReadout(row.title);
        // Kept by key, so that refreshSettings can find the widget for a setting.
        readouts_[row.key] = readout;
        readouts->addWidget(readout, 0, Qt::AlignTop);
    }
    auto* pair = new QHBoxLayout();
    pair->setSpacing(8);
    pair->addWidget(afLock_, 0, Qt::AlignVCenter);
    pair->addWidget(recordButton_, 0, Qt::AlignVCenter);
    auto* main = new QHBoxLayout();
    main->setSpacing(28);
    main->addLayout(readouts);
    main->addWidget(shutter_, 0, Qt::AlignVCenter);
    main->addLayout(pair);
    auto* outer = new QHBoxLayout(bar);
    outer->setContentsMargins(20, 0, 0, 0);
    outer->addStretch(1);
    outer->addLayout(main);
    outer->addStretch(1);
    return bar;
}

PageScrollView* CameraLiveViewPage::makeInspector() {
    auto* document = new QWidget();
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(18, 16, 18, 24);
    stack->setSpacing(14);
    addSettingsSection(stack);
    stack->addWidget(makeSeparator(false));
    addLiveViewOptions(stack);
    stack->addWidget(makeMoreRow());
    // The drawer starts empty and hidden. render shows it and has buildDrawer fill it when it is
    // first opened.
    drawer_->hide();
    stack->addWidget(drawer_);
    stack->addStretch(1);

    inspector_ = new PageScrollView(document);
    inspector_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inspector_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    inspector_->setFrameShape(QFrame::NoFrame);
    inspector_->setAccessibleName(QStringLiteral("Shooting settings"));
    // The paper shows through (a scroll area fills the widget it is given).
    inspector_->widget()->setAutoFillBackground(false);
    return inspector_;
}

void CameraLiveViewPage::addSettingsSection(QVBoxLayout* stack) {
    auto* heading = new Label("Shooting settings");
    heading->setFont(Brand::font(14, FontWeight::semibold()));
    heading->setTextColor(Brand::textPrimary());
    settingsHeading_ = withSpaceBelow(heading, 18);
    stack->addWidget(settingsHeading_);

    for (const KeyTitle& row : kSteppers) {
        auto* stepper = new CameraChoiceStepper(row.title);
        // The key is copied into the callback as a string. The control's new value is sent to the
        // camera, and writeSetting's refresh then shows either that value or the one held before.
        stepper->onChange.subscribe(lifetime_, [this, key = std::string(row.key)](const std::string& value) {
            writeSetting(key, value);
        });
        steppers_[row.key] = stepper;
        stack->addWidget(stepper);
    }
    settingsRule_ = makeSeparator(false);
    stack->addWidget(settingsRule_);

    auto* factStack = new QWidget();
    auto* factLayout = new QVBoxLayout(factStack);
    factLayout->setContentsMargins(0, 0, 0, 0);
    factLayout->setSpacing(10);
    for (const KeyTitle& row : kFacts) {
        auto* fact = new CameraFactRow(row.title);
        fact->onChange.subscribe(lifetime_, [this, key = std::string(row.key)](const std::string& value) {
            writeSetting(key, value);
        });
        facts_[row.key] = fact;
        factLayout->addWidget(fact);
    }
    factStack_ = withSpaceBelow(factStack, 6);
    stack->addWidget(factStack_);

    allSettings_->setTitle("All Shooting Settings\u2026");
    allSettings_->setTitleFont(Brand::font(13, FontWeight::medium()));
    allSettings_->setTitleColor(Brand::accentText());
    allSettings_->setAccessibilityLabel("All Shooting Settings");
    connect(allSettings_, &QAbstractButton::clicked, this, [this] { openAllSettings(); });
    stack->addWidget(allSettings_, 0, Qt::AlignLeft);
}

void CameraLiveViewPage::addLiveViewOptions(QVBoxLayout* stack) {
    stack->addWidget(makeCameraCaption("Live view"));
    stack->addSpacing(10);

    for (CameraSwitchRow* row : {overlaysRow_, movieModeRow_}) {
        row->label()->setFont(Brand::font(13, FontWeight::regular()));
        stack->addWidget(row);
    }

    tapRow_ = new QWidget();
    auto* tapLayout = new QVBoxLayout(tapRow_);
    tapLayout->setContentsMargins(0, 0, 0, 0);
    tapLayout->setSpacing(6);
    tapLayout->addWidget(makeOptionLabel("Clicking the picture sets"));
    tapControl_->setAccessibleName(QStringLiteral("Clicking the picture sets"));
    tapControl_->setControlSize(ControlSize::small);
    tapLayout->addWidget(tapControl_, 0, Qt::AlignLeft);
    stack->addWidget(tapRow_);

    auto* sizeRow = new QWidget();
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(8);
    sizeLayout->addWidget(makeOptionLabel("Stream size"), 0, Qt::AlignVCenter);
    sizeLayout->addWidget(makeCameraFlexibleSpace(), 1);
    // The enum's value serves as the segment number here, and chooseSize turns a segment back into
    // a size by its place in allCases. The enum's values, the order of allCases and the two titles
    // therefore have to agree.
    sizeControl_->setSelectedSegment(static_cast<int>(size_));
    sizeControl_->setAccessibleName(QStringLiteral("Stream size"));
    sizeControl_->setControlSize(ControlSize::small);
    sizeLayout->addWidget(sizeControl_, 0, Qt::AlignVCenter);
    stack->addWidget(sizeRow);
}

QWidget* CameraLiveViewPage::makeMoreRow() {
    auto* moreRow = new QWidget();
    auto* moreLayout = new QHBoxLayout(moreRow);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    moreLayout->setSpacing(4);
    moreButton_->setAccessibilityLabel("More controls");
    // Starts closed. After a click toggleMore reads the button's checked state into showPro_, and
    // render passes it back through showDisclosure.
    showDisclosure(*moreButton_, false);
    connect(moreButton_, &QAbstractButton::clicked, this, [this] { toggleMore(); });
    auto* moreLabel = new Label("More controls");
    moreLabel->setFont(Brand::font(Brand::textStyleFont(TextStyle::body).pointSize(), FontWeight::medium()));
    moreLabel->setTextColor(SystemColor::label());
    moreLayout->addWidget(moreButton_, 0, Qt::AlignVCenter);
    moreLayout->addWidget(moreLabel, 1, Qt::AlignVCenter);
    moreRow->setObjectName(QStringLiteral("moreRow"));
    makeDisclosureRow(moreRow, moreButton_);
    return moreRow;
}

void CameraLiveViewPage::configureControls() {
    shutter_->setFixedSize(64, 64);
    shutter_->setAccessibleName(QStringLiteral("Take a photo"));
    shutter_->setToolTip(QStringLiteral("Take a photo"));
    // The shutter has two ways of working. A click asks for a whole picture in one call, while
    // press and release send separate shutter actions, so that the user decides how long it is
    // held. render tells the button through setHolds whether the camera supports holding.
    shutter_->onClick.subscribe(lifetime_, [this] {
        runCameraAction("The camera did not take a photo",
                        [](CameraService& service) { return service.session().takePicture(true); });
    });
    shutter_->onPress.subscribe(lifetime_, [this] { sendShutter(CameraShutterAction::fullPress); });
    shutter_->onRelease.subscribe(lifetime_, [this] { sendShutter(CameraShutterAction::release); });

    afLock_->setToolTip(QStringLiteral("Hold the shutter half-pressed, so focus stays where it is"));
    // The toggle's own new value is ignored: what to send is decided from the shutter phase in the
    // model. A half-pressed shutter is released, and any other phase asks for a half press. render
    // then sets the toggle from the model again, so it shows the phase held there and not merely
    // the click.
    afLock_->onChange.subscribe(lifetime_, [this](bool) {
        const bool halfPressed = model_->state().shutterHeld == CameraShutterPhase::halfPress;
        sendShutter(halfPressed ? CameraShutterAction::release : CameraShutterAction::halfPress);
        render();
    });

    recordButton_->setFixedSize(34, 34);
    connect(recordButton_, &QAbstractButton::clicked, this, [this] { toggleRecording(); });

    // If the camera refuses, runCameraAction renders and the switch goes back to the model's
    // movieMode.
    movieModeRow_->onChange.subscribe(lifetime_, [this](bool on) {
        runCameraAction("Unable to switch mode",
                        [on](CameraService& service) { return service.session().setMovieMode(on); });
    });
    overlaysRow_->toggle()->setOn(overlays_);
    overlaysRow_->onChange.subscribe(lifetime_, [this](bool on) { setOverlays(on); });
}

// ---- showing ----

void CameraLiveViewPage::render() {
    // Brings the page in line with the model's state and the page's own choices. It can run at any
    // time and repeatedly, so each step sets a value outright and none depends on what was shown
    // before, apart from the drawer, which is built once.
    const CameraState& state = model_->state();
    const CameraCapabilities caps = capabilities();

    shutter_->setHolds(caps.shutterManual);
    // Capabilities can change while a finger is down. A hold that the camera no longer supports is
    // ended here, not left waiting for a release.
    if (!caps.shutterManual && shutter_->holding()) {
        shutter_->releaseHold();
    }

    // recordable_ comes with the loaded shooting settings and not with the state, which is why
    // refreshSettings makes this same call.
    stage_->showStatus(state.recording, state.shutterHeld == CameraShutterPhase::fullPress, recordable_);
    stage_->showInfo(overlays_ ? model_->liveViewInfo() : std::nullopt);
    stage_->showBattery(state.batteryLevel
                            ? std::optional(CameraPresentation::batteryText(*state.batteryLevel))
                            : std::nullopt);

    afLock_->setVisible(caps.shutterManual);
    // Only a half press counts as held focus; during a full press the toggle shows off. The
    // description below reads isOn, so it has to come after this.
    afLock_->setOn(state.shutterHeld == CameraShutterPhase::halfPress);
    afLock_->setAccessibleDescription(afLock_->isOn() ? QStringLiteral("on") : QStringLiteral("off"));

    // Needs both: a camera that can record, and movie mode switched on.
    recordButton_->setVisible(caps.record && state.movieMode);
    const bool recording = state.recording;
    // The glyph keeps its own copy of the recording flag, so each render makes a new one. It
    // refers to the button through a QPointer, since an image may outlive the widget it was made
    // for, and resolves its colours against the button when it is drawn.
    Image glyph = Image::drawn(
        QSizeF(34, 34), false,
        [weak = QPointer<QWidget>(recordButton_), recording](QPainter& painter, const QRectF& rect) {
            drawCameraRecordGlyph(painter, recording, rect, Brand::border().resolve(weak.data()),
                                  Brand::danger().resolve(weak.data()));
        });
    const std::string recordText = recording ? "Stop recording" : "Record movie";
    glyph.setAccessibilityDescription(recordText);
    recordButton_->setImage(std::move(glyph));
    recordButton_->setAccessibilityLabel(recordText);
    recordButton_->setToolTip(QString::fromStdString(recordText));

    movieModeRow_->setVisible(caps.movieMode);
    movieModeRow_->toggle()->setOn(state.movieMode);

    // The choice is offered only when the camera can do both. With just one of them there is
    // nothing to pick, and cameraPickAction settles what a click does from the capabilities.
    tapRow_->setVisible(caps.clickWb && caps.afFramePosition);
    const int segment = cameraTapSegment(caps, tapPreference_);
    // The picker moves its thumb itself, animated only where motion is allowed.
    if (tapControl_->selectedSegment() != segment) {
        tapControl_->setSelectedSegment(segment);
    }

    overlaysRow_->setVisible(caps.liveViewDetail);
    overlaysRow_->toggle()->setOn(overlays_);

    showDisclosure(*moreButton_, showPro_);

    // The first opening builds the contents, using the capabilities of that moment; later ones
    // only show the drawer again.
    drawer_->setVisible(showPro_);
    if (showPro_ && !drawerBuilt_) {
        buildDrawer();
    }

    // Both groups get the new capabilities before their refresh, so that they do not refresh
    // against the old ones.
    flicker_->capabilities = caps;
    flicker_->refresh();
    lens_->capabilities = caps;
    lens_->refresh();
}

// Shows settings_ in the steppers, facts, readouts and flicker groups, hiding what the camera does
// not report. For a camera that gives only "tv" and "iso", anyStepper is true and anyFact false:
// the heading stays, the rule and the fact rows go, and the bar shows Shutter and ISO alone.
void CameraLiveViewPage::refreshSettings() {
    bool anyStepper = false;
    bool anyFact = false;
    for (const auto& [key, stepper] : steppers_) {
        const std::optional<CameraSettingSnapshot> snapshot = entry(settings_, key);
        anyStepper = anyStepper || snapshot.has_value();
        stepper->update(snapshot);
    }
    for (const auto& [key, fact] : facts_) {
        const std::optional<CameraSettingSnapshot> snapshot = entry(settings_, key);
        anyFact = anyFact || snapshot.has_value();
        fact->update(snapshot);
    }
    // A camera that reports none of them gets no empty section.
    settingsHeading_->setVisible(anyStepper || anyFact);
    // A rule separates two parts, so it needs both of them to be there.
    settingsRule_->setVisible(anyStepper && anyFact);
    factStack_->setVisible(anyFact);
    for (const KeyTitle& row : kReadouts) {
        CameraReadout* readout = readouts_.at(row.key);
        const std::optional<CameraSettingSnapshot> snapshot = entry(settings_, row.key);
        readout->setVisible(snapshot.has_value());
        const std::string text = snapshot ? cameraValueText(snapshot->value) : "\u2014";
        readout->value()->setText(text);
        // Title and value are joined, as in "ISO, 400", so that a screen reader speaks them
        // together.
        readout->setAccessibleName(QString::fromStdString(readout->title() + ", " + text));
    }
    flicker_->update(settings_);
    const CameraState& state = model_->state();
    // Repeated from render because a load may just have changed recordable_ without any change in
    // the model's state.
    stage_->showStatus(state.recording, state.shutterHeld == CameraShutterPhase::fullPress, recordable_);
}

// Merges what an event brings: a named setting has its whole snapshot replaced and the others stay
// as they are. An event without settings skips the refresh but still goes to the lens controls,
// which may find something else in it.
void CameraLiveViewPage::handleEvent(const CameraEventNotice& event) {
    if (!event.settings.empty()) {
        for (const auto& [key, snapshot] : event.settings) {
            settings_[key] = snapshot;
        }
        refreshSettings();
    }
    lens_->handle(event);
}

// Replaces the whole of settings_, unlike handleEvent, so settings that the camera no longer
// reports disappear. A failed load leaves the page as it was and is not reported. The operation
// captures the service and not the page, because it may go on after the page has gone.
void CameraLiveViewPage::loadShootingSettings() {
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service()] { return service->session().shootingSettings(); },
        [](CameraLiveViewPage& self, std::optional<CameraShootingSettingsData> data, std::exception_ptr) {
            if (!data) {
                return;
            }
            self.settings_ = std::move(data->settings);
            self.recordable_ = data->recordable;
            self.refreshSettings();
        });
}

// Sends one setting and updates the page from the outcome. On success only the value inside the
// existing snapshot changes, its other contents staying as they were; a key that settings_ lacks
// by then is not added.
void CameraLiveViewPage::writeSetting(const std::string& key, const std::string& value) {
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), key, value] {
            return service->session().setSetting(key, CameraSettingWrite::string(value));
        },
        [key, value](CameraLiveViewPage& self, std::exception_ptr failure) {
            if (failure) {
                self.report(failure, "The camera rejected that setting");
            } else if (const auto found = self.settings_.find(key); found != self.settings_.end()) {
                found->second.value = CameraValue::string(value);
            }
            // Done on failure too: the control may already show the rejected choice, and this puts
            // the last known value back.
            self.refreshSettings();
        });
}

// ---- actions ----

void CameraLiveViewPage::report(const std::exception_ptr& failure, const std::string& fallback) {
    reportCameraFailure(errors_, failure, fallback);
}

// The common route for commands whose result shows up in the model's state. Success does nothing
// here. Failure reports the given text and renders, which sets switches the user has already moved
// back to what the model says.
void CameraLiveViewPage::runCameraAction(std::string failure,
                                         std::function<Async<void>(CameraService&)> operation) {
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), operation = std::move(operation)]() { return operation(*service); },
        [failure = std::move(failure)](CameraLiveViewPage& self, std::exception_ptr error) {
            if (!error) {
                return;
            }
            self.report(error, failure);
            self.render();
        });
}

// Sends one step of a held shutter. Failing to release gets its own message, since the user then
// needs to know that the shutter may still be held. Unlike runCameraAction, a failure does not
// render.
void CameraLiveViewPage::sendShutter(CameraShutterAction action) {
    runCameraLiveTask(
        this, lifetime_, *model_,
        [service = model_->service(), action] { return service->session().pressShutter(action, true); },
        [action](CameraLiveViewPage& self, std::exception_ptr error) {
            if (error) {
                self.report(error, action == CameraShutterAction::release
                                       ? "Unable to release the shutter"
                                       : "The camera did not take a photo");
            }
        });
}

void CameraLiveViewPage::toggleRecording() {
    // Decided at the click from the model's state and carried by value, so a change of state
    // before the operation runs does not reverse the request.
    const bool start = !model_->state().recording;
    runCameraAction("Unable to change recording",
                    [start](CameraService& service) { return service.session().setRecording(start); });
}

// Stores what the user prefers, not what will happen: cameraTapSegment and cameraPickAction weigh
// it against the capabilities each time. The preference thus survives a spell in which the camera
// cannot do it.
void CameraLiveViewPage::chooseTapMode() {
    tapPreference_ = tapControl_->selectedSegment() == 1 ? TapMode::whiteBalance : TapMode::focus;
    render();
}

void CameraLiveViewPage::toggleMore() {
    showPro_ = moreButton_->isChecked();
    render();
}

void CameraLiveViewPage::openAllSettings() {
    model_->setRoute(CameraRoute::settings());
}

void CameraLiveViewPage::chooseSize() {
    const auto cases = allCases<CameraLiveViewSize>();
    // With nothing selected the index may be -1, which becomes 0; anything past the end becomes
    // the last size. This relies on there being at least one case.
    const int selected = std::clamp(sizeControl_->selectedSegment(), 0, static_cast<int>(cases.size()) - 1);
    const CameraLiveViewSize chosen = cases[static_cast<std::size_t>(selected)];
    // Choosing the current size again must not restart a running live view.
    if (chosen == size_) {
        return;
    }
    size_ = chosen;
    // The size is an argument of the start request, so a running live view is started again by
    // force. If it is stopped, size_ waits for the next start.
    if (running_) {
        setRunning(true, true);
    }
}

// Turning overlays off clears the information and the grid at once; turning them on brings the
// grid back now and the information at the next render. Live view is then started again if it
// runs, because the request says whether detail is wanted.
void CameraLiveViewPage::setOverlays(bool on) {
    overlays_ = on;
    if (!on) {
        stage_->showInfo(std::nullopt);
    }
    stage_->overlay()->showsGrid = on;
    stage_->overlay()->update();
    if (running_) {
        setRunning(true, true);
    }
}

// Passes the stage's coordinates on unchanged. The action is chosen at the click, from the current
// capabilities and the preference; with none the click is ignored.
void CameraLiveViewPage::handlePick(int x, int y) {
    switch (cameraPickAction(capabilities(), tapPreference_)) {
    case CameraPickAction::whiteBalance:
        runCameraAction("Unable to set white balance",
                        [x, y](CameraService& service) { return service.session().clickWhiteBalance(x, y); });
        break;
    case CameraPickAction::focusPoint:
        runCameraAction("Unable to move the focus point",
                        [x, y](CameraService& service) { return service.session().setAFPoint(x, y); });
        break;
    case CameraPickAction::none:
        break;
    }
}

// Collects the groups in display order, places them and starts the lens loads. Manual focus and
// autofocus are left out if the camera lacks them, while the flicker and lens groups are placed
// regardless and follow their own refresh.
void CameraLiveViewPage::buildDrawer() {
    // Set before anything else, so that a render arriving during the work cannot build a second
    // set.
    drawerBuilt_ = true;
    const CameraCapabilities caps = capabilities();
    std::vector<QWidget*> items;
    if (caps.driveFocus) {
        std::vector<QWidget*> buttons;
        for (const KeyTitle& drive : kFocusDrives) {
            auto* button = new CameraButton(drive.title, std::nullopt, PillButton::Tone::secondary);
            button->onPress.subscribe(lifetime_, [this, value = std::string(drive.key)] {
                runCameraAction("Unable to move focus", [value](CameraService& service) {
                    return service.session().driveFocus(value);
                });
            });
            // The titles are only brackets, so the accessible name is made from the key, such as
            // "Focus near3".
            button->setAccessibleName(QString::fromStdString(std::string("Focus ") + drive.key));
            buttons.push_back(button);
        }
        items.push_back(makeCameraControlGroup("Manual focus", buttons));
    }
    if (caps.autofocus) {
        // The failure text is kept as a bare pointer until the button is pressed, so it must be a
        // string literal or something else that lives as long as the button.
        const auto afButton = [this](const char* title, bool start, const char* failure) {
            auto* button = new CameraButton(title, std::nullopt, PillButton::Tone::secondary);
            button->onPress.subscribe(lifetime_, [this, start, failure] {
                runCameraAction(failure, [start](CameraService& service) {
                    return service.session().setAutofocus(start);
                });
            });
            return button;
        };
        items.push_back(
            makeCameraControlGroup("Autofocus", {afButton("Start AF", true, "Unable to focus"),
                                                 afButton("Stop AF", false, "Unable to stop AF")}));
    }
    // Adding these rows to the drawer's layout gives them a new parent, which takes them from the
    // holder they were made in.
    for (QWidget* row : flicker_->rows()) {
        items.push_back(row);
    }
    for (QWidget* row : lens_->rows()) {
        items.push_back(row);
    }
    for (QWidget* item : items) {
        drawerLayout_->addWidget(item);
    }
    refreshSettings();
    // The lens values are read from the camera when the drawer is first needed, not when the page
    // opens. The flag is set before the answers arrive, so it means asked for, not received.
    if (!lens_->loaded) {
        lens_->loaded = true;
        if (caps.zoom) {
            lens_->loadZoom();
        }
        if (caps.powerZoomStatus || caps.powerZoomSettings) {
            lens_->loadPowerZoom();
        }
    }
}

// ---- live view on and off ----

void CameraLiveViewPage::tellFrameShown() {
    // A screen that gives no rate is taken for the usual 60 a second.
    const QScreen* shownOn = screen();
    // The test for at least 1 also keeps the division below from meeting zero.
    const double rate = shownOn && shownOn->refreshRate() >= 1 ? shownOn->refreshRate() : 60;
    // The model gets the size of the picture on screen and the time one screen refresh lasts: 60 a
    // second gives about 16.7 ms, 120 about 8.3 ms. Both can change while live view runs, hence
    // the calls on a resize and on a move to another screen.
    model_->setFrameShown(stage_->shownSize(), std::chrono::duration_cast<Clock::Duration>(
                                                   std::chrono::duration<double>(1 / rate)));
}

// Asks the model to start or stop live view. running_ records the last request, not the camera's
// answer, so repeated calls from several events send one request. force repeats a start, to apply
// a new size or detail; it has no effect on a stop, so stopping twice is still a single request.
void CameraLiveViewPage::setRunning(bool start, bool force) {
    if (running_ == start && !(start && force)) {
        return;
    }
    running_ = start;
    if (start) {
        // The model learns the size and refresh time before the start request, so they are current
        // when frames begin.
        tellFrameShown();
    }
    // Detail is asked for only if the user wants overlays and the camera can supply it.
    const bool detail = overlays_ && capabilities().liveViewDetail;
    // The model is shared and may answer after the page has been destroyed; the QPointer is null
    // by then and the answer is dropped.
    QPointer<CameraLiveViewPage> self(this);
    model_->setLiveView(start, size_, detail, [self](std::exception_ptr failure) {
        if (self) {
            self->report(failure, "Unable to start live view");
        }
    });
}

// isVisible alone is not enough, as it stays true for a page in a minimized or fully covered
// window. The native window must also exist, be exposed and not be minimized.
bool CameraLiveViewPage::onScreen() const {
    if (!isVisible()) {
        return false;
    }
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    return handle && handle->isExposed() && !(top->windowState() & Qt::WindowMinimized);
}

// Checks for a hold first, since the events that lead here can come several times for a single
// disappearance.
void CameraLiveViewPage::releaseShutter() {
    if (shutter_->holding()) {
        shutter_->releaseHold();
    }
}

// Reads the visibility afresh and does not trust the event that led here, so late or repeated
// calls do no harm: setRunning ignores a request that matches the current one.
void CameraLiveViewPage::syncVisibility() {
    if (onScreen()) {
        setRunning(true, false);
    } else {
        disappear();
    }
}

// Held buttons are let go first, as a hidden page may not get the mouse release that would end the
// hold. It can be called again without effect once nothing is held and live view is stopped.
void CameraLiveViewPage::disappear() {
    releaseShutter();
    lens_->releaseHolds();
    setRunning(false, false);
}

// Follows the window the page is in now. The top-level widget and its native window are tracked
// separately, because either can be replaced without the other, and the native one can be missing.
void CameraLiveViewPage::watchWindow() {
    QWidget* top = window();
    if (top != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = top;
        if (top) {
            top->installEventFilter(this);
        }
    }
    QWindow* handle = top ? top->windowHandle() : nullptr;
    if (handle != watchedHandle_) {
        if (watchedHandle_) {
            watchedHandle_->removeEventFilter(this);
            // Without this the old window would go on starting and stopping live view after the
            // page has left it.
            disconnect(watchedHandle_, nullptr, this, nullptr);
        }
        watchedHandle_ = handle;
        if (handle) {
            handle->installEventFilter(this);
            connect(handle, &QWindow::windowStateChanged, this, [this] { syncVisibility(); });
            connect(handle, &QWindow::visibleChanged, this, [this] { syncVisibility(); });
            connect(handle, &QWindow::screenChanged, this, [this] { tellFrameShown(); });
        }
    }
}

bool CameraLiveViewPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // A filter sees an event before its target has handled it, so onScreen could still read
        // the old state here. The check is queued to run after the event has taken effect.
        if (watched == watchedWindow_ || watched == watchedHandle_) {
            // Not delivered once the page has gone: it is the call's context.
            QMetaObject::invokeMethod(
                this, [this] { syncVisibility(); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // The event is only observed, so it goes on to its target as usual.
    return QWidget::eventFilter(watched, event);
}

// If the window is not exposed yet, syncVisibility finds the page off screen and does not start
// live view; the later Expose event does. That is why the window has to be watched first.
void CameraLiveViewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
    syncVisibility();
}

// Goes straight to disappear, with no need to look at the window: a hidden page is off screen in
// any case.
void CameraLiveViewPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disappear();
}

// A visible page moved under another parent may be in another window, so the filters move with it.
// A hidden page does this in showEvent.
bool CameraLiveViewPage::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && isVisible()) {
        watchWindow();
    }
    return QWidget::event(event);
}

} // namespace korvane
