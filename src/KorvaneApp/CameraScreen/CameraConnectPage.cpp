/*
 * Builds the connect page and ties its controls to the camera service through the model. A press
 * or Return leads to a CameraConnectRequest, made from the fields or from a row's camera, which
 * startConnect hands to the session. Results come back as published state, which render reads to
 * set titles, visibility and rows. The page adds its own busy_ flag to that state, so it counts as
 * connecting from the press until its wait ends. Subscriptions and waits hang on Lifetime objects,
 * one for the page and one for each list of rows, because rows are replaced while the page stays.
 */
#include "KorvaneApp/CameraScreen/CameraConnectPage.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraConnectForm.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraFailureReport.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <exception>
#include <utility>
#include <variant>

namespace korvane {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QLineEdit* makeField(const std::string& accessibilityLabel, const std::string& placeholder = {}) {
    auto* field = new QLineEdit();
    field->setAccessibleName(qt(accessibilityLabel));
    if (!placeholder.empty()) {
        field->setPlaceholderText(qt(placeholder));
    }
    return field;
}

Label* makeFormLabel(const std::string& text) {
    Label* label = makeCameraTextLabel(text, Brand::textStyleFont(TextStyle::body), SystemColor::label());
    label->setAlignment(Label::Alignment::trailing);
    return label;
}

// A row's "Connect", disabled while the page is connecting.
CameraButton* makeRowConnectButton(const std::string& title, bool connecting) {
    auto* button = new CameraButton("Connect", std::nullopt, PillButton::Tone::secondary);
    // Fixed when the row is built: nothing updates it later, which is why render makes new rows
    // when the connecting state flips.
    button->setEnabled(!connecting);
    button->setAccessibleName(qt("Connect to " + title));
    return button;
}

// Returns the stack for placing in a parent and hands its layout out through `layout`, so the
// caller can go on adding widgets with their own stretch. `layout` must not be null.
QWidget* makeHorizontalStack(int spacing, QHBoxLayout** layout) {
    auto* stack = new QWidget();
    *layout = new QHBoxLayout(stack);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return stack;
}

} // namespace

// ---- camera row ----

CameraCameraRow::CameraCameraRow(const std::string& title, const std::string& detail,
                                 const std::vector<QWidget*>& controls, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);

    auto* symbol = new ImageView();
    symbol->setImage(SymbolImage::named("camera", 15).value_or(Image()));
    symbol->setTint(SystemColor::secondaryLabel());
    symbol->setFixedWidth(22);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* titles = new QWidget();
    auto* titlesLayout = new QVBoxLayout(titles);
    titlesLayout->setContentsMargins(0, 0, 0, 0);
    titlesLayout->setSpacing(2);
    Label* titleLabel = makeCameraTextLabel(
        title, Brand::font(Brand::textStyleFont(TextStyle::body).pointSize(), FontWeight::semibold()),
        SystemColor::label());
    titleLabel->setObjectName("title");
    titleLabel->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    titleLabel->setMaximumNumberOfLines(1);
    titleLabel->setHorizontalCompressionResistance(250);
    Label* detailLabel =
        makeCameraTextLabel(detail, Brand::textStyleFont(TextStyle::caption1), SystemColor::secondaryLabel());
    detailLabel->setObjectName("detail");
    detailLabel->setHorizontalCompressionResistance(250);
    titlesLayout->addWidget(titleLabel);
    titlesLayout->addWidget(detailLabel);
    // Ignored drops the width hint of the two labels, so a long model name does not widen the row
    // and push the buttons out. The stretch of 1 then gives this column the width that the symbol
    // and the controls leave over.
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(titles, 1, Qt::AlignVCenter);

    for (QWidget* control : controls) {
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }
    Accessibility::setElement(this, false);
}

// ---- page ----

