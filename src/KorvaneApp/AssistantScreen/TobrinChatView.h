#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QPointer>
#include <QRect>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QScrollArea;

namespace korvane {

class Label;
class PageDocumentView;
class SpinnerView;
class SurfaceView;
class TobrinColumn;
class TobrinComposerView;
class TobrinHomeView;
class TobrinNoticesView;
class TobrinPlanCard;
class TobrinStore;
class TobrinTranscriptColumn;

// What the chat pane needs of the window and the run around it.
struct TobrinChatHooks {
    // The application controller's way to a screen of a photo, journey, video or spot.
    std::function<void(ScreenRoute)> showRoute = [](ScreenRoute) {};
    // The service's web host (it may end in "/"); empty when it cannot be read.
    std::function<std::string()> webHost = [] { return std::string(); };
    // The signed-in user's slug, for pages of the user's own.
    std::function<std::optional<std::string>()> viewerSlug = [] { return std::nullopt; };
    // Opens a web or mail address in the system's default application.
    std::function<void(const QUrl&)> openURL;
};

// The conversation pane of the assistant screen: the home of a blank chat, or the transcript of
// the current chat with its notices and plan card, the composer and the disclaimer under it. It
// keeps one row view per message near the part in view while the message stays (a long chat has
// views only there), redraws at most once per 60 ms while a reply streams, follows the bottom while
// the user reads there and, elsewhere, keeps what the user reads in place as rows above it take
// their measured heights. The one host of the assistant's views: they reach the session and the
// window through it. GUI thread only.
class TobrinChatView final : public TobrinHost {
public:
    static constexpr std::chrono::milliseconds refreshInterval{60};
    static constexpr int transcriptSpacing = 28;
    static constexpr int footerSpacing = 12;
    static constexpr int columnWidth = 760;

    TobrinChatView(std::shared_ptr<TobrinStore> store, TobrinChatHooks hooks, QObject* parent = nullptr);
    ~TobrinChatView() override;

    // The pane's view, built on first use; its observations start with it.
    QWidget* view();
    // Asks the screen to show or hide the library pane.
    Event<> onToggleLibrary;

    // TobrinHost
    ChatSessionModel* session() override;
    bool signedIn() override;
    void openScreen(const ScreenRoute& route) override;
    void openWeb(const ChatLink& link) override;
    void openLink(const QUrl& url) override;
    void addContext(const AssistantContextRefData& ref) override;
    void attachFiles() override;
    void focusComposer() override;
    void toggleLibrary() override;

    // The parts, for the screen and for tests.
    std::optional<bool> showingHome() const { return showingHome_; }
    bool followsBottom() const { return follow_.follows(); }
    TobrinComposerView* composer() const { return composer_; }
    TobrinHomeView* home() const { return home_; }
    QWidget* conversation() const { return conversation_; }
    QScrollArea* scroll() const { return scroll_; }
    TobrinTranscriptColumn* transcript() const { return transcript_; }
    TobrinColumn* footer() const { return footer_; }
    TobrinNoticesView* notices() const { return notices_; }
    TobrinPlanCard* planCard() const { return planCard_; }
    SpinnerView* loading() const { return loading_; }
    Label* disclaimer() const { return disclaimer_; }
    // The attach panel while it is open.
    QFileDialog* attachPanel() const;
    // The row view shown under a key ("user:…", "reply:…", "awaiting"), or none (also for a row
    // too far from the part in view to have one).
    QWidget* rowView(const std::string& key) const;
    std::vector<std::string> rowKeys() const;
    // The rows last applied.
    const std::vector<TobrinTranscriptRow>& shownRows() const;
    // Deliveries of chosen files still running.
    std::size_t pendingTasks() const;

    // The user scrolled the transcript (also the clip's own moves, which are ignored).
    void scrolled();
    void scrollToBottomIfFollowing();
    // Lays the document out again and gives the rows near the part in view their views, keeping
    // the bottom in view while following it and what the user reads in place otherwise.
    void reflow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadView();
    void buildConversation();
    void refreshHome();
    void scheduleRowRefresh();
    void refreshRows();
    void refreshNotices();
    void refreshFooter();
    void layoutDocument();
    // The part of the transcript in view, in its coordinates; empty while it is not on show.
    QRect visibleTranscriptRect() const;
    // The part in view ends with the document.
    bool isAtBottom() const;
    QWidget* makeRowView(const TobrinTranscriptRow& row);
    void deliverFiles(const QStringList& files, std::weak_ptr<ChatSessionModel> session);

    std::shared_ptr<TobrinStore> store_;
    TobrinChatHooks hooks_;
    QPointer<SurfaceView> root_;
    TobrinComposerView* composer_ = nullptr;
    TobrinHomeView* home_ = nullptr;
    TobrinNoticesView* homeNotices_ = nullptr;
    QWidget* conversation_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageDocumentView* document_ = nullptr;
    QWidget* stack_ = nullptr;
    TobrinTranscriptColumn* transcript_ = nullptr;
    TobrinColumn* footer_ = nullptr;
    TobrinNoticesView* notices_ = nullptr;
    TobrinPlanCard* planCard_ = nullptr;
    // Holds the footer's views while the footer does not show them.
    QWidget* shelf_ = nullptr;
    SpinnerView* loading_ = nullptr;
    QWidget* composerSlot_ = nullptr;
    Label* disclaimer_ = nullptr;
    QPointer<QFileDialog> attachPanel_;
    TobrinTranscriptRules::FollowBottom follow_;
    // What the bottom was measured against when the pane last settled: following it, the pane
    // goes back to it only when the transcript changed below what the user reads or the part in
    // view changed size, never merely because the user's own scroll ran a layout (a wheel's step
    // is shorter than the distance within which following goes on).
    int settledDocumentHeight_ = -1;
    int settledViewportHeight_ = -1;
    // The view was at the very bottom then (or the user's own scroll left it there): it stays
    // there whatever the rows above it measure.
    bool settledAtBottom_ = true;
    // A new chat or a new message of the user's is to be shown from its bottom.
    bool bottomOwed_ = true;
    bool scrollingItself_ = false;
    bool reflowing_ = false;
    bool reflowAgain_ = false;
    Coalescer rowCoalescer_;
    std::vector<Observing> observers_;
    std::optional<bool> showingHome_;
    // The chat holds the deliveries of chosen files (they go on when the pane closes); watched
    // here for `pendingTasks`.
    std::vector<Task<void>> deliveries_;
    Lifetime lifetime_;
};

} // namespace korvane
