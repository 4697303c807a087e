#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/model/UploadHistoryGroup.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneUploadText/UploadEntries.h"
#include "KorvaneUploadText/UploadPresentation.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "Text/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the uploads screen needs to carry out a command on the page, a row or an earlier upload:
// the context menus, the questions asked before destructive commands, the titles of failure
// notices and the web addresses. The screen decides what each command does.
namespace korvane::UploadPresenter::Commands {

struct Prompt {
    std::string title;
    std::string detail;
    std::string confirm;
    std::string cancel;

    bool operator==(const Prompt&) const = default;
};

enum class RowCommand { retry, uploadAgain, cancel, reveal, open, copyError, remove };

struct MenuItem {
    RowCommand command = RowCommand::retry;
    std::string label;
    bool separatorBefore = false;

    bool operator==(const MenuItem&) const = default;
};

enum class EarlierCommand { uploadAgain, forget };

struct EarlierMenuItem {
    EarlierCommand command = EarlierCommand::forget;
    std::string label;
    bool separatorBefore = false;

    bool operator==(const EarlierMenuItem&) const = default;
};

inline constexpr std::string_view revealLabel = "Show in Files";
inline constexpr std::string_view usagePath = "/usage";
inline constexpr std::string_view credentialsPath = "/settings/credentials";
inline constexpr std::string_view guidePath = "/guides/desktop-client";
// Sending this much of a video or less is cancelled without asking.
inline constexpr std::int64_t cancelPromptBytes = 100'000'000;

inline constexpr std::string_view retryFailure = "Couldn’t retry these files";
inline constexpr std::string_view uploadAgainFailure = "Couldn’t upload these files again";
inline constexpr std::string_view concurrencyFailure = "Couldn’t change how many photos upload at a time";
inline constexpr std::string_view settingsFailure = "Couldn’t save your upload settings";
inline constexpr std::string_view autoStartNotice =
    "Korvane will start uploads after checking. Change this in Settings.";

// The built-in web site, used when the configuration names none.
const std::string& defaultWebHost();

std::string menuLabel(RowCommand command);

// The menu of one list row: its item, its status, whether it belongs to an earlier upload and
// whether the queue holds while files are still ready.
std::vector<MenuItem> rowMenu(const UploadItem& item, const RowStatus& status, bool earlier, bool holding,
                              const std::optional<std::string>& webHost,
                              const std::optional<std::string>& username);
std::vector<MenuItem> rowMenu(const UploadEntries::RowEntry& row, const std::optional<std::string>& webHost,
                              const std::optional<std::string>& username);
std::optional<RowCommand> actionCommand(const UploadEntries::RowEntry& row);
std::vector<EarlierMenuItem> earlierMenu(const UploadHistoryGroup& group, const Text::Locale& locale);
std::optional<RowCommand> actionCommand(const RowStatus& status);

std::optional<std::string> rowFailureTitle(RowCommand command, std::string_view fileName);
// "<title> — <detail>", or the title alone without a detail.
std::string withDetail(std::string_view title, const std::optional<std::string>& detail);

std::optional<Prompt> cancelVideoPrompt(const UploadItem& item);
std::optional<Prompt> removePrompt(const UploadItem& item);
bool asksBeforeRemove(const UploadItem& item);
bool canRemove(const UploadItem& item);
Prompt forgetEarlierPrompt(std::string_view label);
const Prompt& clearHistoryPrompt();

// The configured host (or the built-in one) without trailing slashes, then the path.
std::string webURL(const std::optional<std::string>& webHost, std::string_view path);
std::string userWebURL(const std::optional<std::string>& webHost, const std::optional<std::string>& username,
                       std::string_view suffix);
// The item's page in the user's library, once the service has given it an id.
std::optional<std::string> itemWebURL(const UploadItem& item, const std::optional<std::string>& webHost,
                                      const std::optional<std::string>& username);
// "host" or "host:port"; "the web" when the host is no usable address.
std::string webHostLabel(const std::optional<std::string>& webHost);
std::string manageStorageLabel(std::string_view hostLabel);

} // namespace korvane::UploadPresenter::Commands

namespace korvane::UploadPresenter {

// The title of the notice when a page action fails; none for actions that only open a page.
std::optional<std::string> failureTitle(ActionID action);
// "1 file was still sending, so it stays in the list."
std::string stillSendingNotice(std::int64_t count);

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::Commands::RowCommand> {
    using C = UploadPresenter::Commands::RowCommand;
    static constexpr std::array cases{
        std::pair{C::retry, std::string_view("retry")},
        std::pair{C::uploadAgain, std::string_view("upload-again")},
        std::pair{C::cancel, std::string_view("cancel")},
        std::pair{C::reveal, std::string_view("reveal")},
        std::pair{C::open, std::string_view("open")},
        std::pair{C::copyError, std::string_view("copy-error")},
        std::pair{C::remove, std::string_view("remove")},
    };
};

template <> struct RawValues<UploadPresenter::Commands::EarlierCommand> {
    using C = UploadPresenter::Commands::EarlierCommand;
    static constexpr std::array cases{
        std::pair{C::uploadAgain, std::string_view("again")},
        std::pair{C::forget, std::string_view("forget")},
    };
};

} // namespace korvane
