/*
 * Holds the assistant's wording in one constant table and turns keys, with or without arguments,
 * into finished text. A hash map built from the table on first use serves the lookups, and a key
 * without an entry comes back as its own text, so a missing entry shows up as the key instead of
 * failing. The formatter runs on the text that the lookup found and fills its placeholders from
 * left to right. The functions at the end choose the wording for a rejected attachment, an
 * attached item or a tool step and go through the same lookup.
 */
#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "KorvaneCore/assistant/AssistantEntityKind.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <iterator>
#include <unordered_map>

namespace korvane {

namespace {

// The table, in key order. Texts use typographic quotes, apostrophes, dashes and ellipses where
// the assistant's wording has them.
constexpr std::pair<std::string_view, std::string_view> table[] = {
    {"chat.albumActions.alreadyRunning", "This journey is already being collected."},
    {"chat.albumActions.checkStatus", "Check status"},
    {"chat.albumActions.collecting", "Collecting photos…"},
    {"chat.albumActions.collectingTimeout", "Still collecting. Check again in a moment."},
    {"chat.albumActions.copied", "Copied"},
    {"chat.albumActions.copy", "Copy link"},
    {"chat.albumActions.copyFailed", "Couldn’t copy the link."},
    {"chat.albumActions.getAlbumPublicLink", "Get public link"},
    {"chat.albumActions.linkCreated", "Public link created"},
    {"chat.albumActions.linkReused", "Using the existing public link"},
    {"chat.albumActions.listAlbumCoverCandidates", "Choose journey cover"},
    {"chat.albumActions.moreCandidates", "More covers"},
    {"chat.albumActions.nextPagePrompt", "Show me more cover options."},
    {"chat.albumActions.noCandidates", "No cover options found."},
    {"chat.albumActions.recollectAlbum", "Re-collect journey"},
    {"chat.albumActions.setAlbumCover", "Set journey cover"},
    {"chat.albumActions.share", "Share"},
    {"chat.articlePreview.draft", "Draft"},
    {"chat.articlePreview.published", "Published"},
    {"chat.articlePreview.read", "Read article"},
    {"chat.articlePreview.truncated", "Preview shortened"},
    {"chat.articlePreview.untitled", "Untitled article"},
    {"chat.attachments.add", "Attach files"},
    {"chat.attachments.addHint %lld", "Attach images or PDFs (up to %lld)"},
    {"chat.attachments.failed %@", "%@ could not be uploaded."},
    {"chat.attachments.failedShort", "Upload failed"},
    {"chat.attachments.label", "Attachments"},
    {"chat.attachments.remove %@", "Remove %@"},
    {"chat.attachments.removeFailed", "Remove the file that failed to upload to send."},
    {"chat.attachments.tooLarge %@", "%@ is too large — images up to 10 MB, PDFs up to 20 MB."},
    {"chat.attachments.tooMany %lld", "A message can carry up to %lld files."},
    {"chat.attachments.unsupported %@", "%@ is not an image or a PDF."},
    {"chat.choose.choose", "Choose"},
    {"chat.choose.chosen", "Chosen"},
    {"chat.choose.hint", "Pick one to continue"},
    {"chat.choose.message %@", "I choose “%@”."},
    {"chat.choose.skipped", "No choice made"},
    {"chat.composer.attach", "Attach"},
    {"chat.composer.disclaimer", "Tobrin can make mistakes. Check important details."},
    {"chat.composer.files", "Files"},
    {"chat.composer.label", "Message Tobrin"},
    {"chat.composer.photoLibrary", "Photo library"},
    {"chat.composer.placeholder", "Ask Tobrin anything — type / for skills"},
    {"chat.composer.placeholder.plan", "Ask Tobrin to plan…"},
    {"chat.composer.placeholder.questions", "Or reply in your own words…"},
    {"chat.composer.removeSkill", "Remove skill"},
    {"chat.composer.send", "Send"},
    {"chat.composer.skills", "Skills"},
    {"chat.composer.stop", "Stop"},
    {"chat.composer.uploading", "Uploading…"},
    {"chat.contextRefs.attachedToMessage", "Attached to this message"},
    {"chat.contextRefs.full %lld", "You can attach up to %lld items to a message."},
    {"chat.contextRefs.remove %@", "Remove %@"},
    {"chat.contextRefs.tray", "Attached items"},
    {"chat.entity.articleStatus.draft", "Draft"},
    {"chat.entity.articleStatus.published", "Published"},
    {"chat.entity.attach", "Attach"},
    {"chat.entity.attached", "Attached"},
    {"chat.entity.detach", "Remove from next message"},
    {"chat.entity.dreamStatus.completed", "Completed"},
    {"chat.entity.dreamStatus.failed", "Failed"},
    {"chat.entity.dreamStatus.pending", "Pending"},
    {"chat.entity.firstVisited %@", "First visited %@"},
    {"chat.entity.kind.album", "Journey"},
    {"chat.entity.kind.article", "Article"},
    {"chat.entity.kind.dream", "Dream"},
    {"chat.entity.kind.generatedImage", "Generated image"},
    {"chat.entity.kind.person", "Person"},
    {"chat.entity.kind.photo", "Photo"},
    {"chat.entity.kind.place", "Place"},
    {"chat.entity.kind.video", "Video"},
    {"chat.entity.more %lld", "+%lld"},
    {"chat.entity.open", "Open"},
    {"chat.entity.openPhoto %@", "Open %@"},
    {"chat.entity.showLess", "Show less"},
    {"chat.entity.unnamedPerson", "Unnamed person"},
    {"chat.entity.videoStatus.failed", "Failed"},
    {"chat.entity.videoStatus.pending", "Processing"},
    {"chat.entity.viewPhotos", "View photos"},
    {"chat.entity.visibility.private", "Private"},
    {"chat.entity.visibility.protected", "Shared"},
    {"chat.entity.visibility.public", "Public"},
    {"chat.error.articleContextUnavailable",
     "This article's context is no longer available. Reload the editor and try again."},
    {"chat.error.attachmentUnavailable",
     "An attached file is no longer available. Remove it and attach it again."},
    {"chat.error.details", "Details"},
    {"chat.error.emailVerificationRequired", "Confirm your email to chat with Tobrin."},
    {"chat.error.failed", "Tobrin couldn't finish that request."},
    {"chat.error.imageSourceUnavailable",
     "The selected image source is no longer available. Pick another one and try again."},
    {"chat.error.insufficientCredits", "You're out of AI credits for this chat."},
    {"chat.error.interrupted", "The reply was interrupted."},
    {"chat.error.invalidRequest", "Tobrin couldn't read that request. Try again."},
    {"chat.error.network", "Couldn't reach Tobrin. Check your connection."},
    {"chat.error.noCredits", "You need more AI credits to keep chatting."},
    {"chat.error.providerUnavailable",
     "The AI service is temporarily unavailable. Korvane will reconcile the chat credit automatically."},
    {"chat.error.requestTooLarge", "That message is too long for Tobrin. Shorten it and try again."},
    {"chat.error.reservationFailed", "Tobrin couldn't start this chat. Try again in a moment."},
    {"chat.error.startFailed", "Tobrin couldn't start that response."},
    {"chat.error.streamFailed",
     "Tobrin couldn't finish that response. Korvane will reconcile the chat credit automatically."},
    {"chat.error.turnInProgress", "Tobrin is still finishing the previous reply. Try again in a moment."},
    {"chat.error.unauthorized", "Sign in again to keep chatting with Tobrin."},
    {"chat.history.cancel", "Cancel"},
    {"chat.history.delete", "Delete"},
    {"chat.history.deleteDescription %@",
     "“%@” and all of its messages will be removed. This cannot be undone."},
    {"chat.history.deleteNamed %@", "Delete “%@”"},
    {"chat.history.deleteTitle", "Delete this chat?"},
    {"chat.history.empty", "No saved chats yet."},
    {"chat.history.error", "Your chats could not be loaded."},
    {"chat.history.loadMore", "Load more"},
    {"chat.history.open", "Chat history"},
    {"chat.history.title", "Chats"},
    {"chat.libraryWriters.albumCreated %@", "Created journey “%@”"},
    {"chat.libraryWriters.albumDescribed %@", "Updated the description of “%@”"},
    {"chat.libraryWriters.albumPhotos %@", "Updated photos in “%@”"},
    {"chat.libraryWriters.albumRenamed %@", "Renamed the journey to “%@”"},
    {"chat.libraryWriters.albumVisibility %@ %@", "Set “%@” to %@"},
    {"chat.libraryWriters.articleCreated %@", "Started article “%@”"},
    {"chat.libraryWriters.articleSaved %@", "Saved draft “%@”"},
    {"chat.libraryWriters.draftNote %@",
     "Saved as a draft in %@. Publish it from the editor when you’re ready."},
    {"chat.libraryWriters.openEditor", "Open in editor"},
    {"chat.lightbox.close", "Close"},
    {"chat.lightbox.open", "Open picture"},
    {"chat.location.denied", "Location access is blocked. Allow it in Settings to use “near me”."},
    {"chat.location.locating", "Finding your location…"},
    {"chat.location.nearYou", "Near you"},
    {"chat.location.share", "Share my location with Tobrin"},
    {"chat.location.stop", "Stop sharing my location"},
    {"chat.location.unavailable", "Couldn’t find your location right now."},
    {"chat.lookup.done %@", "Checked %@"},
    {"chat.lookup.failed %@", "Couldn't check %@"},
    {"chat.lookup.getAlbumArticle", "a journey’s article"},
    {"chat.lookup.getAlbumDetails", "a journey’s details"},
    {"chat.lookup.getAppInfo", "the app versions"},
    {"chat.lookup.getCaptureCalendar", "your shooting activity"},
    {"chat.lookup.getDreamDetails", "a dream’s details"},
    {"chat.lookup.getImageDetails", "a photo’s details"},
    {"chat.lookup.getLibraryStats", "your library totals"},
    {"chat.lookup.getOnThisDay", "your photo memories"},
    {"chat.lookup.getPersonDetails", "a person’s details"},
    {"chat.lookup.getPhotographyStyle", "your photography style"},
    {"chat.lookup.getSunPlan", "the sun plan"},
    {"chat.lookup.getUsage", "your plan usage"},
    {"chat.lookup.getVideoDetails", "a video’s details"},
    {"chat.lookup.listAlbums", "your journeys"},
    {"chat.lookup.listArchivedImages", "your archived photos"},
    {"chat.lookup.listDreams", "your dreams"},
    {"chat.lookup.listEquipment", "your equipment"},
    {"chat.lookup.listPeople", "your people"},
    {"chat.lookup.listPlaces", "your places"},
    {"chat.lookup.listSpots", "nearby spots"},
    {"chat.lookup.listTags", "your tags"},
    {"chat.lookup.listVideos", "your videos"},
    {"chat.lookup.loadSkill", "a skill"},
    {"chat.lookup.pending %@", "Checking %@…"},
    {"chat.lookup.searchImages", "your photos"},
    {"chat.lookup.showMap", "your map"},
    {"chat.map.accessibility %@", "Map: %@"},
    {"chat.map.close", "Close map"},
    {"chat.map.expand", "Expand map"},
    {"chat.map.nearYou", "Near you"},
    {"chat.map.open %@", "Open %@"},
    {"chat.memory.forgot", "Removed from memory"},
    {"chat.memory.manage", "Manage memory"},
    {"chat.memory.saved %@", "Saved to memory: “%@”"},
    {"chat.message.applyingCover", "Setting as cover…"},
    {"chat.message.attachment", "Attachment"},
    {"chat.message.copy", "Copy"},
    {"chat.message.coverApplied", "Set as the journey cover"},
    {"chat.message.coverApplyFailed", "The cover could not be applied"},
    {"chat.message.coverReady", "Not applied yet"},
    {"chat.message.editedFrom", "Edited from"},
    {"chat.message.editedImage", "AI-edited photo"},
    {"chat.message.editing", "Creating your image edit…"},
    {"chat.message.generatedCover", "AI journey cover"},
    {"chat.message.generatedImage", "AI-generated image"},
    {"chat.message.generating", "Creating your image…"},
    {"chat.message.generatingCover", "Generating a journey cover…"},
    {"chat.message.openAttachment %@", "Open %@"},
    {"chat.message.pending", "Tobrin is thinking…"},
    {"chat.message.secondsShort %lld", "%llds"},
    {"chat.message.sourceImage", "Source photo"},
    {"chat.message.sunny", "Tobrin"},
    {"chat.message.thinking", "Thinking"},
    {"chat.message.thinkingLive", "Thinking…"},
    {"chat.message.thoughtFor %lld", "Thought for %llds"},
    {"chat.message.useAsCover", "Use as cover"},
    {"chat.message.you", "You"},
    {"chat.missing.description", "This chat does not exist, or it was deleted."},
    {"chat.missing.error", "This chat could not be loaded. Try again in a moment."},
    {"chat.mode.edit", "Edit"},
    {"chat.mode.editHint", "Make changes to your library"},
    {"chat.mode.label", "Mode"},
    {"chat.mode.plan", "Plan"},
    {"chat.mode.planHint", "Plan first, change nothing"},
    {"chat.model.default", "Default"},
    {"chat.model.title", "Model"},
    {"chat.newChat", "New chat"},
    {"chat.notice.aiDisabled", "AI features are turned off."},
    {"chat.notice.details", "Details"},
    {"chat.notice.enableAI", "Turn on AI features"},
    {"chat.notice.interrupted", "The reply was interrupted."},
    {"chat.notice.network", "Couldn't reach Tobrin. Check your connection."},
    {"chat.notice.replyTooLarge", "The reply was too large to show in full."},
    {"chat.notice.retry", "Retry"},
    {"chat.notice.turnInProgress", "Tobrin is still finishing the previous reply. Try again in a moment."},
    {"chat.photoCard.aperture", "Aperture"},
    {"chat.photoCard.count %lld", "%lld photos"},
    {"chat.photoCard.focal", "Focal"},
    {"chat.photoCard.iso", "ISO"},
    {"chat.photoCard.open", "Open in your library"},
    {"chat.photoCard.rating %lld", "Rated %lld of 5"},
    {"chat.photoCard.raw", "RAW"},
    {"chat.photoCard.shutter", "Shutter"},
    {"chat.photoCard.uploaded", "Uploaded to this chat"},
    {"chat.picture.download", "Download"},
    {"chat.picture.downloadFailed", "Couldn’t download the picture."},
    {"chat.picture.editFailed", "Couldn’t edit this photo"},
    {"chat.picture.edited", "Edited"},
    {"chat.picture.editedFrom %@", "Edited from %@ · your original is unchanged"},
    {"chat.picture.editing", "Editing your photo…"},
    {"chat.picture.editingWith %@", "Editing with %@…"},
    {"chat.picture.from %@", "From %@"},
    {"chat.picture.fullScreen", "View full screen"},
    {"chat.picture.keepEditing", "Keep editing"},
    {"chat.picture.madeFromPicture", "Made from a picture in this chat"},
    {"chat.picture.madeWith %@", "Made with %@"},
    {"chat.picture.makeFailed", "Couldn’t make this picture"},
    {"chat.picture.making", "Making your picture…"},
    {"chat.picture.makingWith %@", "Making a picture with %@…"},
    {"chat.picture.noCreditsUsed", "No credits were used."},
    {"chat.picture.noPicture", "No picture came back."},
    {"chat.picture.noPictureFrom %@", "%@ didn’t return a picture."},
    {"chat.picture.openInAiImages", "Open in AI images"},
    {"chat.picture.original", "Original"},
    {"chat.picture.originalUnchanged", "Your original is unchanged"},
    {"chat.picture.outOfCredits", "You’re out of AI credits, so this picture wasn’t made."},
    {"chat.picture.outOfCredits.title", "Out of AI credits"},
    {"chat.picture.retryPrompt", "Try that picture again."},
    {"chat.picture.save", "Save"},
    {"chat.picture.saveFailed", "Couldn’t save the picture."},
    {"chat.picture.saved", "Saved"},
    {"chat.picture.share", "Share"},
    {"chat.picture.shareFailed", "Couldn’t share the picture."},
    {"chat.picture.tryAgain", "Try again"},
    {"chat.picture.unavailable", "The picture service didn’t answer. Try again in a moment."},
    {"chat.place.notFound", "Place not found"},
    {"chat.plan.run", "Run this plan"},
    {"chat.plan.runHint", "Switches to Edit. Changes may use credits."},
    {"chat.plan.runPrompt", "Go ahead with this plan."},
    {"chat.questions.answer", "Your answer…"},
    {"chat.questions.answered", "Your answers"},
    {"chat.questions.other", "Something else…"},
    {"chat.questions.otherClear", "Clear"},
    {"chat.questions.otherLabel %@", "Your own answer to: %@"},
    {"chat.questions.preparing", "Preparing questions…"},
    {"chat.questions.send", "Send answers"},
    {"chat.questions.skip", "Skip"},
    {"chat.questions.skipMessage", "Skip these questions and use your best judgement."},
    {"chat.questions.skipped", "Questions skipped"},
    {"chat.questions.skippedReply", "Skipped"},
    {"chat.questions.unanswered", "No answer"},
    {"chat.refActions.person.renamed %@", "Renamed to %@"},
    {"chat.refActions.photo.description", "Description updated"},
    {"chat.refActions.photo.rating %lld", "Rated %lld ★"},
    {"chat.refActions.photo.rotation %lld", "Rotated to %lld°"},
    {"chat.refActions.photo.title %@", "Title set to “%@”"},
    {"chat.refActions.photo.visibility %@", "Visibility set to %@"},
    {"chat.refActions.video.description", "Description updated"},
    {"chat.refActions.video.description.cleared", "Description cleared"},
    {"chat.refActions.video.descriptionZh", "Chinese description updated"},
    {"chat.refActions.video.descriptionZh.cleared", "Chinese description cleared"},
    {"chat.refActions.video.hashtags %@", "Hashtags set to %@"},
    {"chat.refActions.video.hashtags.cleared", "Hashtags cleared"},
    {"chat.refActions.video.title %@", "Title set to “%@”"},
    {"chat.refActions.video.title.cleared", "Title cleared"},
    {"chat.refActions.video.titleZh %@", "Chinese title set to “%@”"},
    {"chat.refActions.video.titleZh.cleared", "Chinese title cleared"},
    {"chat.remoteTool.done %@", "Called %@"},
    {"chat.remoteTool.failed %@", "Couldn’t call %@"},
    {"chat.remoteTool.pending %@", "Calling %@…"},
    {"chat.skills.browse", "Browse skills"},
    {"chat.skills.heading", "Skills"},
    {"chat.skills.loading", "Loading your skills…"},
    {"chat.skills.noMatches %@", "No skill matches “%@”."},
    {"chat.skills.none", "You have no skills enabled yet."},
    {"chat.skills.tooMany %lld", "A message can use up to %lld skills."},
    {"chat.tab", "AI"},
    {"chat.tool.askQuestions", "Questions"},
    {"chat.tool.changeAlbumPhotos", "Journey photos"},
    {"chat.tool.chooseItem", "Choose"},
    {"chat.tool.createAlbum", "New journey"},
    {"chat.tool.editArticleDraft", "Article draft update"},
    {"chat.tool.editImage", "Image edit"},
    {"chat.tool.failed %@", "%@ failed"},
    {"chat.tool.forgetMemory", "Forget"},
    {"chat.tool.generateAlbumCover", "Journey cover"},
    {"chat.tool.generateImage", "New image"},
    {"chat.tool.input", "Request"},
    {"chat.tool.output", "Result"},
    {"chat.tool.rememberFact", "Remember"},
    {"chat.tool.renamePerson", "Rename person"},
    {"chat.tool.saveAlbumArticle", "Article draft"},
    {"chat.tool.tagPhotos", "Tag photos"},
    {"chat.tool.updateAlbum", "Journey update"},
    {"chat.tool.updatePhoto", "Photo update"},
    {"chat.tool.updateVideo", "Video update"},
    {"chat.transcript.jumpToLatest", "Jump to latest"},
    {"chat.welcome.chatDescription",
     "Ask about your photos, plan a shoot, or attach an image or PDF. Type / to use one of your skills."},
    {"chat.welcome.chatSuggestion1", "What did I shoot most this year?"},
    {"chat.welcome.chatSuggestion2", "Plan a sunrise shoot for this weekend"},
    {"chat.welcome.chatSuggestion3", "Help me write a journey story"},
    {"chat.welcome.title", "Hi, I'm Tobrin!"},
    {"tobrinStudio.chip.locationOff", "Stop sharing location"},
    {"tobrinStudio.chip.modelReset", "Back to the default model"},
    {"tobrinStudio.chip.pictureModelReset", "Back to the default picture model"},
    {"tobrinStudio.chip.planOff", "Turn off plan mode"},
    {"tobrinStudio.effort", "Effort"},
    {"tobrinStudio.effort.high", "High"},
    {"tobrinStudio.effort.low", "Low"},
    {"tobrinStudio.effort.medium", "Medium"},
    {"tobrinStudio.library", "Your library"},
    {"tobrinStudio.library.attach", "Attach"},
    {"tobrinStudio.library.count %lld %lld", "%lld of %lld"},
    {"tobrinStudio.library.empty.album", "No journeys yet."},
    {"tobrinStudio.library.empty.article", "No articles yet — write one from a journey."},
    {"tobrinStudio.library.empty.photo", "No photos yet."},
    {"tobrinStudio.library.empty.video", "No videos yet."},
    {"tobrinStudio.library.full %lld", "Up to %lld a message"},
    {"tobrinStudio.library.hint", "Photos, journeys, videos, articles"},
    {"tobrinStudio.library.kind.album", "Journeys"},
    {"tobrinStudio.library.kind.article", "Articles"},
    {"tobrinStudio.library.kind.photo", "Photos"},
    {"tobrinStudio.library.kind.video", "Videos"},
    {"tobrinStudio.library.kinds", "Library"},
    {"tobrinStudio.library.noMatches %@", "Nothing matches “%@”."},
    {"tobrinStudio.library.nothingPicked %lld", "Tap to pick — up to %lld, mixed freely."},
    {"tobrinStudio.library.remove %@", "Remove %@"},
    {"tobrinStudio.library.search.album", "Search journeys"},
    {"tobrinStudio.library.search.article", "Search articles"},
    {"tobrinStudio.library.search.photo", "Search photos"},
    {"tobrinStudio.library.search.video", "Search videos"},
    {"tobrinStudio.library.sourcesNote", "Picked items go with your next message."},
    {"tobrinStudio.location", "Location"},
    {"tobrinStudio.location.hint", "For “near me”, never saved"},
    {"tobrinStudio.location.unavailable", "Location unavailable"},
    {"tobrinStudio.off", "Off"},
    {"tobrinStudio.on", "On"},
    {"tobrinStudio.options", "Options"},
    {"tobrinStudio.options.open", "Add files and options"},
    {"tobrinStudio.photos", "Photos"},
    {"tobrinStudio.pictures", "Pictures"},
    {"tobrinStudio.pictures.hint", "The model that makes and edits pictures"},
    {"tobrinStudio.planMode", "Plan mode"},
    {"tobrinStudio.planMode.hint", "Propose first, change nothing"},
};

// The map is a function-local static, so the first call builds it, and C++ makes calls from other
// threads wait until it is ready. The table is a compile-time constant, so a call from another
// object's static initialiser also finds it filled.
const std::unordered_map<std::string_view, std::string_view>& dictionary() {
    static const auto map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        m.reserve(std::size(table));
        for (const auto& [key, text] : table) {
            // Key and text are views into string literals, which live as long as the program, so
            // the map copies no characters. emplace keeps what is already there: if a key stood in
            // the table twice, the first entry would win here, while pairs() would still list
            // both. The order of the entries plays no other part in a lookup.
            m.emplace(key, text);
        }
        return m;
    }();
    return map;
}

// Gives the text for a key, or the key itself when the table has none. In the second case the view
// points into the caller's storage and not into the table, so it must not be kept longer than the
// key. Both callers respect this: text() copies the result at once and format() finishes with it
// before returning.
std::string_view lookup(std::string_view key) {
    const auto& map = dictionary();
    const auto found = map.find(key);
    // The match is exact and takes in the placeholders that are part of some keys:
    // "chat.attachments.remove %@" is found, while "chat.attachments.remove" is not and would be
    // returned unchanged.
    return found == map.end() ? key : found->second;
}

// Writes one argument at the end of the text. What is not a string has to be a 64-bit integer,
// since std::get throws for another alternative of the variant; a new kind of argument therefore
// needs its own branch here.
void append(std::string& out, const TobrinTexts::Argument& argument) {
    if (const auto* text = std::get_if<std::string>(&argument)) {
        out += *text;
    } else {
        out += std::to_string(std::get<std::int64_t>(argument));
    }
}

} // namespace

