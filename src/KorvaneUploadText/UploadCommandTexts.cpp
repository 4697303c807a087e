/*
 * Decides which commands an upload row or an earlier upload offers, and words their labels,
 * prompts, failure messages and web addresses. Row menus are derived from the item, its status and
 * whether the row belongs to an earlier or held upload. Whether Open is listed depends on the
 * address builder, so the menu and the link rest on the same conditions. Nothing here carries a
 * command out: the functions return values or text for the caller to use.
 */
#include "KorvaneUploadText/UploadCommandTexts.h"

#include "KorvaneCore/json/IdentifierText.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadEarlierPresentation.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "KorvaneUploadText/UploadText.h"
#include "Networking/URLComponents.h"

namespace korvane::UploadPresenter::Commands {

namespace {

// Names in prompts are shortened to 24 units.
std::string promptName(std::string_view name) {
    return quotedName(name, 24);
}

// The missing mark alone isn't enough: the item must also have failed or been interrupted. A
// missing file in another state gets no extra retry from this.
bool isLost(const UploadItem& item) {
    return item.missing &&
           (item.status == UploadItemStatus::failed || item.status == UploadItemStatus::interrupted);
}

// An empty host is treated like an absent one, so a blank setting falls back to the default.
std::string hostOrDefault(const std::optional<std::string>& webHost) {
    return webHost && !webHost->empty() ? *webHost : defaultWebHost();
}

} // namespace

const std::string& defaultWebHost() {
    // Built on the first call and kept for the life of the program, which is why a reference can
    // be returned.
    static const std::string host = RuntimeConfiguration::Defaults::production().webHost;
    return host;
}

std::string menuLabel(RowCommand command) {
    switch (command) {
    case RowCommand::retry:
        return "Retry";
    case RowCommand::uploadAgain:
        return "Upload Again";
    case RowCommand::cancel:
        return "Cancel Upload";
    case RowCommand::reveal:
        return std::string(revealLabel);
    case RowCommand::open:
        return "Open in Korvane";
    case RowCommand::copyError:
        return "Copy Error";
    case RowCommand::remove:
        return "Remove from List";
    }
    return {};
}

// Commands are gathered in three groups, sending, looking at the file, and removing, and flattened
// at the end. Conditions are tested one by one, so a group may hold several commands or none.
std::vector<MenuItem> rowMenu(const UploadItem& item, const RowStatus& status, bool earlier, bool holding,
                              const std::optional<std::string>& webHost,
                              const std::optional<std::string>& username) {
    const std::optional<RowActionID> action = status.action ? std::optional(status.action->id) : std::nullopt;
    const bool lost = isLost(item);
    std::vector<std::vector<RowCommand>> groups(3);
    // A lost file gets a retry even when its row shows no such action, but not while the upload is
    // held. In an earlier upload it gets Upload Again below instead, so being lost never adds
    // both.
    if (action == RowActionID::retry || (!earlier && !holding && lost)) {
        groups[0].push_back(RowCommand::retry);
    }
    if (action == RowActionID::uploadAgain || (earlier && lost)) {
        groups[0].push_back(RowCommand::uploadAgain);
    }
    // An earlier upload has nothing left to cancel, even if its item was recorded as queued or
    // uploading.
    if ((item.status == UploadItemStatus::queued || item.status == UploadItemStatus::uploading) && !earlier) {
        groups[0].push_back(RowCommand::cancel);
    }
    // A file whose failure says it is gone has nothing to show, even before a command has
    // looked for it and marked it missing.
    if (!item.missing && errorCause(item) != ErrorCause::missing) {
        groups[1].push_back(RowCommand::reveal);
    }
    if (itemWebURL(item, webHost, username)) {
        groups[1].push_back(RowCommand::open);
    }
    if (item.error && !item.error->empty()) {
        groups[1].push_back(RowCommand::copyError);
    }
    if (canRemove(item)) {
        groups[2].push_back(RowCommand::remove);
    }

    std::vector<MenuItem> menu;
    for (const std::vector<RowCommand>& group : groups) {
        // Read before the group is added, as the menu grows in the loop. The first item of a group
        // gets a separator only if something precedes it: with groups of 0, 2 and 1 items, only
        // the third item has one, and an empty group leaves no stray line.
        const bool separated = !menu.empty();
        for (std::size_t i = 0; i < group.size(); ++i) {
            menu.push_back(MenuItem{group[i], menuLabel(group[i]), separated && i == 0});
        }
    }
    return menu;
}

// The row's item and status pointers must both be set, as they are dereferenced here.
std::vector<MenuItem> rowMenu(const UploadEntries::RowEntry& row, const std::optional<std::string>& webHost,
                              const std::optional<std::string>& username) {
    return rowMenu(*row.item, *row.status, row.earlier, row.holding, webHost, username);
}

std::optional<RowCommand> actionCommand(const UploadEntries::RowEntry& row) {
    return actionCommand(*row.status);
}

std::vector<EarlierMenuItem> earlierMenu(const UploadHistoryGroup& group, const Text::Locale& locale) {
    std::vector<EarlierMenuItem> menu;
    if (group.attention > 0) {
        menu.push_back(
            EarlierMenuItem{EarlierCommand::uploadAgain, againLabel(group.attention, locale), false});
    }
    // The separator is needed only when Upload Again stands above it.
    menu.push_back(EarlierMenuItem{EarlierCommand::forget, "Remove from History", !menu.empty()});
    return menu;
}

std::optional<RowCommand> actionCommand(const RowStatus& status) {
    if (!status.action) {
        return std::nullopt;
    }
    switch (status.action->id) {
    case RowActionID::retry:
        return RowCommand::retry;
    case RowActionID::uploadAgain:
        return RowCommand::uploadAgain;
    case RowActionID::cancel:
        return RowCommand::cancel;
    }
    return std::nullopt;
}

// Gives none for Open, so a caller must be ready to have no title. Copying the error leaves out
// the file name, and the others shorten it to 40.
std::optional<std::string> rowFailureTitle(RowCommand command, std::string_view fileName) {
    const std::string name = UploadText::truncateMiddle(fileName, 40);
    switch (command) {
    case RowCommand::retry:
        return "Couldn’t retry " + name;
    case RowCommand::uploadAgain:
        return "Couldn’t upload " + name + " again";
    case RowCommand::cancel:
        return "Couldn’t cancel " + name;
    case RowCommand::reveal:
        return "Couldn’t show " + name;
    case RowCommand::open:
        return std::nullopt;
    case RowCommand::copyError:
        return "Couldn’t copy the error";
    case RowCommand::remove:
        return "Couldn’t remove " + name;
    }
    return std::nullopt;
}

std::string withDetail(std::string_view title, const std::optional<std::string>& detail) {
    if (detail && !detail->empty()) {
        return std::string(title) + " — " + *detail;
    }
    return std::string(title);
}

std::optional<Prompt> cancelVideoPrompt(const UploadItem& item) {
    // Asks only about a video that has sent more than the limit. One that has sent exactly that
    // amount is cancelled without a question.
    if (item.kind != UploadMediaKind::video || item.transferredBytes <= cancelPromptBytes) {
        return std::nullopt;
    }
    return Prompt{"Cancel " + promptName(item.name) + "?",
                  UploadText::bytes(item.transferredBytes) + " of " + UploadText::bytes(item.size) +
                      " is sent. If you retry it later, it starts over from the beginning.",
                  "Cancel Upload", "Cancel"};
}

std::optional<Prompt> removePrompt(const UploadItem& item) {
    // The prompt says the file hasn't uploaded and won't be, which wouldn't fit a finished or
    // skipped one. Those are removed without asking.
    if (item.status == UploadItemStatus::success || item.status == UploadItemStatus::skipped) {
        return std::nullopt;
    }
    return Prompt{"Remove " + promptName(item.name) + " from the list?",
                  "It hasn’t uploaded yet and won’t be. Nothing is deleted from your computer.",
                  "Remove from List", "Cancel"};
}

bool asksBeforeRemove(const UploadItem& item) {
    return removePrompt(item).has_value();
}

// A file being sent can't be removed, so its row menu offers Cancel and leaves Remove out.
bool canRemove(const UploadItem& item) {
    return item.status != UploadItemStatus::uploading;
}

Prompt forgetEarlierPrompt(std::string_view label) {
    return Prompt{
        "Remove " + promptName(label) + " from history?",
        "This forgets the list of its files on this computer. Your photos and videos stay in your library.",
        "Remove from History", "Cancel"};
}

const Prompt& clearHistoryPrompt() {
    static const Prompt prompt{"Clear upload history?",
                               "This removes the list of earlier uploads from this computer. Your photos and "
                               "videos stay in your library.",
                               "Clear History", "Cancel"};
    return prompt;
}

std::string webURL(const std::optional<std::string>& webHost, std::string_view path) {
    std::string base = hostOrDefault(webHost);
    // Strips all trailing slashes, so the path has to bring its own leading one. A host made up of
    // slashes alone ends up empty.
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + std::string(path);
}

std::string userWebURL(const std::optional<std::string>& webHost, const std::optional<std::string>& username,
                       std::string_view suffix) {
    // Without a user name the suffix is dropped and the site's front page is given.
    if (!username || username->empty()) {
        return webURL(webHost, "/");
    }
    // The name is encoded so that a slash or a space in it can't change the path. The suffix is
    // appended as it is and must already be fit for an address.
    return webURL(webHost, "/users/" + IdentifierText::uriComponentEncoded(*username) + std::string(suffix));
}

std::optional<std::string> itemWebURL(const UploadItem& item, const std::optional<std::string>& webHost,
                                      const std::optional<std::string>& username) {
    // Checked here although userWebURL copes with a missing name: its fallback would make Open
    // lead to the front page instead of the item.
    if (!username || username->empty()) {
        return std::nullopt;
    }
    if (item.kind == UploadMediaKind::photo) {
        if (!item.imageId) {
            return std::nullopt;
        }
        return userWebURL(webHost, username, "/images/" + std::to_string(*item.imageId));
    }
    if (!item.videoId) {
        return std::nullopt;
    }
    return userWebURL(webHost, username, "/videos/" + std::to_string(*item.videoId));
}

std::string webHostLabel(const std::optional<std::string>& webHost) {
    // Needs a scheme as well as a host, so a setting that parses without either is shown as "the
    // web". A port is kept: port 8443 appears after the host and a colon.
    std::optional<URLComponents> url = URLComponents::parse(hostOrDefault(webHost));
    if (!url || url->scheme.empty() || url->host.empty()) {
        return "the web";
    }
    return url->port ? url->host + ":" + std::to_string(*url->port) : url->host;
}

std::string manageStorageLabel(std::string_view hostLabel) {
    return "Manage storage on " + std::string(hostLabel);
}

} // namespace korvane::UploadPresenter::Commands

