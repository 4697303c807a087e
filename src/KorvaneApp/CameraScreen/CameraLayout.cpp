/*
 * Builds the rows, cards, grids and flows that camera pages are put together from, as widgets
 * whose Qt layouts do the sizing. Line breaking and grid filling are pure functions over sizes and
 * counts; the widgets feed them measurements and apply the frames or cell indexes that come back.
 * Containers adopt the views handed to them, and when their content is replaced the old views are
 * retired, while those that appear in the new list too are put back and shown again. Painted
 * grounds resolve their colours during painting, so an appearance change needs just a repaint.
 */
#include "KorvaneApp/CameraScreen/CameraLayout.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Hands back two things: the widget, which has no parent until a caller places it, and through
// `layout` its box layout, which the widget owns. Callers fill the layout and keep no reference to
// it.
QWidget* makeStack(Qt::Orientation orientation, double spacing, QBoxLayout** layout) {
    auto* stack = new QWidget();
    auto* box = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(stack))
                                            : static_cast<QBoxLayout*>(new QHBoxLayout(stack));
    box->setContentsMargins(0, 0, 0, 0);
    // Qt's box spacing is whole pixels, so a fraction is dropped: 2.5 becomes 2.
    box->setSpacing(static_cast<int>(spacing));
    *layout = box;
    return stack;
}

// The flow view's layout: items at their own size, in lines as wide as the view.
class FlowLayout final : public QLayout {
public:
    // Passing the view to QLayout installs this as the view's layout. The spacings are read from
    // the view at each pass, not copied here, so a changed spacing counts from the next layout
    // pass.
    explicit FlowLayout(CameraFlowView* view)
        : QLayout(view)
        , view_(view) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override {
        // A QLayout owns the items added to it. The widgets inside them belong to the parent
        // widget and are not touched.
        for (QLayoutItem* item : items_) {
            delete item;
        }
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    QLayoutItem* itemAt(int index) const override {
        // Qt walks a layout by counting up until it gets null, so an index past the end has to
        // give null instead of reading beyond the vector.
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) {
            return nullptr;
        }
        // The item passes to the caller, who must delete it; the destructor no longer sees it.
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    int count() const override { return static_cast<int>(items_.size()); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up so that a fractional last line is not cut: 40.2 becomes 41.
    int heightForWidth(int width) const override { return static_cast<int>(std::ceil(flow(width).height)); }
    // The height belongs to the width of the last setGeometry(). Before the first one that width
    // is 0, so each visible item with a width counts as a line of its own and the hint is tall.
    QSize sizeHint() const override { return {0, heightForWidth(geometry().width())}; }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override {
        // The base class stores the rectangle that sizeHint() reads back through geometry(), so
        // this comes before the hint can be asked for again.
        QLayout::setGeometry(rect);
        const CameraFlow placed = flow(rect.width());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            // `frames` has one entry per item in the same order. An entry is filled just for an
            // item that has a widget and is not hidden, which is why widget() can be used here
            // without a check.
            if (const auto& frame = placed.frames[i]) {
                items_[i]->widget()->setGeometry(frame->translated(rect.topLeft()).toRect());
            }
        }
        // Parents are told only of a changed height. Calling updateGeometry() on each pass would
        // request a new layout, which would end up here again.
        if (placed.height != height_) {
            height_ = placed.height;
            view_->updateGeometry();
        }
    }
    double height() const { return height_; }

private:
    CameraFlow flow(int width) const {
        std::vector<std::optional<QSizeF>> sizes;
        for (QLayoutItem* item : items_) {
            QWidget* widget = item->widget();
            // An empty size keeps the indexes in step with `items_`. isHidden() is used because
            // isVisible() would also be false for items whose window is not on screen yet, and
            // they would then get no place.
            if (!widget || widget->isHidden()) {
                sizes.emplace_back();
            } else {
                // An explicit minimum size wins over a smaller hint, so a widget given a fixed
                // size larger than its hint gets that size.
                sizes.emplace_back(QSizeF(widget->sizeHint().expandedTo(widget->minimumSize())));
            }
        }
        return CameraFlow::layout(sizes, width, view_->spacing, view_->rowSpacing);
    }

    CameraFlowView* view_;
    std::vector<QLayoutItem*> items_;
    double height_ = 0;
};

} // namespace

