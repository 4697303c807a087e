#pragma once

#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Runtime/SidebarItem.h"
#include "KorvaneApp/SignIn/SignInService.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The main window's rules without any widget: its title and toolbar, its phases, the texts of
// its notices, the sidebar's rows and what a click on them means, and the account's storage
// line. The widgets of this folder only bind these to the models.
namespace korvane {

// Names that only make sense on the other desktop read as this computer's here.
QString thisComputerWording(QString text);

// What the window shows in its title row.
struct WindowTitleState {
    QString title;
    QString subtitle;
    bool toolbarVisible = false;

    bool operator==(const WindowTitleState&) const = default;
};

struct WindowTitleInput {
    bool ready = false;
    bool signedIn = false;
    SidebarItem selection = SidebarItem::tobrin;
    // What the shown screen says of itself; none when it says nothing.
    std::optional<QString> screenTitle;
    std::optional<QString> screenSubtitle;
    std::string environmentName = "default";
};

// "Korvane" and no toolbar until a user is signed in to a ready run; then the screen's title (or
// its item's), and as subtitle a non-default environment's name over the screen's own.
WindowTitleState windowTitleState(const WindowTitleInput& input);

// The window's name on the desktop: the title followed by the application's name ("Tobrin —
// Korvane"), or the application's name alone. The X11 platform would add the name to one of
// the window's two names only, the one window lists and task bars of other desktops never read.
QString desktopWindowName(const QString& title);

// The alert of a notice: its message by scope, and the message, detail and trace id apart by
// empty lines.
QString noticeAlertMessage(ErrorCenterScope scope);
QString noticeAlertText(const ErrorCenter::Notice& notice);

// The window's content by the start-up state and the sign-in status.
struct RootPhase {
    enum class Kind { booting, failed, signIn, main };
    Kind kind = Kind::booting;
    // The boot line, or the failure's message.
    std::string text;
    bool canOpenConfig = false;

    bool operator==(const RootPhase&) const = default;
};

// The failure's message as the recovery screen shows it: the reason first, whole, with the file
// it is about named by its file name, and that file's full path on a line of its own below,
// which the screen shortens in its middle. A long path can then never push the reason out of
// sight. A message that names no path is the reason alone.
struct RecoveryMessage {
    std::string reason;
    std::optional<std::string> path;

    bool operator==(const RecoveryMessage&) const = default;
};
RecoveryMessage recoveryMessage(const std::string& message);

inline constexpr const char* startingText = "Starting Korvane";
inline constexpr const char* openingLibraryText = "Opening your library";

// `status` is read only while the start-up is ready; `landing`, the account's first screen still
// being chosen, only once signed in: the start screen stays until the chosen one can show.
RootPhase wantedPhase(const AppController::Startup& startup, std::optional<SignInService::Status> status,
                      bool landing = false);

// One row of the sidebar's outline, found again by value.
struct SidebarNode {
    enum class Kind { section, item, chatGroup, chat, loadMore };
    Kind kind = Kind::item;
    // The section's or date group's title, or the chat's identifier.
    std::string text;
    SidebarItem item = SidebarItem::tobrin;

    static SidebarNode section(std::string title) { return {Kind::section, std::move(title), {}}; }
    static SidebarNode ofItem(SidebarItem item) { return {Kind::item, {}, item}; }
    static SidebarNode chatGroup(std::string title) { return {Kind::chatGroup, std::move(title), {}}; }
    static SidebarNode chat(std::string id) { return {Kind::chat, std::move(id), {}}; }
    static SidebarNode loadMore() { return {Kind::loadMore, {}, {}}; }

    bool operator==(const SidebarNode&) const = default;
};

inline constexpr const char* thisComputerSection = "This Computer";
inline constexpr const char* chatsSection = "Chats";
inline constexpr const char* showMoreText = "Show More";
inline constexpr const char* untitledChatText = "New chat";

// The chats under their date headers for the search text as typed, then "Show More" when older
// chats can be fetched and nothing is typed (spaces count as typed).
std::vector<SidebarNode> sidebarChatRows(const SidebarChatsModel& chats, const std::string& filter,
                                         SidebarChatsModel::Date now, const Text::TimeZone& calendar);
// Every row top to bottom: the main screens, the computer's group and the chats' group with their
// children (both groups always open).
std::vector<SidebarNode> sidebarRows(const std::vector<SidebarNode>& chatRows);
// The row the outline shows selected: the open chat's while the assistant is selected and a chat
// is open, else the selected screen's.
SidebarNode wantedSidebarNode(SidebarItem selection, const std::optional<std::string>& openChatID);
// Screens and chats can be selected; headers and "Show More" never.
bool sidebarNodeSelectable(const SidebarNode& node);
// The row's height in points.
int sidebarRowHeight(const SidebarNode& node);
// The trimmed title of the chat, "New chat" when it has none or is gone.
std::string sidebarChatTitle(const SidebarChatsModel& chats, const std::string& id);
const SidebarChatsModel::Entry* sidebarChatEntry(const SidebarChatsModel& chats, const SidebarNode& node);

// What the user choosing a row asks of the application.
struct SidebarChoice {
    enum class Kind { nothing, openChat, select };
    Kind kind = Kind::nothing;
    // For openChat: none starts a new chat.
    std::optional<std::string> chatID;
    SidebarItem item = SidebarItem::tobrin;

    bool operator==(const SidebarChoice&) const = default;
};
// A chat opens it; the assistant's row always starts a new chat; another screen is selected when
// it is not already.
SidebarChoice sidebarChoice(const SidebarNode& node, SidebarItem selection);
// Applies the choice to the controller.
void applySidebarChoice(const SidebarChoice& choice, AppController& app);
// The screen whose selected row was clicked again, for it to go back to its start; none for the
// assistant's row (its new chat is the assistant's own) and for any other row.
std::optional<SidebarItem> sidebarReselection(const SidebarNode& node, SidebarItem selection);

} // namespace korvane
