/*
 * Works out what the shell shows as plain functions of their arguments: window titles, notice
 * texts, the root phase and the sidebar's rows. No state is kept here, so the same input gives the
 * same answer, and only applySidebarChoice acts on anything, namely the controller. For the
 * sidebar, sidebarChatRows builds the chat part, which sidebarRows sets below the fixed rows. A
 * chosen node goes through sidebarChoice to a decision that applySidebarChoice carries out, while
 * wantedSidebarNode leads back from the current selection to its node.
 */
#include "KorvaneApp/Shell/ShellRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace korvane {

// The match is case-sensitive, hence two passes that each keep their capitals: "On This Mac"
// becomes "On This Computer". Other spellings pass through unchanged.
QString thisComputerWording(QString text) {
    text.replace(QStringLiteral("This Mac"), QStringLiteral("This Computer"));
    text.replace(QStringLiteral("this Mac"), QStringLiteral("this computer"));
    return text;
}

WindowTitleState windowTitleState(const WindowTitleInput& input) {
    WindowTitleState out;
    if (!input.ready || !input.signedIn) {
        out.title = QStringLiteral("Korvane");
    } else {
        out.toolbarVisible = true;
        // A screen title that is set wins even when it is empty, since only its presence is
        // tested. The item's title is passed with its length, so it needs no terminating null.
        out.title = input.screenTitle ? *input.screenTitle
                                      : QString::fromUtf8(title(input.selection).data(),
                                                          qsizetype(title(input.selection).size()));
    }
    // Signing in plays no part here: once ready, an environment other than "default" takes the
    // subtitle's place even on the sign-in screen, ahead of the screen's own subtitle.
    if (input.ready && input.environmentName != "default") {
        out.subtitle = QString::fromStdString(input.environmentName);
    } else {
        out.subtitle = input.screenSubtitle.value_or(QString());
    }
    // Rewording comes last so that it covers whichever source the texts came from.
    out.title = thisComputerWording(out.title);
    out.subtitle = thisComputerWording(out.subtitle);
    return out;
}

QString desktopWindowName(const QString& title) {
    const QString application = QStringLiteral("Korvane");
    // "Library" gives "Library — Korvane"; without this test the signed-out title would name the
    // application twice.
    if (title.isEmpty() || title == application) {
        return application;
    }
    return title + QStringLiteral(" \u2014 ") + application;
}

QString noticeAlertMessage(ErrorCenterScope scope) {
    switch (scope) {
    case ErrorCenterScope::auth:
        return QStringLiteral("Sign-in needs attention");
    case ErrorCenterScope::data:
        return QStringLiteral("Korvane could not load data");
    case ErrorCenterScope::uploads:
        return QStringLiteral("Upload needs attention");
    case ErrorCenterScope::config:
        return QStringLiteral("Configuration needs attention");
    case ErrorCenterScope::updates:
        return QStringLiteral("Update needs attention");
    case ErrorCenterScope::localCatalog:
        return QStringLiteral("Local photos need attention");
    // Naming these scopes instead of writing a default lets a compiler warn when a new scope has
    // no case.
    case ErrorCenterScope::startup:
    case ErrorCenterScope::camera:
    case ErrorCenterScope::logs:
    case ErrorCenterScope::app:
        break;
    }
    return QStringLiteral("Korvane needs attention");
}

// Joins the parts with a blank line between them. An absent detail or trace ID is never added to
// the list, so it leaves no gap.
QString noticeAlertText(const ErrorCenter::Notice& notice) {
    QStringList parts;
    parts << QString::fromStdString(notice.message);
    if (notice.detail) {
        parts << QString::fromStdString(*notice.detail);
    }
    if (notice.traceID) {
        parts << QStringLiteral("Trace ID: ") + QString::fromStdString(*notice.traceID);
    }
    return thisComputerWording(parts.join(QStringLiteral("\n\n")));
}

// Shortens a path in the message to its file name and returns the full path beside it. "Cannot
// read /home/a b/config.json: bad value" becomes "Cannot read config.json: bad value" with the
// path "/home/a b/config.json". Without such a path the message comes back whole and the path is
// empty.
RecoveryMessage recoveryMessage(const std::string& message) {
    // The home's files are named by absolute paths: from the first "/" that starts a word to the
    // end of the word after the last "/" of the first line (a folder may have spaces in its
    // name, a file name of the home never has).
    const std::size_t lineEnd = std::min(message.find('\n'), message.size());
    std::size_t start = std::string::npos;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        // A slash inside a word, as in "and/or", does not start a path.
        if (message[i] == '/' && (i == 0 || message[i - 1] == ' ')) {
            start = i;
            break;
        }
    }
    if (start == std::string::npos) {
        return {message, std::nullopt};
    }
    // A start was found, so lineEnd is at least 1 and this search finds that slash or a later one.
    const std::size_t lastSlash = message.rfind('/', lineEnd - 1);
    std::size_t end = std::min(message.find(' ', lastSlash), lineEnd);
    // Punctuation after it belongs to the sentence.
    while (end > lastSlash + 1 && std::string_view(":,;.").find(message[end - 1]) != std::string_view::npos) {
        // Only trailing marks go, so the dot within "config.json" stays.
        --end;
    }
    std::string path = message.substr(start, end - start);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.empty()) {
        return {message, std::nullopt}; // a folder, not one of the home's files
    }
    // The name is a separate copy, so moving the path out leaves the text intact.
    return {message.substr(0, start) + name + message.substr(end), std::move(path)};
}

