#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Profile/ProfileImaging.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/SingleQuery.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/CommandRouting.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace korvane {

class PageColumn;
class PageDocumentView;
class ProfileCardView;

// What the profile screen reaches outside itself.
struct ProfileScreenHooks {
    // The signed-in account, read under observation: the page follows it.
    std::function<std::optional<SignedInUser>()> user;
    // The profile's background refresh; a success reaches the page through `user`, a failure
    // shows the refresh notice.
    std::shared_ptr<SingleQuery<SignedInUser>> query;
    // Whether the screen is on screen: an account change refetches at once only then.
    std::function<void(bool)> setActive;
    // Opens the image picker for the signed-in account; nothing happens while it is unset.
    std::function<void(ProfileImageKind)> openPicker;
    // Told of the account a page is about to be built for (none: signed out), so that a picker
    // opened for another account closes before the page changes.
    std::function<void(const std::optional<SignedInUser>&)> accountShown;
};

// The notice over the card after the profile could not be refreshed, with "Try again".
class RefreshNotice final : public SurfaceView {
public:
    explicit RefreshNotice(std::function<void()> tryAgain, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

// The profile sidebar item's screen: the signed-in account's header, card and memory, rebuilt
// whole when the account or the refresh's outcome changes; only a title and a line while nobody
// is signed in. It refetches each time it comes on screen, when its window becomes active and on
// the Refresh command. GUI thread only.
class ProfileView final : public QWidget, public CommandResponder {
public:
    // What the page was last built from.
    struct Shown {
        std::optional<SignedInUser> user;
        bool refreshFailed = false;
        bool operator==(const Shown&) const = default;
    };
    // Whether a page built for `next` after `previous` announces the failed refresh: only when
    // the notice first shows.
    static bool announcesRefreshFailure(const std::optional<Shown>& previous, const Shown& next);

    explicit ProfileView(ProfileScreenHooks hooks, QWidget* parent = nullptr);

    const std::optional<Shown>& shown() const { return shown_; }
    PageColumn& column() const { return *column_; }
    // The card on the page, or none while signed out.
    ProfileCardView* card() const;
    RefreshNotice* notice() const;
    void openPicker(ProfileImageKind kind);
    void tryAgain();

    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void refetch();
    void updatePadding();

    ProfileScreenHooks hooks_;
    PageDocumentView* document_;
    std::unique_ptr<PageColumn> column_;
    std::optional<Shown> shown_;
    QPointer<ProfileCardView> card_;
    QPointer<RefreshNotice> notice_;
    QPointer<QWidget> watchedWindow_;
    // The subscriptions to the card of the page built last.
    std::unique_ptr<Lifetime> cardLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