// Returns the text as it stands in the table, without running the formatter. Placeholders stay
// visible: "chat.lookup.done %@" gives "Checked %@". The result is a copy that belongs to the
// caller.
std::string TobrinTexts::text(std::string_view key) {
    return std::string(lookup(key));
}

std::string TobrinTexts::text(std::string_view key, const std::optional<std::string>& argument) {
    // With an argument the text is formatted, and an empty string counts as one:
    // "chat.entity.openPhoto %@" then gives "Open ". Without one the raw text comes back with its
    // placeholder in place, so nullopt suits only a key whose text takes no argument.
    return argument ? format(key, {*argument}) : text(key);
}

// Replaces "%@" and "%lld" with the arguments in the order they appear, whatever type each
// argument has: the two spellings are treated alike. "%%" gives one percent sign. With 3 and 10,
// "%lld of %lld" becomes "3 of 10". There are no numbered placeholders, so the order in the text
// and the order in the vector must agree; in "Set “%@” to %@" the quoted name has to come first.
std::string TobrinTexts::format(std::string_view key, const std::vector<Argument>& arguments) {
    const std::string_view pattern = lookup(key);
    std::string out;
    out.reserve(pattern.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The loop goes byte by byte, which is right for UTF-8: the byte of '%' does not occur
        // inside a multi-byte character, so the curly quotes and ellipses of the table are copied
        // whole, one byte after another.
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        // i + 1 is at most the pattern's length, a position substr accepts, so a '%' at the very
        // end gives an empty rest. It then matches nothing below and is copied as a plain sign.
        const auto rest = pattern.substr(i + 1);
        if (rest.starts_with('%')) {
            out += '%';
            // Steps over the second sign; without this it could be read as the start of a
            // placeholder. "%%lld" therefore comes out as the plain text "%lld".
            ++i;
            continue;
        }
        // The number of characters after the '%' that belong to the placeholder. Just those are
        // skipped, so a letter that follows directly stays: "Thought for %llds" with 12 gives
        // "Thought for 12s".
        const std::size_t length = rest.starts_with('@') ? 1 : rest.starts_with("lld") ? 3 : 0;
        // Not a placeholder: the sign is kept and the characters after it go through the loop as
        // usual, so "%d" and "50% off" come out unchanged.
        if (length == 0) {
            out += '%';
            continue;
        }
        // A placeholder without an argument is dropped and leaves nothing behind: "Set “%@” to %@"
        // with only "Rome" gives "Set “Rome” to ". Arguments beyond the last placeholder are
        // ignored. Neither case is reported, so callers have to pass the right number.
        if (next < arguments.size()) {
            // The argument goes straight to the output and is not scanned again, so a title that
            // itself contains "%@" is shown as written and does not use up the next argument.
            append(out, arguments[next]);
        }
        ++next;
        // The loop's own ++i passes the '%' and this passes the rest: for "%lld" at index 0, i
        // becomes 3 and the next turn starts at 4.
        i += length;
    }
    return out;
}

