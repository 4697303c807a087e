/*
 * Puts a user row, a reply that is still streaming, a finished reply and the awaiting row on one
 * page, then grabs that page as an image in light and in dark. The rows get hand-made values
 * straight through update(), so no session turn is played for them. Both images are saved as PNG
 * files under the test binary directory, and the test fails if a save fails or if the two images
 * are equal.
 */
#include "KorvaneApp/AssistantScreen/TobrinMessageViewsTesting.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Appearance.h"

#include <QDir>
#include <QVBoxLayout>

using namespace korvane;
using namespace korvane::chatsession;
using namespace korvane::testing;

namespace {

// The output is filled for outputAvailable alone, so a call that still waits for its result
// carries an input and no output of its own.
AssistantToolPart call(const std::string& id, const std::string& name, AssistantToolState::Case state) {
    AssistantToolPart part;
    part.toolCallId = id;
    part.toolName = name;
    part.state = state;
    part.input = JSONValue::object({});
    if (state == AssistantToolState::Case::outputAvailable) {
        part.output = JSONValue::object({});
    }
    return part;
}

AssistantUIMessage streamingReply() {
    AssistantUIMessage message = reply("r1", "");
    AssistantReasoningPart thinking;
    thinking.text = "The user wants a sunrise plan. Blue hour comes first, so the tripod matters.";
    thinking.isStreaming = true;
    // A fixed start keeps the part free of the clock. endedAt stays unset because this thinking
    // has not ended.
    thinking.startedAt = AssistantReasoningPart::Date(std::chrono::seconds(1'800'000'000));
    // The thinking goes in first, as the test looks its view up under the key r1-0.
    message.parts.push_back(AssistantMessagePart(thinking));
    message.parts.push_back(
        AssistantMessagePart(call("c1", "searchLibrary", AssistantToolState::Case::outputAvailable)));
    message.parts.push_back(
        AssistantMessagePart(call("c2", "lookUpPlace", AssistantToolState::Case::inputAvailable)));
    message.parts.push_back(
        AssistantMessagePart(AssistantTextPart{"Be there **40 minutes before sunrise**"}));
    return message;
}

// The transcript's rows on one page, shot in light and dark.
TEST_F(TranscriptRowsTest, RowsGalleryInLightAndDark) {
    auto page = makeGalleryPage(20);
    page->resize(720, 900);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());

    // The rows are made without a parent; addWidget() hands them to the page, which deletes them.
    auto* user = new TobrinUserMessageView(TobrinHostRef(&host));
    AssistantContextRefData place{AssistantEntityKind::place, 5, "Cabo da Roca", std::nullopt};
    user->update({TobrinTranscriptRow::User{AssistantUIMessage::user(
        "u1", "Plan my sunrise shoot at the cape.\nI have a tripod and two lenses.", {place}, {})}});
    layout->addWidget(user);

    auto* live = new TobrinReplyView(TobrinHostRef(&host));
    live->update({TobrinTranscriptRow::Reply{streamingReply(), true}});
    // A new section starts closed, so it is flipped open to get the thinking text into the
    // picture.
    if (auto* thinking = dynamic_cast<TobrinThinkingView*>(live->blocks().view("r1-0"))) {
        thinking->flip();
    }
    layout->addWidget(live);

    AssistantMessageMetadata plan;
    plan.mode = "plan";
    auto* done = new TobrinReplyView(TobrinHostRef(&host));
    done->update({TobrinTranscriptRow::Reply{
        reply("r2",
              "## Golden hour\n\nRead [the guide](https://example.com/guide).\n\n- **Aperture**: f/8\n- `ISO "
              "100`",
              plan),
        false}});
    layout->addWidget(done);

    layout->addWidget(new TobrinAwaitingView);
    layout->addStretch(1);

    page->show();
    // Queued work and posted events run before the first grab, so that pending layout is applied.
    loop.runUntilIdle();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    const QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    std::vector<QImage> shots;
    for (const auto& [appearance, name] : {std::pair{AppearanceName::light, "transcript-rows-light.png"},
                                           std::pair{AppearanceName::dark, "transcript-rows-dark.png"}}) {
        // Appearance and palette are switched together, and events are delivered before the grab;
        // otherwise the image could still show the look of the previous pass.
        Appearance::set(page.get(), appearance);
        page->setPalette(applicationPalette(appearance));
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        shots.push_back(page->grab().toImage());
        const QString file = out.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(shots.back().save(file)) << file.toStdString();
    }
    // Equal images would mean that the switch did not reach the drawn page.
    EXPECT_NE(shots[0], shots[1]);
    Appearance::set(page.get(), std::nullopt);
}

} // namespace
