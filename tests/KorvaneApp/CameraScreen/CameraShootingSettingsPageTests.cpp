/*
 * Drives the camera shooting settings page against an emulated camera and checks what it shows,
 * which requests reach the camera and how failures are told. A test sets the emulator's answers,
 * builds the page, then runs the loop until a condition on the page or on the recorded requests
 * holds. The fixture's answers give a common starting state that tests replace by endpoint, and a
 * gate holds a chosen answer at the camera until the test opens it. Changed answers have to be in
 * place before the action that causes the read or write, because the request goes out from there.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/Camera/CameraJSONReaders.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheet.h"
#include "KorvaneApp/CameraScreen/CameraShootingSettingsPage.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/CommandRouting.h"
#include "UI/Label.h"

#include <QPointer>
#include <QTest>
#include <algorithm>
#include <functional>

namespace korvane {
namespace {

using testing::CameraEmulator;
using testing::viewOf;
using testing::viewsOf;

// Only `tv` comes without an ability, so it is the fixed setting of this state and its pill is
// read-only. No focus or movie key is here, which keeps those sections off the page. `mark` looks
// for the text 1/250 in this body; with another shutter speed its find would fail and the replace
// would throw.
const std::string allSettings = R"({"av":{"value":"f4.0","ability":["f4.0","f5.6"]},)"
                                R"("picturestyle":{"value":"userdef1","ability":["standard","userdef1"]},)"
                                R"("drive":{"value":"single","ability":["single","continuous"]},)"
                                R"("tv":{"value":"1/250"}})";

// A camera that gives the full settings, the quality, the shift, the colour temperature, the
// built-in microphone, the mode-dial override and the aperture increment, each as set here.
class CameraShootingSettingsPageTest : public testing::CameraPageTest {
protected:
    // The defaults are kept and the page's endpoints appended, because the call below hands over
    // the whole list. This runs before any test body connects, so the camera already offers them
    // by then.
    void SetUp() override {
        auto endpoints = CameraEmulator::defaultEndpoints();
        for (const auto& [suffix, body] : answers()) {
            endpoints.push_back(
                {.version = "ver100", .suffix = suffix, .get = true, .post = true, .put = true});
        }
        emulator.setEndpoints(std::move(endpoints));
        // The endpoint list carries no bodies. This second pass gives them, without a gate, so an
        // answer is not held until a test asks for that.
        for (const auto& [suffix, body] : answers()) {
            answer(suffix, body);
        }
    }

    // The base class goes first because it ends the session, and the timer that has to run out is
    // armed by that ending. Advancing the clock earlier would leave it pending.
    void TearDown() override {
        testing::CameraPageTest::TearDown();
        // Ending the session turns the mode-dial override off again, within a time limit whose
        // timer stays armed after the camera answered; let that time pass so it ends too.
        clock->advance(std::chrono::seconds(2));
        // Moving the clock makes the timer due; the loop has to run for it to be handled.
        loop.runUntilIdle();
    }

    // The one source for both the endpoint list and the bodies, so an entry added here is offered
    // and answered alike. Many expected texts derive from these values: a `ba` of -2 is shown as
    // B2, and the empty `raw` without an ability becomes a dash.
    static std::vector<std::pair<std::string, std::string>> answers() {
        return {
            {"shooting/settings", allSettings},
            {"shooting/settings/stillimagequality",
             R"({"value":{"raw":"","jpeg":"large_fine"},"ability":{"jpeg":["large_fine","small"]}})"},
            {"shooting/settings/wbshift",
             R"({"value":{"ba":-2,"mg":0},"ability":{"ba":{"min":-9,"max":9,"step":1},)"
             R"("mg":{"min":-9,"max":9,"step":1}}})"},
            {"shooting/settings/colortemperature",
             R"({"value":5200,"ability":{"min":2500,"max":10000,"step":100}})"},
            {"shooting/settings/soundrecording/mode/intmic",
             R"({"value":"auto","ability":["auto","manual"]})"},
            {"shooting/settings/soundrecording/level/intmic",
             R"({"value":30,"ability":{"min":0,"max":63,"step":1}})"},
            {"shooting/control/ignoreshootingmodedialmode", R"({"status":"off"})"},
            {"customfunction/exposureincrements/av", R"({"value":"1/3","ability":["1/3","1/2"]})"},
            {"shooting/settings/av", R"({"value":"f4.0","ability":["f4.0","f5.6"]})"},
        };
    }
    // The version in the prefix has to match the one given to the endpoints in `SetUp`, or
    // overrides and counts would look at paths the camera does not offer.
    static std::string path(const std::string& suffix) { return "/ccapi/ver100/" + suffix; }
    // Every request to the endpoint is answered with `body`, writes included.
    void answer(const std::string& suffix, const std::string& body, const std::string& gate = {}) {
        emulator.override(path(suffix), {.body = body, .gate = gate});
    }

    // Connecting comes before the page is built, so that its first reads find a session. With
    // `connected` false the first read fails instead, which puts the page in its failure state.
    void makePage(bool connected = true, int height = 700) {
        makeModel();
        if (connected) {
            connect();
        }
        page = new CameraShootingSettingsPage(errors, model);
        show(page, 800, height);
    }
    // Until the three reads have come back.
    void settleRead() {
        // The reads come back independently, so waiting for the full read alone could leave the
        // extras or the colour temperature still empty when the test goes on.
        settleUntil([&] { return page->data() && page->extras() && page->colorTemperature(); });
    }

    // The camera's next answers differ from the last ones by a mark, so that a test can wait
    // until each read has come back (not only been asked for): the shutter speed of the full
    // read, the microphone's mode among the extras and the colour temperature.
    void mark(int n) {
        // With n = 1 the shutter speed becomes 1/1, the microphone mode m1 and the colour
        // temperature 5001. The 5 is the length of the replaced text 1/250.
        std::string settings = allSettings;
        settings.replace(settings.find("1/250"), 5, "1/" + std::to_string(n));
        answer("shooting/settings", settings);
        answer("shooting/settings/soundrecording/mode/intmic",
               R"({"value":"m)" + std::to_string(n) + R"(","ability":["auto","manual"]})");
        answer("shooting/settings/colortemperature",
               R"({"value":)" + std::to_string(5000 + n) +
                   R"(,"ability":{"min":2500,"max":10000,"step":100}})");
    }
    // Dereferences the page's data, so it may be called only once the full read has arrived.
    // `extrasMarked` asks the same of the extras, while `temperatureMarked` checks for a value
    // itself.
    bool settingsMarked(int n) const {
        const auto& settings = page->data()->settings;
        return settings.contains("tv") &&
               settings.at("tv").value == CameraValue::string("1/" + std::to_string(n));
    }
    bool extrasMarked(int n) const {
        const auto& settings = page->extras()->settings;
        const auto found = settings.find("soundrecording/mode/intmic");
        return found != settings.end() && found->second.value == CameraValue::string("m" + std::to_string(n));
    }
    bool temperatureMarked(int n) const {
        return page->colorTemperature() && page->colorTemperature()->value == 5000 + n;
    }

    // Compares whole paths: a request to shooting/settings/av does not count as one to
    // shooting/settings. The count runs over all requests recorded so far, so a test that looks at
    // a later step takes the number before it and compares.
    std::size_t count(const std::string& method, const std::string& suffix) const {
        const auto requests = emulator.requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const auto& request) {
            return request.method == method && request.path() == path(suffix);
        }));
    }
    // The bodies of the writes to the endpoint, in order.
    std::vector<std::string> puts(const std::string& suffix) const {
        // Anything but a GET counts as a write, so PUT and POST endpoints are read the same way.
        // The list is empty if nothing was written, and `back()` on it needs a write to have
        // arrived.
        std::vector<std::string> bodies;
        for (const auto& request : emulator.requests()) {
            if (request.method != "GET" && request.path() == path(suffix)) {
                bodies.push_back(request.body);
            }
        }
        return bodies;
    }
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> titles;
        // Each view after the header is a section, its title first.
        const std::vector<QWidget*> views = page->arrangedViews();
        // Starts at 1 to pass over the header. A view without a label named title is left out of
        // the list rather than reported as an empty title.
        for (std::size_t i = 1; i < views.size(); ++i) {
            if (Label* title = viewOf<Label>(views[i], QStringLiteral("title"))) {
                titles.push_back(title->text());
            }
        }
        return titles;
    }
    // A stepper keeps its title in a label, while the other views have a `title()` of their own.
    // The branch is chosen at compile time because the discarded one would not compile for the
    // type. Gives the first match, or null, which tests use to check that a control is absent.
    template <class T> T* titled(const std::string& title) const {
        for (T* view : viewsOf<T>(page->stack())) {
            if constexpr (std::is_same_v<T, CameraStepper>) {
                if (view->label()->text() == title) {
                    return view;
                }
            } else if (view->title() == title) {
                return view;
            }
        }
        return nullptr;
    }
    // Matches the whole text of a label, so a part of a longer footnote is not found.
    bool shows(const std::string& text) const {
        const auto labels = viewsOf<Label>(page->stack());
        return std::ranges::any_of(labels, [&](Label* label) { return label->text() == text; });
    }
    // The sheet up on the page's window (closed ones wait for their deletion).
    CameraPictureStyleSheet* openSheet() {
        // Searches from the window and not from the page, because the sheet is a child of the
        // window. A rejected sheet can still be among the children for a while, so visibility
        // decides.
        for (CameraPictureStyleSheet* sheet : viewsOf<CameraPictureStyleSheet>(&ground)) {
            if (sheet->isVisible()) {
                return sheet;
            }
        }
        return nullptr;
    }

    // Becomes null when the page is deleted, by a test or by its parent, so the fixture does not
    // keep a dangling pointer.
    QPointer<CameraShootingSettingsPage> page;
};

TEST_F(CameraShootingSettingsPageTest, ShowsTheSectionsOfWhatTheCameraReports) {
    makePage(true, 1100); // the whole page in its pictures
    settleRead();
    EXPECT_FALSE(page->stateHost()->isVisible());
    // Focus and Movie are missing because none of the answers reports a key of theirs, and Sound
    // is there thanks to the extras.
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Exposure", "Colour", "Image", "Drive", "Sound"}));
    EXPECT_TRUE(shows("Shooting settings"));
    EXPECT_TRUE(shows("Steps: Av 1/3"));
    EXPECT_TRUE(shows("Built-in mic"));
    ASSERT_TRUE(viewOf<CameraSwitchRow>(page->stack()));
    EXPECT_FALSE(viewOf<CameraSwitchRow>(page->stack())->toggle()->isOn());
    EXPECT_TRUE(titled<CameraButton>("Adjust picture style\u2026"));
    EXPECT_TRUE(titled<CameraButton>("Reset WB shift"));
    ASSERT_TRUE(titled<CameraStepper>("Colour temperature"));
    EXPECT_EQ(titled<CameraStepper>("Colour temperature")->valueLabel()->text(), "5200 K");
    ASSERT_TRUE(titled<CameraStepper>("Blue \u2194 Amber"));
    // The sign picks the letter and the magnitude follows: -2 lies on the blue side and reads B2.
    EXPECT_EQ(titled<CameraStepper>("Blue \u2194 Amber")->valueLabel()->text(), "B2");
    ASSERT_TRUE(titled<CameraSettingPill>("RAW"));
    // The camera gives an empty raw quality and no choices for it. The pill stays in place, with a
    // dash and a tooltip that says why it cannot be changed.
    EXPECT_EQ(titled<CameraSettingPill>("RAW")->readOnly()->text(), "\u2014");
    EXPECT_EQ(titled<CameraSettingPill>("RAW")->toolTip(), "RAW quality is set by the camera in this mode");
    EXPECT_EQ(titled<CameraSettingPill>("Shutter")->readOnly()->text(), "1/250");

    picture("camera-shooting-settings-light.png", AppearanceName::light);
    picture("camera-shooting-settings-dark.png", AppearanceName::dark);
}

// A page closed while its three reads are held at the camera: none of them comes back to it once
// the camera answers, nothing is reported, and the session takes the next read as before.
TEST_F(CameraShootingSettingsPageTest, APageClosedWithItsReadsHeldAtTheCameraHearsNothingAfter) {
    makeModel();
    connect();
    // The second text is the gate's name. There is one endpoint from each read, and holding the
    // microphone level is enough to hold the extras.
    const std::vector<std::pair<std::string, std::string>> held{
        {"shooting/settings", "full"},
        {"shooting/settings/soundrecording/level/intmic", "extras"},
        {"shooting/settings/colortemperature", "temperature"},
    };
    // Looks up the usual body of each held endpoint and sets it again with its gate, so that what
    // arrives late is a valid answer and not an error.
    for (const auto& [suffix, gate] : held) {
        for (const auto& [answered, body] : answers()) {
            if (answered == suffix) {
                answer(suffix, body, gate);
            }
        }
    }
    // `makePage` would connect and build in one go; here the gates are set between the two.
    page = new CameraShootingSettingsPage(errors, model);
    show(page, 800, 700);
    const auto asked = [&](const std::string& suffix) {
        return !emulator.server().requests(path(suffix)).empty();
    };
    // The page may go only after all three requests have reached the camera. Deleted earlier, it
    // might have no read in flight and the test would show nothing.
    settleUntil(
        [&] { return std::ranges::all_of(held, [&](const auto& read) { return asked(read.first); }); });
    ASSERT_FALSE(page->data());
    // This `data()` is the QPointer's and gives the page itself, unlike `page->data()` above,
    // which is the settings read.
    delete page.data();
    settle();
    for (const auto& [suffix, gate] : held) {
        emulator.server().openGate(gate);
    }
    // Takes the gates out of the answers, so the read below gets a plain one.
    for (const auto& [suffix, body] : answers()) {
        answer(suffix, body);
    }
    // Reads through the session directly, without a page, to show that the abandoned reads did not
    // leave it blocked.
    const auto read = loop.run(model->service()->session().shootingSettings(), std::chrono::seconds(20));
    EXPECT_FALSE(read.settings.empty());
    settle();
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraShootingSettingsPageTest, UntilTheExtrasArriveOnlyTheFullReadShows) {
    // One held endpoint keeps the extras empty as a whole, although the other extras endpoints
    // answer at once. The gate has to be set before the page starts to read.
    answer("shooting/settings/soundrecording/level/intmic",
           R"({"value":30,"ability":{"min":0,"max":63,"step":1}})", "extras");
    makePage();
    settleUntil([&] { return page->data() && page->colorTemperature(); });
    EXPECT_FALSE(page->extras());
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Exposure", "Colour", "Image", "Drive"}));
    EXPECT_TRUE(titled<CameraSettingPill>("Aperture"));
    EXPECT_FALSE(viewOf<CameraSwitchRow>(page->stack()));
    EXPECT_FALSE(shows("Steps: Av 1/3"));
    EXPECT_FALSE(titled<CameraStepper>("Level"));

    emulator.server().openGate("extras");
    settleUntil([&] { return page->extras().has_value(); });
    EXPECT_TRUE(titled<CameraStepper>("Level"));
    EXPECT_TRUE(viewOf<CameraSwitchRow>(page->stack()));
}

TEST_F(CameraShootingSettingsPageTest, AFailedFirstReadOffersTryAgainAndLaterFailuresKeepTheContent) {
    makePage(false);
    settleUntil([&] { return page->failure().has_value(); });
    EXPECT_EQ(page->failure(), "No camera is connected.");
    ASSERT_TRUE(page->stateHost()->isVisible());
    // An event's settings have nothing to go into yet.
    CameraEventNotice notice;
    // The page's first read failed, so a setting from an event must not create data holding that
    // one setting; the page would then leave its failure state with almost nothing to show.
    notice.settings["av"] = CameraSettingSnapshot{CameraValue::string("f8.0"), {}};
    page->handleEvent(notice);
    EXPECT_FALSE(page->data());

    CameraButton* retry = nullptr;
    for (CameraButton* button : viewsOf<CameraButton>(page->stateHost())) {
        if (button->title() == "Try again") {
            retry = button;
        }
    }
    ASSERT_TRUE(retry);
    connect();
    QTest::mouseClick(retry, Qt::LeftButton);
    // Checked before the loop runs again: the click itself clears the failure, not the answer that
    // follows.
    EXPECT_FALSE(page->failure());
    settleUntil([&] { return page->data().has_value(); });
    EXPECT_FALSE(page->stateHost()->isVisible());
    // One request, not two: the read without a connection failed before it reached the camera.
    EXPECT_EQ(count("GET", "shooting/settings"), 1u);

    // Once shown, a failed read changes nothing in sight; the page is only drawn again.
    emulator.override(path("shooting/settings"), {.status = 500, .body = R"({"message":"Internal error"})"});
    // A failed later read leaves no trace but the redraw, so the test watches for the header view
    // being replaced. The QPointer covers a header already deleted, the comparison one that still
    // waits for its deletion.
    const QPointer<QWidget> header = page->arrangedViews().front();
    CameraEventNotice changed;
    // The `wbshift` key is one that makes the page do its full read again, which now meets the 500
    // answer.
    changed.changedKeys = {"wbshift"};
    page->handleEvent(changed);
    settleUntil([&] { return !header || page->arrangedViews().front() != header.data(); });
    EXPECT_EQ(count("GET", "shooting/settings"), 2u);
    EXPECT_FALSE(page->failure());
    EXPECT_FALSE(page->stateHost()->isVisible());
    EXPECT_TRUE(titled<CameraSettingPill>("Aperture"));
}

TEST_F(CameraShootingSettingsPageTest, AWriteHoldsItsControlsUntilTheCameraAnswersThenReadsAgain) {
    makePage();
    settleRead();
    // The functions look up their control at the moment of the call, since a redraw after the
    // previous case can have replaced it. The emulator stores no writes, so each case starts from
    // the same values apart from the marks.
    const struct {
        std::string label;
        std::function<void()> change;
        std::function<bool()> busy;
        std::string endpoint;
        std::string body;
        bool temperatureRead; // the colour temperature is read again too
    } cases[] = {
        {"aperture", [&] { titled<CameraSettingPill>("Aperture")->onChange("f5.6"); },
         [&] { return page->settingBusy(); }, "shooting/settings/av", R"({"value":"f5.6"})", true},
        {"JPEG quality", [&] { titled<CameraSettingPill>("JPEG")->onChange("small"); },
         [&] { return page->qualityBusy(); }, "shooting/settings/stillimagequality",
         R"({"value":{"jpeg":"small"}})", false},
        {"blue/amber",
         [&] { QTest::mouseClick(titled<CameraStepper>("Blue \u2194 Amber")->plus(), Qt::LeftButton); },
         [&] { return page->shiftBusy(); }, "shooting/settings/wbshift", R"({"value":{"ba":-1,"mg":0}})",
         false},
        {"mode dial",
         [&] { QTest::mouseClick(viewOf<CameraSwitchRow>(page->stack())->toggle(), Qt::LeftButton); },
         [&] { return page->overrideBusy(); }, "shooting/control/ignoreshootingmodedialmode",
         R"({"action":"on"})", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The new mark is set before the change, so that only a read made after this write can
        // carry it. Raising n each time keeps the marks of the previous case from passing for new
        // ones.
        mark(++n);
        const auto temperatureReads = count("GET", "shooting/settings/colortemperature");
        c.change();
        // The loop has not run since the change, so the flag must be set by the change itself.
        // Otherwise a second click could slip in before the request is sent.
        EXPECT_TRUE(c.busy()) << c.label;
        settleUntil([&] { return !c.busy(); });
        // The bodies follow from the starting values: one step up takes the shift from -2 to -1
        // with `mg` sent along, the JPEG write leaves out the empty raw quality, and a mode dial
        // that was off sends on.
        EXPECT_EQ(puts(c.endpoint).back(), c.body) << c.label;
        settleUntil([&] {
            return settingsMarked(n) && extrasMarked(n) && (!c.temperatureRead || temperatureMarked(n));
        });
        // Compared after the other reads are back, so a needless colour temperature read started
        // along with them would be counted.
        EXPECT_EQ(count("GET", "shooting/settings/colortemperature"),
                  temperatureReads + (c.temperatureRead ? 1 : 0))
            << c.label;
    }
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraShootingSettingsPageTest, AFailedWriteIsReportedAndReadsNothingAgain) {
    makePage();
    settleRead();
    // The shift write is held at the camera; a second write meanwhile is refused by the session.
    emulator.override(path("shooting/settings/wbshift"),
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .gate = "shift"});
    QTest::mouseClick(titled<CameraStepper>("Blue \u2194 Amber")->plus(), Qt::LeftButton);
    // The first write has to be at the camera before the second is tried, or there would be no
    // command under way to refuse it.
    settleUntil([&] { return puts("shooting/settings/wbshift").size() == 1; });
    const auto settingsReads = count("GET", "shooting/settings");
    // The drive write meets the held shift write. It ends with a notice of its own, and the shift
    // stays busy: the two kinds of write have separate flags.
    titled<CameraSettingPill>("Drive")->onChange("continuous");
    settleUntil([&] { return !page->settingBusy(); });
    ASSERT_EQ(errors.notices().size(), 1u);
    EXPECT_EQ(errors.notices()[0].message, "The camera is still handling the last command.");
    EXPECT_EQ(errors.notices()[0].scope, ErrorCenterScope::camera);
    EXPECT_TRUE(page->shiftBusy());

    emulator.server().openGate("shift");
    settleUntil([&] { return !page->shiftBusy(); });
    ASSERT_EQ(errors.notices().size(), 2u);
    EXPECT_FALSE(errors.notices()[1].message.empty());
    // Neither the refused write nor the rejected one made the page read the settings again.
    EXPECT_EQ(count("GET", "shooting/settings"), settingsReads);
    // The controls show the camera's value again.
    EXPECT_EQ(titled<CameraStepper>("Blue \u2194 Amber")->valueLabel()->text(), "B2");
}

TEST_F(CameraShootingSettingsPageTest, CameraEventsUpdateSettingsAndReadAgainByKey) {
    makePage();
    settleRead();
    // The event brings the value and its choices, so the page takes them in directly. The count
    // below stays at the one read made at the start.
    emulator.pushEvent(R"({"av":{"value":"f5.6","ability":["f4.0","f5.6"]}})");
    settleUntil([&] { return titled<CameraSettingPill>("Aperture")->popUp()->currentText() == "f5.6"; });
    EXPECT_EQ(count("GET", "shooting/settings"), 1u);

    // The session polls again a second after an event.
    mark(1);
    clock->advance(std::chrono::seconds(1));
    emulator.pushEvent(R"({"wbshift":{"value":{"ba":1,"mg":0}}})");
    settleUntil([&] { return settingsMarked(1); });
    // The shift key causes a full read and no extras read. The microphone's mode stands for the
    // extras here, as one of the endpoints they are read from.
    EXPECT_EQ(count("GET", "shooting/settings"), 2u);
    EXPECT_EQ(count("GET", "shooting/settings/soundrecording/mode/intmic"), 1u);
    mark(2);
    clock->advance(std::chrono::seconds(1));
    emulator.pushEvent(R"({"colortemperature3":{"value":5000}})");
    settleUntil([&] { return extrasMarked(2); });
    // The reverse case: `colortemperature3` belongs to the extras, so the full read and the plain
    // colour temperature keep their counts.
    EXPECT_EQ(count("GET", "shooting/settings"), 2u);
    EXPECT_EQ(count("GET", "shooting/settings/colortemperature"), 1u);
}

TEST_F(CameraShootingSettingsPageTest, AdjustPictureStyleOpensTheSheetOfTheCurrentStyle) {
    makePage();
    settleRead();
    // `opened` is the style the sheet is expected to show, or nullopt if no sheet may open. A null
    // and an empty style both count as no style.
    const struct {
        std::string label;
        CameraValue style;
        std::optional<std::string> opened;
    } cases[] = {
        {"a style", CameraValue::string("userdef1"), "userdef1"},
        {"no style", CameraValue::null(), std::nullopt},
        {"an empty style", CameraValue::string(""), std::nullopt},
    };
    for (const auto& c : cases) {
        // The camera tells the style in an event; the button stays in every case.
        CameraEventNotice notice;
        // The choices do not list userdef1, so the sheet must go by the current value and not by
        // the choices.
        notice.settings["picturestyle"] = CameraSettingSnapshot{c.style, {CameraValue::string("standard")}};
        page->handleEvent(notice);
        CameraButton* adjust = titled<CameraButton>("Adjust picture style\u2026");
        ASSERT_TRUE(adjust) << c.label;
        QTest::mouseClick(adjust, Qt::LeftButton);
        settle();
        CameraPictureStyleSheet* sheet = openSheet();
        EXPECT_EQ(sheet ? std::optional(sheet->style()) : std::nullopt, c.opened) << c.label;
        if (sheet) {
            // The camera here has no such style: the sheet says why.
            settleUntil([&] { return sheet->state().loadError.has_value(); });
            // Modal over the page's window.
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            EXPECT_EQ(sheet->parentWidget(), &ground);
            // Closed and settled before the next case, where a sheet still visible would be taken
            // for a newly opened one.
            sheet->reject();
            settle();
            EXPECT_FALSE(openSheet());
        }
    }
}

} // namespace
} // namespace korvane