Label* makeCameraTextLabel(const std::string& text, const Font& font, const DynamicColor& color) {
    auto* label = new Label(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setMaximumNumberOfLines(0);
    // Wrapping at the width it is given rather than insisting on its one-line width.
    label->setHorizontalCompressionResistance(250);
    return label;
}

QWidget* makeCameraFlexibleSpace() {
    auto* space = new QWidget();
    space->setObjectName("flexibleSpace");
    // Expanding across lets the layout hand it spare width, while up and down it asks for no extra
    // height.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return space;
}

void retireCameraView(QWidget* view, const std::vector<QWidget*>& kept) {
    // Hiding comes first, as a widget without a parent would otherwise be a window of its own. The
    // hide is explicit, so a kept view stays hidden until it is shown again, which setRows() and
    // setItems() do after adding it.
    view->hide();
    view->setParent(nullptr);
    // A kept view now has no parent, and the caller has to place it again or own it.
    if (std::ranges::find(kept, view) == kept.end()) {
        view->deleteLater();
    }
}

void paintCameraBox(QWidget* view, double radius) {
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 0.5 wide pen, which keeps the whole stroke inside the widget: at a
    // width of 100 the outline runs from 0.25 to 99.75 and the ink from 0 to 100.
    const QRectF box = QRectF(view->rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(SystemColor::separator().resolve(view), 0.5));
    painter.setBrush(SystemColor::controlBackground().resolve(view));
    painter.drawRoundedRect(box, radius, radius);
}

void paintCameraPicture(QWidget* view, double radius, const QImage& image, const QRectF& place) {
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(view->rect()), radius, radius);
    painter.setClipPath(clip);
    // The black goes under the image, so whatever part of the view `place` leaves uncovered stays
    // black, and a null image leaves the bare panel.
    painter.fillRect(view->rect(), Qt::black);
    if (!image.isNull()) {
        painter.drawImage(place, image);
    }
}

// ---- rules ----

CameraFlow CameraFlow::layout(const std::vector<std::optional<QSizeF>>& sizes, double width, double spacing,
                              double rowSpacing) {
    // With width 100, both spacings 8 and items of 40x20, 40x30 and 30x20, the first two sit at x
    // 0 and 48. The third would reach 96 + 30 = 126, so it starts a line at y = 30 + 8 = 38, and
    // the height is 38 + 20 = 58.
    CameraFlow flow;
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    bool any = false;
    for (const auto& size : sizes) {
        if (!size) {
            // The hidden item still gets an entry, so that callers can match frames to items by
            // index.
            flow.frames.emplace_back();
            continue;
        }
        any = true;
        // The test on `x` keeps the first item of a line where it is, however wide. Without it an
        // item wider than the view would leave an empty line above itself.
        if (x > 0 && x + size->width() > width) {
            y += lineHeight + rowSpacing;
            x = 0;
            lineHeight = 0;
        }
        flow.frames.emplace_back(QRectF(x, y, std::min(size->width(), width), size->height()));
        lineHeight = std::max(lineHeight, size->height());
        // Advances by the uncut width. An item of 150 in a width of 100 is drawn 100 wide, yet
        // moves `x` to 158 at a spacing of 8, so the next item wraps.
        x += size->width() + spacing;
    }
    // The row spacing is added only when a line is started, so none trails after the last one.
    flow.height = any ? y + lineHeight : 0;
    return flow;
}

std::vector<std::vector<std::optional<std::size_t>>> cameraGridLines(std::size_t count, int columns) {
    // At least one column: a step of 0 would keep the loop below from ending. Five views in two
    // columns give {0, 1}, {2, 3} and {4, none}; a count of 0 gives no lines.
    const auto perLine = static_cast<std::size_t>(std::max(columns, 1));
    std::vector<std::vector<std::optional<std::size_t>>> lines;
    for (std::size_t start = 0; start < count; start += perLine) {
        auto& line = lines.emplace_back();
        for (std::size_t i = start; i < start + perLine; ++i) {
            line.push_back(i < count ? std::optional(i) : std::nullopt);
        }
    }
    return lines;
}

// ---- card ----

