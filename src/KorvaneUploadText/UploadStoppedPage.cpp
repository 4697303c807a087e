/*
 * Words a stopped upload by its reason: icon and headline, explanation, and the button that helps.
 * buildStoppedPage puts these together for a queue that has come to rest, adding file counts where
 * they help. stopHeadline, stopAction and stopDetail are separate because the pausing page uses
 * them too, when a stop arrives while files are still finishing.
 */
#include "KorvaneUploadText/UploadPageBuilders.h"
#include "KorvaneUploadText/UploadPresenterCounts.h"

#include <algorithm>

namespace korvane::UploadPresenter {

// The email reason leaves the switch and takes the last return, as it does in stopDetail. A new
// reason without a case of its own would therefore be shown as an unconfirmed email, so add it in
// each switch of this file.
StopHeadline stopHeadline(UploadStopReason reason) {
    switch (reason) {
    case UploadStopReason::network:
        return {Glyph::wifiOff, "Can\u2019t reach Korvane"};
    case UploadStopReason::server:
        return {Glyph::cloudOff, "Korvane\u2019s upload server has a problem"};
    case UploadStopReason::hostKey:
        return {Glyph::shieldAlert, "Stopped for your safety"};
    case UploadStopReason::credentials:
        return {Glyph::key, "Can\u2019t sign in to upload"};
    case UploadStopReason::busy:
        return {Glyph::clock, "Another app is uploading"};
    case UploadStopReason::emailUnconfirmed:
        break;
    }
    return {Glyph::mail, "Confirm your email to upload"};
}

// Callers may look at the returned id: the pausing page drops the action when it is tryAgain and
// ready files are blocked. A different id for a retry would slip past that test.
Action stopAction(UploadStopReason reason, const PresentOptions& options) {
    const Action tryAgain = detail::button(ActionID::tryAgain, "Try Again", true);
    switch (reason) {
    // No retry is offered for a server that failed to identify itself, whatever the options say.
    case UploadStopReason::hostKey:
        return detail::button(ActionID::getHelp, "Get Help", false);
    case UploadStopReason::credentials:
        // Once the user has been to the password page, trying again is what is left to do.
        return options.credentialsVisited
                   ? tryAgain
                   : detail::button(ActionID::managePasswords, "Manage Upload Passwords", false);
    case UploadStopReason::network:
    case UploadStopReason::server:
    case UploadStopReason::busy:
    case UploadStopReason::emailUnconfirmed:
        break;
    }
    return tryAgain;
}

// The explanation without file counts, made to be followed by another sentence; the pausing page
// appends what it is still waiting for. retryingWhenOnline matters only for network and server,
// where it replaces advice to the user with a promise to retry.
std::string stopDetail(UploadStopReason reason, bool retryingWhenOnline) {
    switch (reason) {
    case UploadStopReason::network:
        return retryingWhenOnline ? "Retrying when you\u2019re back online." : "Check your connection.";
    case UploadStopReason::server:
        // The way to the server was sound: nothing on this computer to check.
        return retryingWhenOnline ? "It didn\u2019t answer as expected. Retrying in a moment."
                                  : "It didn\u2019t answer as expected. Try again in a few minutes.";
    case UploadStopReason::hostKey:
        return "Korvane\u2019s upload server didn\u2019t identify itself as expected.";
    case UploadStopReason::credentials:
        return "Your upload password on this computer was refused or removed.";
    case UploadStopReason::busy:
        return "The Korvane command-line tool is using this account.";
    case UploadStopReason::emailUnconfirmed:
        break;
    }
    return "Korvane uploads once your email address is confirmed. Open the link we emailed you, then try "
           "again.";
}

void detail::buildStoppedPage(const PageContext& context, Presentation& page) {
    // The caller must make sure that state.stopped holds a value; it is read here without a check.
    const UploadStop& stop = *context.state.stopped;
    const StopHeadline headline = stopHeadline(stop.reason);
    page.glyph = headline.glyph;
    page.headline = headline.headline;
    page.short_ = headline.headline;
    // Clamped so the page can't show a negative count. With 12 files and 5 uploaded the text reads
    // "5 uploaded, 7 waiting".
    const int waiting = std::max(0, context.summary.files - context.summary.uploaded);
    const std::string counts = number(context.summary.uploaded, context.locale()) + " uploaded, " +
                               number(waiting, context.locale()) + " waiting";
    // The details are written out here rather than taken from stopDetail, since the counts fall at
    // the end of some sentences and in the middle of others. Wording changed here may need the
    // same change there. Only network and server show the counts; the other reasons spend the line
    // on what happened or what to do.
    switch (stop.reason) {
    case UploadStopReason::network:
        page.detail = stop.retryingWhenOnline ? "Retrying when you\u2019re back online \u00b7 " + counts
                                              : counts + ". Check your connection.";
        break;
    case UploadStopReason::server:
        page.detail = stop.retryingWhenOnline
                          ? "It didn\u2019t answer as expected. Retrying in a moment \u00b7 " + counts
                          : "It didn\u2019t answer as expected. " + counts + ". Try again in a few minutes.";
        break;
    case UploadStopReason::hostKey:
        page.detail = "Korvane\u2019s upload server didn\u2019t identify itself as expected. Nothing more "
                      "will be sent.";
        break;
    case UploadStopReason::credentials:
        page.detail = "Your upload password on this computer was refused or removed.";
        break;
    case UploadStopReason::busy:
        page.detail = "The Korvane command-line tool is using this account. Try again when it finishes.";
        break;
    case UploadStopReason::emailUnconfirmed:
        page.detail =
            "Korvane uploads once your email address is confirmed. Open the link we emailed you, then try "
            "again.";
        break;
    }
    page.bar = rateBar(Bar::Mode::muted, context.percent, context.state);
    page.primary = stopAction(stop.reason, context.options);
    // This reason gets two buttons: "Try Again" as the primary one for after confirming, and a
    // quiet one for a user who has no email to open.
    if (stop.reason == UploadStopReason::emailUnconfirmed) {
        page.quiet = button(ActionID::resendEmail, "Resend Email", false);
    }
    page.details = stop.detail;
    page.tone = Tone::warning;
    page.alert = true;
}

} // namespace korvane::UploadPresenter
