#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// The transcript's rows top down, `spacing` apart, as tall as all of them. Only the rows near the
// part in view have views: made as they come within a screen of it, handed every new version of
// their row, and let go once more than three screens away (unless the keyboard is in one, or the
// user started something in it that is still going), so that a chat of thousands of messages
// lays out, and asks for the pictures of, a few rows at a time. A row without a view stands in at
// the height its view last measured, or an estimate; what a view holds that its row does not (the
// reasoning the user opened) waits for the row's next view. GUI thread only.
class TobrinTranscriptColumn final : public QWidget {
public:
    // A new view for the row (a user's message, a reply or the waiting sign); the column parents,
    // places and hands it its rows.
    using MakeView = std::function<QWidget*(const TobrinTranscriptRow&)>;

    TobrinTranscriptColumn(int spacing, MakeView make, QWidget* parent = nullptr);

    // The rows to show, in order. A row whose key stays keeps its view (handed the row when it
    // changed); the views of keys that are gone are let go. Answers whether any row changed.
    bool setRows(std::vector<TobrinTranscriptRow> rows);
    const std::vector<TobrinTranscriptRow>& rows() const { return rows_; }
    std::vector<std::string> keys() const;

    // The part of the column in view, in the column's coordinates; an empty rect while the
    // transcript is not on show (views are then neither made nor let go).
    void setVisibleRect(const QRect& rect) { visible_ = rect; }
    const QRect& visibleRect() const { return visible_; }

    // Makes the views of the rows near the part in view, measures and places every view, and
    // lets go of those far from it. `shift` is how far the row at the top of the part in view
    // moved down (rows above it measured taller than their estimates, or shorter: negative), by
    // which the view must scroll to keep showing the same; `changed` whether any row's height did.
    struct Realised {
        bool changed = false;
        int shift = 0;
    };
    Realised realise();
    // Called when a row's view asked for another size on its own (its pictures came, its
    // reasoning was opened, its text was written): the owner realises the column again.
    Event<> onContentChanged;

    int contentHeight() const { return layout_.total(); }
    // The view of the row under `key`, or none (no such row, or none near the part in view).
    QWidget* rowView(const std::string& key) const;
    // The views there are, in row order.
    std::vector<QWidget*> liveRowViews() const;
    // Where the row under `key` stands in the column; an empty rect for no such row.
    QRect rowRect(const std::string& key) const;
    std::size_t rowCount() const { return rows_.size(); }
    // Views made so far, those let go since included.
    std::size_t viewsMade() const { return viewsMade_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot {
        std::string key;
        QPointer<QWidget> view;
        // The width the view last measured its height at; 0 for none yet.
        int measuredWidth = 0;
        // The view may want another height: measured again at the next realising.
        bool dirty = false;
    };

    QWidget* makeView(std::size_t row);
    void release(std::size_t row);
    // The view's height at the column's width, its layouts run first.
    int measure(QWidget* view) const;
    bool isPinned(const QWidget* view) const;
    void place(std::size_t row);

    MakeView make_;
    std::vector<TobrinTranscriptRow> rows_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t> index_;
    TobrinTranscriptRules::RowLayout layout_;
    // What views let go of held, by row key, for the row's next view.
    std::map<std::string, TobrinRowMemory> memories_;
    QRect visible_;
    std::size_t viewsMade_ = 0;
    bool realising_ = false;
};

} // namespace korvane
