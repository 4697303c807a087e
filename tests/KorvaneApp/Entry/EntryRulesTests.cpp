/*
 * Checks the rules by which the desktop application starts and stops: which arguments it keeps,
 * which links it understands, what happens to items opened around launch, and how a request to
 * quit is answered. The parsing rules are tables of inputs and expected results. The two stateful
 * classes get hooks that write into fixture fields, so a test reads what happened from vectors and
 * counters. A quit request returns its answer at once, but the question, the take-down and the
 * exit are checked after the loop has been run until idle.
 */
#include "Concurrency/Continuation.h"
#include "KorvaneApp/Entry/AppLink.h"
#include "KorvaneApp/Entry/KorvaneApplication.h"
#include "KorvaneApp/Entry/OpenedItems.h"
#include "KorvaneApp/Entry/QuitRequests.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

TEST(CommandLineTest, HelpIsAskedForOnlyBeforeTheEndOfTheOptions) {
    const struct {
        std::vector<std::string> arguments;
        bool asks;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--upload", "a.jpg", "--help"}, true},
        {{"--", "--help"}, false},
        {{"--helpful"}, false},
        {{"-help"}, false},
        {{"a.jpg"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // The arguments joined with spaces serve as the failure message, since the cases have no
        // names.
        std::string line;
        for (const auto& argument : c.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(KorvaneApplication::asksForUsage(c.arguments), c.asks) << line;
    }
    // Every option the entry reads is told.
    const std::string usage = KorvaneApplication::usage();
    EXPECT_TRUE(usage.starts_with("Usage: korvane "));
    // The spaces around "--" are part of the search: without them the dashes that begin "--upload"
    // would satisfy it.
    for (const char* option : {"--upload", "--ask-tobrin", "  --  ", "-h, --help", "korvane-desktop:"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// Qt's options and their values go to Qt, the application's own are kept, and any other option
// before "--" is refused by name; after "--" every argument is a file or a link.
TEST(CommandLineTest, QtsOptionsPassAndUnknownOnesAreRefused) {
    using Arguments = std::vector<std::string>;
    // In each case "own" is what remains for the application and "refused" the first unknown
    // option. Reading goes on after a refusal: {"--version", "a.jpg"} still keeps "a.jpg", and
    // {"-x", "--bogus"} names "-x". An option of Qt's may take the next argument as its value
    // ("-platform offscreen"), carry it after "=" ("-style=fusion") or have none ("-reverse"), and
    // one or two dashes are accepted. The "--" itself stays in "own", so whoever reads that list
    // next still sees where the options end.
    const struct {
        Arguments arguments;
        Arguments own;
        std::optional<std::string> refused;
    } cases[] = {
        {{"-platform", "offscreen", "a.jpg"}, {"a.jpg"}, std::nullopt},
        {{"--platform", "xcb", "--upload", "b.jpg"}, {"--upload", "b.jpg"}, std::nullopt},
        {{"-style=fusion", "-reverse", "-qwindowtitle", "T", "c.jpg"}, {"c.jpg"}, std::nullopt},
        {{"--ask-tobrin", "-display", ":1", "korvane-desktop://upload"},
         {"--ask-tobrin", "korvane-desktop://upload"},
         std::nullopt},
        {{"--bogus"}, {}, "--bogus"},
        {{"--version", "a.jpg"}, {"a.jpg"}, "--version"},
        {{"-x", "--bogus"}, {}, "-x"},
        {{"-"}, {}, "-"},
        {{"--platformx", "a"}, {"a"}, "--platformx"},
        {{"--", "-photo.jpg", "--bogus"}, {"--", "-photo.jpg", "--bogus"}, std::nullopt},
        {{"-platform", "offscreen", "--", "-platform"}, {"--", "-platform"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments) {
            line += argument + " ";
        }
        const auto read = KorvaneApplication::readCommandLine(c.arguments);
        EXPECT_EQ(read.own, c.own) << line;
        EXPECT_EQ(read.refused, c.refused) << line;
    }
}

TEST(AppLinkTest, ParsesTheSchemeHostAndFirstPathPiece) {
    using Kind = AppLink::Kind;
    const struct {
        const char* url;
        std::optional<Kind> expected;
    } cases[] = {
        {"korvane-desktop://upload", Kind::upload},
        {"korvane-desktop://uploads", Kind::upload},
        {"KORVANE-DESKTOP://Upload/x", Kind::upload},
        {"korvane-desktop://UPLOADS/a/b?c=d", Kind::upload},
        {"korvane-desktop:upload", Kind::upload},
        {"korvane-desktop:///uploads/x", Kind::upload},
        {"korvane-desktop:////upload", Kind::upload},
        {"korvane-desktop://uploadz", Kind::open},
        {"korvane-desktop://library/upload", Kind::open},
        {"korvane-desktop://", Kind::open},
        {"korvane-desktop:", Kind::open},
        {"korvane-desktop:/", Kind::open},
        {"https://upload", std::nullopt},
        {"korvane://upload", std::nullopt},
        {"file:///tmp/upload", std::nullopt},
        {"upload", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<AppLink> link = AppLink::parse(QUrl(QString::fromLatin1(c.url)));
        // Reduces the parsed link to its kind, so that "no link" and "wrong kind" are compared in
        // one step.
        std::optional<Kind> kind = link ? std::optional<Kind>(link->kind) : std::nullopt;
        EXPECT_EQ(kind, c.expected) << c.url;
    }
}

struct OpenedItemsTest : ::testing::Test {
    std::vector<QList<QUrl>> uploads;
    std::vector<std::string> actions;
    // Declared after the two vectors because its hooks write into them: members are destroyed in
    // reverse order, so the vectors outlive the object that holds the hooks.
    OpenedItems items{{
        .upload = [this](QList<QUrl> urls) { uploads.push_back(std::move(urls)); },
        .showMainWindow = [this] { actions.push_back("window"); },
        .showUploads = [this] { actions.push_back("uploads"); },
    }};

    static QUrl file(const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); }
    static QUrl url(const char* text) { return QUrl(QString::fromLatin1(text)); }
};

// Before launch finishes, files are held back and no hook runs; afterwards the same call reaches
// the upload hook before open returns, with no loop to run.
TEST_F(OpenedItemsTest, AFileBeforeLaunchArrivesAtLaunchAndOneAfterAtOnce) {
    items.open({file("/photos/a.jpg")});
    EXPECT_TRUE(uploads.empty());
    items.launchFinished();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], QList<QUrl>{file("/photos/a.jpg")});
    EXPECT_TRUE(actions.empty());

    items.open({file("/photos/b.jpg")});
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1], QList<QUrl>{file("/photos/b.jpg")});

    // With nothing kept, a repeated call must not run the upload hook, not even with an empty
    // list.
    items.launchFinished();
    EXPECT_EQ(uploads.size(), 2u) << "kept files are handed on once";
}

// Files add up while links replace each other. The three calls give one upload of a.jpg and b.jpg,
// in the order they were opened, and the later "open" link displaces the earlier "upload" one, so
// the main window is shown and the uploads are not.
TEST_F(OpenedItemsTest, OnlyTheLastLinkBeforeLaunchIsActedOn) {
    items.open({url("korvane-desktop://upload")});
    items.open({file("/a.jpg"), url("korvane-desktop://open")});
    items.open({file("/b.jpg")}); // no link: the kept one stays
    items.launchFinished();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], (QList<QUrl>{file("/a.jpg"), file("/b.jpg")}));
    EXPECT_EQ(actions, std::vector<std::string>{"window"});
}

TEST_F(OpenedItemsTest, AfterLaunchFilesThenTheLastLinkAndWebURLsIgnored) {
    items.launchFinished();
    // "uploadz" is an unknown piece and therefore an open link, which shows the main window.
    items.open({url("korvane-desktop://uploadz"), url("https://example.invalid/x")});
    EXPECT_EQ(actions, std::vector<std::string>{"window"});
    EXPECT_TRUE(uploads.empty()) << "a web URL is nothing to upload";

    actions.clear();
    items.open({url("KORVANE-DESKTOP://Upload/x"), url("https://example.invalid/"), file("/c.mov"),
                url("korvane-desktop://upload")});
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], QList<QUrl>{file("/c.mov")});
    EXPECT_EQ(actions, std::vector<std::string>{"uploads"}) << "one action, for the last link";
}

