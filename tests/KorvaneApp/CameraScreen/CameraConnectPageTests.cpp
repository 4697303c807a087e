/*
 * Drives the camera connect page, and the screen around it, against an emulated camera. A test
 * first makes the model, with its own discovery or client where it needs one, then shows a page
 * built on that model, fills fields or clicks, and runs the event loop until a condition holds.
 * What came of it is read from the page's widgets, the model's state, the requests the emulator
 * received and the notices in the error centre. The certificate tests put the page inside the root
 * view over HTTPS, and share one store of pins between the clients and the checks.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/Camera/CameraCertificateTrust.h"
#include "KorvaneApp/Camera/CameraDiscovering.h"
#include "KorvaneApp/CameraScreen/CameraConnectPage.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"
#include "KorvaneApp/CameraScreen/CameraHubPage.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "KorvaneDesktop/CameraCertificatePins.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace korvane {
namespace {

using testing::CameraEmulator;

// A network search that finds what the test says, when it says.
class TestDiscovery final : public CameraDiscovering {
public:
    // Empty until a search is started; afterwards the test calls it to report a camera, as often
    // and as late as it likes.
    std::function<void(FoundCamera)> found;
    // Returns as soon as the callback is kept, so the search counts as running with nothing found.
    // The second callback is dropped: this search never ends or fails by itself.
    Async<void> start(std::function<void(FoundCamera)> onFound, std::function<void()>) override {
        found = std::move(onFound);
        co_return;
    }
    Async<void> stop() override { co_return; }
};

class CameraConnectPageTest : public testing::CameraPageTest {
protected:
    void makePage() {
        page = new CameraConnectPage(errors, model);
        show(page);
    }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }
    // Settles before returning, so what lasts only while a connect is under way may be over by
    // then; a test that checks the busy state sends the key itself.
    void returnIn(QLineEdit* field) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // The row's buttons in order (the kit's views declare no meta-object of their own).
    CameraButton* button(QWidget* row, int index) const {
        std::vector<CameraButton*> buttons;
        for (QWidget* view : row->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<CameraButton*>(view)) {
                buttons.push_back(found);
            }
        }
        // Throws when the row has no such button, which fails the test instead of reading past the
        // end. In a saved row 0 connects and 1 forgets; in a discovered row 0 connects.
        return buttons.at(static_cast<std::size_t>(index));
    }
    bool connected() const { return model->state().phase == CameraPhase::connected; }

    QPointer<CameraConnectPage> page;
};

TEST_F(CameraConnectPageTest, ThePortKeepsItsDigitsAndFollowsHTTPS) {
    makeModel();
    makePage();
    QLineEdit* port = page->portField();
    port->clear();
    type(port, "8a0 8-0");
    EXPECT_EQ(port->text(), "8080");
    // The cursor stands after the typed 8080, so the 12 lands at the end. Inserted text is
    // filtered like typed text, and all six digits stay: the field checks for digits here, not for
    // the range.
    port->insert(" 12x");
    EXPECT_EQ(port->text(), "808012");

    SwitchButton* https = page->tlsSwitch()->toggle();
    struct Case {
        QString port;
        QString on;  // after HTTPS is switched on
        QString off; // and off again
    };
    // 8080 and 443 are the ports the page puts in by itself: 8080 becomes 443 with HTTPS on and
    // comes back with it off. Another port, such as 8443 or 5000, is kept both ways. An empty
    // field counts as unset and gets the port that suits the switch. Each round ends with HTTPS
    // off, which is where the next one starts.
    for (const Case& c : {Case{"8080", "443", "8080"}, Case{"8443", "8443", "8443"}, Case{"", "443", "8080"},
                          Case{"5000", "5000", "5000"}}) {
        port->setText(c.port);
        QTest::mouseClick(https, Qt::LeftButton);
        EXPECT_TRUE(https->isOn());
        EXPECT_EQ(port->text(), c.on) << c.port.toStdString();
        // Switching on has filled in 443. Cleared again, the field is empty for the second half
        // too, so the 8080 expected there comes from an empty field and not from 443.
        if (c.port.isEmpty()) {
            port->clear();
        }
        QTest::mouseClick(https, Qt::LeftButton);
        EXPECT_EQ(port->text(), c.off) << c.port.toStdString();
    }
}

TEST_F(CameraConnectPageTest, ABlankHostTakesTheFocusAndATrimmedOneConnects) {
    makeModel();
    makePage();
    // Spaces alone count as no host: Return in another field then sends nothing and only moves the
    // focus to the field that needs filling.
    page->hostField()->setText("   ");
    returnIn(page->passwordField());
    EXPECT_EQ(QApplication::focusWidget(), page->hostField());
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(emulator.requests().empty());
    EXPECT_EQ(page->connectButton()->title(), "Connect");

    page->hostField()->setText(QString::fromStdString("  " + emulator.address() + " "));
    page->portField()->setText(QString::number(emulator.port()));
    // With this off a successful connect leaves no saved camera, which the check on the saved list
    // at the end relies on.
    page->rememberSwitch()->toggle()->setOn(false);
    // Looked at before the loop runs: the emulator, on a thread of its own, may answer the whole
    // connect while it does.
    page->passwordField()->setFocus();
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(page->connectButton()->title(), "Connecting…");
    EXPECT_FALSE(page->connectButton()->isEnabled());
    settleUntil([&] { return !page->busy(); });
    EXPECT_TRUE(connected()) << model->state().message.value_or("");
    EXPECT_EQ(page->connectButton()->title(), "Connect");
    EXPECT_TRUE(model->state().saved.empty());
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraConnectPageTest, AFailureReachesTheNoticeAndTheErrorCentre) {
    makeModel();
    makePage();
    struct Case {
        std::string port;
        bool notice; // a failed connection, not a refused request
    };
    // Port 0 is turned down as a request, so the reason goes to the error centre and the page's
    // notice stays hidden. The emulator's real port, with authentication on and no login given, is
    // a failed connection, and the notice shows the model's message.
    for (const Case& c : {Case{"0", false}, Case{std::to_string(emulator.port()), true}}) {
        emulator.setAuthentication(c.notice);
        page->hostField()->setText(QString::fromStdString(emulator.address()));
        page->portField()->setText(QString::fromStdString(c.port));
        QTest::mouseClick(page->connectButton(), Qt::LeftButton);
        settleUntil([&] { return !page->busy(); });
        ASSERT_FALSE(errors.notices().empty()) << c.port;
        const std::string reported = errors.notices().back().message;
        EXPECT_EQ(page->notice()->isVisible(), c.notice) << reported;
        if (c.notice) {
            EXPECT_EQ(page->notice()->message(), model->state().message.value_or(""));
        } else {
            EXPECT_EQ(reported, "Enter a port from 1 to 65535.");
        }
        EXPECT_TRUE(page->connectButton()->isEnabled());
    }
}

TEST_F(CameraConnectPageTest, ARememberedCameraReconnectsWithItsLoginAndIsForgotten) {
    emulator.setAuthentication(true);
    makeModel();
    makePage();
    EXPECT_FALSE(page->savedSection()->isVisible());
    page->hostField()->setText(QString::fromStdString(emulator.address()));
    page->portField()->setText(QString::number(emulator.port()));
    page->usernameField()->setText(QString::fromStdString(emulator.user()));
    page->passwordField()->setText(QString::fromStdString(emulator.password()));
    // The remember switch is not touched, so it is the page's default that saves the camera
    // together with its login.
    QTest::mouseClick(page->connectButton(), Qt::LeftButton);
    settleUntil([&] { return !page->busy(); });
    ASSERT_TRUE(connected()) << model->state().message.value_or("");
    loop.run(model->service()->session().disconnect(), std::chrono::seconds(20));
    settle();

    ASSERT_TRUE(page->savedSection()->isVisible());
    ASSERT_EQ(page->savedCard()->rows().size(), 1u);
    QWidget* row = page->savedCard()->rows()[0];
    EXPECT_EQ(korvane::testing::viewOf<Label>(row, "detail")->text(),
              emulator.address() + ":" + std::to_string(emulator.port()) + " · HTTP · saved login");
    // The form no longer holds the login: the service supplies the one it kept.
    page->usernameField()->clear();
    page->passwordField()->clear();
    QTest::mouseClick(button(row, 0), Qt::LeftButton);
    settleUntil([&] { return !page->busy(); });
    ASSERT_TRUE(connected()) << model->state().message.value_or("");
    loop.run(model->service()->session().disconnect(), std::chrono::seconds(20));
    settle();

    // The row is fetched anew: connecting replaces the rows, so one held from before the connect
    // may be gone.
    CameraButton* trash = button(page->savedCard()->rows()[0], 1);
    EXPECT_EQ(trash->accessibleName().toStdString(), "Forget " + emulator.address());
    QTest::mouseClick(trash, Qt::LeftButton);
    settleUntil([&] { return model->state().saved.empty(); });
    EXPECT_FALSE(page->savedSection()->isVisible());
    EXPECT_TRUE(errors.notices().empty());
}

// Rows are compared by pointer: the same one means the page left the row alone, a different one
// that it built the list again. This matters because a rebuilt row loses its focus and any click
// in progress.
TEST_F(CameraConnectPageTest, RowsStayUnlessTheirListOrConnectingChanges) {
    auto discovery = std::make_shared<TestDiscovery>();
    // The factory hands the service the very object the test holds, so calling its found reaches
    // the service's search.
    makeModel([&](CameraService::Dependencies& dependencies) {
        dependencies.makeDiscovery = [discovery] { return discovery; };
    });
    connect(true);
    loop.run(model->service()->session().disconnect(), std::chrono::seconds(20));
    makePage();
    ASSERT_EQ(page->savedCard()->rows().size(), 1u);
    QPointer<QWidget> savedRow = page->savedCard()->rows()[0];
    EXPECT_TRUE(page->discoveryHint()->isVisible());
    EXPECT_FALSE(page->discoveredCard()->isVisible());

    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    settleUntil([&] { return model->state().discovering; });
    EXPECT_EQ(page->searchButton()->title(), "Stop search");
    EXPECT_EQ(page->discoveryHint()->text(), "Searching the local network…");
    // Starting the search changes the state the page shows but not the saved list, so this row has
    // to survive it.
    EXPECT_EQ(page->savedCard()->rows(), std::vector<QWidget*>{savedRow.data()});

    ASSERT_TRUE(discovery->found);
    discovery->found(
        {.host = emulator.address(), .port = emulator.port(), .useTLS = false, .model = "EOS Test"});
    settleUntil([&] { return !model->state().discovered.empty(); });
    ASSERT_EQ(page->discoveredCard()->rows().size(), 1u);
    EXPECT_TRUE(page->discoveredCard()->isVisible());
    EXPECT_FALSE(page->discoveryHint()->isVisible());
    EXPECT_EQ(page->savedCard()->rows(), std::vector<QWidget*>{savedRow.data()});
    QPointer<QWidget> foundRow = page->discoveredCard()->rows()[0];
    EXPECT_EQ(button(foundRow, 0)->accessibleName(), "Connect to EOS Test");

    // Connecting flips: every Connect button is made anew, disabled, and the trash stays enabled.
    // The camera holds its device information until the rows have been looked at, so the
    // connection cannot end first.
    for (const char* version : {"ver100", "ver110"}) {
        // Both versions of the path are held, whichever the client asks for; the answer waits at
        // the gate until openGate. With times = 1 a later read is not held.
        emulator.override(std::string("/ccapi/") + version + "/deviceinformation",
                          {.times = 1, .gate = "held"});
    }
    QTest::mouseClick(button(foundRow, 0), Qt::LeftButton);
    ASSERT_TRUE(page->busy());
    ASSERT_TRUE(emulator.waitForRequest(
        [](const auto& request) { return request.target.ends_with("/deviceinformation"); }));
    settle();
    EXPECT_TRUE(page->busy());
    // This holds whether the old row is already deleted, when savedRow is null, or still waits for
    // deletion. The checks after it fetch their rows from the cards again for the same reason.
    EXPECT_NE(page->savedCard()->rows().at(0), savedRow.data());
    EXPECT_FALSE(button(page->discoveredCard()->rows()[0], 0)->isEnabled());
    EXPECT_FALSE(button(page->savedCard()->rows()[0], 0)->isEnabled());
    EXPECT_TRUE(button(page->savedCard()->rows()[0], 1)->isEnabled());
    emulator.server().openGate("held");
    settleUntil([&] { return !page->busy(); });
    EXPECT_TRUE(connected()) << model->state().message.value_or("");
}

// A camera reached over HTTPS whose certificate changes during the session: the screen leaves
// the connected camera for the connect page, which says why.
class CameraCertificateChangeTest : public testing::CameraPageTest {
protected:
    CameraCertificateChangeTest()
        : CameraPageTest({.tls = true, .authentication = false}) {}

    // The camera's confirm sheet up over the screen, if one is.
    CameraConfirmSheet* sheetUp() {
        for (CameraConfirmSheet* sheet : testing::viewsOf<CameraConfirmSheet>(&ground)) {
            if (sheet->isVisible()) {
                return sheet;
            }
        }
        return nullptr;
    }
    // Keeps the order in which the labels are found, so that a caption can be followed to the
    // value right after it.
    static std::vector<std::string> labelTexts(const QWidget* view) {
        std::vector<std::string> out;
        for (const Label* label : testing::viewsOf<Label>(view)) {
            out.push_back(label->text());
        }
        return out;
    }
    // Saves the given view. Declaring it hides the base class's picture, which the using
    // declaration below brings back as an overload.
    void picture(const char* name, AppearanceName appearance, QWidget* view) {
        testing::saveCameraPicture(view, name, appearance);
    }
    using CameraPageTest::picture;
};

TEST_F(CameraCertificateChangeTest, TheScreenSaysTheCertificateChangedAndLeavesTheCamera) {
    // Pages show at once, so that the pictures below hold the page and not a fade.
    const bool reduced = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    const CameraCertificatePins pins(home / "camera-certificates.json");
    makeModel([pins](CameraService::Dependencies& dependencies) {
        // Each client the service makes gets the same pins, so the certificate accepted at the
        // first connect is what a later one is measured against.
        dependencies.makeClient = [pins](const CameraClientOptions& options) {
            return makeClient(options, pins);
        };
    });
    CameraRootPages pages;
    pages.connect = [this] { return new CameraConnectPage(errors, model); };
    pages.hub = [this] { return new CameraHubPage(model); };
    auto* root = new CameraRootView(model, std::move(pages));
    show(root, 820, 700);
    const CameraState state =
        loop.run(model->service()->session().connect(
                     {.host = emulator.address(), .port = emulator.port(), .useTLS = true}),
                 std::chrono::seconds(20));
    ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
    // Waits until the camera holds one poll open, so the connection has settled before the
    // certificate is changed under it.
    settleUntil([&] { return emulator.heldPolls() == 1; });
    ASSERT_TRUE(root->header()->isVisible());
    EXPECT_TRUE(root->header()->status()->isVisible());

    emulator.replaceCertificate();
    EXPECT_NE(loop.failure(model->service()->cards().listStorages(), std::chrono::seconds(20)), nullptr);
    settleUntil([&] { return model->state().phase == CameraPhase::failed; });
    EXPECT_FALSE(root->header()->isVisible()) << "no camera is shown connected";
    auto* page = dynamic_cast<CameraConnectPage*>(root->child());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_EQ(page->notice()->message(), CameraCertificateChangedError().what());
    ground.resize(820, 900);
    picture("camera-certificate-changed-light.png", AppearanceName::light);
    picture("camera-certificate-changed-dark.png", AppearanceName::dark);
    // The setting is static and outlives the test, so the value from before is put back.
    AccessibilitySettings::setReduceMotion(reduced);
}

// A camera reset with a new certificate: each connect it refuses asks, on the camera's confirm
// sheet, whether to trust the new certificate, naming both. Cancelled, the old one stays trusted
// and the camera refused; confirmed, exactly the one shown is trusted and the camera connects.
TEST_F(CameraCertificateChangeTest, TheNewCertificateIsTrustedOnlyWhenTheUserSaysSo) {
    const bool reduced = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    // Copies of this object go into the lambdas below, yet pin(id) on this one sees what they
    // store: they share the pins.
    const CameraCertificatePins pins(home / "camera-certificates.json");
    const std::string id = CameraCertificatePins::connectionID(emulator.address(), emulator.port());
    makeModel([pins](CameraService::Dependencies& dependencies) {
        dependencies.makeClient = [pins](const CameraClientOptions& options) {
            return makeClient(options, pins);
        };
        dependencies.trustCertificate = [pins](const std::string& camera, const std::string& sha256) {
            pins.store(camera, sha256);
        };
    });
    CameraRootPages pages;
    pages.connect = [this] { return new CameraConnectPage(errors, model); };
    pages.hub = [this] { return new CameraHubPage(model); };
    pages.confirm = [](QWidget* from, CameraConfirmation question, std::function<Async<void>()> action) {
        return CameraConfirmSheet::confirm(from, std::move(question.title), std::move(question.description),
                                           std::move(question.confirm), std::move(action),
                                           std::move(question.facts));
    };
    auto* root = showRoot(std::move(pages), CameraRoute::home(), 820, 700);
    const CameraConnectRequest request{.host = emulator.address(), .port = emulator.port(), .useTLS = true};
    ASSERT_EQ(loop.run(model->service()->session().connect(request), std::chrono::seconds(20)).phase,
              CameraPhase::connected);
    // The first connect to a camera without a pin stores its certificate without a question, hence
    // no sheet is expected a few lines down.
    const auto first = pins.pin(id);
    ASSERT_TRUE(first);
    loop.run(model->service()->session().disconnect(), std::chrono::seconds(20));
    settle();
    EXPECT_EQ(sheetUp(), nullptr);

    emulator.replaceCertificate();
    // The refusal and the question are separate: the call must fail by itself, and the loop then
    // runs until the sheet is up.
    const auto refusedConnect = [&] {
        EXPECT_NE(loop.failure(model->service()->session().connect(request), std::chrono::seconds(20)),
                  nullptr);
        settleUntil([&] { return sheetUp() != nullptr; });
    };
    refusedConnect();
    // Counted while the sheet is up; cancelling must leave it as it is, and confirming must raise
    // it.
    const std::size_t requests = emulator.requests().size();
    CameraConfirmSheet* sheet = sheetUp();
    const std::string offered = model->state().certificateChange.value().offered;
    const std::vector<std::string> texts = labelTexts(sheet);
    EXPECT_NE(std::ranges::find(texts, "Trust the camera\u2019s new certificate?"), texts.end());
    // Each certificate's caption, then its fingerprint.
    const auto after = [&](const std::string& caption) {
        const auto found = std::ranges::find(texts, caption);
        // An empty string stands for a caption that is missing or has nothing after it, which the
        // checks below would not take for a fingerprint.
        return found == texts.end() || found + 1 == texts.end() ? std::string() : *(found + 1);
    };
    EXPECT_EQ(after("Trusted before"), cameraCertificateFingerprint(*first));
    EXPECT_EQ(after("Shown now"), cameraCertificateFingerprint(offered));
    EXPECT_NE(cameraCertificateFingerprint(*first), cameraCertificateFingerprint(offered));
    EXPECT_EQ(sheet->confirmButton()->title(), "Trust New Certificate");
    sheet->resize(sheet->sizeHint());
    picture("camera-certificate-sheet-light.png", AppearanceName::light, sheet);
    picture("camera-certificate-sheet-dark.png", AppearanceName::dark, sheet);

    // Cancelled: nothing trusted, nothing asked of the camera, the connect page says why.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    settleUntil([&] { return sheetUp() == nullptr; });
    EXPECT_EQ(pins.pin(id), first);
    EXPECT_EQ(model->state().phase, CameraPhase::failed);
    EXPECT_EQ(emulator.requests().size(), requests);
    ASSERT_NE(dynamic_cast<CameraConnectPage*>(root->child()), nullptr);

    // The next connect is refused again and asks again; confirmed, the camera connects.
    refusedConnect();
    EXPECT_EQ(pins.pin(id), first);
    QTest::mouseClick(sheetUp()->confirmButton(), Qt::LeftButton);
    // The test makes no connect call of its own here: confirming stores the certificate and
    // connects again. Both conditions are needed, as the sheet may close before the connection
    // stands.
    settleUntil([&] { return sheetUp() == nullptr && model->state().phase == CameraPhase::connected; });
    EXPECT_EQ(pins.pin(id), offered);
    EXPECT_GT(emulator.requests().size(), requests);
    EXPECT_TRUE(root->header()->isVisible());
    EXPECT_EQ(model->state().certificateChange, std::nullopt);
    AccessibilitySettings::setReduceMotion(reduced);
}

TEST_F(CameraConnectPageTest, Pictures) {
    makeModel();
    // Leaves a saved camera, so the pictures have a row in the saved section.
    connect(true);
    loop.run(model->service()->session().disconnect(), std::chrono::seconds(20));
    makePage();
    ground.resize(820, 900);
    picture("camera-connect-light.png", AppearanceName::light);
    picture("camera-connect-dark.png", AppearanceName::dark);
}

} // namespace
} // namespace korvane
