#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinOptionsRules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class ChatSessionModel;
class Observing;
class TobrinColumn;
class TobrinEffortRow;
class TobrinFadingScrollView;
class TobrinOptionRow;
class TobrinOptionsDivider;
class TobrinOptionsHeader;
class TobrinOptionsNote;
class TobrinOptionsView;

// The frameless tool window that carries the options card. It takes the keyboard focus, so the
// card's controls are usable from the keyboard; Escape asks to cancel.
class TobrinOptionsPanel : public QWidget {
public:
    TobrinOptionsPanel();
    Event<> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The composer's options: attach from the library or from files, Plan mode, the chat model and
// its effort, the picture model and the skills of the next message. Shown once, just above its
// anchor; it closes on Escape (giving the focus back to the composer's window), on a click
// anywhere outside it (which still reaches what was clicked, unless it was the anchor itself),
// when the application or the panel loses activation, and when a row asks for it.
class TobrinOptionsPopover : public QObject {
public:
    TobrinOptionsPopover(ChatSessionModel& session, TobrinHostRef host);
    ~TobrinOptionsPopover() override;

    // Called at the end of every close.
    Event<> onClose;

    // Shows the card above `anchor` in the anchor's window and activates it; with `fromKeyboard`
    // (the user opened it from the keyboard) "Your library" takes the focus with its ring. Nothing
    // when already shown or when the anchor is in no window.
    void show(QWidget* anchor, bool fromKeyboard = false);
    // Hides the card and stops following anything; with `restoreFocus` the anchor's window is
    // activated again. Nothing when not shown.
    void close(bool restoreFocus);

    bool isShown() const { return isShown_; }
    TobrinOptionsPanel* panel() const { return panel_.data(); }
    TobrinOptionsView* card() const { return card_.data(); }
    // Places the panel for the anchor's present position.
    void reposition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleMouseDown(QWidget* target, QEvent* event);
    bool follows(const QObject* watched) const;

    bool isShown_ = false;
    QPointer<TobrinOptionsPanel> panel_;
    QPointer<TobrinOptionsView> card_;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> parent_;
    Lifetime lifetime_;
};

// The options card: a column of rows over the chat's session. It reads the session, writes the
// user's picks back into it and follows it while it is shown. A section's rows are built again
// only when its list changes; selection and enabled state follow every change.
class TobrinOptionsView : public QWidget {
public:
    static constexpr double width = 300;

    TobrinOptionsView(ChatSessionModel& session, TobrinHostRef host, QWidget* parent = nullptr);
    ~TobrinOptionsView() override;

    // Asks the owner to close (the library and files rows).
    Event<> onDone;
    // Tells the owner the card's height changed.
    Event<> onResize;

    // Stops following the session.
    void stopObserving();
    // Lays the controls' Tab order out in their order on screen.
    void recalculateKeyViewLoop();
    // The card's height for its content at its fixed width.
    double fittingHeight() const;

    const TobrinOptionsState& state() const { return state_; }
    TobrinOptionRow* libraryRow() const { return libraryRow_; }
    TobrinOptionRow* filesRow() const { return filesRow_; }
    TobrinOptionRow* planRow() const { return planRow_; }
    const std::vector<TobrinOptionRow*>& modelRows() const { return modelRows_; }
    TobrinEffortRow* effortRow() const { return effortRow_; }
    const std::vector<TobrinOptionRow*>& pictureRows() const { return pictureRows_; }
    const std::vector<TobrinOptionRow*>& skillRows() const { return skillRows_; }
    TobrinOptionsHeader* modelHeader() const { return modelHeader_; }
    TobrinOptionsDivider* modelDivider() const { return modelDivider_; }
    TobrinOptionsHeader* picturesHeader() const { return picturesHeader_; }
    TobrinOptionsHeader* skillsHeader() const { return skillsHeader_; }
    TobrinOptionsNote* skillsNote() const { return skillsNote_; }
    TobrinFadingScrollView* skillsScroll() const { return skillsScroll_; }
    double lastHeight() const { return lastHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildContent();
    void refresh();
    bool refreshModels();
    bool refreshPictures();
    bool refreshSkills();

    std::shared_ptr<ChatSessionModel> session_;
    TobrinHostRef host_;
    std::unique_ptr<Observing> observer_;
    TobrinOptionsState state_;
    TobrinColumn* column_;
    TobrinOptionRow* libraryRow_ = nullptr;
    TobrinOptionRow* filesRow_ = nullptr;
    TobrinOptionRow* planRow_ = nullptr;
    TobrinOptionsDivider* modelDivider_ = nullptr;
    TobrinOptionsHeader* modelHeader_ = nullptr;
    TobrinColumn* modelList_ = nullptr;
    std::optional<std::vector<std::string>> modelIDs_;
    std::vector<TobrinOptionRow*> modelRows_;
    TobrinEffortRow* effortRow_ = nullptr;
    std::optional<std::vector<AssistantEffort>> effortsShown_;
    TobrinOptionsDivider* picturesDivider_ = nullptr;
    TobrinOptionsHeader* picturesHeader_ = nullptr;
    TobrinColumn* pictureList_ = nullptr;
    std::optional<std::vector<std::string>> pictureIDs_;
    std::vector<TobrinOptionRow*> pictureRows_;
    TobrinOptionsDivider* skillsDivider_ = nullptr;
    TobrinOptionsHeader* skillsHeader_ = nullptr;
    TobrinOptionsNote* skillsNote_ = nullptr;
    TobrinFadingScrollView* skillsScroll_ = nullptr;
    TobrinColumn* skillList_ = nullptr;
    std::optional<std::vector<std::int64_t>> skillIDs_;
    std::vector<TobrinOptionRow*> skillRows_;
    double lastHeight_ = 0;
    // The subscriptions to each section's rows, ended when its rows are built again.
    std::unique_ptr<Lifetime> modelRowsLifetime_;
    std::unique_ptr<Lifetime> pictureRowsLifetime_;
    std::unique_ptr<Lifetime> skillRowsLifetime_;
    std::unique_ptr<Lifetime> effortLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
