#include "KorvaneApp/AssistantScreen/TobrinChatView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Assistant/TobrinDropDelivery.h"
#include "KorvaneApp/Assistant/TobrinEntityTarget.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerView.h"
#include "KorvaneApp/AssistantScreen/TobrinFooterViews.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeView.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViews.h"
#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/client/KorvaneEndpoints.h"
#include "UI/Animation.h"
#include "UI/Label.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// Holds one view centred at `maxWidth` points, or the holder's width less `inset` on each side
// when that is narrower; the holder is as high as the view wants to be at that width.
class CentredHolder final : public QWidget {
public:
    CentredHolder(QWidget* view, int maxWidth, int inset, QWidget* parent = nullptr)
        : QWidget(parent)
        , view_(view)
        , maxWidth_(maxWidth)
        , inset_(inset) {
        view_->setParent(this);
        view_->installEventFilter(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    int viewWidth(int width) const { return std::max(0, std::min(maxWidth_, width - 2 * inset_)); }
    static int heightOf(const QWidget* view, int width) {
        return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightOf(view_, viewWidth(width)); }
    QSize sizeHint() const override {
        const int width = this->width() > 0 ? this->width() : maxWidth_ + 2 * inset_;
        return {maxWidth_ + 2 * inset_, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return false;
    }

private:
    void place() {
        const int w = viewWidth(width());
        view_->setGeometry((width() - w) / 2, 0, w, height());
    }

    QWidget* view_;
    int maxWidth_;
    int inset_;
};

constexpr int documentTop = 24;
constexpr int documentBottom = 20;
constexpr int documentInset = 24;

} // namespace

TobrinChatView::TobrinChatView(std::shared_ptr<TobrinStore> store, TobrinChatHooks hooks, QObject* parent)
    : TobrinHost(parent)
    , store_(std::move(store))
    , hooks_(std::move(hooks))
    , rowCoalescer_(refreshInterval) {
    GuiThread::assertIsolated("TobrinChatView");
    if (!hooks_.openURL) {
        hooks_.openURL = [this](const QUrl& url) { korvane::openLink(url.toString().toStdString(), view()); };
    }
}

TobrinChatView::~TobrinChatView() {
    // Its work and subscriptions end first: nothing of it runs while the view below goes.
    lifetime_.end();
    observers_.clear();
    rowCoalescer_.cancel();
    if (attachPanel_) {
        delete attachPanel_.data();
    }
    if (SurfaceView* root = root_.data()) {
        // The view's own teardown sends events to what it is made of; none may reach this
        // filter while the view is half gone.
        root->removeEventFilter(this);
        if (stack_) {
            stack_->removeEventFilter(this);
        }
        if (conversation_) {
            conversation_->removeEventFilter(this);
        }
        if (scroll_) {
            scroll_->viewport()->removeEventFilter(this);
        }
        root_.clear();
        stack_ = nullptr;
        scroll_ = nullptr;
        conversation_ = nullptr;
        transcript_ = nullptr;
        delete root;
    }
}

QWidget* TobrinChatView::view() {
    if (!root_) {
        loadView();
        // The observations, in this order, each run once now.
        observers_.emplace_back([this] { refreshHome(); });
        observers_.emplace_back([this] { scheduleRowRefresh(); });
        observers_.emplace_back([this] { refreshNotices(); });
    }
    return root_.data();
}

void TobrinChatView::loadView() {
    auto* root = new SurfaceView();
    root->setFillColor(Brand::background());
    root->setStrokeColor(std::nullopt);
    root->setCornerRadius(0);
    root->setObjectName(QStringLiteral("TobrinChat"));
    root_ = root;
    // Showing the pane (the screen appearing) puts the caret in the composer when nothing else
    // of the window has the focus.
    root->installEventFilter(this);

    composer_ = new TobrinComposerView(TobrinHostRef(this));
    home_ = new TobrinHomeView(TobrinHostRef(this), *store_, root);
    home_->onOpenPhoto.subscribe(lifetime_, [this](const PhotoEntity& photo) {
        openScreen(ScreenRoute::photo(std::to_string(photo.id)));
    });
    homeNotices_ = new TobrinNoticesView(TobrinHostRef());
    pinSubview(home_->noticeSlot(), homeNotices_);
    shelf_ = new QWidget(root);
    shelf_->hide();
    notices_ = new TobrinNoticesView(TobrinHostRef(this), shelf_);
    planCard_ = new TobrinPlanCard(TobrinHostRef(this), shelf_);

    buildConversation();
    pinSubview(root, home_);
    pinSubview(root, conversation_);
    home_->hide();
    conversation_->hide();
}

void TobrinChatView::buildConversation() {
    conversation_ = new QWidget();
    conversation_->setObjectName(QStringLiteral("TobrinConversation"));
    scroll_ = new QScrollArea(conversation_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    document_ = new PageDocumentView();
    stack_ = new QWidget(document_);
    auto* stackLayout = new QVBoxLayout(stack_);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(24);
    transcript_ = new TobrinTranscriptColumn(
        transcriptSpacing, [this](const TobrinTranscriptRow& row) { return makeRowView(row); });
    transcript_->onContentChanged.subscribe(lifetime_, [this] { reflow(); });
    footer_ = new TobrinColumn(footerSpacing);
    footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stackLayout->addWidget(transcript_);
    stackLayout->addWidget(footer_);
    footer_->hide();
    scroll_->setWidget(document_);
    // The page shows the pane's own background.
    document_->setAutoFillBackground(false);
    stack_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    // Coming on show again (the screen back from another), the rows in view get their views.
    conversation_->installEventFilter(this);
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    composerSlot_ = new QWidget();
    pinSubview(composerSlot_, composer_);
    auto* slotHolder = new CentredHolder(composerSlot_, columnWidth, documentInset);

    disclaimer_ = makeSingleLineLabel(TobrinTexts::text("chat.composer.disclaimer"), TobrinFont::caption(),
                                      TobrinPalette::inkTertiary());

    auto* layout = new QVBoxLayout(conversation_);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(0);
    layout->addWidget(scroll_, 1);
    layout->addSpacing(8);
    layout->addWidget(slotHolder);
    layout->addSpacing(8);
    layout->addWidget(disclaimer_, 0, Qt::AlignHCenter);

    loading_ = new SpinnerView(32, 7, 14, 2.4, 12, scroll_);
    loading_->hide();
}

bool TobrinChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_.data() && event->type() == QEvent::Show) {
        // The pane came on screen: the composer takes the focus unless something of the window
        // holds it.
        QWidget* window = root_->window();
        QWidget* focused = window ? window->focusWidget() : nullptr;
        if (!focused || focused == window) {
            focusComposer();
        }
    } else if ((watched == stack_ && event->type() == QEvent::LayoutRequest) ||
               (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) ||
               (watched == conversation_ && event->type() == QEvent::Show)) {
        reflow();
    }
    return false;
}

void TobrinChatView::layoutDocument() {
    if (!scroll_) {
        return;
    }
    // The scroll area shows or hides its bar for the document's new height only once the event
    // loop turns; asked to lay out its parts, it does so here, and the document is laid out again
    // at the width that leaves, so that new rows are laid out once, at the width they are shown at.
    for (int round = 0; round < 2; ++round) {
        const QSize viewport = scroll_->viewport()->size();
        const int width = std::max(0, std::min(columnWidth, viewport.width() - 2 * documentInset));
        if (QLayout* layout = stack_->layout()) {
            layout->activate();
        }
        const int height = CentredHolder::heightOf(stack_, width);
        // The scroll bar's range follows the document; a value it clamps is no scroll of the user's.
        const bool wasScrolling = scrollingItself_;
        scrollingItself_ = true;
        stack_->setGeometry((viewport.width() - width) / 2, documentTop, width, height);
        document_->resize(viewport.width(), documentTop + height + documentBottom);
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &relayout);
        scrollingItself_ = wasScrolling;
        if (scroll_->viewport()->size() == viewport) {
            break;
        }
    }
    if (loading_) {
        loading_->move((scroll_->width() - loading_->width()) / 2,
                       (scroll_->height() - loading_->height()) / 2);
    }
}