// Exposes the whole table, in its written order, as a view of constant storage: nothing is copied
// and the span stays valid for the life of the program. The hash map is not involved, so this does
// not cause it to be built.
std::span<const std::pair<std::string_view, std::string_view>> TobrinTexts::pairs() {
    return table;
}

// Chooses the wording by the reason held in the variant. Size and type name the file; whatever is
// left is taken as too many files, a text that does not name one. A new kind of reason would
// therefore read as too many files until it has its own branch above.
std::string attachmentRejectionText(const ChatAttachmentStore::Rejection& rejection) {
    using Rejection = AssistantAttachmentLimits::Rejection;
    if (std::holds_alternative<Rejection::Size>(rejection.reason.value)) {
        // The 10 MB and 20 MB in this text are fixed words of the table and are not read from
        // AssistantAttachmentLimits, so a change of the size limits needs a change of the wording
        // too.
        return TobrinTexts::format("chat.attachments.tooLarge %@", {rejection.filename});
    }
    if (std::holds_alternative<Rejection::Type>(rejection.reason.value)) {
        return TobrinTexts::format("chat.attachments.unsupported %@", {rejection.filename});
    }
    // Here the number does come from the limit, so text and limit stay together. The cast gives
    // the argument the exact integer type that append() asks for.
    return TobrinTexts::format("chat.attachments.tooMany %lld",
                               {static_cast<std::int64_t>(AssistantAttachmentLimits::maxCount)});
}

