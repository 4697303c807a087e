/*
 * Builds the bar's row of controls, wires each button to an optional callback and paints a
 * rounded, slightly translucent background behind them. One label serves both the selection count
 * and short notes: noting_ tells which of them has it, and a count that arrives during a note
 * waits in count_ until the note's time is up. Changes that can alter the room the content needs
 * end in updateGeometry, since the bar's owner sizes it. The click handlers only call out through
 * actions_ and change nothing in the bar themselves.
 */
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"

#include "Concurrency/Clock.h"
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "Text/Locale.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>

namespace korvane {

namespace {

// An icon alone says nothing to a screen reader, so the label serves as tooltip, accessible name
// and image description. If the symbol lookup yields no image, the button still gets its name and
// its width.
LibraryBarButton* iconButton(const char* symbol, const char* label, const DynamicColor& tint,
                             QWidget* parent) {
    auto* button = new LibraryBarButton(parent);
    auto image = SymbolImage::named(symbol, 14, FontWeight::medium());
    if (image) {
        image->setAccessibilityDescription(label);
    }
    button->setImage(image);
    button->setTint(tint);
    button->setFixedContentWidth(26);
    button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

LibraryBarButton* titledButton(const char* title, const char* symbol, QWidget* parent) {
    auto* button = new LibraryBarButton(parent);
    button->setTitle(title);
    button->setTitleFont(Brand::font(12.5, FontWeight::medium()));
    button->setImage(SymbolImage::named(symbol, 12, FontWeight::medium()));
    button->setAccessibleName(title);
    return button;
}

} // namespace

// The child widgets get the bar as their parent, so Qt deletes them with it and the plain pointers
// stay valid for its lifetime. The clock is held by reference and has to outlive the bar.
LibrarySelectionBar::LibrarySelectionBar(Actions actions, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , clock_(clock)
    , countLabel_(new Label({}, this))
    , busy_(new SpinnerView(16, 3.5, 7, 1.5, 8, this))
    , deselect_(iconButton("xmark", "Deselect All", Brand::glyph(), this))
    , ask_(titledButton("Ask Tobrin", "sparkles", this))
    , journey_(titledButton("Add to Journey", "rectangle.stack.badge.plus", this))
    , share_(iconButton("square.and.arrow.up", "Share", Brand::ink(), this))
    , download_(iconButton("arrow.down.circle", "Download Originals", Brand::ink(), this))
    , more_(iconButton("ellipsis.circle", "More", Brand::ink(), this)) {
    setFixedHeight(44);
    countLabel_->setFont(Brand::tabularFont(13, FontWeight::semibold()));
    countLabel_->setTextColor(Brand::ink());
    countLabel_->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    countLabel_->setMaximumNumberOfLines(1);
    countLabel_->setHorizontalCompressionResistance(750);
    ask_->setToolTip("Ask Tobrin about these photos (Ctrl+J)");
    // A hidden widget takes no width in the row, so the spinner claims room only while it shows.
    busy_->hide();
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(18);
    separator->setStyleSheet("color: rgba(128,128,128,0.35);");

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    row->addWidget(deselect_);
    row->addWidget(countLabel_);
    row->addSpacing(4);
    row->addWidget(busy_);
    row->addWidget(separator);
    row->addSpacing(4);
    for (QWidget* button :
         {static_cast<QWidget*>(ask_), static_cast<QWidget*>(journey_), static_cast<QWidget*>(share_),
          static_cast<QWidget*>(download_), static_cast<QWidget*>(more_)}) {
        row->addWidget(button);
    }

    // The bar is the connection's context object, so Qt drops the connection when the bar is
    // destroyed. Each handler tests its action at the click, and an unset one makes the click do
    // nothing.
    const auto connect = [this](LibraryBarButton* button, std::function<void()> run) {
        QObject::connect(button, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    };
    connect(deselect_, [this] {
        if (actions_.clear) {
            actions_.clear();
        }
    });
    connect(ask_, [this] {
        if (actions_.askTobrin) {
            actions_.askTobrin();
        }
    });
    connect(journey_, [this] {
        if (actions_.addToJourney) {
            actions_.addToJourney();
        }
    });
    connect(share_, [this] {
        if (actions_.share) {
            actions_.share(share_);
        }
    });
    connect(download_, [this] {
        if (actions_.download) {
            actions_.download();
        }
    });
    connect(more_, [this] {
        if (actions_.more) {
            actions_.more(more_);
        }
    });

    AccessibilityTraits traits;
    traits.role = QAccessible::ToolBar;
    traits.label = [] { return std::string("Selection"); };
    Accessibility::setTraits(this, std::move(traits));
    showCount();
}

LibrarySelectionBar::~LibrarySelectionBar() = default;

void LibrarySelectionBar::showCount() {
    countLabel_->setText(librarySelectionCountText(count_, Text::Locale::current()));
    updateGeometry();
}

// A count of 5 set one second into a note leaves the note up, and showCount puts the 5 in its
// place two seconds later.
void LibrarySelectionBar::setCount(std::int64_t count) {
    count_ = count;
    if (!noting_) {
        showCount();
    }
}

void LibrarySelectionBar::showNote(const std::string& text) {
    // The earlier note's timer has to go first: left running, it would take down a note shown 2
    // seconds after it when that note had been up for 1 second instead of 3.
    noteTask_.cancel();
    noting_ = true;
    countLabel_->setText(text);
    // The bar floats without a layout around it: its owner sizes it anew for the longer text.
    updateGeometry();
    postAccessibilityAnnouncement(text, false);
    noteTask_ = lifetime_.spawn([this]() -> Async<void> {
        // A cancelled sleep leaves the label alone, because a newer note may have it by then. Only
        // a sleep that ran its full time gives the label back to the count.
        if (co_await clock_.sleepReporting(noteDuration) == SleepEnd::cancelled) {
            co_return;
        }
        noting_ = false;
        showCount();
    });
}

// With reduced motion the spinner stays hidden even while busy, so the else branch serves both
// that setting and the end of the work. The setting is read at each call, not followed in between.
void LibrarySelectionBar::setBusy(bool busy) {
    if (busy && !AccessibilitySettings::reduceMotion()) {
        busy_->show();
        busy_->start();
    } else {
        busy_->stop();
        busy_->hide();
    }
    updateGeometry();
}

void LibrarySelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor glass = Brand::surface().resolve(this);
    glass.setAlphaF(0.92);
    painter.setPen(QPen(Brand::controlBorder().resolve(this), 1));
    painter.setBrush(glass);
    // Half a pixel in on each side keeps the 1 wide outline inside the widget and on whole pixels.
    // The radius of 22 is half the fixed height of 44, which rounds the ends fully.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(frame, 22, 22);
}

} // namespace korvane