ChatSessionModel* TobrinChatView::session() {
    return store_ ? &store_->session() : nullptr;
}

bool TobrinChatView::signedIn() {
    return store_ && store_->signedIn();
}

void TobrinChatView::refreshHome() {
    ChatSessionModel& session = store_->session();
    const bool wanted = session.isEmptyChat() && !store_->requestedChatID();
    // The spinner, on every call.
    if (session.phase() == ChatSessionModel::Phase::loadingChat) {
        loading_->show();
        loading_->raise();
        layoutDocument();
        if (AccessibilitySettings::reduceMotion()) {
            loading_->stop();
        } else {
            loading_->start();
        }
    } else {
        loading_->stop();
        loading_->hide();
    }
    if (showingHome_ == wanted) {
        return;
    }
    showingHome_ = wanted;
    QWidget* window = root_->window();
    QWidget* focused = window ? window->focusWidget() : nullptr;
    const bool inputHadFocus = focused && composer_ && focused == composer_->input();
    pinSubview(wanted ? home_->composerSlot() : composerSlot_, composer_);
    home_->setVisible(wanted);
    conversation_->setVisible(!wanted);
    if (inputHadFocus || !focused || focused == window) {
        focusComposer();
    }
    if (!wanted) {
        reflow();
    }
}

void TobrinChatView::scheduleRowRefresh() {
    // Read here, so that this runs again whenever one of them changes.
    ChatSessionModel& session = store_->session();
    (void)session.messages();
    (void)session.liveMessage();
    (void)session.phase();
    (void)session.chatId();
    // The coalescer is the view's own: a run it holds back goes with it.
    rowCoalescer_.schedule([this] { refreshRows(); });
}