CameraConnectPage::CameraConnectPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model,
                                     QWidget* parent)
    : CameraPage(parent)
    , errors_(errors)
    , model_(std::move(model))
    , hostField_(makeField("Camera IP", "192.168.1.2"))
    , portField_(makeField("Port"))
    , tlsSwitch_(new CameraSwitchRow("Use HTTPS", false))
    , usernameField_(makeField("Username"))
    , passwordField_(makeField("Password"))
    , rememberSwitch_(new CameraSwitchRow("Remember this camera", true))
    , connectButton_(new CameraButton("Connect", std::nullopt, PillButton::Tone::primary))
    , searchButton_(
          new CameraButton("Search network", "dot.radiowaves.left.and.right", PillButton::Tone::secondary))
    , notice_(new CameraNoticeView(""))
    , discoveredCard_(new CameraCardView({}, QMarginsF(14, 4, 14, 4)))
    , discoveryHint_(makeCameraFootnote(""))
    , savedCard_(new CameraCardView({}, QMarginsF(14, 4, 14, 4))) {
    // Matches the HTTPS switch, which starts off, and is set before filterPort is connected, so
    // the starting text does not pass through it.
    portField_->setText("8080");
    passwordField_->setEchoMode(QLineEdit::Password);
    // Return in one of these four fields acts like the Connect button. The fields stay enabled
    // during a connect, so submit has to turn such a press away itself.
    for (QLineEdit* field : {hostField_, portField_, usernameField_, passwordField_}) {
        field->setCompleter(nullptr);
        connect(field, &QLineEdit::returnPressed, this, &CameraConnectPage::submit);
    }
    // Every change of the port's text, typed, pasted or set, keeps only its digits.
    connect(portField_, &QLineEdit::textChanged, this, &CameraConnectPage::filterPort);
    tlsSwitch_->onChange.subscribe(lifetime_, [this](bool on) { tlsChanged(on); });
    connectButton_->onPress.subscribe(lifetime_, [this] { submit(); });
    searchButton_->onPress.subscribe(lifetime_, [this] { toggleSearch(); });

    QWidget* header = makeCameraPageHeader(
        "Camera", "Connect to a Canon camera over CCAPI to shoot, adjust settings, and browse the card.", {});

    // Find a camera.
    QHBoxLayout* titleLayout = nullptr;
    QWidget* titleRow = makeHorizontalStack(12, &titleLayout);
    Label* findTitle = makeCameraTextLabel("Find a camera",
                                           Brand::textStyleFont(TextStyle::headline, FontWeight::semibold()),
                                           SystemColor::label());
    Accessibility::setTraits(findTitle, {.role = QAccessible::StaticText});
    titleLayout->addWidget(findTitle, 0, Qt::AlignVCenter);
    titleLayout->addWidget(makeCameraFlexibleSpace(), 1);
    titleLayout->addWidget(searchButton_, 0, Qt::AlignVCenter);
    discoveryHint_->setPreferredMaxLayoutWidth(600);
    findSection_ = new QWidget();
    auto* findLayout = new QVBoxLayout(findSection_);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(10);
    findLayout->addWidget(titleRow);
    findLayout->addWidget(discoveredCard_);
    findLayout->addWidget(discoveryHint_);

    addressSection_ = makeCameraSection(
        "Enter an address",
        {new CameraCardView({makeAddressForm()}, QMarginsF(16, 14, 16, 14)),
         makeCameraFootnote(
             "Enable CCAPI in the camera's network menu first. A camera accepts one connection at a time.")},
        10);
    savedSection_ = makeCameraSection("Previous cameras", {savedCard_}, 10);

    showContent({header, notice_, findSection_, addressSection_, savedSection_});

    // Comes last because render uses savedSection_, which is null until the lines above have run.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

CameraConnectPage::~CameraConnectPage() = default;

QWidget* CameraConnectPage::makeAddressForm() {
    auto* form = new QWidget();
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    QHBoxLayout* hostLayout = nullptr;
    QWidget* hostRow = makeHorizontalStack(8, &hostLayout);
    hostField_->setMinimumWidth(200);
    portField_->setFixedWidth(80);
    hostLayout->addWidget(hostField_, 1, Qt::AlignVCenter);
    hostLayout->addWidget(makeFormLabel("Port"), 0, Qt::AlignVCenter);
    hostLayout->addWidget(portField_, 0, Qt::AlignVCenter);
    usernameField_->setMinimumWidth(320);
    passwordField_->setMinimumWidth(320);

    QHBoxLayout* buttonLayout = nullptr;
    QWidget* buttonRow = makeHorizontalStack(0, &buttonLayout);
    // Adds 4 to the grid's vertical spacing of 10, which sets the button a little apart from the
    // switch above it.
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonLayout->addWidget(makeCameraFlexibleSpace(), 1);
    buttonLayout->addWidget(connectButton_, 0, Qt::AlignVCenter);

    const auto labelCell = Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(makeFormLabel("Camera IP"), 0, 0, labelCell);
    grid->addWidget(hostRow, 0, 1);
    grid->addWidget(tlsSwitch_, 1, 1);
    grid->addWidget(makeFormLabel("Username"), 2, 0, labelCell);
    grid->addWidget(usernameField_, 2, 1, Qt::AlignLeft);
    grid->addWidget(makeFormLabel("Password"), 3, 0, labelCell);
    grid->addWidget(passwordField_, 3, 1, Qt::AlignLeft);
    grid->addWidget(rememberSwitch_, 4, 1);
    grid->addWidget(buttonRow, 5, 1);
    grid->setColumnStretch(1, 1);
    return form;
}

// Titles and visibility are set on each call, but rows are rebuilt only when their list or the
// connecting state differs from what was last shown. Rebuilding them on every call would replace
// buttons under the pointer or the keyboard focus for unrelated changes of state.
void CameraConnectPage::render() {
    const CameraState& state = model_->state();

    // A failed phase without a message shows no notice, and a message in another phase stays
    // hidden although its text is set.
    const bool failed = state.phase == CameraPhase::failed && state.message;
    notice_->setMessage(state.message.value_or(""));
    notice_->setVisible(failed);

    savedSection_->setVisible(!state.saved.empty());
    searchButton_->setTitle(state.discovering ? "Stop search" : "Search network");

    // busy_ covers the gaps around the published phase: it is set before the connect is handed
    // over and cleared only once the outcome is back.
    const bool connecting = state.phase == CameraPhase::connecting || busy_;
    connectButton_->setTitle(connecting ? "Connecting…" : "Connect");
    connectButton_->setEnabled(!connecting);

    discoveredCard_->setVisible(!state.discovered.empty());
    discoveryHint_->setVisible(state.discovered.empty());
    discoveryHint_->setText(state.discovering
                                ? "Searching the local network…"
                                : "Cameras that answer a network search appear here. Many networks block "
                                  "discovery — enter the address below if nothing shows up.");

    // lastConnecting_ starts out empty, and an empty optional differs from true and false alike,
    // so the first render fills both cards, even from empty lists.
    const bool connectingChanged = lastConnecting_ != connecting;
    if (connectingChanged || lastDiscovered_ != state.discovered) {
        lastDiscovered_ = state.discovered;
        // The rows shown last only: those replaced are told nothing more.
        foundRowsLifetime_ = std::make_unique<Lifetime>();
        std::vector<QWidget*> rows;
        for (const FoundCamera& camera : state.discovered) {
            rows.push_back(foundRow(camera, connecting));
        }
        discoveredCard_->setRows(rows);
    }
    if (connectingChanged || lastSaved_ != state.saved) {
        lastSaved_ = state.saved;
        // Replaced before the loop, because savedRow subscribes its buttons to the Lifetime that
        // stands here when it is called.
        savedRowsLifetime_ = std::make_unique<Lifetime>();
        std::vector<QWidget*> rows;
        for (const SavedCameraConnection& camera : state.saved) {
            rows.push_back(savedRow(camera, connecting));
        }
        savedCard_->setRows(rows);
    }
    lastConnecting_ = connecting;
}

QWidget* CameraConnectPage::foundRow(const FoundCamera& camera, bool connecting) {
    const std::string title = cameraRowTitle(camera.model, camera.host);
    auto* connectButton = makeRowConnectButton(title, connecting);
    // Captures a copy of the camera: the reference points into the published list, which may have
    // changed by the time the button is pressed.
    connectButton->onPress.subscribe(*foundRowsLifetime_, [this, camera] { connectFound(camera); });
    return new CameraCameraRow(title, cameraRowDetail(camera.host, camera.port, camera.useTLS),
                               {connectButton});
}

QWidget* CameraConnectPage::savedRow(const SavedCameraConnection& camera, bool connecting) {
    const std::string title = cameraRowTitle(camera.model, camera.host);
    auto* connectButton = makeRowConnectButton(title, connecting);
    connectButton->onPress.subscribe(*savedRowsLifetime_, [this, camera] { connectSaved(camera); });
    auto* forgetButton = new CameraButton("", "trash", PillButton::Tone::plain);
    forgetButton->onPress.subscribe(*savedRowsLifetime_, [this, camera] { forget(camera); });
    // The button shows only a symbol, so its name and tooltip carry the meaning. They give the
    // host even where the row's title is the model.
    forgetButton->setAccessibleName(qt("Forget " + camera.host));
    forgetButton->setToolTip(qt("Forget " + camera.host));
    return new CameraCameraRow(title,
                               cameraRowDetail(camera.host, camera.port, camera.useTLS, camera.hasPassword),
                               {connectButton, forgetButton});
}

// The setText below emits textChanged and so enters this method again; the second pass finds only
// digits and stops. Pasting "80a80" gives "8080" this way. Text that is already all digits is not
// set again, which also keeps the cursor where it is.
void CameraConnectPage::filterPort() {
    const std::string text = portField_->text().toStdString();
    const std::string digits = CameraConnectForm::portDigits(text);
    if (digits != text) {
        portField_->setText(qt(digits));
    }
}

// Turning HTTPS on with an empty field puts "443" there. The new text then runs through filterPort
// as typed text does, and passes unchanged.
void CameraConnectPage::tlsChanged(bool on) {
    portField_->setText(qt(CameraConnectForm::portAfterSchemeChange(on, portField_->text().toStdString())));
}

void CameraConnectPage::submit() {
    CameraConnectForm form;
    form.host = hostField_->text().toStdString();
    form.port = portField_->text().toStdString();
    form.useTLS = tlsSwitch_->toggle()->isOn();
    form.username = usernameField_->text().toStdString();
    form.password = passwordField_->text().toStdString();
    form.remember = rememberSwitch_->toggle()->isOn();
    // The same test as in render, repeated because Return in a field still arrives while the
    // Connect button is disabled.
    const bool connecting = model_->state().phase == CameraPhase::connecting || busy_;
    const auto outcome = form.submit(connecting);
    // The third outcome, monostate, matches neither branch: a submit during a connect, or a port
    // that is not a number, leaves the page as it is.
    if (std::holds_alternative<CameraConnectForm::FocusHost>(outcome)) {
        hostField_->setFocus(Qt::OtherFocusReason);
    } else if (const auto* request = std::get_if<CameraConnectRequest>(&outcome)) {
        startConnect(*request);
    }
}

// The form's host, port and HTTPS keep their defaults, since requestFor takes those from the
// camera; what is typed in the address fields plays no part.
void CameraConnectPage::connectFound(const FoundCamera& camera) {
    CameraConnectForm form;
    form.username = usernameField_->text().toStdString();
    form.password = passwordField_->text().toStdString();
    form.remember = rememberSwitch_->toggle()->isOn();
    startConnect(form.requestFor(camera));
}

// The fields are not read, so a login typed for another camera does not go into this request.
void CameraConnectPage::connectSaved(const SavedCameraConnection& camera) {
    startConnect(requestFor(camera));
}

// The common end of the three ways to connect. `request` is a value of its own because the render
// below can replace the row whose press led here, together with the handler that holds the camera.
void CameraConnectPage::startConnect(CameraConnectRequest request) {
    // Set ahead of render so that the connect buttons are disabled before control returns to the
    // event loop.
    busy_ = true;
    render();
    // The connect goes on when the page closes; the page shows how it went while it is there.
    auto connecting = model_->perform(
        [service = model_->service(), request] { return service->session().connect(request); });
    // Only this wait is tied to the page's Lifetime, since it uses `this` after the co_await.
    // attempt hands a failure back as a value, so the lines that clear busy_ are reached then too;
    // otherwise the page would stay at "Connecting…" with its buttons disabled.
    lifetime_.spawn([this, connecting]() -> Async<void> {
        std::exception_ptr failure = (co_await attempt(connecting)).error();
        // A changed certificate is the screen's question to ask (with both certificates), not a
        // notice besides it.
        if (failure && !certificateChangeOf(failure)) {
            reportCameraFailure(errors_, failure, "Unable to connect to the camera");
        }
        busy_ = false;
        render();
    });
}

void CameraConnectPage::forget(const SavedCameraConnection& camera) {
    // Works from a copy of the id and removes no row itself: the row goes when the published saved
    // list changes and render sees the difference.
    auto forgetting = model_->perform(
        [service = model_->service(), id = camera.id] { return service->catalog().forgetSaved(id); });
    lifetime_.spawn([this, forgetting]() -> Async<void> {
        if (std::exception_ptr failure = (co_await attempt(forgetting)).error()) {
            reportCameraFailure(errors_, failure, "Unable to forget that camera");
        }
    });
}

void CameraConnectPage::toggleSearch() {
    // Read once, at the press, so that the task acts on the state of that moment even if it has
    // changed by the time the task runs.
    const bool discovering = model_->state().discovering;
    // The page follows the state the service publishes, whatever the call answers.
    model_->perform([service = model_->service(), discovering]() -> Async<void> {
        try {
            if (discovering) {
                co_await service->catalog().endDiscovery();
            } else {
                co_await service->catalog().startDiscovery();
            }
        } catch (const CancellationError&) {
            // Passed on so that a cancelled task ends as cancelled. This handler has to stand
            // before the catch-all, which would otherwise swallow the cancellation like a failed
            // search.
            throw;
        } catch (...) {
            // A search that does not start or end shows in the published state, as above.
        }
    });
}

} // namespace korvane