// Stands in for the application around QuitRequests: the test sets "prompt" to say what is
// uploading, and the hooks record what they were told to do.
struct QuitRequestsTest : GuiThreadFixture {
    // Empty means that nothing is uploading, so there is no reason to ask.
    std::optional<UploadPresenter::QuitPrompt> prompt;
    int asked = 0;
    // Holds the suspended question until answer() resumes it, which lets a test act while the
    // question is still up.
    std::optional<Continuation<int>> pendingAnswer;
    int shutDowns = 0;
    std::vector<int> exits;
    std::vector<std::string> rewordings;
    // Each call builds a new set of hooks over the same fields, so a test can create a second
    // QuitRequests and read its effects in the same place.
    QuitRequests::Hooks hooks() {
        return {
            .prompt = [this] { return prompt; },
            .ask = [this](UploadPresenter::QuitPrompt) -> Async<int> {
                ++asked;
                co_return co_await withContinuation<int>(
                    [this](Continuation<int> c) { pendingAnswer = std::move(c); });
            },
            .reword = [this](const UploadPresenter::QuitPrompt& now) { rewordings.push_back(now.detail); },
            .shutDown = [this]() -> Async<void> {
                ++shutDowns;
                co_return;
            },
            .terminate = [this](int code) { exits.push_back(code); },
        };
    }
    QuitRequests quit{hooks()};