void TobrinChatView::refreshRows() {
    GuiThread::assertIsolated("TobrinChatView::refreshRows");
    if (!root_) {
        return;
    }
    ChatSessionModel& session = store_->session();
    std::vector<TobrinTranscriptRow> rows =
        TobrinTranscriptRow::rows(session.messages(), session.liveMessage(), session.isAwaitingReply());
    if (follow_.noteRows(session.chatId(), rows)) {
        bottomOwed_ = true;
    }
    if (!transcript_->setRows(std::move(rows))) {
        return;
    }
    refreshFooter();
}

void TobrinChatView::refreshNotices() {
    ChatSessionModel& session = store_->session();
    const std::optional<std::string> notice = store_->notice();
    notices_->update(session, notice);
    const bool homeShows = homeNotices_->update(session, notice);
    home_->noticeSlot()->setVisible(homeShows);
    refreshFooter();
    if (session.isBusy() && notice) {
        store_->setNotice(std::nullopt);
    }
}

void TobrinChatView::refreshFooter() {
    std::vector<QWidget*> views;
    if (notices_->hasNotices()) {
        views.push_back(notices_);
    }
    if (store_->session().canRunPlan()) {
        views.push_back(planCard_);
    }
    footer_->replaceArrangedSubviews(views);
    footer_->setVisible(!views.empty());
    // Out of the footer they wait, hidden, on the shelf.
    for (QWidget* view : {static_cast<QWidget*>(notices_), static_cast<QWidget*>(planCard_)}) {
        if (std::find(views.begin(), views.end(), view) == views.end() && view->parentWidget() != shelf_) {
            view->setParent(shelf_);
            view->hide();
        }
    }
    reflow();
}

void TobrinChatView::scrolled() {
    if (scrollingItself_ || !scroll_) {
        return;
    }
    const double visibleMaxY = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height();
    follow_.noteScrolled(document_->height(), visibleMaxY);
    settledAtBottom_ = isAtBottom();
    reflow();
}

