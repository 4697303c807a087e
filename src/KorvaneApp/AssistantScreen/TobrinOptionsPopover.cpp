/*
 * Shows a card of chat options in a frameless panel beside an anchor widget and keeps it in step
 * with a chat session. The popover owns the panel's placement and its end: while shown it filters
 * the whole application's events, moving with the anchor and closing on outside clicks or lost
 * activation. The card takes a snapshot of the session on each refresh, updates its rows from it
 * and reports a changed height, upon which the popover places the panel again. Picks travel the
 * other way, from a row's handler into the session, and come back to the row through the next
 * refresh.
 */
#include "KorvaneApp/AssistantScreen/TobrinOptionsPopover.h"

#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinOptionsControls.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Label.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QVariantAnimation>
#include <cmath>

namespace korvane {

namespace {

constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint;

// Qt reports the second press of a quick pair as MouseButtonDblClick instead of MouseButtonPress,
// so both have to count or that press would be missed.
bool isMouseDown(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- panel

TobrinOptionsPanel::TobrinOptionsPanel()
    : QWidget(nullptr, panelFlags) {
    // The card paints rounded corners, and without this attribute the panel's own background would
    // fill the area outside them.
    setAttribute(Qt::WA_TranslucentBackground);
    // The popover ends the panel itself through deleteLater, so a window close must not delete it
    // as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setFocusPolicy(Qt::NoFocus);
}

// Key events that the focused control ignores travel up its parents to the window, which is how
// Escape arrives here while a row has the focus.
void TobrinOptionsPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Accepted before the subscribers run, because they close the popover and its owner may
        // release it during the call. Nothing here is touched afterwards.
        event->accept();
        onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- owner

TobrinOptionsPopover::TobrinOptionsPopover(ChatSessionModel& session, TobrinHostRef host)
    : panel_(new TobrinOptionsPanel)
    , card_(new TobrinOptionsView(session, std::move(host))) {
    pinSubview(panel_, card_);
    panel_->onCancel.subscribe(lifetime_, [this] { close(true); });
    card_->onDone.subscribe(lifetime_, [this] { close(true); });
    // A card that grows or shrinks needs a new frame, not just a new height, since the placement
    // depends on the size. Before the first show there is no anchor and reposition returns at
    // once.
    card_->onResize.subscribe(lifetime_, [this] { reposition(); });
}

// Ends a popover that may still be on screen, without going through close, so onClose is not
// raised from here. The panel pointer is null when the anchor's window was destroyed while the
// panel was its child, and then nothing is left to do.
TobrinOptionsPopover::~TobrinOptionsPopover() {
    if (!panel_) {
        return;
    }
    if (card_) {
        // The panel and card live on until the event loop runs the deferred delete, so the session
        // has to be let go now or a change in between would still refresh the card.
        card_->stopObserving();
    }
    // A row's press or the panel's Escape may be what let the popover go: the panel and its rows
    // end once that has returned.
    panel_->hide();
    // Taken out of the anchor's window, so the panel's end no longer depends on that window's.
    // setParent replaces the window flags, hence they are passed again.
    panel_->setParent(nullptr, panelFlags);
    panel_->deleteLater();
}

// Records the anchor first, as reposition reads it, then places, shows and activates the panel,
// and starts filtering last. A popover serves one showing: close stops the card's observer, which
// is made in the card's constructor alone.
void TobrinOptionsPopover::show(QWidget* anchor, bool fromKeyboard) {
    if (isShown_ || !panel_ || !card_ || !anchor || !isInWindow(anchor)) {
        return;
    }
    anchor_ = anchor;
    parent_ = anchor->window();
    isShown_ = true;

    // As a child window of the anchor's window the panel draws in that window's appearance.
    panel_->setParent(parent_, panelFlags);
    // Runs before show so that the panel first appears at its final place and size.
    reposition();
    const bool fades = !AccessibilitySettings::reduceMotion();
    if (fades) {
        panel_->setWindowOpacity(0);
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    // Comes after activateWindow, as keyboard input goes to the focused widget of the active
    // window.
    if (fromKeyboard) {
        card_->libraryRow()->takeKeyboardFocus();
    }
    if (fades) {
        // Being a direct child of the panel, the animation is found and stopped by close, and it
        // dies with the panel if that goes first.
        auto* fade = new QVariantAnimation(panel_);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(120);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // A curve that rises steeply and then settles: halfway along its parameter the time is
        // 0.275 and the value 0.8, so about 33 of the 120 ms in, the panel is already 80% opaque.
        curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
        fade->setEasingCurve(curve);
        QPointer<TobrinOptionsPanel> panel(panel_);
        QObject::connect(fade, &QVariantAnimation::valueChanged, panel_, [panel](const QVariant& value) {
            if (panel) {
                panel->setWindowOpacity(value.toDouble());
            }
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Installed on the application, because outside clicks may land in other windows and the
    // anchor may be moved by a parent widget. Coming last, it does not see the events sent while
    // the panel is being shown and activated.
    qApp->installEventFilter(this);
}

void TobrinOptionsPopover::close(bool restoreFocus) {
    if (!isShown_) {
        return;
    }
    // Cleared before anything else: hiding the panel or activating another window can send further
    // events, and a nested close then returns at once, so onClose is raised once for each showing.
    isShown_ = false;
    qApp->removeEventFilter(this);
    if (card_) {
        card_->stopObserving();
    }
    if (panel_) {
        // A fade still running would write its next opacity over the 1 set below. Only direct
        // children are searched, which leaves animations that belong to controls deeper in the
        // card alone.
        for (auto* fade : panel_->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly)) {
            fade->stop();
        }
        panel_->setWindowOpacity(1);
        panel_->hide();
        // Once detached, the panel is no longer destroyed together with the anchor's window.
        panel_->setParent(nullptr, panelFlags);
    }
    if (restoreFocus && parent_) {
        parent_->activateWindow();
    }
    // The owner may let the popover go from here on.
    onClose();
}

// Reached from show, from the filter when something the anchor sits in moves, and from the card
// when its height changes. The height is asked for anew each time, so callers need not pass a
// size.
void TobrinOptionsPopover::reposition() {
    if (!anchor_ || !panel_ || !card_ || !isInWindow(anchor_)) {
        return;
    }
    const QSizeF size(TobrinOptionsView::width, card_->fittingHeight());
    // Converted to global coordinates, the same ones the screen's available geometry uses, so the
    // placement can compare the two.
    const QRectF anchor(QPointF(anchor_->mapToGlobal(QPoint(0, 0))), QSizeF(anchor_->size()));
    QScreen* screen = anchor_->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // Stays empty when there is no screen at all, and the placement then gets no bounds.
    std::optional<QRectF> available;
    if (screen) {
        available = QRectF(screen->availableGeometry());
    }
    const QRectF frame = TobrinOptionsPlacement::frame(anchor, size, available);
    panel_->setGeometry(int(std::lround(frame.x())), int(std::lround(frame.y())),
                        int(std::lround(frame.width())), int(std::lround(frame.height())));
}

// Tells whether a move or resize of this object can shift the anchor on screen. Besides the window
// and the anchor, every widget between them counts: a scrolled container moves the anchor while
// the window stays put.
bool TobrinOptionsPopover::follows(const QObject* watched) const {
    if (!watched->isWidgetType()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(watched);
    return widget == parent_ || (anchor_ && (widget == anchor_ || widget->isAncestorOf(anchor_)));
}

// Returning true swallows the event. That happens solely for a press on the anchor; everything
// else goes on to its receiver, even when it closes the popover.
bool TobrinOptionsPopover::eventFilter(QObject* watched, QEvent* event) {
    if (!isShown_) {
        return false;
    }
    // Qt also delivers a press to the QWindow behind a widget. That object is no widget, so it is
    // passed over here and the press is judged when it reaches the widget itself.
    if (isMouseDown(event) && watched->isWidgetType()) {
        return handleMouseDown(static_cast<QWidget*>(watched), event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (follows(watched)) {
            reposition();
        }
        return false;
    case QEvent::WindowDeactivate:
        // Another window has become active by now. Closing without restoring the focus leaves it
        // there instead of pulling the user back to the anchor's window.
        if (watched == panel_) {
            close(false);
        }
        return false;
    case QEvent::ApplicationDeactivate:
        close(false);
        return false;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
            close(false);
        }
        return false;
    default:
        return false;
    }
}

// Sorts a press into three cases: inside the panel it passes and the popover stays, on the anchor
// it closes and is swallowed, elsewhere it closes and passes.
bool TobrinOptionsPopover::handleMouseDown(QWidget* target, QEvent* event) {
    if (target->window() == panel_) {
        return false;
    }
    bool onAnchor = false;
    if (anchor_ && (target == anchor_ || anchor_->isAncestorOf(target))) {
        // The cast holds because isMouseDown admits mouse events alone. The point is checked as
        // well as the target: with an anchor 32 wide, a press handed to it at x = 40 counts as
        // outside.
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        onAnchor = anchor_->rect().contains(anchor_->mapFromGlobal(global).toPoint());
    }
    // The popover may be gone once closed; only the answer is used after.
    close(onAnchor);
    // A click on the anchor only closes: the anchor must not open the popover again at once.
    return onAnchor;
}

// ---- card

TobrinOptionsView::TobrinOptionsView(ChatSessionModel& session, TobrinHostRef host, QWidget* parent)
    : QWidget(parent)
    , session_(session.shared_from_this())
    , host_(std::move(host))
    , column_(new TobrinColumn(0)) {
    setFixedWidth(int(width));
    resize(int(width), 100);
    pinSubview(this, column_, 6, 6, 6, 6);
    AccessibilityTraits traits;
    traits.role = QAccessible::PopupMenu;
    traits.label = [] { return TobrinTexts::text("tobrinStudio.options"); };
    Accessibility::setTraits(this, std::move(traits));
    buildContent();
    // Made after buildContent, since refresh writes to the rows and sections created there.
    observer_ = std::make_unique<Observing>([this] { refresh(); });
}

TobrinOptionsView::~TobrinOptionsView() = default;

// May be called repeatedly: both close and the popover's destructor come here, and the second call
// finds no observer.
void TobrinOptionsView::stopObserving() {
    if (observer_) {
        observer_->cancel();
    }
    observer_.reset();
}

double TobrinOptionsView::fittingHeight() const {
    QLayout* box = layout();
    // Rows may just have been hidden or replaced. Activating the layout makes it take that in now,
    // so the height below is not that of the earlier content.
    box->activate();
    return box->hasHeightForWidth() ? box->totalHeightForWidth(int(width)) : box->totalSizeHint().height();
}

void TobrinOptionsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the border whole: in
    // a card 300 wide the path runs from 0.5 to 299.5 and the stroke covers 0 to 300. The radius
    // of 15.5 gives an outer edge of 16.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    painter.fillPath(card, TobrinPalette::raised().resolve(this));
    painter.setPen(QPen(TobrinPalette::lineStrong().resolve(this), 1));
    painter.drawPath(card);
}

void TobrinOptionsView::buildContent() {
    // The rows' handlers hold the session weakly, so a subscription never keeps it alive, and a
    // press after its end does nothing.
    std::weak_ptr<ChatSessionModel> weakSession = session_;

    libraryRow_ = new TobrinOptionRow(TobrinOptionRow::Kind::action(true), "photo.on.rectangle.angled",
                                      TobrinTexts::text("tobrinStudio.library"),
                                      TobrinTexts::text("tobrinStudio.library.hint"));
    libraryRow_->onPress.subscribe(lifetime_, [this] {
        // Whoever closes the card may let it go: the host is asked through a copy.
        const TobrinHostRef host = host_;
        // Closing comes first, so the panel is hidden and the anchor's window activated before the
        // host acts.
        onDone();
        host.ask([](TobrinHost& h) { h.toggleLibrary(); });
    });

    filesRow_ = new TobrinOptionRow(TobrinOptionRow::Kind::action(false), "paperclip",
                                    TobrinTexts::text("chat.attachments.add"));
    const std::string hint = TobrinTexts::format("chat.attachments.addHint %lld", {std::int64_t(4)});
    filesRow_->setToolTip(QString::fromStdString(hint));
    filesRow_->setAccessibleDescription(QString::fromStdString(hint));
    filesRow_->onPress.subscribe(lifetime_, [this] {
        // Whoever closes the card may let it go: the host is asked through a copy.
        const TobrinHostRef host = host_;
        onDone();
        host.ask([](TobrinHost& h) { h.attachFiles(); });
    });

    planRow_ = new TobrinOptionRow(TobrinOptionRow::Kind::toggle(), "list.bullet.clipboard",
                                   TobrinTexts::text("tobrinStudio.planMode"),
                                   TobrinTexts::text("tobrinStudio.planMode.hint"));
    planRow_->onPress.subscribe(lifetime_, [weakSession] {
        auto session = weakSession.lock();
        // Busy is asked again at the press, because the row is disabled by a refresh that may come
        // after the session became busy. Any mode other than plan switches to plan, and the row's
        // own switch is left for the next refresh to set.
        if (!session || session->isBusy()) {
            return;
        }
        const bool plan = session->mode() == AssistantMode::Case::plan;
        session->setMode(plan ? AssistantMode::Case::edit : AssistantMode::Case::plan);
    });

    modelDivider_ = new TobrinOptionsDivider;
    modelHeader_ = new TobrinOptionsHeader(TobrinTexts::text("chat.model.title"), std::nullopt);
    modelList_ = new TobrinColumn(0);
    effortRow_ = new TobrinEffortRow;
    picturesDivider_ = new TobrinOptionsDivider;
    picturesHeader_ = new TobrinOptionsHeader(TobrinTexts::text("tobrinStudio.pictures"), std::nullopt);
    pictureList_ = new TobrinColumn(0);
    skillsDivider_ = new TobrinOptionsDivider;
    skillsHeader_ = new TobrinOptionsHeader(TobrinTexts::text("chat.composer.skills"), "/");
    skillsNote_ = new TobrinOptionsNote;
    skillsScroll_ = new TobrinFadingScrollView;
    skillList_ = new TobrinColumn(0);
    // QScrollArea::setWidget turns the widget's background fill on, so the fill has to be switched
    // off after this call.
    skillsScroll_->setWidget(skillList_);
    skillList_->setAutoFillBackground(false); // the card shows through the list
    skillsScroll_->setFixedHeight(0);

    // The order here is the order on screen. recalculateKeyViewLoop lists the controls separately,
    // so a row added here needs its place there too.
    column_->replaceArrangedSubviews({libraryRow_, filesRow_, new TobrinOptionsDivider, planRow_,
                                      modelDivider_, modelHeader_, modelList_, effortRow_, picturesDivider_,
                                      picturesHeader_, pictureList_, skillsDivider_, skillsHeader_,
                                      skillsNote_, skillsScroll_});
}

void TobrinOptionsView::refresh() {
    // One snapshot serves the whole pass, so rows, enabled flags and visibility all come from the
    // same state.
    state_ = TobrinOptionsState::of(*session_);
    filesRow_->setEnabled(state_.filesEnabled);
    planRow_->showOn(state_.planOn);
    planRow_->setEnabled(state_.planEnabled);
    // The three results are stored before they are combined: calling the functions inside the ||
    // below would skip the later sections once one had been rebuilt.
    const bool models = refreshModels();
    const bool pictures = refreshPictures();
    const bool skills = refreshSkills();
    if (models || pictures || skills) {
        recalculateKeyViewLoop();
    }

    const double height = fittingHeight();
    // lastHeight_ starts at 0, so the first pass reports the real height. After that, 412 to 412
    // stays silent, while 412 to 440 resizes the card and has the popover place the panel again.
    if (std::abs(height - lastHeight_) > 0.5) {
        lastHeight_ = height;
        setFixedHeight(int(std::lround(height)));
        onResize();
    }
}

namespace {

// Replaces a section's rows with one made for each item, their subscriptions held by a new
// `lifetime` that ends the old rows' ones. Rows that left their column go at once; no press of
// theirs is running, as the session's changes reach the card in a later turn.
template <class Item, class Make>
void rebuildRows(TobrinColumn* list, std::vector<TobrinOptionRow*>& rows, std::unique_ptr<Lifetime>& lifetime,
                 const std::vector<Item>& items, Make make) {
    auto old = std::move(rows);
    rows.clear();
    // Replacing the lifetime ends the old rows' subscriptions before those rows are deleted, and
    // has to precede the loop, which subscribes the new rows to it.
    lifetime = std::make_unique<Lifetime>();
    for (const auto& item : items) {
        rows.push_back(make(item, *lifetime));
    }
    list->replaceArrangedSubviews(std::vector<QWidget*>(rows.begin(), rows.end()));
    // Deleted only now that the column holds the new rows and no longer arranges the old ones.
    for (auto* row : old) {
        delete row;
    }
}

} // namespace

bool TobrinOptionsView::refreshModels() {
    bool rebuilt = false;
    std::vector<std::string> ids;
    for (const auto& model : state_.models) {
        ids.push_back(model.id);
    }
    // The stored list is an optional that starts empty, and an empty optional differs even from an
    // empty list, so the first pass always builds. Later the order counts too: {a, b} against {b,
    // a} rebuilds, while an equal list keeps its rows and their focus.
    if (ids != modelIDs_) {
        modelIDs_ = ids;
        std::weak_ptr<ChatSessionModel> weakSession = session_;
        rebuildRows(modelList_, modelRows_, modelRowsLifetime_, state_.models,
                    [&](const TobrinOptionsState::Option& model, Lifetime& rowsLifetime) {
                        auto* row =
                            new TobrinOptionRow(TobrinOptionRow::Kind::radio(), std::nullopt, model.label);
                        row->onPress.subscribe(rowsLifetime, [weakSession, id = model.id] {
                            if (auto session = weakSession.lock()) {
                                session->setSelectedModelID(id);
                            }
                        });
                        return row;
                    });
        rebuilt = true;
    }
    // Row i belongs to model i: the rows were made in list order, and equal ids mean equal length
    // and order. This runs on every pass, as the selection can change without the list.
    for (std::size_t i = 0; i < modelRows_.size(); ++i) {
        const bool on = state_.models[i].id == state_.selectedModelID;
        modelRows_[i]->showOn(on);
        modelRows_[i]->setEnabled(state_.modelsEnabled);
    }

    TobrinSegmentedTrack* track = effortRow_->track();
    if (state_.efforts != effortsShown_) {
        effortsShown_ = state_.efforts;
        std::vector<std::string> titles;
        for (AssistantEffort effort : state_.efforts) {
            titles.push_back(TobrinTexts::text(TobrinOptionsState::effortKey(effort)));
        }
        track->setSegments(titles);
        std::weak_ptr<ChatSessionModel> weakSession = session_;
        // Ends the subscription made for the previous segments. The track itself stays, so without
        // this one pick would also run the old handler with its old list.
        effortLifetime_ = std::make_unique<Lifetime>();
        track->onSelect.subscribe(*effortLifetime_,
                                  [weakSession, efforts = state_.efforts](std::size_t index) {
                                      auto session = weakSession.lock();
                                      if (session && index < efforts.size()) {
                                          session->setSelectedEffort(efforts[index]);
                                      }
                                  });
        rebuilt = true;
    }
    // Read after setSegments, which may have changed the pills.
    const auto& segments = track->pills();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool on = state_.selectedEffort == i;
        segments[i]->showOn(on);
        segments[i]->setEnabled(state_.effortsEnabled);
    }

    modelHeader_->setHidden(state_.models.empty());
    modelList_->setHidden(state_.models.empty());
    effortRow_->setHidden(state_.efforts.empty());
    modelDivider_->setHidden(!state_.showsModelDivider());
    return rebuilt;
}

// Works as refreshModels does for its list: rows are made again when the ids differ, and marks and
// enabled flags are set on every pass.
bool TobrinOptionsView::refreshPictures() {
    bool rebuilt = false;
    std::vector<std::string> ids;
    for (const auto& model : state_.pictures) {
        ids.push_back(model.id);
    }
    if (ids != pictureIDs_) {
        pictureIDs_ = ids;
        std::weak_ptr<ChatSessionModel> weakSession = session_;
        rebuildRows(pictureList_, pictureRows_, pictureRowsLifetime_, state_.pictures,
                    [&](const TobrinOptionsState::Option& model, Lifetime& rowsLifetime) {
                        std::optional<std::string> badge;
                        if (state_.defaultPictureID == model.id) {
                            badge = TobrinTexts::text("chat.model.default");
                        }
                        auto* row = new TobrinOptionRow(TobrinOptionRow::Kind::radio(), std::nullopt,
                                                        model.label, std::nullopt, badge);
                        row->onPress.subscribe(rowsLifetime, [weakSession, id = model.id] {
                            if (auto session = weakSession.lock()) {
                                session->setSelectedImageModelID(id);
                            }
                        });
                        return row;
                    });
        rebuilt = true;
    }
    for (std::size_t i = 0; i < pictureRows_.size(); ++i) {
        const bool on = state_.selectedPictureID == state_.pictures[i].id;
        pictureRows_[i]->showOn(on);
        pictureRows_[i]->setEnabled(state_.picturesEnabled);
    }
    const bool hidden = state_.pictures.empty();
    picturesDivider_->setHidden(hidden);
    picturesHeader_->setHidden(hidden);
    pictureList_->setHidden(hidden);
    return rebuilt;
}

bool TobrinOptionsView::refreshSkills() {
    bool rebuilt = false;
    std::vector<std::int64_t> ids;
    for (const auto& skill : state_.skills) {
        ids.push_back(skill.id);
    }
    if (ids != skillIDs_) {
        skillIDs_ = ids;
        std::weak_ptr<ChatSessionModel> weakSession = session_;
        rebuildRows(skillList_, skillRows_, skillRowsLifetime_, state_.skills,
                    [&](const TobrinOptionsState::Skill& skill, Lifetime& rowsLifetime) {
                        auto* row = new TobrinOptionRow(TobrinOptionRow::Kind::check(), std::nullopt,
                                                        skill.command + " " + skill.name);
                        row->setCommandTitle({skill.command, skill.name});
                        row->setToolTip(QString::fromStdString(skill.description));
                        row->setAccessibleDescription(QString::fromStdString(skill.description));
                        row->onPress.subscribe(rowsLifetime, [weakSession, id = skill.id] {
                            if (auto session = weakSession.lock()) {
                                toggleSkill(*session, id);
                            }
                        });
                        return row;
                    });
        // The list sits inside the scroll view, so it is brought to the size of its new rows here,
        // while the view's visible height comes from their number.
        skillList_->adjustSize();
        skillsScroll_->setFixedHeight(int(TobrinOptionsState::skillsHeight(skillRows_.size())));
        // A new list is shown from its top, as the old scroll offset belonged to other rows.
        skillsScroll_->verticalScrollBar()->setValue(0);
        rebuilt = true;
    }
    // Unlike the other sections, several skills can be marked at once, since each row is asked
    // about separately, and no enabled flag is applied here.
    for (std::size_t i = 0; i < skillRows_.size(); ++i) {
        const bool on = state_.isInvoked(state_.skills[i].id);
        skillRows_[i]->showOn(on);
    }
    const bool none = state_.skills.empty();
    skillsScroll_->setHidden(none);
    skillsNote_->setHidden(!none);
    // The note stands in for an empty list in two cases: still loading, with the spinner running,
    // or loaded without any skill, with the spinner stopped.
    if (none) {
        skillsNote_->label()->setText(TobrinTexts::text(state_.skillsNoteKey()));
        if (state_.skillsLoaded) {
            skillsNote_->spinner()->stop();
        } else {
            skillsNote_->spinner()->start();
        }
    }
    return rebuilt;
}

// Needed after a rebuild, because new widgets join the end of Qt's focus chain wherever they stand
// on screen. Neighbours are linked in pairs: three fixed rows, two models, three efforts, one
// picture model and four skills make 13 controls and 12 links.
void TobrinOptionsView::recalculateKeyViewLoop() {
    std::vector<QWidget*> order{libraryRow_, filesRow_, planRow_};
    order.insert(order.end(), modelRows_.begin(), modelRows_.end());
    for (auto* segment : effortRow_->track()->pills()) {
        order.push_back(segment);
    }
    order.insert(order.end(), pictureRows_.begin(), pictureRows_.end());
    order.insert(order.end(), skillRows_.begin(), skillRows_.end());
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

} // namespace korvane