namespace korvane::UploadPresenter {

std::optional<std::string> failureTitle(ActionID action) {
    switch (action) {
    case ActionID::addFiles:
        return "Couldn’t add these files";
    case ActionID::addFolder:
        return "Couldn’t add this folder";
    case ActionID::start:
        return "Couldn’t start the upload";
    case ActionID::discard:
        return "Couldn’t remove these files";
    case ActionID::checkAgain:
        return "Couldn’t check again";
    case ActionID::uploadPhotosOnly:
        return "Couldn’t upload the photos";
    case ActionID::pause:
        return "Couldn’t pause the upload";
    case ActionID::resume:
        return "Couldn’t resume the upload";
    case ActionID::pauseNow:
        return "Couldn’t stop the video";
    case ActionID::tryAgain:
        return "Couldn’t try again";
    case ActionID::retryFailed:
        return "Couldn’t retry these files";
    case ActionID::uploadAgain:
        return "Couldn’t upload these files again";
    case ActionID::autoStart:
        return "Couldn’t turn on automatic uploads";
    case ActionID::backUpCard:
        return "Couldn’t add this card";
    // These actions have no failure title, so callers must handle none. They are listed by name
    // and there is no default, which lets a compiler that checks switches point out a newly added
    // action.
    case ActionID::viewLibrary:
    case ActionID::manageStorage:
    case ActionID::getHelp:
    case ActionID::managePasswords:
    case ActionID::resendEmail:
    case ActionID::checkEmail:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string stillSendingNotice(std::int64_t count) {
    // One file needs its own sentence because the verb and the pronoun change along with the noun.
    // Zero takes the plural form.
    if (count == 1) {
        return "1 file was still sending, so it stays in the list.";
    }
    return UploadText::count(count, "file", std::nullopt, UploadText::locale()) +
           " were still sending, so they stay in the list.";
}

} // namespace korvane::UploadPresenter
