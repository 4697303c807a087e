#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinBlockView.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class Label;
class TobrinEntitiesView;

// A borderless button: a title in a font and a tint, with a symbol before or after it.
class TobrinPlainButton : public QAbstractButton {
public:
    TobrinPlainButton(const Font& font, DynamicColor tint, QWidget* parent = nullptr);

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    // The symbol's name and image; none shows the title alone.
    void setSymbol(std::optional<std::string> symbol, double pointSize, FontWeight weight);
    const std::optional<std::string>& symbol() const { return symbol_; }
    void setSymbolAfterTitle(bool after);
    void setTint(DynamicColor tint);
    const DynamicColor& tint() const { return tint_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Font font_;
    DynamicColor tint_;
    std::string title_;
    std::optional<std::string> symbol_;
    std::optional<Image> image_;
    bool after_ = false;
};

// A reply's markdown text; its links go to the host.
class TobrinTextBlockView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinTextBlockView(TobrinHostRef host, QWidget* parent = nullptr);
    void setBlock(const TobrinReplyBlock& block) override;

    TobrinTextView* textView() const { return text_; }
    const std::optional<std::string>& shown() const { return shown_; }
    int renders() const { return renders_; }

private:
    TobrinTextView* text_;
    std::optional<std::string> shown_;
    int renders_ = 0;
    Lifetime lifetime_;
};

// A run of tool steps, one line each with its state's mark.
class TobrinStepsView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinStepsView(QWidget* parent = nullptr);
    void setBlock(const TobrinReplyBlock& block) override;

    const std::vector<TobrinReplyBlock::Step>& steps() const { return steps_; }
    std::vector<Label*> rows() const;

private:
    TobrinColumn* column_;
    std::vector<TobrinReplyBlock::Step> steps_;
};

// The model's reasoning behind a toggle; closed until the user opens it, and open or closed it
// stays across the reply's updates.
class TobrinThinkingView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinThinkingView(QWidget* parent = nullptr);
    void setBlock(const TobrinReplyBlock& block) override;
    void flip();

    TobrinPlainButton* toggle() const { return toggle_; }
    Label* text() const { return text_; }
    bool isOpen() const { return open_; }
    bool showsText() const;

private:
    void arrange();

    TobrinPlainButton* toggle_;
    Label* text_;
    TobrinColumn* column_;
    bool open_ = false;
};

// The entities the steps found, as the entities view lays them out.
class TobrinEntitiesBlockView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinEntitiesBlockView(TobrinHostRef host, QWidget* parent = nullptr);
    void setBlock(const TobrinReplyBlock& block) override;
    TobrinEntitiesView* entities() const { return entities_; }

private:
    TobrinEntitiesView* entities_;
};

// The block views of one reply by block id: a view made the first time an id occurs is kept (and
// handed each new version of its block) while the id keeps occurring, whatever kind the block
// has by then; views of ids that are gone are deleted.
class TobrinBlockStack {
public:
    explicit TobrinBlockStack(TobrinHostRef host);

    // The views for `blocks`, in order, each handed its block.
    std::vector<QWidget*> apply(const std::vector<TobrinReplyBlock>& blocks);
    // The views that `apply` let go and that are no longer shown; deletes them.
    void release();
    QWidget* view(const std::string& id) const;
    const std::map<std::string, QPointer<QWidget>>& views() const { return views_; }

    // A new view for the block's kind.
    static QWidget* make(const TobrinReplyBlock& block, const TobrinHostRef& host);

private:
    TobrinHostRef host_;
    std::map<std::string, QPointer<QWidget>> views_;
    std::vector<QPointer<QWidget>> released_;
};

} // namespace korvane
