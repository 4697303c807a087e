/*
 * Draws the two screens the window shows before the program is usable, both as a centred column
 * over the window's background colour. The boot screen is static apart from its spinner. The
 * recovery screen splits the failure message into a reason and an optional path, and sends a click
 * on its button and the Return key through the same retryStartup(). The new start runs as a task
 * of the controller, while the view only waits for it in order to enable its button again.
 */
#include "KorvaneApp/Shell/StartupScreens.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Shell/OpenURL.h"
#include "KorvaneApp/Shell/ShellRules.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "UI/Animation.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The colour is resolved at each paint, so a repaint after a change of appearance picks up the new
// one.
void paintWindowBackground(QWidget* widget) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), Brand::background().resolve(widget));
}

Label* makeLabel(const std::string& text, const Font& font, const DynamicColor& color, QWidget* parent) {
    auto* label = new Label(text, parent);
    label->setFont(font);
    label->setTextColor(color);
    label->setAlignment(Label::Alignment::center);
    // 0 sets no limit, so long text wraps over as many lines as it needs; the path label below
    // sets 1 instead.
    label->setMaximumNumberOfLines(0);
    return label;
}

// A column of rows centred in `host`, at most `maxWidth` wide.
QVBoxLayout* centredColumn(QWidget* host, int maxWidth, int spacing) {
    // Callers add rows to the returned inner layout, which makes them children of this column
    // widget even if they were created with the host as parent. A maxWidth of 0 means no limit, as
    // the boot screen uses it.
    auto* column = new QWidget(host);
    if (maxWidth > 0) {
        column->setMaximumWidth(maxWidth);
    }
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    // The alignment gives the column its own preferred width instead of the full one, and the
    // equal stretches above and below centre it vertically. In a host 1000 wide, a column limited
    // to 480 leaves at least 260 on either side.
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    return stack;
}

} // namespace

// The body reads text_ and not the parameter, which has been moved from. The same text serves as
// the accessible name, so a screen reader announces what is being waited for.
BootView::BootView(std::string text, QWidget* parent)
    : QWidget(parent)
    , text_(std::move(text)) {
    setObjectName(QStringLiteral("KorvaneBoot"));
    auto* stack = centredColumn(this, 0, 12);
    auto* spinner = new SpinnerView(32, 8, 13, 2.5, 12, this);
    spinner->start();
    stack->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label =
        makeLabel(text_, Brand::textStyleFont(TextStyle::body), SystemColor::secondaryLabel(), this);
    stack->addWidget(label);
    setAccessibleName(QString::fromStdString(text_));
    setAccessibleDescription(QStringLiteral("progress indicator"));
}

void BootView::paintEvent(QPaintEvent*) {
    paintWindowBackground(this);
}