// Startup decides first, and the sign-in status counts only once startup is ready. While landing
// is true, an authenticated user still sees the booting phase instead of the main one.
RootPhase wantedPhase(const AppController::Startup& startup, std::optional<SignInService::Status> status,
                      bool landing) {
    using Kind = AppController::Startup::Kind;
    switch (startup.kind) {
    case Kind::starting:
        return {RootPhase::Kind::booting, startingText, false};
    case Kind::failed:
        return {RootPhase::Kind::failed, startup.message, startup.canOpenConfig};
    case Kind::ready:
        break;
    }
    // A missing status counts as loading; past this test it can be dereferenced.
    if (!status || *status == SignInService::Status::loading) {
        return {RootPhase::Kind::booting, openingLibraryText, false};
    }
    if (*status == SignInService::Status::authenticated) {
        return landing ? RootPhase{RootPhase::Kind::booting, openingLibraryText, false}
                       : RootPhase{RootPhase::Kind::main, {}, false};
    }
    return {RootPhase::Kind::signIn, {}, false};
}

std::vector<SidebarNode> sidebarChatRows(const SidebarChatsModel& chats, const std::string& filter,
                                         SidebarChatsModel::Date now, const Text::TimeZone& calendar) {
    std::vector<SidebarNode> rows;
    for (const auto& group : chats.groups(filter, now, calendar)) {
        rows.push_back(SidebarNode::chatGroup(group.title));
        for (const auto& entry : group.entries) {
            rows.push_back(SidebarNode::chat(entry.id));
        }
    }
    // The row for loading more appears only in the unfiltered list, and then after the last group.
    if (chats.canLoadMore() && filter.empty()) {
        rows.push_back(SidebarNode::loadMore());
    }
    return rows;
}

// Five items, a section, three items and a section come first, so chat rows start at index 10 and
// their number never shifts the fixed rows.
std::vector<SidebarNode> sidebarRows(const std::vector<SidebarNode>& chatRows) {
    std::vector<SidebarNode> rows;
    for (SidebarItem item : {SidebarItem::tobrin, SidebarItem::library, SidebarItem::journeys,
                             SidebarItem::videos, SidebarItem::spots}) {
        rows.push_back(SidebarNode::ofItem(item));
    }
    rows.push_back(SidebarNode::section(thisComputerSection));
    for (SidebarItem item : {SidebarItem::upload, SidebarItem::localPhotos, SidebarItem::camera}) {
        rows.push_back(SidebarNode::ofItem(item));
    }
    rows.push_back(SidebarNode::section(chatsSection));
    rows.insert(rows.end(), chatRows.begin(), chatRows.end());
    return rows;
}

SidebarNode wantedSidebarNode(SidebarItem selection, const std::optional<std::string>& openChatID) {
    // An open chat matters only under this item; with another one selected, that item's own row is
    // wanted.
    if (selection == SidebarItem::tobrin && openChatID) {
        return SidebarNode::chat(*openChatID);
    }
    return SidebarNode::ofItem(selection);
}

bool sidebarNodeSelectable(const SidebarNode& node) {
    return node.kind == SidebarNode::Kind::item || node.kind == SidebarNode::Kind::chat;
}

int sidebarRowHeight(const SidebarNode& node) {
    switch (node.kind) {
    case SidebarNode::Kind::section:
        return 30;
    case SidebarNode::Kind::chatGroup:
        return 26;
    default:
        return 28;
    }
}

// Null means either that the node is not a chat or that no entry has its id, so callers must test
// the result.
const SidebarChatsModel::Entry* sidebarChatEntry(const SidebarChatsModel& chats, const SidebarNode& node) {
    if (node.kind != SidebarNode::Kind::chat) {
        return nullptr;
    }
    for (const auto& entry : chats.entries()) {
        if (entry.id == node.text) {
            return &entry;
        }
    }
    return nullptr;
}

std::string sidebarChatTitle(const SidebarChatsModel& chats, const std::string& id) {
    const auto* entry = sidebarChatEntry(chats, SidebarNode::chat(id));
    if (!entry) {
        return untitledChatText;
    }
    const QString trimmed = QString::fromStdString(entry->title).trimmed();
    // A title of spaces alone counts as untitled, like a chat that is not found.
    return trimmed.isEmpty() ? std::string(untitledChatText) : trimmed.toStdString();
}

SidebarChoice sidebarChoice(const SidebarNode& node, SidebarItem selection) {
    if (node.kind == SidebarNode::Kind::chat) {
        return {SidebarChoice::Kind::openChat, node.text, {}};
    }
    if (node.kind != SidebarNode::Kind::item) {
        return {};
    }
    // Tested before the comparison with the selection, so choosing this item again still opens a
    // chat, with no id.
    if (node.item == SidebarItem::tobrin) {
        return {SidebarChoice::Kind::openChat, std::nullopt, {}};
    }
    if (node.item == selection) {
        return {};
    }
    return {SidebarChoice::Kind::select, std::nullopt, node.item};
}

// Answers for the case where sidebarChoice does nothing because the item is already selected.
std::optional<SidebarItem> sidebarReselection(const SidebarNode& node, SidebarItem selection) {
    if (node.kind != SidebarNode::Kind::item || node.item == SidebarItem::tobrin || node.item != selection) {
        return std::nullopt;
    }
    return node.item;
}

void applySidebarChoice(const SidebarChoice& choice, AppController& app) {
    switch (choice.kind) {
    case SidebarChoice::Kind::openChat:
        app.openChat(choice.chatID);
        break;
    case SidebarChoice::Kind::select:
        app.setSelection(choice.item);
        break;
    case SidebarChoice::Kind::nothing:
        break;
    }
}

} // namespace korvane
