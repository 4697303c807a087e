/*
 * Turns the upload queue into the tray's title, tooltip and menu as plain values. One presentation
 * of the page supplies the status text, the buttons and the percentage, and the queue's items add
 * a few rows for files being sent. Page actions are translated to tray commands before they enter
 * the menu, and those without a command are left out. The entries are appended in display order,
 * so moving a block moves it in the menu.
 */
#include "KorvaneUploadText/TrayMenuModel.h"

#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadStatusLines.h"
#include "KorvaneUploadText/UploadText.h"

#include <algorithm>

namespace korvane::TrayMenuModel {

namespace {

using UploadPresenter::ActionID;

// An action with no case here gives none, and the menu loop then drops its button without a trace.
// A new page action reaches the tray only once it has a case.
std::optional<CommandID> commandFor(ActionID action) {
    switch (action) {
    case ActionID::start:
        return CommandID::start;
    case ActionID::checkAgain:
        return CommandID::checkAgain;
    case ActionID::pause:
        return CommandID::pause;
    case ActionID::resume:
        return CommandID::resume;
    case ActionID::pauseNow:
        return CommandID::pauseNow;
    case ActionID::tryAgain:
        return CommandID::tryAgain;
    case ActionID::retryFailed:
        return CommandID::retryFailed;
    default:
        return std::nullopt;
    }
}

// Pause and resume share one accelerator, as one key toggles between them. Commands without a case
// show no key.
std::optional<std::string> acceleratorFor(CommandID id) {
    switch (id) {
    case CommandID::start:
        return std::string(UploadPresenter::Shortcuts::start);
    case CommandID::pause:
    case CommandID::resume:
        return std::string(UploadPresenter::Shortcuts::pauseResume);
    case CommandID::retryFailed:
        return std::string(UploadPresenter::Shortcuts::retry);
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<int> concurrencyOptions(int current) {
    std::vector<int> options(UploadPresenter::Page::concurrencyChoices.begin(),
                             UploadPresenter::Page::concurrencyChoices.end());
    // A current value outside the fixed choices is added so that the menu can still show it as
    // chosen. The sort comes after this because the value is appended at the end: with choices 2,
    // 4, 8 and a current 3, the result is 2, 3, 4, 8.
    if (std::find(options.begin(), options.end(), current) == options.end()) {
        options.push_back(current);
    }
    std::sort(options.begin(), options.end());
    return options;
}

Model model(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
            const Text::Locale& locale, std::chrono::system_clock::time_point now,
            const Text::TimeZone& timeZone) {
    const UploadPresenter::Presentation page =
        UploadPresenter::present(state, review, UploadPresenter::compactOptions(now, timeZone, locale));
    Model out;
    const bool shown = page.view != UploadQueueView::empty;
    // The label is put in front only when the page isn't the empty one, so an idle tray doesn't
    // name an upload.
    if (state.label && !state.label->empty() && shown) {
        out.menu.emplace_back(Line{*state.label + ": " + page.short_});
    } else {
        out.menu.emplace_back(Line{page.short_});
    }
    if (shown && !page.detail.empty()) {
        out.menu.emplace_back(Line{page.detail});
    }
    int listed = 0;
    for (const UploadItem& item : state.items) {
        // Only uploading items count towards the limit, so files in other states ahead of them
        // don't use up the rows. The scan stops at the first item after the third row.
        if (listed == maxListedItems) {
            break;
        }
        if (item.status != UploadItemStatus::uploading) {
            continue;
        }
        ++listed;
        out.menu.emplace_back(Line{UploadText::truncateMiddle(item.name, 24) + " — " +
                                   UploadPresenter::rowStatus(item, false, false, false, false).label});
    }
    out.menu.emplace_back(Separator{});

    // The quiet button is listed before the primary one, and the retry action comes last. Each may
    // be absent.
    for (const std::optional<UploadPresenter::Action>& action :
         {page.quiet, page.primary, UploadPresenter::menuRetryAction(state, locale, now, timeZone)}) {
        if (!action) {
            continue;
        }
        std::optional<CommandID> id = commandFor(action->id);
        if (!id) {
            continue;
        }
        // A disabled action keeps its place in the menu but can't be chosen. Its key is shown only
        // when the page's own action has a shortcut.
        out.menu.emplace_back(Command{*id, action->label, !action->disabled,
                                      action->shortcut ? acceleratorFor(*id) : std::nullopt, action->title});
    }

    out.menu.emplace_back(Concurrency{"Photos at a Time", state.preferences.concurrency,
                                      concurrencyOptions(state.preferences.concurrency)});
    out.menu.emplace_back(Separator{});
    out.menu.emplace_back(Command{CommandID::addFolder, std::string(UploadPresenter::MenuTitles::addFolder),
                                  true, std::string(UploadPresenter::Shortcuts::addFolder), std::nullopt});
    out.menu.emplace_back(Command{CommandID::addFiles, std::string(UploadPresenter::MenuTitles::addFiles),
                                  true, std::string(UploadPresenter::Shortcuts::addFiles), std::nullopt});
    out.menu.emplace_back(Command{CommandID::open, "Open Upload", true, std::nullopt, std::nullopt});
    out.menu.emplace_back(Separator{});
    out.menu.emplace_back(Command{CommandID::quit, "Quit Korvane", true,
                                  std::string(UploadPresenter::Shortcuts::quit), std::nullopt});

    // In every other view the title stays empty, which means none is shown.
    if (page.view == UploadQueueView::uploading) {
        out.title = std::to_string(page.percent) + "%";
    }
    out.tooltip = "Korvane — " + page.short_;
    return out;
}

// Reads the clock and time zone at the moment of the call. Use the longer overload to present the
// queue at a chosen time.
Model model(const UploadQueueState& state, const std::optional<UploadReviewProgress>& review,
            const Text::Locale& locale) {
    return model(state, review, locale, std::chrono::system_clock::now(), Text::TimeZone::current());
}

} // namespace korvane::TrayMenuModel