    // Ends the question with the index of the chosen button: 0 keeps uploading, 1 quits. The slot
    // is emptied before the resume, so a question asked from the resumed code could store its own
    // continuation without it being wiped.
    void answer(int index) {
        ASSERT_TRUE(pendingAnswer);
        std::exchange(pendingAnswer, std::nullopt)->resume(index);
        loop.runUntilIdle();
    }
};

// The requests go while their question is up (the application is being taken apart): however the
// question ends afterwards, nothing of them runs, neither their bookkeeping nor a take-down.
TEST_F(QuitRequestsTest, RequestsGoneWhileAskingDoNothingOnceTheQuestionEnds) {
    prompt = UploadPresenter::QuitPrompt{"Quit?", "Uploads stop.", "Keep Uploading", "Quit"};
    for (const int chosen : {1, 0}) {
        // A separate object rather than the fixture's "quit", because it has to be destroyed while
        // its question is suspended.
        auto requests = std::make_unique<QuitRequests>(hooks());
        EXPECT_EQ(requests->request(), QuitRequests::Answer::asking);
        loop.runUntilIdle();
        ASSERT_TRUE(pendingAnswer) << chosen;
        requests.reset();
        answer(chosen);
        EXPECT_EQ(shutDowns, 0) << chosen;
        EXPECT_TRUE(exits.empty()) << chosen;
    }
}

TEST_F(QuitRequestsTest, NothingUploadingQuitsWithoutAsking) {
    EXPECT_EQ(quit.request(), QuitRequests::Answer::terminating);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(shutDowns, 1);
    EXPECT_EQ(exits, std::vector<int>{0});
}

// Walks one object through its states: asking, refused while the question is up, idle again after
// "keep", asking once more, then confirmed.
TEST_F(QuitRequestsTest, KeepingStaysRunningAndASecondQuitWhileAskingIsRefused) {
    prompt = UploadPresenter::QuitPrompt{"Quit?", "Uploads stop.", "Keep Uploading", "Quit"};
    EXPECT_EQ(quit.request(), QuitRequests::Answer::asking);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quit.request(), QuitRequests::Answer::refused);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 1) << "no second question";

    answer(0);
    EXPECT_FALSE(quit.prompting());
    EXPECT_EQ(shutDowns, 0);
    EXPECT_TRUE(exits.empty());

    // Asked again, and this time quitting.
    EXPECT_EQ(quit.request(), QuitRequests::Answer::asking);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 2);
    answer(1);
    EXPECT_TRUE(quit.confirmed());
    EXPECT_EQ(shutDowns, 1);
    EXPECT_EQ(exits, std::vector<int>{0});

    // Confirmed once: no more questions, and the take-down is not run twice.
    EXPECT_EQ(quit.request(), QuitRequests::Answer::terminating);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shutDowns, 1);
}