RecoveryView::RecoveryView(std::shared_ptr<AppController> app, std::string message, bool canOpenConfig,
                           QWidget* parent)
    : QWidget(parent)
    , app_(std::move(app)) {
    setObjectName(QStringLiteral("KorvaneRecovery"));
    auto* stack = centredColumn(this, 480, 10);

    auto* glyph = new ImageView(this);
    // A symbol that cannot be found gives an empty image; the fixed size below still keeps its
    // place in the column.
    glyph->setImage(SymbolImage::named("exclamationmark.triangle.fill", 34).value_or(Image()));
    glyph->setTint(SystemColor::orange());
    glyph->setFixedSize(40, 40);
    stack->addWidget(glyph, 0, Qt::AlignHCenter);

    stack->addWidget(makeLabel("Startup needs attention",
                               Brand::textStyleFont(TextStyle::subheadline, FontWeight::medium()),
                               SystemColor::secondaryLabel(), this));
    stack->addWidget(makeLabel("Korvane couldn’t finish opening",
                               Brand::textStyleFont(TextStyle::title2, FontWeight::semibold()),
                               SystemColor::label(), this));
    // The reason first and whole; the path it is about below it on one line, shortened in its
    // middle where it is too long. The whole message stays readable to a screen reader and as the
    // tooltip.
    const RecoveryMessage shown = recoveryMessage(message);
    auto* messageLabel =
        makeLabel(shown.reason, Brand::textStyleFont(TextStyle::body), SystemColor::secondaryLabel(), this);
    // Below the column's limit of 480, so a long reason wraps inside the column.
    messageLabel->setPreferredMaxLayoutWidth(448);
    messageLabel->setAccessibleName(QString::fromStdString(message));
    messageLabel->setToolTip(QString::fromStdString(message));
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setSelectable(true);
    stack->addWidget(messageLabel);
    // Only a message in which recoveryMessage() found a path gets this second label.
    if (shown.path) {
        auto* pathLabel = makeLabel(*shown.path, Brand::textStyleFont(TextStyle::footnote),
                                    SystemColor::secondaryLabel(), this);
        pathLabel->setMaximumNumberOfLines(1);
        pathLabel->setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
        // Never wider than the column: the label gives up width and shortens its text.
        pathLabel->setHorizontalCompressionResistance(250);
        pathLabel->setAccessibleName(QString::fromStdString(*shown.path));
        pathLabel->setToolTip(QString::fromStdString(*shown.path));
        pathLabel->setObjectName(QStringLiteral("path"));
        pathLabel->setSelectable(true);
        stack->addWidget(pathLabel);
    }
    stack->addSpacing(6); // 16 after the message

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    tryAgain->setIcon(shellSymbolIcon("arrow.clockwise", SystemColor::label().resolve(this), 13));
    tryAgain->setDefault(true);
    tryAgain_ = tryAgain;
    connect(tryAgain, &QPushButton::clicked, this, [this] { retryStartup(); });
    buttons->addWidget(tryAgain);
    // Otherwise openConfig_ stays null, and openConfigButton() returns null.
    if (canOpenConfig) {
        openConfig_ = new QPushButton(QStringLiteral("Open Config"), this);
        openConfig_->setIcon(shellSymbolIcon("doc.badge.gearshape", SystemColor::label().resolve(this), 13));
        connect(openConfig_, &QPushButton::clicked, this, [this] { openConfig(); });
        buttons->addWidget(openConfig_);
    }
    buttons->addStretch();
    stack->addLayout(buttons);
    stack->addWidget(makeLabel("The window will stay open while you fix the problem.",
                               Brand::textStyleFont(TextStyle::footnote), SystemColor::tertiaryLabel(),
                               this));
    // A click on the empty area gives the view itself the focus, so Return still reaches
    // keyPressEvent() afterwards.
    setFocusPolicy(Qt::ClickFocus);
}

// The button's enabled state doubles as the guard against a second start. Return does not pass
// through the button, so the check has to be here: pressing it twice starts one attempt, and the
// second press returns early.
void RecoveryView::retryStartup() {
    GuiThread::assertIsolated("retryStartup");
    if (!tryAgain_ || !tryAgain_->isEnabled()) {
        return;
    }
    tryAgain_->setEnabled(false);
    // The start is the controller's: it goes on when this view is replaced meanwhile.
    Task<void> start = app_->run([app = app_.get()]() -> Async<void> {
        // Tested when the task runs and not when it is created, so a startup that has become ready
        // in between is not started again. The lambda captures the controller and nothing of the
        // view.
        if (app->startup().kind != AppController::Startup::Kind::ready) {
            co_await app->start();
        }
    });
    // This wait uses the view's fields and therefore belongs to the view's lifetime_, unlike the
    // start itself. If the view is still there when the attempt ends, the button is enabled for
    // another try.
    lifetime_.spawn([this, start]() -> Async<void> {
        co_await start;
        if (tryAgain_) {
            tryAgain_->setEnabled(true);
        }
    });
}

void RecoveryView::openConfig() {
    GuiThread::assertIsolated("openConfig");
    // fromLocalFile() treats the string as a path, so a space or a # in it is not read as URL
    // syntax.
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(KorvaneHomePaths{}.configPath()));
    if (openWithDesktop(file)) {
        return;
    }
    // The error is made as an exception pointer because the description and the report both work
    // from one. The failure goes to the error centre under the config scope, and this screen stays
    // as it is.
    auto error = std::make_exception_ptr(UploadErrorText("Unable to open the configuration file"));
    app_->errors().report(error, describeError(error, "The action did not complete"),
                          ErrorCenterScope::config);
}

// Receives keys pressed on the view itself and those its children leave unhandled. Return and the
// keypad's Enter are accepted so that they do not travel on to the parent; other keys take the
// default path.
void RecoveryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        retryStartup();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs each time the screen is shown, so the focus returns to the button after the view was
// hidden.
void RecoveryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Return answers "Try Again" from the moment the screen shows.
    if (tryAgain_) {
        tryAgain_->setFocus(Qt::OtherFocusReason);
    }
}

void RecoveryView::paintEvent(QPaintEvent*) {
    paintWindowBackground(this);
}

} // namespace korvane