CameraCardView::CameraCardView(const std::vector<QWidget*>& rows, QMarginsF insets, QWidget* parent)
    : QWidget(parent)
    , stack_(new QWidget()) {
    // The layout has to be in place before setRows(), which reaches it through stackLayout().
    auto* layout = new QVBoxLayout(stack_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pinSubview(this, stack_, insets.top(), insets.left(), insets.bottom(), insets.right());
    setRows(rows);
}

QVBoxLayout* CameraCardView::stackLayout() const {
    // The constructor gives the stack a QVBoxLayout, and the cast relies on nothing replacing it.
    return static_cast<QVBoxLayout*>(stack_->layout());
}

void CameraCardView::setRows(const std::vector<QWidget*>& rows) {
    // Empties the layout, separators included. Separators are not among `rows` and so are deleted,
    // while a row that is handed in again survives to be added below.
    while (QLayoutItem* item = stackLayout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            retireCameraView(old, rows);
        }
        delete item;
    }
    for (QWidget* row : rows) {
        // A separator goes before each row but the first, so three rows make five widgets, two of
        // them separators.
        if (stackLayout()->count() > 0) {
            stackLayout()->addWidget(new SettingsSeparator());
        }
        stackLayout()->addWidget(row);
        // Undoes the hide of a row that was kept. A row that was hidden on purpose is shown by
        // this as well.
        row->show();
    }
}

std::vector<QWidget*> CameraCardView::rows() const {
    std::vector<QWidget*> rows;
    for (int i = 0; i < stackLayout()->count(); ++i) {
        QWidget* view = stackLayout()->itemAt(i)->widget();
        // The layout is the one record of the rows, and the separators are told apart by their
        // type.
        if (view && !dynamic_cast<SettingsSeparator*>(view)) {
            rows.push_back(view);
        }
    }
    return rows;
}

int CameraCardView::separatorCount() const {
    int separators = 0;
    for (int i = 0; i < stackLayout()->count(); ++i) {
        separators += dynamic_cast<SettingsSeparator*>(stackLayout()->itemAt(i)->widget()) ? 1 : 0;
    }
    return separators;
}

void CameraCardView::paintEvent(QPaintEvent*) {
    paintCameraBox(this, 10);
}

bool CameraCardView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

// ---- flow ----

CameraFlowView::CameraFlowView(QWidget* parent)
    : QWidget(parent) {
    // The view owns the layout from here on. contentHeight() casts layout() to this type, so no
    // other layout may be set on the view.
    new FlowLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

CameraFlowView::~CameraFlowView() = default;

double CameraFlowView::contentHeight() const {
    // The height of the last layout pass, 0 before the first; new items or spacings show up here
    // once Qt has laid the view out again.
    return static_cast<const FlowLayout*>(layout())->height();
}

void CameraFlowView::setItems(const std::vector<QWidget*>& items) {
    // items() returns a copy, so taking widgets out of the layout does not disturb the loop.
    for (QWidget* old : this->items()) {
        layout()->removeWidget(old);
        retireCameraView(old, items);
    }
    for (QWidget* item : items) {
        layout()->addWidget(item);
        item->show();
    }
    // Drops cached sizes and has the parent ask for the height anew, since other items may need
    // more or fewer lines.
    layout()->invalidate();
    updateGeometry();
}

std::vector<QWidget*> CameraFlowView::items() const {
    std::vector<QWidget*> items;
    for (int i = 0; i < layout()->count(); ++i) {
        if (QWidget* widget = layout()->itemAt(i)->widget()) {
            items.push_back(widget);
        }
    }
    return items;
}

// ---- builders ----

QWidget* makeCameraSection(const std::optional<std::string>& title, const std::vector<QWidget*>& views,
                           double spacing) {
    QBoxLayout* layout = nullptr;
    QWidget* section = makeStack(Qt::Vertical, spacing, &layout);
    if (title) {
        Label* label = makeCameraTextLabel(
            *title, Brand::textStyleFont(TextStyle::headline, FontWeight::semibold()), SystemColor::label());
        label->setObjectName("title");
        Accessibility::setTraits(label, {.role = QAccessible::StaticText});
        layout->addWidget(label);
    }
    for (QWidget* view : views) {
        layout->addWidget(view);
    }
    return section;
}

QWidget* makeCameraRow(const std::string& title, const std::vector<QWidget*>& controls,
                       const std::optional<std::string>& detail) {
    QBoxLayout* layout = nullptr;
    QWidget* row = makeStack(Qt::Horizontal, 12, &layout);
    layout->setContentsMargins(0, 6, 0, 6);
    Label* titleLabel =
        makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::body), SystemColor::label());
    titleLabel->setObjectName("title");
    titleLabel->setHorizontalCompressionResistance(250);
    if (detail) {
        QBoxLayout* titlesLayout = nullptr;
        QWidget* titles = makeStack(Qt::Vertical, 2, &titlesLayout);
        titles->setObjectName("titles");
        Label* detailLabel = makeCameraTextLabel(*detail, Brand::textStyleFont(TextStyle::caption1),
                                                 SystemColor::secondaryLabel());
        detailLabel->setObjectName("detail");
        detailLabel->setHorizontalCompressionResistance(250);
        titlesLayout->addWidget(titleLabel);
        titlesLayout->addWidget(detailLabel);
        layout->addWidget(titles, 1, Qt::AlignVCenter);
    } else {
        // The stretch of 1 gives the title the spare width. The controls have a fixed width
        // policy, so in a narrow row it is the title that gives way and wraps.
        layout->addWidget(titleLabel, 1, Qt::AlignVCenter);
    }
    layout->addWidget(makeCameraFlexibleSpace(), 0);
    QBoxLayout* controlsLayout = nullptr;
    QWidget* controlsStack = makeStack(Qt::Horizontal, 8, &controlsLayout);
    controlsStack->setObjectName("controls");
    for (QWidget* control : controls) {
        controlsLayout->addWidget(control, 0, Qt::AlignVCenter);
    }
    controlsStack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(controlsStack, 0, Qt::AlignVCenter);
    return row;
}

