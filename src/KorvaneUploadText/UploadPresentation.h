#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneTransfer/status/UploadQueueView.h"

#include <optional>
#include <string>

// The composed status block that heads the uploads page, and its parts. Views map the
// vocabulary enumerations to colours and symbols by their raw values.
namespace korvane::UploadPresenter {

// The colour of the page block.
enum class Tone { accent, warning, quiet };

// The symbol of the page block.
enum class Glyph {
    arrowUp,
    check,
    alert,
    pause,
    hardDrive,
    cloudOff,
    wifiOff,
    shieldAlert,
    key,
    clock,
    mail,
    spinner
};

// What a button of the page does; the uploads page dispatches on it.
enum class ActionID {
    addFiles,
    addFolder,
    start,
    discard,
    viewLibrary,
    manageStorage,
    checkAgain,
    uploadPhotosOnly,
    pause,
    resume,
    pauseNow,
    tryAgain,
    retryFailed,
    uploadAgain,
    getHelp,
    managePasswords,
    autoStart,
    resendEmail,
    checkEmail,
    backUpCard,
};

// One button.
struct Action {
    ActionID id = ActionID::addFiles;
    std::string label;
    bool accent = false;
    bool disabled = false;
    std::optional<std::string> title;    // the help tag, when present
    std::optional<std::string> shortcut; // the key equivalent as menus show it (a Shortcuts text)

    // The help tag: the title, else "<label> (<shortcut>)" when there is a shortcut, else none.
    std::optional<std::string> tooltip() const;

    bool operator==(const Action&) const = default;
};

// The page's progress bar.
struct Bar {
    enum class Mode { none, indeterminate, value, muted };

    Mode mode = Mode::none;
    int value = 0; // filled part, per cent
    int tail = 0;  // a lighter segment after the value, per cent
    std::optional<std::string> title;

    // No bar: what every page starts from.
    static const Bar empty;

    bool operator==(const Bar&) const = default;
};
inline const Bar Bar::empty{};

// The composed status block. `short_` is the one-line summary compact surfaces (tray menu,
// island, badge) show.
struct Presentation {
    UploadQueueView view = UploadQueueView::empty;
    std::string eyebrow;
    std::string headline;
    std::string detail;
    std::optional<Action> detailLink;
    Tone tone = Tone::accent;
    Glyph glyph = Glyph::arrowUp;
    Bar bar;
    std::optional<Action> primary;
    std::optional<Action> quiet;
    std::optional<std::string> details; // the full error text behind "Details"
    bool alert = false;                 // a problem, announced assertively
    int percent = 0;
    std::string short_;
    int attention = 0;

    // The detail as spoken: followed by the link's label when there is a link.
    std::string spokenDetail() const;

    bool operator==(const Presentation&) const = default;
};

namespace Page {

// What assistive technology is told when the block changes; the page speaks only when the key
// differs from the last one spoken.
struct Announcement {
    std::string key;
    std::string text;
    bool alert = false;

    bool operator==(const Announcement&) const = default;
};

// The key changes once per ten per cent while uploading or pausing without a problem, and with
// the headline otherwise.
Announcement announcement(const Presentation& presentation);

} // namespace Page

} // namespace korvane::UploadPresenter

namespace korvane {

template <> struct RawValues<UploadPresenter::Tone> {
    using T = UploadPresenter::Tone;
    static constexpr std::array cases{
        std::pair{T::accent, std::string_view("accent")},
        std::pair{T::warning, std::string_view("warning")},
        std::pair{T::quiet, std::string_view("quiet")},
    };
};

template <> struct RawValues<UploadPresenter::Glyph> {
    using G = UploadPresenter::Glyph;
    static constexpr std::array cases{
        std::pair{G::arrowUp, std::string_view("arrow-up")},
        std::pair{G::check, std::string_view("check")},
        std::pair{G::alert, std::string_view("alert")},
        std::pair{G::pause, std::string_view("pause")},
        std::pair{G::hardDrive, std::string_view("hard-drive")},
        std::pair{G::cloudOff, std::string_view("cloud-off")},
        std::pair{G::wifiOff, std::string_view("wifi-off")},
        std::pair{G::shieldAlert, std::string_view("shield-alert")},
        std::pair{G::key, std::string_view("key")},
        std::pair{G::clock, std::string_view("clock")},
        std::pair{G::mail, std::string_view("mail")},
        std::pair{G::spinner, std::string_view("spinner")},
    };
};

template <> struct RawValues<UploadPresenter::ActionID> {
    using A = UploadPresenter::ActionID;
    static constexpr std::array cases{
        std::pair{A::addFiles, std::string_view("add-files")},
        std::pair{A::addFolder, std::string_view("add-folder")},
        std::pair{A::start, std::string_view("start")},
        std::pair{A::discard, std::string_view("discard")},
        std::pair{A::viewLibrary, std::string_view("view-library")},
        std::pair{A::manageStorage, std::string_view("manage-storage")},
        std::pair{A::checkAgain, std::string_view("check-again")},
        std::pair{A::uploadPhotosOnly, std::string_view("upload-photos-only")},
        std::pair{A::pause, std::string_view("pause")},
        std::pair{A::resume, std::string_view("resume")},
        std::pair{A::pauseNow, std::string_view("pause-now")},
        std::pair{A::tryAgain, std::string_view("try-again")},
        std::pair{A::retryFailed, std::string_view("retry-failed")},
        std::pair{A::uploadAgain, std::string_view("upload-again")},
        std::pair{A::getHelp, std::string_view("get-help")},
        std::pair{A::managePasswords, std::string_view("manage-passwords")},
        std::pair{A::autoStart, std::string_view("auto-start")},
        std::pair{A::resendEmail, std::string_view("resend-email")},
        std::pair{A::checkEmail, std::string_view("check-email")},
        std::pair{A::backUpCard, std::string_view("back-up-card")},
    };
};

template <> struct RawValues<UploadPresenter::Bar::Mode> {
    using M = UploadPresenter::Bar::Mode;
    static constexpr std::array cases{
        std::pair{M::none, std::string_view("none")},
        std::pair{M::indeterminate, std::string_view("indeterminate")},
        std::pair{M::value, std::string_view("value")},
        std::pair{M::muted, std::string_view("muted")},
    };
};

} // namespace korvane
