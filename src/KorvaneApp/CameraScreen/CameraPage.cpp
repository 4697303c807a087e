/*
 * Lays out a scrolling page and builds the widgets pages put on it. The page holds two layers
 * pinned over each other: a scroll area whose document carries the column, and a host for a single
 * state view. Showing either layer hides the other, and the hidden column keeps its views. Width
 * and position of the column come from one rule, which the document's layout asks for afresh at
 * each pass. The free functions return widgets without a parent, to be handed to the page or to
 * another layout.
 */
#include "KorvaneApp/CameraScreen/CameraPage.h"

#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The document's one item, the column, placed by the page's column rule; the document's height
// follows the column's.
class ColumnLayout final : public QLayout {
public:
    // Keeps the page rather than its limit: `maxContentWidth` is virtual, and while the CameraPage
    // constructor runs it would still answer with the base value of 1100. Asked at layout time, it
    // gives the derived page's limit.
    ColumnLayout(QWidget* document, const CameraPage* page)
        : QLayout(document)
        , page_(page) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ColumnLayout() override { delete item_; }

    // A layout owns its items, so a second item replaces and frees the first. Only the layout item
    // goes; the widget it stood for belongs to its parent.
    void addItem(QLayoutItem* item) override {
        delete item_;
        item_ = item;
    }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int index) override {
        if (index != 0) {
            return nullptr;
        }
        // Ownership passes to the caller. Clearing the field keeps the destructor from deleting
        // the same item again, and makes `count` drop to 0.
        return std::exchange(item_, nullptr);
    }
    int count() const override { return item_ ? 1 : 0; }
    QSize sizeHint() const override { return {0, heightForWidth(0)}; }
    QSize minimumSize() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    // Must use the same column width as `setGeometry`, or wrapped text would be measured at one
    // width and placed at another. An empty layout still asks for the margins, 24 + 32 = 56.
    int heightForWidth(int width) const override {
        const int column = static_cast<int>(CameraPageColumn::in(width, page_->maxContentWidth()).width);
        int height = 0;
        if (item_) {
            height = item_->hasHeightForWidth() ? item_->heightForWidth(column) : item_->sizeHint().height();
        }
        return static_cast<int>(CameraPageColumn::top + CameraPageColumn::bottom) + height;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (!item_) {
            return;
        }
        const CameraPageColumn column = CameraPageColumn::in(rect.width(), page_->maxContentWidth());
        const int width = static_cast<int>(column.width);
        // The item gets its own height for this width, not the height of `rect`, so in a document
        // taller than its content the column stays at the top instead of stretching.
        const int height =
            item_->hasHeightForWidth() ? item_->heightForWidth(width) : item_->sizeHint().height();
        item_->setGeometry(
            QRect(rect.x() + static_cast<int>(column.x), rect.y() + CameraPageColumn::top, width, height));
    }

private:
    const CameraPage* page_;
    QLayoutItem* item_ = nullptr;
};

} // namespace

// A document 1000 wide with a limit of 1100 gives a column of 936 at x 32. One 1500 wide gives
// min(1100, 1436) = 1100 at x (1500 - 1100) / 2 = 200. One 40 wide would come out negative, so the
// width is held at 0 and x at 32.
CameraPageColumn CameraPageColumn::in(double documentWidth, double maxContentWidth) {
    const double width = std::max(0.0, std::min(maxContentWidth, documentWidth - 2 * side));
    return {std::max(side, (documentWidth - width) / 2), width};
}

CameraPage::CameraPage(QWidget* parent)
    : QWidget(parent)
    , document_(new QWidget())
    , stack_(new QWidget())
    , stateHost_(new QWidget()) {
    // A click on a bare part of the page gives it the keyboard focus, while the Tab key passes it
    // by.
    setFocusPolicy(Qt::ClickFocus);
    auto* stackLayout = new QVBoxLayout(stack_);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(static_cast<int>(CameraPageColumn::spacing));
    stackLayout->setAlignment(Qt::AlignTop);
    // `addWidget` makes `stack_` a child of the document, so the document has to be the layout's
    // widget before the stack is added.
    auto* column = new ColumnLayout(document_, this);
    column->addWidget(stack_);
    scroll_ = makePageScrollView(document_);
    // No ground of its own: the scroll area turns filling on for the widget it is given.
    scroll_->widget()->setAutoFillBackground(false);
    pinSubview(this, scroll_);
    pinSubview(this, stateHost_);
    stateHost_->hide();
}

CameraPage::~CameraPage() = default;

QVBoxLayout* CameraPage::stackLayout() const {
    return static_cast<QVBoxLayout*>(stack_->layout());
}

std::vector<QWidget*> CameraPage::arrangedViews() const {
    std::vector<QWidget*> views;
    for (int i = 0; i < stackLayout()->count(); ++i) {
        if (QWidget* view = stackLayout()->itemAt(i)->widget()) {
            views.push_back(view);
        }
    }
    return views;
}

// Safe to call with views that are already in the column: each is taken out and added again in the
// new order, so a page can rebuild some views and pass the others along unchanged.
void CameraPage::showContent(const std::vector<QWidget*>& views) {
    stateHost_->hide();
    scroll_->show();
    // `arrangedViews` returns a list of its own, so taking views out of the layout does not
    // disturb this loop. The new list goes along so that a view shown again is not retired.
    for (QWidget* old : arrangedViews()) {
        stackLayout()->removeWidget(old);
        retireCameraView(old, views);
    }
    for (QWidget* view : views) {
        stackLayout()->addWidget(view);
        view->show();
    }
}

