/*
 * Drives the camera controls page against an emulated camera. The fixture's offer lists the
 * endpoints the camera has and has to come before makePage, which connects and waits for the
 * page's first read. A test then works a control and follows the traffic: the emulator's writes
 * show what the camera took, and the count of reads tells whether the page read it again.
 * Questions the page asks go to answer, which stands in for the confirm sheet and replies as the
 * test has set confirms.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraControlsPage.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraTextRows.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace korvane {
namespace {

using testing::CameraEmulator;

class CameraControlsPageTest : public testing::CameraPageTest {
protected:
    // The emulator lists these functions endpoints; each answers its first read with its body,
    // when it has one.
    void offer(const std::vector<std::pair<std::string, std::string>>& endpoints) {
        auto listing = CameraEmulator::defaultEndpoints();
        for (const auto& [suffix, body] : endpoints) {
            listing.push_back(
                {.version = "ver100", .suffix = suffix, .get = true, .post = true, .put = true, .del = true});
            // With no body the endpoint is listed but keeps the emulator's own answer. With times
            // = 1 the body covers only the first read, so a read after a write shows what the
            // emulator holds by then.
            if (!body.empty()) {
                emulator.override("/ccapi/ver100/" + suffix, {.body = body, .times = 1});
            }
        }
        emulator.setEndpoints(std::move(listing));
    }
    // Without a connection the page's first read fails, and that is an accepted end too: the wait
    // stops at data or at a failure. The helper returns nothing because ASSERT_TRUE may only stand
    // in a void function.
    void makePage(bool connected = true) {
        makeModel();
        if (connected) {
            connect();
        }
        page = new CameraControlsPage(
            errors, model,
            [this](QWidget*, CameraConfirmation question, std::function<Async<void>()> action) {
                return answer(std::move(question), std::move(action));
            });
        show(page);
        settleUntil([&] { return page->data().has_value() || page->failure().has_value(); });
        if (connected) {
            ASSERT_TRUE(page->data()) << page->failure().value_or("");
        }
    }
    // The action is awaited inside, so the page gets its reply only once the write is over.
    // Declined, the action is dropped unrun. The reply is true even when the action failed, since
    // the question was confirmed; the failure goes to sheetFailures.
    Async<bool> answer(CameraConfirmation question, std::function<Async<void>()> action) {
        questions.push_back(question);
        if (confirms) {
            // A failure stays with the question, as the sheet shows it.
            try {
                co_await action();
            } catch (...) {
                sheetFailures.push_back(testing::messageOf(std::current_exception()));
            }
        }
        co_return confirms;
    }
    // The page's view of that class and accessibility label (the kit's views declare no
    // meta-object of their own, so they are told apart by their C++ class).
    template <class T> T* find(const std::string& title) const {
        for (QWidget* view : page->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(view);
                found && view->accessibleName().toStdString() == title) {
                return found;
            }
        }
        return nullptr;
    }
    // Matches the name of the field inside the row, unlike find, which looks at the view's own
    // name. The first match wins; null when there is none.
    CameraTextRow* textRow(const std::string& title) const {
        for (QWidget* view : page->findChildren<QWidget*>()) {
            if (auto* row = dynamic_cast<CameraTextRow*>(view);
                row && row->field()->accessibleName().toStdString() == title) {
                return row;
            }
        }
        return nullptr;
    }
    CameraButton* buttonTitled(const std::string& title) const {
        for (QWidget* view : page->findChildren<QWidget*>()) {
            if (auto* button = dynamic_cast<CameraButton*>(view); button && button->title() == title) {
                return button;
            }
        }
        return nullptr;
    }
    // Counts over the emulator's whole record, so the page's first read is included. The slash
    // before the suffix keeps out a longer name that only ends the same, and the version in front
    // does not matter.
    std::size_t readsOf(const std::string& suffix) const {
        const auto requests = emulator.requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const auto& request) {
            return request.method == "GET" && request.target.ends_with("/" + suffix);
        }));
    }

    QPointer<CameraControlsPage> page;
    std::vector<CameraConfirmation> questions;
    bool confirms = true;
    std::vector<std::string> sheetFailures;
};

TEST_F(CameraControlsPageTest, AFailedReadShowsWhyAndReadsAgainOnRequest) {
    makePage(false);
    EXPECT_EQ(page->failure(), "No camera is connected.");
    ASSERT_TRUE(page->stateHost()->isVisible());
    CameraButton* retry = buttonTitled("Try again");
    ASSERT_TRUE(retry);
    connect();
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(page->loading());
    settleUntil([&] { return !page->loading(); });
    ASSERT_TRUE(page->data()) << page->failure().value_or("");
    EXPECT_FALSE(page->failure());
    EXPECT_FALSE(page->stateHost()->isVisible());
}

TEST_F(CameraControlsPageTest, AValueTheCameraDoesNotListIsTheLastItemSelected) {
    offer({{"functions/beep", R"({"value":"loud","ability":["on","off"]})"}});
    makePage();
    CameraPopUp* beep = find<CameraPopUp>("Beep");
    ASSERT_TRUE(beep);
    // The camera lists on and off but reports loud, so loud is appended as a third item, index 2,
    // and selected; the page shows the camera's real value instead of one from the list.
    EXPECT_EQ(beep->values(), (std::vector<std::string>{"on", "off", "loud"}));
    EXPECT_EQ(beep->currentIndex(), 2);
}

TEST_F(CameraControlsPageTest, AFileNamePartIsUpperCasedAndChecked) {
    offer({{"functions/filename/stills/usersetting2", R"({"usersetting2":"IMG"})"}});
    makePage();
    struct Case {
        QString typed;
        QString shown;
        std::string problem; // empty: accepted
    };
    // ab1 becomes AB1, three allowed characters. _ab has the right length but starts with an
    // underscore. abcd is one too long: the field shows all four and says so rather than cutting
    // them off.
    for (const Case& c : {Case{"ab1", "AB1", ""}, Case{"_ab", "_AB", "3 of A–Z, 0–9, _; not starting with _"},
                          Case{"abcd", "ABCD", "3 of A–Z, 0–9, _; not starting with _"}}) {
        CameraTextRow* row = textRow("Still name (user setting 2)");
        ASSERT_TRUE(row);
        // Selected first so that typing replaces the text; otherwise it would be added to what the
        // field holds, IMG in the first round.
        row->field()->selectAll();
        QTest::keyClicks(row->field(), c.typed);
        settle();
        EXPECT_EQ(row->field()->text(), c.shown);
        EXPECT_EQ(row->problem()->isVisible(), !c.problem.empty()) << c.typed.toStdString();
        if (!c.problem.empty()) {
            EXPECT_EQ(row->problem()->text(), c.problem);
        }
        EXPECT_EQ(row->saveButton()->isEnabled(), c.problem.empty()) << c.typed.toStdString();
    }
}

TEST_F(CameraControlsPageTest, ChoosingABeepWritesItAndReadsAgain) {
    offer({{"functions/beep", R"({"value":"off","ability":["on","off"]})"}});
    makePage();
    CameraPopUp* beep = find<CameraPopUp>("Beep");
    ASSERT_TRUE(beep);
    ASSERT_EQ(readsOf("functions/beep"), 1u);
    ASSERT_TRUE(beep->onChoose);
    // Called directly, so no menu has to open. The page must be busy at once, before the loop
    // runs.
    beep->onChoose("on");
    EXPECT_TRUE(page->settingBusy());
    // Two reads in all: the first with the page, the second after the write. The override answered
    // the first with off, so the on found at the end comes from the camera and not from the
    // prepared body.
    settleUntil([&] { return readsOf("functions/beep") == 2 && !page->loading(); });
    const auto writes = emulator.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, "/ccapi/ver100/functions/beep");
    EXPECT_EQ(writes[0].body, R"({"value":"on"})");
    EXPECT_FALSE(page->settingBusy());
    // The camera answers the value back now, without a choice.
    EXPECT_EQ(page->data()->functions.at("beep").value, CameraValue::string("on"));
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraControlsPageTest, AFailedChoiceShowsTheCamerasValueAgainAndIsReported) {
    offer({{"functions/beep", R"({"value":"off","ability":["on","off"]})"}});
    makePage();
    // Set after makePage, whose read of the same path would otherwise use up the single answer
    // meant for the write.
    emulator.override("/ccapi/ver100/functions/beep",
                      {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1});
    CameraPopUp* beep = find<CameraPopUp>("Beep");
    ASSERT_TRUE(beep);
    // Moves the pop-up to "on", as a choice would, so that "off" at the end shows the page has set
    // it back.
    beep->setCurrentIndex(0);
    beep->onChoose("on");
    settleUntil([&] { return !page->settingBusy(); });
    EXPECT_TRUE(emulator.writes().empty());
    ASSERT_EQ(errors.notices().size(), 1u);
    EXPECT_FALSE(errors.notices()[0].message.empty());
    beep = find<CameraPopUp>("Beep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->currentText(), "off");
    // Still one read: the old value comes from the data the page already has, not from asking the
    // camera.
    EXPECT_EQ(readsOf("functions/beep"), 1u);
}

TEST_F(CameraControlsPageTest, ClearingAnIdentityAsksFirstAndClearsOnTheCamera) {
    offer({{"functions/registeredname/copyright", R"({"copyright":"Ann Example"})"}});
    makePage();
    struct Case {
        bool confirms;
        std::size_t deletes;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        confirms = c.confirms;
        CameraTextRow* row = textRow("Copyright");
        ASSERT_TRUE(row && row->clearButton());
        QTest::mouseClick(row->clearButton(), Qt::LeftButton);
        // Confirmed, the page reads again once the camera has cleared it.
        settleUntil([&] {
            // Declined: one question, one read, no delete. Confirmed: a second question on top of
            // the first, and 1 + 1 = 2 reads. The counts run on over both rounds.
            return questions.size() == (c.confirms ? 2u : 1u) &&
                   readsOf("functions/registeredname/copyright") == 1 + c.deletes && !page->loading();
        });
        EXPECT_EQ(questions.back(),
                  (CameraConfirmation{"Clear copyright?", "The camera goes back to its default copyright.",
                                      "Clear"}));
        EXPECT_TRUE(sheetFailures.empty()) << sheetFailures.front();
        const auto writes = emulator.writes();
        ASSERT_EQ(writes.size(), c.deletes);
        if (c.deletes) {
            EXPECT_EQ(writes[0].method, "DELETE");
            EXPECT_EQ(writes[0].target, "/ccapi/ver100/functions/registeredname/copyright");
        }
    }
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraControlsPageTest, CleaningAsksFirstOnlyWhenTheCameraTurnsOffAfterwards) {
    offer({{"functions/sensorcleaning", ""}});
    makePage();
    ASSERT_TRUE(model->state().capabilities && model->state().capabilities->sensorCleaning);
    // The storage status is read with the page, so one more of these reads means the page has read
    // the camera again after cleaning.
    const std::size_t reads = readsOf("devicestatus/storage");
    QTest::mouseClick(buttonTitled("Clean now"), Qt::LeftButton);
    settleUntil([&] { return readsOf("devicestatus/storage") == reads + 1 && !page->loading(); });
    EXPECT_TRUE(questions.empty());
    auto writes = emulator.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "POST");
    EXPECT_EQ(writes[0].target, "/ccapi/ver100/functions/sensorcleaning");
    EXPECT_NE(writes[0].body.find("false"), std::string::npos) << writes[0].body;

    // Turning off afterwards asks first; declined, the camera is left alone.
    confirms = false;
    QWidget* turnOff = nullptr;
    for (QWidget* view : page->findChildren<QWidget*>()) {
        if (auto* row = dynamic_cast<CameraSwitchRow*>(view)) {
            turnOff = row->toggle();
        }
    }
    ASSERT_TRUE(turnOff);
    QTest::mouseClick(turnOff, Qt::LeftButton);
    QTest::mouseClick(buttonTitled("Clean now"), Qt::LeftButton);
    settleUntil([&] { return questions.size() == 1; });
    EXPECT_EQ(questions[0], cleanAndTurnOffConfirmation());
    EXPECT_EQ(emulator.writes().size(), 1u);
}

// The beep changed on the camera's body: View > Refresh (Ctrl+R) is there for the page wherever
// the keyboard is on the screen, and the page reads the camera again and shows the body's value.
TEST_F(CameraControlsPageTest, RefreshReadsTheCameraAgainWhereverTheKeyboardIs) {
    emulator.offerSetting("functions/beep", "enable", {"enable", "disable"});
    makeModel();
    connect();
    CameraRootPages pages;
    // The root view builds the page through this when the route is shown. The test keeps the
    // pointer, which later proves that the refresh did not make a new page.
    pages.controls = [this] {
        page = new CameraControlsPage(
            errors, model,
            [this](QWidget*, CameraConfirmation question, std::function<Async<void>()> action) {
                return answer(std::move(question), std::move(action));
            });
        return page.data();
    };
    CameraRootView* root = showRoot(std::move(pages), CameraRoute::controls(), 860, 900);
    ASSERT_TRUE(page);
    settleUntil([&] { return page->data().has_value(); });
    ASSERT_EQ(readsOf("functions/beep"), 1u);
    EXPECT_EQ(find<CameraPopUp>("Beep")->currentText(), "enable");

    // Changes the value at the camera only. The page can learn of it just by reading again, and
    // the check that nothing was written rules out a change made from the page.
    emulator.offerSetting("functions/beep", "disable", {"enable", "disable"});
    EXPECT_TRUE(pressRefresh(root->header()));
    settleUntil([&] { return readsOf("functions/beep") == 2 && !page->loading(); });
    EXPECT_EQ(root->child(), page.data());
    EXPECT_EQ(find<CameraPopUp>("Beep")->currentText(), "disable");
    EXPECT_TRUE(emulator.writes().empty());
    picture("camera-controls-refreshed-light.png", AppearanceName::light);
    picture("camera-controls-refreshed-dark.png", AppearanceName::dark);
}

TEST_F(CameraControlsPageTest, Pictures) {
    // The beep's value is outside its list, so the pictures show an added item next to pop-ups and
    // text rows with ordinary values.
    offer({{"functions/beep", R"({"value":"loud","ability":["on","off"]})"},
           {"functions/autopoweroff", R"({"value":"1min","ability":["1min","3min","off"]})"},
           {"functions/filename/stills/usersetting2", R"({"usersetting2":"IMG"})"},
           {"functions/registeredname/author", R"({"author":"Ann Example"})"}});
    makePage();
    ground.resize(860, 900);
    picture("camera-controls-light.png", AppearanceName::light);
    picture("camera-controls-dark.png", AppearanceName::dark);
}

} // namespace
} // namespace korvane