QWidget* makeCameraGrid(const std::vector<QWidget*>& views, int columns) {
    auto* grid = new QWidget();
    // Without views there are no lines, and the lines.front() further down needs one.
    if (views.empty()) {
        return grid;
    }
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    const auto lines = cameraGridLines(views.size(), columns);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (std::size_t column = 0; column < lines[line].size(); ++column) {
            if (const auto index = lines[line][column]) {
                QWidget* cell = views[*index];
                // Equal cells: the width comes from the columns' equal shares, not from the cells.
                cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
                layout->addWidget(cell, static_cast<int>(line), static_cast<int>(column));
            }
        }
    }
    // The first line has an entry for each column even when views are few, so empty columns get a
    // share too: two views in three columns take about a third each and leave the last third
    // blank.
    for (std::size_t column = 0; column < lines.front().size(); ++column) {
        layout->setColumnStretch(static_cast<int>(column), 1);
    }
    return grid;
}

Label* makeCameraValueLabel(const std::string& text, const std::optional<std::string>& toolTip) {
    Label* label = makeCameraTextLabel(
        text, Brand::font(preferredPointSize(TextStyle::body), FontWeight::semibold()), SystemColor::label());
    if (toolTip) {
        label->setToolTip(QString::fromStdString(*toolTip));
    }
    label->setSelectable(true);
    return label;
}

Label* makeCameraFootnote(const std::string& text) {
    Label* label =
        makeCameraTextLabel(text, Brand::textStyleFont(TextStyle::footnote), SystemColor::secondaryLabel());
    label->setSelectable(true);
    return label;
}

// ---- notice ----

CameraNoticeView::CameraNoticeView(const std::string& message, QWidget* parent)
    : QWidget(parent)
    , label_(makeCameraTextLabel(message, Brand::textStyleFont(TextStyle::callout), SystemColor::label())) {
    label_->setHorizontalCompressionResistance(250);
    label_->setSelectable(true);
    auto* icon = new ImageView();
    icon->setImage(SymbolImage::named("exclamationmark.triangle.fill", 13, FontWeight::regular()));
    icon->setTint(Brand::danger());
    // Rounded up so that the fixed size does not crop the symbol.
    const int side = static_cast<int>(std::ceil(SymbolImage::side(13)));
    icon->setFixedSize(side, side);
    // The notice speaks for itself as one element, so the icon is kept from assistive technology.
    Accessibility::setElement(icon, false);
    icon_ = icon;
    QBoxLayout* layout = nullptr;
    QWidget* row = makeStack(Qt::Horizontal, 8, &layout);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label_, 1, Qt::AlignTop);
    pinSubview(this, row, 9, 12, 9, 12);
    setMessage(message);
    // The label is a function that reads the current message, so a later setMessage() needs no new
    // traits.
    Accessibility::setTraits(this,
                             {.role = QAccessible::StaticText, .label = [this] { return this->message(); }});
}

std::string CameraNoticeView::message() const {
    return label_->text();
}

void CameraNoticeView::setMessage(const std::string& message) {
    // The label holds the text that message() returns; the accessible name is a second copy and
    // must change along with it.
    label_->setText(message);
    setAccessibleName(QString::fromStdString(message));
}

void CameraNoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::danger().withAlpha(0.1).resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

bool CameraNoticeView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

} // namespace korvane