bool TobrinChatView::isAtBottom() const {
    using Rules = TobrinTranscriptRules::FollowBottom;
    return !Rules::needsScroll(scroll_->verticalScrollBar()->value(),
                               Rules::bottomTarget(document_->height(), scroll_->viewport()->height()));
}

QRect TobrinChatView::visibleTranscriptRect() const {
    if (!conversation_ || !conversation_->isVisible() || !transcript_->isVisible()) {
        return {};
    }
    QWidget* viewport = scroll_->viewport();
    return QRect(transcript_->mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

void TobrinChatView::reflow() {
    if (!scroll_ || !transcript_) {
        return;
    }
    if (reflowing_) {
        reflowAgain_ = true;
        return;
    }
    reflowing_ = true;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // How far the rows above the part in view moved it down in this reflow.
    int shifted = 0;
    // Rows above the part in view that took their measured heights moved it down by `shift`: the
    // view scrolls as far, so that what the user reads stays where it was. Following the bottom,
    // the view goes to the bottom instead when the transcript grew or shrank otherwise.
    const auto keepInPlace = [&](int shift) {
        shifted += shift;
        const bool bottomMoved = bottomOwed_ || settledDocumentHeight_ < 0 ||
                                 document_->height() - shifted != settledDocumentHeight_ ||
                                 scroll_->viewport()->height() != settledViewportHeight_;
        if (follow_.follows() && (bottomMoved || settledAtBottom_)) {
            scrollToBottomIfFollowing();
        } else if (shift != 0) {
            scrollingItself_ = true;
            bar->setValue(bar->value() + shift);
            scrollingItself_ = false;
        }
    };
    int shift = 0;
    for (int pass = 0; pass < 8; ++pass) {
        reflowAgain_ = false;
        layoutDocument();
        keepInPlace(shift);
        transcript_->setVisibleRect(visibleTranscriptRect());
        const TobrinTranscriptColumn::Realised realised = transcript_->realise();
        shift = realised.shift;
        if (!realised.changed && !reflowAgain_) {
            break;
        }
    }
    if (shift != 0) {
        layoutDocument();
        keepInPlace(shift);
    }
    // Measured while on show only: a hidden pane's sizes say nothing of what the user sees.
    if (conversation_ && conversation_->isVisible()) {
        settledDocumentHeight_ = document_->height();
        settledViewportHeight_ = scroll_->viewport()->height();
        settledAtBottom_ = isAtBottom();
    }
    reflowing_ = false;
}

void TobrinChatView::scrollToBottomIfFollowing() {
    if (!follow_.follows() || !conversation_ || conversation_->isHidden()) {
        return;
    }
    using Rules = TobrinTranscriptRules::FollowBottom;
    const double target = Rules::bottomTarget(document_->height(), scroll_->viewport()->height());
    QScrollBar* bar = scroll_->verticalScrollBar();
    bottomOwed_ = false;
    if (!Rules::needsScroll(bar->value(), target)) {
        return;
    }
    scrollingItself_ = true;
    bar->setValue(int(target));
    scrollingItself_ = false;
}

QWidget* TobrinChatView::rowView(const std::string& key) const {
    return transcript_ ? transcript_->rowView(key) : nullptr;
}

std::vector<std::string> TobrinChatView::rowKeys() const {
    return transcript_ ? transcript_->keys() : std::vector<std::string>{};
}

const std::vector<TobrinTranscriptRow>& TobrinChatView::shownRows() const {
    static const std::vector<TobrinTranscriptRow> none;
    return transcript_ ? transcript_->rows() : none;
}

QFileDialog* TobrinChatView::attachPanel() const {
    return attachPanel_.data();
}

std::size_t TobrinChatView::pendingTasks() const {
    return lifetime_.taskCount() + TobrinDropDelivery::running(deliveries_);
}

QWidget* TobrinChatView::makeRowView(const TobrinTranscriptRow& row) {
    if (std::holds_alternative<TobrinTranscriptRow::User>(row.value)) {
        return new TobrinUserMessageView(TobrinHostRef(this));
    }
    if (std::holds_alternative<TobrinTranscriptRow::Reply>(row.value)) {
        return new TobrinReplyView(TobrinHostRef(this));
    }
    return new TobrinAwaitingView();
}

void TobrinChatView::openScreen(const ScreenRoute& route) {
    if (hooks_.showRoute) {
        hooks_.showRoute(route);
    }
}

void TobrinChatView::openWeb(const ChatLink& link) {
    const std::optional<std::string> address =
        webURL(link.path(hooks_.viewerSlug ? hooks_.viewerSlug() : std::nullopt),
               hooks_.webHost ? hooks_.webHost() : std::string());
    if (address) {
        hooks_.openURL(QUrl(QString::fromStdString(*address)));
    }
}

void TobrinChatView::openLink(const QUrl& url) {
    const std::string host = hooks_.webHost ? hooks_.webHost() : std::string();
    const std::string fallback = KorvaneEndpoints::production().webBaseURL;
    // A page of the user's own photo, journey or video is shown by the application itself.
    if (std::optional<ScreenRoute> route = TobrinTranscriptRules::ownLinkRoute(
            url, host, fallback, hooks_.viewerSlug ? hooks_.viewerSlug() : std::nullopt)) {
        openScreen(*route);
        return;
    }
    if (std::optional<QUrl> target = TobrinTranscriptRules::openableLink(url, host, fallback)) {
        hooks_.openURL(*target);
    }
}

void TobrinChatView::addContext(const AssistantContextRefData& ref) {
    // A refusal (a full message) is the store's to record and the composer's to show.
    (void)store_->session().contextRefs().add(ref);
    focusComposer();
}

void TobrinChatView::attachFiles() {
    if (attachPanel_) {
        return;
    }
    QWidget* window = root_ ? root_->window() : nullptr;
    if (window && !window->isVisible()) {
        window = nullptr;
    }
    auto* panel = new QFileDialog(window);
    attachPanel_ = panel;
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setNameFilter(QStringLiteral("Images and PDF documents (*.png *.jpg *.jpeg *.gif *.webp *.heic "
                                        "*.heif *.tif *.tiff *.bmp *.pdf)"));
    panel->setWindowTitle(QString::fromStdString(TobrinTexts::format("chat.attachments.addHint %lld", {4})));
    panel->setLabelText(QFileDialog::Accept,
                        QString::fromStdString(TobrinTexts::text("chat.composer.attach")));
    // The files go to the chat the panel was opened for, even after a switch to another.
    std::weak_ptr<ChatSessionModel> opened = store_->sessionPtr();
    QObject::connect(panel, &QFileDialog::finished, this, [this, panel, opened](int answer) {
        if (answer == QDialog::Accepted) {
            deliverFiles(panel->selectedFiles(), opened);
        }
    });
    // A sheet of the window; without one on screen, modal to the whole application.
    if (window) {
        panel->open();
    } else {
        panel->setWindowModality(Qt::ApplicationModal);
        panel->show();
    }
}

void TobrinChatView::deliverFiles(const QStringList& files, std::weak_ptr<ChatSessionModel> opened) {
    if (files.isEmpty()) {
        return;
    }
    TobrinDropPayload payload;
    for (const QString& file : files) {
        payload.files.push_back(QUrl::fromLocalFile(file).toString().toStdString());
    }
    auto session = opened.lock();
    if (!session) {
        return;
    }
    TobrinDropDelivery::start(std::move(payload), *session, deliveries_);
}

void TobrinChatView::focusComposer() {
    if (composer_ && composer_->window() && composer_->input()) {
        composer_->input()->setFocus(Qt::OtherFocusReason);
    }
}

void TobrinChatView::toggleLibrary() {
    onToggleLibrary();
}

} // namespace korvane
