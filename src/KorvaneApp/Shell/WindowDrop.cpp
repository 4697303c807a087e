/*
 * Takes file drags over a window and draws the overlay that covers it meanwhile. WindowDropView
 * shows the overlay when a drag enters, with an invitation or a warning depending on the number of
 * files, and hides it when the drag leaves or is dropped. The drop is checked anew before its
 * files go to the actions, because the actions can change during a drag. DropOverlayView paints
 * the backdrop and frame itself, holds the arrow and texts as child widgets, and fades them all
 * together through one opacity effect.
 */
#include "KorvaneApp/Shell/WindowDrop.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

DropOverlayView::DropOverlayView(QWidget* parent)
    : QWidget(parent)
    , arrow_(new ImageView(this))
    , title_(new Label({}, this))
    , subtitle_(new Label({}, this))
    , fade_(new QGraphicsOpacityEffect(this))
    , animations_(this) {
    // Clicks and scrolls reach the views below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade_->setOpacity(1);
    // The effect applies to the widget with its children, so a single number fades the backdrop,
    // frame, arrow and texts.
    setGraphicsEffect(fade_);
    arrow_->setFixedSize(36, 36);
    arrow_->setImage(uploadArrowImage(QSizeF(36, 36), 2.4));

    title_->setFont(Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()));
    title_->setTextColor(SystemColor::label());
    title_->setAlignment(Label::Alignment::center);
    title_->setMaximumNumberOfLines(0);
    subtitle_->setFont(Brand::textStyleFont(TextStyle::body));
    subtitle_->setTextColor(SystemColor::secondaryLabel());
    subtitle_->setAlignment(Label::Alignment::center);
    subtitle_->setMaximumNumberOfLines(0);

    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(arrow_, 0, Qt::AlignHCenter);
    arrow_->setParent(column);
    title_->setParent(column);
    subtitle_->setParent(column);
    stack->addWidget(title_);
    stack->addWidget(subtitle_);
    column->setMaximumWidth(420);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below keep the column in the vertical middle at any window height.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();

    animations_.onFrame = [this] { fade_->setOpacity(animations_.presentation("opacity", 1)); };
    setAccessibleName(QString());
    // Hidden explicitly, or the overlay would appear together with its parent when the window is
    // first shown.
    QWidget::hide();
}

void DropOverlayView::show(const QString& title, const QString& subtitle, bool warning) {
    GuiThread::assertIsolated("DropOverlayView::show");
    title_->setText(title.toStdString());
    subtitle_->setText(subtitle.toStdString());
    warning_ = warning;
    if (warning) {
        arrow_->setImage(SymbolImage::named("exclamationmark.triangle", 30));
    } else {
        arrow_->setImage(uploadArrowImage(QSizeF(36, 36), 2.4));
    }
    arrow_->setTint(warning ? SystemColor::orange() : SystemColor::controlAccent());
    setAccessibleName(title + QStringLiteral(". ") + subtitle);
    // The frame's colour follows warning_, so a repaint is needed even when the overlay is already
    // on show.
    update();
    // An overlay on show takes the new texts and colours without starting the fade again.
    if (isVisible()) {
        return;
    }
    // The three-argument show hides the base class's show by name, so the base has to be named
    // here.
    QWidget::show();
    raise();
    if (motionAllowed(this)) {
        animations_.add("opacity", Animation{"opacity", {0}, {1}, 0.15});
        // Set to 0 at once, so that a paint before the first animation frame does not flash the
        // overlay at full strength.
        fade_->setOpacity(0);
    } else {
        fade_->setOpacity(1);
    }
}

void DropOverlayView::hideNow() {
    // The fade is dropped before the opacity is reset, so that it does not go on changing the
    // value afterwards.
    animations_.removeAll();
    fade_->setOpacity(1);
    QWidget::hide();
}

QString DropOverlayView::titleText() const {
    return QString::fromStdString(title_->text());
}
QString DropOverlayView::subtitleText() const {
    return QString::fromStdString(subtitle_->text());
}
double DropOverlayView::opacity() const {
    return fade_->opacity();
}

QColor DropOverlayView::tint() const {
    // The same choice as the arrow's tint in show; both must change together for the frame to
    // match the arrow.
    return (warning_ ? SystemColor::orange() : SystemColor::controlAccent()).resolve(this);
}

void DropOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frosted backdrop: the window's background, mostly opaque.
    QColor backdrop = palette().color(QPalette::Window);
    if (Brand::isDark(Appearance::effective(this))) {
        backdrop = QColor(0x1e, 0x1e, 0x1e);
    } else {
        backdrop = QColor(0xf6, 0xf6, 0xf6);
    }
    // An alpha of 0.92 lets 8 percent of the content below show through.
    backdrop.setAlphaF(0.92);
    painter.fillRect(rect(), backdrop);
    QPen pen(tint(), 2);
    pen.setDashPattern({4, 3}); // 8 on, 6 off at a width of 2
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The frame stands 12 in from each edge: an 800 by 600 overlay gets one of 776 by 576.
    painter.drawRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 22, 22);
}

bool DropOverlayView::event(QEvent* event) {
    // The arrow resolves its own tint; the frame is drawn here.
    if (Appearance::affects(event)) {
        update();
    }
    return QWidget::event(event);
}

WindowDropView::WindowDropView(QWidget* parent)
    : QWidget(parent) {
    // Qt reports the new child while it is being constructed, before overlay_ is assigned. That is
    // why childEvent has to cope with a null overlay_.
    overlay_ = new DropOverlayView(this);
    setAcceptDrops(true);
}

QList<QUrl> WindowDropView::fileURLs(const QMimeData* data) {
    QList<QUrl> out;
    if (!data || !data->hasUrls()) {
        return out;
    }
    for (const QUrl& url : data->urls()) {
        // A drag with two local files and a web address gives just the two files, and only those
        // count towards the limit.
        if (url.isLocalFile()) {
            out.append(url);
        }
    }
    return out;
}

void WindowDropView::dragEnterEvent(QDragEnterEvent* event) {
    GuiThread::assertIsolated("WindowDropView::dragEnter");
    // A drag that began in one of this application's own views is never an upload.
    if (event->source() || !actions_) {
        event->ignore();
        return;
    }
    const auto urls = fileURLs(event->mimeData());
    // The limit itself is allowed: 5000 files get the invitation, 5001 the warning.
    if (urls.size() <= itemLimit) {
        overlay_->show(actions_->title ? actions_->title() : QString(),
                       text(UploadPresenter::Page::checksLibraryFirst), false);
    } else {
        overlay_->show(text(UploadPresenter::Page::tooManyItems),
                       text(UploadPresenter::Page::dropFolderInstead), true);
    }
    // A drag over the limit is accepted too. Qt sends no leave or drop event for a refused drag,
    // so the overlay would stay up and dropEvent could not give its notice. The copy action tells
    // the source to keep its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void WindowDropView::dragMoveEvent(QDragMoveEvent* event) {
    // Checked on each move as well, since setActions may have taken the actions away after the
    // drag entered.
    if (event->source() || !actions_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void WindowDropView::dragLeaveEvent(QDragLeaveEvent* event) {
    overlay_->hideNow();
    event->accept();
}

void WindowDropView::dropEvent(QDropEvent* event) {
    GuiThread::assertIsolated("WindowDropView::drop");
    // Hidden before any of the returns below, because a drop is not followed by a leave event.
    overlay_->hideNow();
    if (event->source() || !actions_) {
        event->ignore();
        return;
    }
    const auto urls = fileURLs(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    // Only this refusal has a notice; a drop without local files is ignored silently.
    if (urls.size() > itemLimit) {
        if (actions_->refuse) {
            actions_->refuse(text(UploadPresenter::Page::tooManyItemsNotice));
        }
        event->ignore();
        return;
    }
    // Copied first: the action may replace the actions (a phase change) while it runs.
    auto drop = actions_->drop;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (drop) {
        drop(urls);
    }
}

void WindowDropView::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Whatever is added, the overlay stays on top of it and covers the whole window.
    if (overlay_ && event->added() && event->child() != overlay_ && event->child()->isWidgetType()) {
        // A new child is stacked above its older siblings, so it would otherwise cover the
        // overlay.
        overlay_->raise();
        layoutChildren();
    }
}

void WindowDropView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void WindowDropView::layoutChildren() {
    for (QObject* child : children()) {
        // Dialogs and other top-level windows can be children too; they keep their own geometry.
        // Every other child widget, the overlay included, gets the full area.
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            widget->setGeometry(rect());
        }
    }
}

} // namespace korvane