std::string refDisplayLabel(const AssistantContextRefData& ref) {
    // Trimming serves the test alone. The label is returned as it came, so " Rome " keeps its
    // spaces, while a label of nothing but white space falls through to the name of the kind.
    if (!trimWhiteSpaceAndNewlines(ref.label).empty()) {
        return ref.label;
    }
    // The key is put together at run time, so a search for the full key does not find this use. A
    // raw value of "album" gives "chat.entity.kind.album" and so "Journey". A kind needs an entry
    // under this prefix, or its key is shown. The temporary key lives until text() has made its
    // copy.
    return TobrinTexts::text("chat.entity.kind." + std::string(rawValue(ref.kind)));
}

// Makes the line in two steps: first the name, then the wording around it. A chip's phrase already
// covers running, done and failed. For the other layouts the state shows in the text just on
// failure: with the key "chat.tool.editImage" the line is "Image edit failed" after a failure and
// "Image edit" otherwise.
std::string toolStepText(const ChatToolPresentation& presentation) {
    const auto& label = presentation.label;
    // Only a key goes through the table. A verbatim text is taken as it is, so one that happens to
    // equal a key is not swapped for that key's text.
    std::string name =
        label.kind == ChatToolPresentation::Label::Case::key ? TobrinTexts::text(label.text) : label.text;
    // The phrase's raw value is itself a key with one "%@" that takes the name. A finished lookup
    // chip with the key "chat.lookup.listAlbums" gives the name "your journeys" and the line
    // "Checked your journeys".
    if (const auto phrase = presentation.phrase()) {
        return TobrinTexts::format(phrase->rawValue(), {std::move(name)});
    }
    // isFailed() is true for the failed status alone. A denied call with one of these layouts
    // therefore keeps its plain name, and its denial shows through the step's state, which
    // stepState in the reply blocks sets to failed.
    return presentation.isFailed() ? TobrinTexts::format("chat.tool.failed %@", {std::move(name)}) : name;
}

} // namespace korvane