// The scroll area is only hidden. Its views stay in the stack, and the next `showContent` finds
// them there to reuse or retire.
void CameraPage::showState(QWidget* view) {
    // Direct children only: the inner widgets of an old state view go with it and must not be
    // retired one by one.
    for (QWidget* old : stateHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        retireCameraView(old, {view});
    }
    centerSubview(stateHost_, view, CameraPageColumn::stateMaxWidth);
    view->show();
    stateHost_->show();
    stateHost_->raise();
    scroll_->hide();
}

std::string cameraStateLabel(const std::optional<std::string>& title,
                             const std::optional<std::string>& detail) {
    std::string label;
    for (const auto& part : {title, detail}) {
        if (!part) {
            continue;
        }
        // The separator depends on what has been written so far, not on the position: "No card"
        // and "Insert one" give "No card. Insert one", while a detail alone, or after an empty
        // title, stands without a leading ". ".
        if (!label.empty()) {
            label += ". ";
        }
        label += *part;
    }
    return label;
}

// Parts that are not given add no widget, so the spacing of 10 falls only between those present.
// The object names let the parts be found with `findChild`.
QWidget* makeCameraStateView(const std::optional<std::string>& symbol,
                             const std::optional<std::string>& title,
                             const std::optional<std::string>& detail, const std::vector<QWidget*>& actions,
                             bool loading) {
    auto* view = new QWidget();
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (loading) {
        auto* spinner = new SpinnerView(32, 7, 14, 2.4, 12);
        spinner->setObjectName("spinner");
        spinner->start();
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    if (symbol) {
        auto* icon = new ImageView();
        icon->setObjectName("symbol");
        icon->setImage(SymbolImage::named(*symbol, 30, FontWeight::regular()));
        icon->setTint(SystemColor::tertiaryLabel());
        // Rounded up, since a widget's size is whole and a fraction lost would cut the symbol's
        // edge.
        icon->setFixedSize(static_cast<int>(std::ceil(SymbolImage::side(30))),
                           static_cast<int>(std::ceil(SymbolImage::side(30))));
        layout->addWidget(icon, 0, Qt::AlignHCenter);
    }
    if (title) {
        auto* label =
            loading
                ? makeCameraTextLabel(*title, Brand::textStyleFont(TextStyle::body),
                                      SystemColor::secondaryLabel())
                : makeCameraTextLabel(*title, Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()),
                                      SystemColor::label());
        label->setObjectName("title");
        label->setAlignment(Label::Alignment::center);
        layout->addWidget(label);
    }
    if (detail) {
        auto* label = makeCameraTextLabel(*detail, Brand::textStyleFont(TextStyle::body),
                                          SystemColor::secondaryLabel());
        label->setObjectName("detail");
        label->setAlignment(Label::Alignment::center);
        layout->addWidget(label);
    }
    if (!actions.empty()) {
        auto* row = new QWidget();
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        for (QWidget* action : actions) {
            rowLayout->addWidget(action, 0, Qt::AlignVCenter);
        }
        layout->addWidget(row, 0, Qt::AlignHCenter);
    }
    // Captured by value below, because the label function is kept by the view and runs after this
    // function has returned.
    const std::string name = cameraStateLabel(title, detail);
    view->setAccessibleName(QString::fromStdString(name));
    Accessibility::setTraits(view, {.role = QAccessible::Grouping, .label = [name] { return name; }});
    return view;
}

QWidget* makeCameraPageHeader(const std::string& title, const std::optional<std::string>& subtitle,
                              const std::vector<QWidget*>& trailing) {
    auto* header = new QWidget();
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* titles = new QWidget();
    titles->setObjectName("titles");
    auto* titlesLayout = new QVBoxLayout(titles);
    titlesLayout->setContentsMargins(0, 0, 0, 0);
    titlesLayout->setSpacing(4);
    auto* titleLabel = new Label(title);
    titleLabel->setObjectName("title");
    titleLabel->setFont(Brand::font(preferredPointSize(TextStyle::largeTitle), FontWeight::semibold()));
    titleLabel->setTextColor(SystemColor::label());
    titleLabel->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    titleLabel->setMaximumNumberOfLines(1);
    titleLabel->setHorizontalCompressionResistance(250);
    Accessibility::setTraits(titleLabel, {.role = QAccessible::StaticText});
    titlesLayout->addWidget(titleLabel);
    if (subtitle) {
        auto* label = makeCameraTextLabel(*subtitle, Brand::textStyleFont(TextStyle::body),
                                          SystemColor::secondaryLabel());
        label->setObjectName("subtitle");
        label->setHorizontalCompressionResistance(250);
        label->setSelectable(true);
        titlesLayout->addWidget(label);
    }
    // The titles give way to the buttons.
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(titles, 1, Qt::AlignTop);

    auto* buttons = new QWidget();
    buttons->setObjectName("trailing");
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    for (QWidget* view : trailing) {
        buttonsLayout->addWidget(view, 0, Qt::AlignVCenter);
    }
    // With the titles' width ignored and the only stretch given to them, a narrow page shortens
    // the title first while the buttons keep their full size.
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    return header;
}

} // namespace korvane
