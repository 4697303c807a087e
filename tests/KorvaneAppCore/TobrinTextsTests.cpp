/*
 * Holds the assistant's wording in place: the table of texts by key, the filling of placeholders,
 * and the lines composed for refused attachments, references and tool steps. A list of keys read
 * from a text file when the test runs is checked against the table, both by its count and by
 * looking up each key. The later tests go through functions that choose a wording from a reason, a
 * kind, or a layout and status, and compare the finished sentence.
 */
#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>

using namespace korvane;

namespace {

// Every key the assistant's screens and models name, one a line; the voice keys are left out
// because no screen shows them.
std::vector<std::string> namedKeys() {
    // A file that cannot be opened yields no lines and so an empty list, which the size check in
    // the test below turns into a failure.
    std::ifstream in(std::string(KORVANE_TEST_SOURCE_DIR) + "/TobrinTextKeys.txt");
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        // Skips blank lines, so that they do not count as keys.
        if (!line.empty()) {
            keys.push_back(line);
        }
    }
    return keys;
}

TEST(TobrinTexts, EveryNamedKeyHasAText) {
    const auto keys = namedKeys();
    // Comes before the loop and ends the test when it fails, because a loop over an empty list
    // would pass without checking anything.
    ASSERT_EQ(keys.size(), 353u);
    for (const auto& key : keys) {
        const auto text = TobrinTexts::text(key);
        // A missing key comes back as its own text, so a text may not be the same as its key.
        EXPECT_NE(text, key);
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST(TobrinTexts, TheTableHoldsEachKeyOnceInKeyOrder) {
    const auto& pairs = TobrinTexts::pairs();
    EXPECT_EQ(pairs.size(), 353u);
    // Comparing each key with the one before it is enough for both claims: a repeated key in a
    // sorted table would sit next to its twin, and equal keys fail the strict comparison.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        EXPECT_LT(pairs[i - 1].first, pairs[i].first);
    }
    // No voice text is made up: the keys show themselves.
    EXPECT_EQ(TobrinTexts::text("chat.voice.holdToTalk"), "chat.voice.holdToTalk");
}

TEST(TobrinTexts, TextsAreTheAssistantsOwnWording) {
    EXPECT_EQ(TobrinTexts::text("chat.composer.send"), "Send");
    EXPECT_EQ(TobrinTexts::text("chat.picture.outOfCredits"),
              "You’re out of AI credits, so this picture wasn’t made.");
    EXPECT_EQ(TobrinTexts::text("chat.picture.outOfCredits.title"), "Out of AI credits");
    EXPECT_EQ(TobrinTexts::text("chat.picture.noCreditsUsed"), "No credits were used.");
    EXPECT_EQ(TobrinTexts::text("chat.error.noCredits"), "You need more AI credits to keep chatting.");
    // This text has a straight apostrophe, while the picture text for the same state has a curly
    // one. The comparison is exact, so each must be kept as it stands.
    EXPECT_EQ(TobrinTexts::text("chat.error.insufficientCredits"), "You're out of AI credits for this chat.");
    EXPECT_EQ(TobrinTexts::text("chat.composer.placeholder"), "Ask Tobrin anything — type / for skills");
}

TEST(TobrinTexts, FormattingFillsPlaceholdersInOrder) {
    // The placeholder is part of the key, so the lookup uses the whole string
    // "chat.message.thoughtFor %lld". The arguments then go into the text that was found.
    EXPECT_EQ(TobrinTexts::format("chat.message.thoughtFor %lld", {std::int64_t{12}}), "Thought for 12s");
    EXPECT_EQ(TobrinTexts::format("tobrinStudio.library.count %lld %lld", {std::int64_t{2}, std::int64_t{6}}),
              "2 of 6");
    EXPECT_EQ(TobrinTexts::format("chat.libraryWriters.albumVisibility %@ %@", {"Alps", "public"}),
              "Set “Alps” to public");
    // Integers never take the user's grouping.
    EXPECT_EQ(TobrinTexts::format("chat.photoCard.count %lld", {std::int64_t{12345}}), "12345 photos");
    // The minus sign is kept, and a negative count gets the same noun form as other plural counts.
    EXPECT_EQ(TobrinTexts::format("chat.photoCard.count %lld", {std::int64_t{-3}}), "-3 photos");
    // This form takes at most one optional argument. With none, the text comes back as it is in
    // the table.
    EXPECT_EQ(TobrinTexts::text("chat.picture.from %@", std::string("IMG_1.jpg")), "From IMG_1.jpg");
    EXPECT_EQ(TobrinTexts::text("chat.picture.making", std::nullopt), "Making your picture…");
}

TEST(TobrinTexts, AnUnknownKeyShowsItselfAndFillsItsOwnPlaceholders) {
    EXPECT_EQ(TobrinTexts::text("chat.unknownKey"), "chat.unknownKey");
    // The key stands in for the missing text and is then filled like one, so its own placeholder
    // takes the argument.
    EXPECT_EQ(TobrinTexts::format("chat.nothing %@", {"x"}), "chat.nothing x");
    // A placeholder without an argument is left out, a lone "%" stays, "%%" is one.
    EXPECT_EQ(TobrinTexts::format("a %@ b %lld", {"x"}), "a x b ");
    EXPECT_EQ(TobrinTexts::format("100% %% done", {}), "100% % done");
}

TEST(TobrinTexts, RefusedAttachments) {
    using Rejection = AssistantAttachmentLimits::Rejection;
    // The first two limits are 10 and 20 times 1024 times 1024 bytes, the third a single byte. The
    // sentence is the same for all three, so it names the two fixed limits and not the one carried
    // by the rejection.
    for (const auto limit : {std::int64_t{10485760}, std::int64_t{20971520}, std::int64_t{1}}) {
        EXPECT_EQ(attachmentRejectionText({Rejection::size(limit), "scan.pdf"}),
                  "scan.pdf is too large — images up to 10 MB, PDFs up to 20 MB.");
    }
    // The file's name is passed but does not appear, since this limit concerns the message as a
    // whole.
    EXPECT_EQ(attachmentRejectionText({Rejection::count(), "a.png"}), "A message can carry up to 4 files.");
    EXPECT_EQ(attachmentRejectionText({Rejection::type(), "notes.txt"}),
              "notes.txt is not an image or a PDF.");
}

TEST(TobrinTexts, ReferenceLabelsFallBackToTheKindsWord) {
    AssistantContextRefData ref;
    ref.kind = AssistantEntityKind::album;
    ref.id = 4;
    // A label with some text in it is shown untouched, outer spaces included. White space matters
    // only when there is nothing else.
    ref.label = " Alps ";
    EXPECT_EQ(refDisplayLabel(ref), " Alps ");
    // The last one is the ideographic space, which lies outside ASCII, so a test for ASCII white
    // space alone would take it for a real label.
    for (const char* blank : {"", "   ", " \n\t", "\u3000"}) {
        ref.label = blank;
        // The user reads "Journey" where the code says album, as in the lookup lines below.
        EXPECT_EQ(refDisplayLabel(ref), "Journey") << blank;
    }
    ref.kind = AssistantEntityKind::photo;
    EXPECT_EQ(refDisplayLabel(ref), "Photo");
}

TEST(TobrinTexts, ToolStepLinesByLayoutAndStatus) {
    using Layout = ChatToolPresentation::Layout;
    using Style = ChatToolPresentation::ChipStyle;
    using Status = ChatToolPresentation::Status;
    using Label = ChatToolPresentation::Label;
    const auto lookup = Layout::chip(Style::lookup);
    const auto remote = Layout::chip(Style::remote);
    const auto writer = Layout::of(Layout::Case::libraryWriter, "tagPhotos");
    // For chips, waiting for approval reads like pending, unknown like done and denied like
    // failed. Lookups have their own sentence for each of these three forms, while remote and
    // generic chips put the label into a common one. The library writer and article layouts show
    // the bare label and add "failed" for a failure only, so a denied writer call reads just "Tag
    // photos".
    const struct {
        Layout layout;
        Status status;
        Label label;
        const char* line;
    } cases[] = {
        {lookup, Status::pending, Label::key("chat.lookup.listAlbums"), "Checking your journeys…"},
        {lookup, Status::awaitingApproval, Label::key("chat.lookup.listAlbums"), "Checking your journeys…"},
        {lookup, Status::done, Label::key("chat.lookup.listAlbums"), "Checked your journeys"},
        {lookup, Status::unknown, Label::key("chat.lookup.listAlbums"), "Checked your journeys"},
        {lookup, Status::failed, Label::key("chat.lookup.listAlbums"), "Couldn't check your journeys"},
        {lookup, Status::denied, Label::key("chat.lookup.listAlbums"), "Couldn't check your journeys"},
        {remote, Status::pending, Label::verbatim("weather · server"), "Calling weather · server…"},
        {remote, Status::awaitingApproval, Label::verbatim("weather · server"), "Calling weather · server…"},
        {remote, Status::done, Label::verbatim("weather · server"), "Called weather · server"},
        {remote, Status::unknown, Label::verbatim("weather · server"), "Called weather · server"},
        {remote, Status::failed, Label::verbatim("weather · server"), "Couldn’t call weather · server"},
        {remote, Status::denied, Label::verbatim("weather · server"), "Couldn’t call weather · server"},
        // A generic chip words its call like a remote one.
        {Layout::chip(Style::generic), Status::failed, Label::key("chat.tool.editArticleDraft"),
         "Couldn’t call Article draft update"},
        // A verbatim label that looks like a key stays as it is.
        {remote, Status::done, Label::verbatim("chat.tool.tagPhotos"), "Called chat.tool.tagPhotos"},
        {writer, Status::pending, Label::key("chat.tool.tagPhotos"), "Tag photos"},
        {writer, Status::done, Label::key("chat.tool.tagPhotos"), "Tag photos"},
        {writer, Status::awaitingApproval, Label::key("chat.tool.tagPhotos"), "Tag photos"},
        {writer, Status::unknown, Label::key("chat.tool.tagPhotos"), "Tag photos"},
        {writer, Status::failed, Label::key("chat.tool.tagPhotos"), "Tag photos failed"},
        {writer, Status::denied, Label::key("chat.tool.tagPhotos"), "Tag photos"},
        {Layout::of(Layout::Case::article), Status::failed, Label::verbatim("makeSlides"),
         "makeSlides failed"},
    };
    AssistantToolPart part;
    part.toolName = "getLibraryStats";
    for (const auto& c : cases) {
        // Built from an ordinary part, then given the layout, label and status of the case. This
        // reaches each combination without a tool call that would lead to it.
        ChatToolPresentation presentation(part);
        presentation.layout = c.layout;
        presentation.label = c.label;
        presentation.status = c.status;
        EXPECT_EQ(toolStepText(presentation), c.line) << c.label.text;
    }
    // As the transcript makes it from a call: a server tool that failed.
    part.toolName = "mcp__weather__forecast";
    part.isDynamic = true;
    part.state = AssistantToolState::Case::outputError;
    EXPECT_EQ(toolStepText(ChatToolPresentation(part)), "Couldn’t call forecast · weather");
}

} // namespace
