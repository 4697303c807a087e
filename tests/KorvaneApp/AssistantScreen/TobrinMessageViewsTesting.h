/*
 * Keeps transcript rows on screen for tests without the chat pane around them. An Observing runs
 * apply(), which turns the session's state into rows, finds or makes a view for each key and lays
 * the views out in a column inside the harness's own window. The fixture makes the harness after
 * its base class has set up the host and session, and drops it before they go, because the harness
 * merely borrows both. linkCentres() supplies the points at which a test can click the links of a
 * text view that is already laid out.
 */
#pragma once

// The transcript's rows as the chat pane keeps them, over a real session: one row view per row
// key, each handed its row again whenever the session's messages, live reply or waiting state
// change.
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// The host and session must outlive this object. views_ owns the row views, although they also sit
// in the column, so a view has to leave the column before the map lets it go.
class TranscriptHarness {
public:
    TranscriptHarness(TobrinHost& host, ChatSessionModel& session, int width = 720)
        : host_(&host)
        , session_(session) {
        window_.resize(width, 900);
        column_ = new TobrinColumn(16, &window_);
        column_->setGeometry(0, 0, width, 900);
        window_.show();
        // Observing is set up last because its callback needs the column and reads the window's
        // width.
        observing_ = std::make_unique<Observing>([this] { apply(); });
    }
    ~TranscriptHarness() {
        // Observing ends first, so that a late change cannot run apply() on views that are going
        // away. The column is emptied next, before the map deletes the views.
        observing_.reset();
        column_->replaceArrangedSubviews({});
        views_.clear();
    }

    // Recomputes the rows and hands each its row.
    void apply() {
        const auto rows = TobrinTranscriptRow::rows(session_.messages(), session_.liveMessage(),
                                                    session_.isAwaitingReply());
        // The new map is built beside the old one. Views whose key has no row this time stay
        // behind in views_ and are deleted when next is moved over it.
        std::map<std::string, std::unique_ptr<QWidget>> next;
        std::vector<QWidget*> order;
        for (const auto& row : rows) {
            const std::string key = row.id();
            std::unique_ptr<QWidget> view;
            // A known key keeps its view, which is how a reply stays in one view when it goes from
            // live to stored. Moving it out leaves a null entry in views_, so keys must be unique
            // within one pass.
            if (auto kept = views_.find(key); kept != views_.end()) {
                view = std::move(kept->second);
            } else if (std::holds_alternative<TobrinTranscriptRow::User>(row.value)) {
                view = std::make_unique<TobrinUserMessageView>(TobrinHostRef(host_));
            } else if (std::holds_alternative<TobrinTranscriptRow::Reply>(row.value)) {
                view = std::make_unique<TobrinReplyView>(TobrinHostRef(host_));
            } else {
                view = std::make_unique<TobrinAwaitingView>();
            }
            // New and kept views take the same path here. The reference cast throws if a view is
            // not a TobrinRowView.
            dynamic_cast<TobrinRowView&>(*view).update(row);
            order.push_back(view.get());
            next[key] = std::move(view);
        }
        // The column gets its new list before the old map is replaced, so dropped views leave the
        // layout before they are deleted.
        column_->replaceArrangedSubviews(order);
        views_ = std::move(next);
        column_->adjustSize();
        // adjustSize() may change the width, so it is set back to the window's. Events then run,
        // and callers can read geometry right after apply().
        column_->setFixedWidth(window_.width());
        QApplication::processEvents();
    }

    // Gives null for a key without a row, and the typed getters below also give null for a view of
    // another kind. A returned pointer holds until an apply() finds no row for its key.
    QWidget* view(const std::string& key) const {
        const auto found = views_.find(key);
        return found != views_.end() ? found->second.get() : nullptr;
    }
    TobrinUserMessageView* user(const std::string& id) const {
        return dynamic_cast<TobrinUserMessageView*>(view("user:" + id));
    }
    TobrinReplyView* reply(const std::string& id) const {
        return dynamic_cast<TobrinReplyView*>(view("reply:" + id));
    }
    TobrinAwaitingView* awaiting() const { return dynamic_cast<TobrinAwaitingView*>(view("awaiting")); }
    QWidget& window() { return window_; }
    TobrinColumn* column() const { return column_; }

private:
    TobrinHost* host_;
    ChatSessionModel& session_;
    QWidget window_;
    TobrinColumn* column_;
    std::map<std::string, std::unique_ptr<QWidget>> views_;
    std::unique_ptr<Observing> observing_;
};

// Where each link of a text view is drawn, in its viewport, with its target.
inline std::vector<std::pair<std::string, QPoint>> linkCentres(TobrinTextView& view) {
    std::vector<std::pair<std::string, QPoint>> links;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text in one format, so a link with a bold word inside it
            // gives several entries.
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor()) {
                continue;
            }
            QTextCursor cursor(view.document());
            // The cursor goes to the middle of the link's text: position 10 and length 5 give 10 +
            // 2 = 12.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            links.emplace_back(fragment.charFormat().anchorHref().toStdString(),
                               view.cursorRect(cursor).center());
        }
    }
    return links;
}

// The rows of a session whose turns the test plays.
struct TranscriptRowsTest : TobrinCardsSession {
    std::unique_ptr<TranscriptHarness> harness;

    void SetUp() override {
        TobrinCardsSession::SetUp();
        Brand::registerFonts(brandFontsFolder());
        // Pins the system appearance to light, so results do not depend on the machine's setting.
        Appearance::setSystem(AppearanceName::light);
        harness = std::make_unique<TranscriptHarness>(host, *session);
    }
    void TearDown() override {
        harness.reset();
        TobrinCardsSession::TearDown();
    }
};

} // namespace korvane::testing
