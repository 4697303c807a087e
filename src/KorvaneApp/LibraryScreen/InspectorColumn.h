#pragma once

#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"

#include <QEvent>
#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The scrolling column an inspector (the photo's, the video's) builds its blocks into, top to
// bottom, for one content at a time; none shows the empty state. Showing a content equal to the
// one shown costs nothing; any other builds the column again, keeping the scroll place for the
// same subject and going to the top for another. In a new appearance the column is built again
// once the change has gone through the whole window: a screen gives its window back its
// appearance as it hides, also while the window is being taken down, and a column rebuilt
// inside that would be built into a window that is going. Before the first content there is
// nothing of the host's to redraw. GUI thread only.
template <class Content, class Block> class InspectorColumn : public QWidget {
public:
    const std::optional<Content>& content() const { return content_; }
    // What the column holds now, for the inspector's hosts and tests.
    const std::vector<Block>& blocks() const { return blocks_; }
    QWidget* block(Block kind) const {
        for (const auto& [k, view] : blockViews_) {
            if (k == kind) {
                return view;
            }
        }
        return nullptr;
    }
    // The empty state while it shows.
    QWidget* emptyState() const { return empty_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    // How many times the column was built.
    int builds() const { return builds_; }

protected:
    InspectorColumn(std::string emptyTitle, std::string emptyMessage, QWidget* parent)
        : QWidget(parent)
        , scrollArea_(new QScrollArea(this))
        , document_(new InspectorDocumentView())
        , stack_(new QVBoxLayout(document_))
        , emptyTitle_(std::move(emptyTitle))
        , emptyMessage_(std::move(emptyMessage)) {
        placeInspectorColumn(this, scrollArea_, document_, stack_);
        AccessibilityTraits traits;
        traits.role = QAccessible::Grouping;
        Accessibility::setTraits(this, traits);
        setAccessibleName(QStringLiteral("Info"));
        showEmpty();
    }

    void present(std::optional<Content> content) {
        if (content == content_ && shown_) {
            return;
        }
        const std::optional<std::int64_t> before =
            content_ ? std::optional(subjectOf(*content_)) : std::nullopt;
        content_ = std::move(content);
        shown_ = true;
        const int scroll = scrollArea_->verticalScrollBar()->value();
        clearColumn();
        ++builds_;
        if (!content_) {
            showEmpty();
            return;
        }
        build();
        document_->adjustSize();
        scrollArea_->verticalScrollBar()->setValue(before && *before == subjectOf(*content_) ? scroll : 0);
    }
    // Puts the next block's view at the bottom of the column.
    void addBlock(Block kind, QWidget* view) {
        stack_->addWidget(view);
        view->QWidget::show();
        blocks_.push_back(kind);
        blockViews_.emplace_back(kind, view);
    }

    // The photo or the video a content is of.
    virtual std::int64_t subjectOf(const Content& content) const = 0;
    // Adds the blocks of `content()`.
    virtual void build() = 0;
    // The views made once, to take out of the column before it is cleared.
    virtual std::vector<QWidget*> keptViews() const { return {}; }

    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (Appearance::affects(event) && shown_ && !restylePending_) {
            restylePending_ = true;
            QTimer::singleShot(0, this, [this] {
                restylePending_ = false;
                if (!shown_) {
                    return;
                }
                shown_ = false;
                present(content_);
            });
        }
        return handled;
    }

    std::optional<Content> content_;

private:
    void clearColumn() {
        blocks_.clear();
        blockViews_.clear();
        empty_ = nullptr;
        // The views made once move out of the column before it goes.
        for (QWidget* kept : keptViews()) {
            if (kept) {
                kept->hide();
                kept->setParent(this);
            }
        }
        while (QLayoutItem* item = stack_->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                delete widget;
            }
            delete item;
        }
    }
    void showEmpty() {
        empty_ = new StateMessageView("info.circle", emptyTitle_, emptyMessage_);
        stack_->addSpacing(80);
        stack_->addWidget(empty_);
    }

    QScrollArea* scrollArea_;
    InspectorDocumentView* document_;
    QVBoxLayout* stack_;
    std::string emptyTitle_;
    std::string emptyMessage_;
    bool shown_ = false;
    bool restylePending_ = false;
    QWidget* empty_ = nullptr;
    std::vector<Block> blocks_;
    std::vector<std::pair<Block, QWidget*>> blockViews_;
    int builds_ = 0;
};

} // namespace korvane