// The question says what holds while it is up; once the uploads are done it says they have
// finished and the program runs on until it is answered, whichever way.
TEST_F(QuitRequestsTest, TheQuestionFollowsTheUploadsAndOnlyItsAnswerQuits) {
    const auto sending = [](std::string sent) {
        return UploadPresenter::QuitPrompt{"Quit Korvane? 1 file hasn’t uploaded yet.",
                                           "“VID_6001.mp4” has " + sent +
                                               " of 170 MB sent and will start over.",
                                           "Keep Uploading", "Quit Korvane"};
    };
    quit.uploadsChanged();
    EXPECT_TRUE(rewordings.empty()) << "nothing asked, nothing to reword";

    // Keeping has to come first: quitting confirms for good, after which no question would be
    // asked. It also lets the running total of take-downs equal "chosen", 0 after the first round
    // and 1 after the second.
    for (const int chosen : {0, 1}) {
        rewordings.clear();
        prompt = sending("10.5 MB");
        EXPECT_EQ(quit.request(), QuitRequests::Answer::asking);
        loop.runUntilIdle();
        quit.uploadsChanged();
        EXPECT_TRUE(rewordings.empty()) << "the same words";
        prompt = sending("42 MB");
        quit.uploadsChanged();
        // The second call finds the words already shown, so "42 MB" is recorded once, not twice.
        quit.uploadsChanged();
        EXPECT_EQ(rewordings, std::vector<std::string>{sending("42 MB").detail});
        EXPECT_EQ(quit.shown(), prompt);

        // Landed while the question is up: it stays, saying that quitting loses nothing now, and
        // nothing is taken down.
        prompt.reset();
        quit.uploadsChanged();
        quit.uploadsChanged();
        loop.runUntilIdle();
        EXPECT_TRUE(quit.prompting()) << chosen;
        // With the uploads done the detail is empty, and it is this empty text that the reword
        // hook receives as its second entry.
        const UploadPresenter::QuitPrompt finished{"Quit Korvane? Your uploads have finished.", "", "Cancel",
                                                   "Quit Korvane"};
        EXPECT_EQ(quit.shown(), finished);
        EXPECT_EQ(rewordings, (std::vector<std::string>{sending("42 MB").detail, ""}));
        EXPECT_FALSE(quit.confirmed());
        EXPECT_EQ(shutDowns, 0);
        EXPECT_TRUE(exits.empty());

        answer(chosen);
        EXPECT_FALSE(quit.prompting());
        EXPECT_EQ(shutDowns, chosen) << "kept: the program runs on; quit: taken down once";
        EXPECT_EQ(exits, chosen == 1 ? std::vector<int>{0} : std::vector<int>{});
    }
    EXPECT_EQ(asked, 2);
}

TEST_F(QuitRequestsTest, ASignalQuitsWithoutAskingAlsoWhileUploadingOrAsked) {
    prompt = UploadPresenter::QuitPrompt{"Quit?", "Uploads stop.", "Keep Uploading", "Quit"};
    EXPECT_EQ(quit.demand(), QuitRequests::Answer::terminating);
    loop.runUntilIdle();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(shutDowns, 1);
    EXPECT_EQ(exits, std::vector<int>{0});
}

// The signal wins over the open question: it takes down and exits with code 0 although no button
// was chosen. The question's coroutine is still suspended then, so it is resumed with 1, the
// answer that would otherwise start a take-down, and both records must stay as they were.
TEST_F(QuitRequestsTest, ASignalWhileTheQuestionIsUpQuitsAndTheLateAnswerChangesNothing) {
    prompt = UploadPresenter::QuitPrompt{"Quit?", "Uploads stop.", "Keep Uploading", "Quit"};
    EXPECT_EQ(quit.request(), QuitRequests::Answer::asking);
    loop.runUntilIdle();
    EXPECT_EQ(quit.demand(), QuitRequests::Answer::terminating);
    loop.runUntilIdle();
    EXPECT_EQ(shutDowns, 1);
    EXPECT_EQ(exits, std::vector<int>{0});
    answer(1);
    EXPECT_EQ(shutDowns, 1) << "the take-down runs once";
    EXPECT_EQ(exits, std::vector<int>{0});
}

} // namespace
