#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinBlockViews.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinReplyRules.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QVBoxLayout;

namespace korvane {

class Label;
class Observing;
class SpinnerView;
class SurfaceView;
class TobrinChipView;
class TobrinColumn;
class TobrinTextView;

// What a row's view holds that its row does not: the reasoning sections the user opened. The
// transcript keeps it while the row is too far from view to have a view, for the row's next one.
struct TobrinRowMemory {
    std::set<std::string> openThinking; // block ids
    bool operator==(const TobrinRowMemory&) const = default;
};

// A row of the transcript. The chat pane keeps one per row key while the row is near the part in
// view and hands it the row again every time the transcript changes, each streaming snapshot
// included; a view ignores rows of a kind it does not show and does nothing when the row is the
// one it shows.
class TobrinRowView {
public:
    virtual ~TobrinRowView() = default;
    virtual void update(const TobrinTranscriptRow& row) = 0;
    virtual TobrinRowMemory memory() const { return {}; }
    // What an earlier view of the row held; before the view's first update.
    virtual void recall(TobrinRowMemory memory) { (void)memory; }
    // Whether the user started something in the view that is still going (a picture's save), which
    // letting the view go would end.
    virtual bool isBusy() const { return false; }
};

// The user's message: a bubble at the trailing edge with the message's photos, files and other
// references above it.
class TobrinUserMessageView : public QWidget, public TobrinRowView {
public:
    explicit TobrinUserMessageView(TobrinHostRef host, QWidget* parent = nullptr);
    ~TobrinUserMessageView() override;

    using QWidget::update;
    void update(const TobrinTranscriptRow& row) override;

    const std::optional<AssistantUIMessage>& message() const { return message_; }
    const TobrinUserAttachments& attachments() const { return shown_; }
    QWidget* attachmentsView() const { return attachments_; }
    SurfaceView* bubble() const { return bubble_; }
    TobrinTextView* textView() const { return text_; }
    // The width the text is fitted to: its widest line, rounded up, plus 2.
    double fitWidth() const { return fitWidth_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestPhotoCards();
    void rebuildAttachments();
    void layOutBubble();

    TobrinHostRef host_;
    QWidget* attachments_;
    QVBoxLayout* attachmentsLayout_;
    SurfaceView* bubble_;
    TobrinTextView* text_;
    std::optional<AssistantUIMessage> message_;
    TobrinUserAttachments shown_;
    double fitWidth_ = 2;
    std::unique_ptr<Observing> observing_;
    Lifetime lifetime_;
};

// The assistant's reply: the persona's header, the reply's blocks, and once it has finished the
// row that copies its text.
class TobrinReplyView : public QWidget, public TobrinRowView {
public:
    explicit TobrinReplyView(TobrinHostRef host, QWidget* parent = nullptr);
    ~TobrinReplyView() override;

    using QWidget::update;
    void update(const TobrinTranscriptRow& row) override;

    TobrinRowMemory memory() const override;
    void recall(TobrinRowMemory memory) override;
    bool isBusy() const override;

    // Puts the reply's markdown on the clipboard and shows a check mark on the copy button for a
    // moment.
    void copyText();

    const std::optional<AssistantUIMessage>& message() const { return message_; }
    bool isLive() const { return isLive_; }
    TobrinColumn* column() const { return column_; }
    QWidget* header() const { return header_; }
    TobrinChipView* planPill() const { return planPill_; }
    QWidget* actions() const { return actions_; }
    TobrinPlainButton* copyButton() const { return copyButton_; }
    bool showsCopied() const { return copied_; }
    const TobrinBlockStack& blocks() const { return blocks_; }
    // Whether every block of the message has its view; a reply of very many blocks gets them a
    // batch at a time, the window getting its events between batches.
    bool showsEveryBlock() const { return !moreBlocksAsked_; }
    static constexpr std::size_t newViewsPerStep = 8;

private:
    void showCopyGlyph(bool copied);
    void showBlocks();

    TobrinHostRef host_;
    TobrinColumn* column_;
    QWidget* header_;
    TobrinChipView* planPill_;
    QWidget* actions_;
    TobrinPlainButton* copyButton_;
    TobrinBlockStack blocks_;
    // Reasoning sections to open once their views are made.
    std::set<std::string> recalledOpen_;
    std::optional<AssistantUIMessage> message_;
    bool isLive_ = false;
    bool copied_ = false;
    bool moreBlocksAsked_ = false;
};

// The sign that a reply is on its way: the glyph, "Tobrin is thinking…" and a spinner that keeps
// still when the system asks for reduced motion.
class TobrinAwaitingView : public QWidget, public TobrinRowView {
public:
    explicit TobrinAwaitingView(QWidget* parent = nullptr);
    ~TobrinAwaitingView() override;

    using QWidget::update;
    void update(const TobrinTranscriptRow& row) override;

    Label* label() const { return label_; }
    SpinnerView* spinner() const { return spinner_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Label* label_;
    SpinnerView* spinner_;
};

} // namespace korvane
