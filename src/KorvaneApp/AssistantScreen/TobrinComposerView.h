#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinDropDelivery.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/SoftShadow.h"

#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QSpacerItem;
class QMimeData;

namespace korvane {

class Label;
class SurfaceView;
class TobrinChipView;
class TobrinColumn;
class TobrinComposerView;
class TobrinFlowView;
class TobrinOptionsPopover;
class TobrinPillButton;
class TobrinPlaceholderField;
class TobrinRoundButton;

// The composer's text input: plain text that grows with its lines. It tells the composer of focus,
// hands it Return, Shift-Return and Esc, and lets it take references, files and pictures dropped or
// pasted onto it; anything else (a plain text drag, pasted text) it takes as plain text itself.
class TobrinInputTextView : public QTextEdit {
public:
    explicit TobrinInputTextView(QWidget* parent = nullptr);

    TobrinComposerView* composer() const { return composer_.data(); }
    void setComposer(TobrinComposerView* composer) { composer_ = composer; }
    // Whether an input-method composition is in progress.
    bool hasMarkedText() const { return !preedit_.isEmpty(); }
    // A view laid over the first line of the text, as wide as the input (the placeholder).
    void setOverlay(QWidget* overlay);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlay();

    QPointer<TobrinComposerView> composer_;
    QPointer<QWidget> overlay_;
    QString preedit_;
};

// The message box of the assistant: the tray of chips that go with the next message (library
// items, files, skills) and its notice line, the "/" skill list, the growing input and the bottom
// row (options, library, mode and model chips, key hint, send or stop). It owns no conversation
// state: everything it shows is read from the host's current session under observation, and every
// action goes to that session; without a host or a session it shows and does nothing.
class TobrinComposerView : public QWidget {
public:
    explicit TobrinComposerView(TobrinHostRef host, QWidget* parent = nullptr);
    ~TobrinComposerView() override;

    // Actions of the bottom row.
    void sendOrStop();
    void toggleLibrary();
    // Opens the options popover at `anchor`, or closes it when it is open.
    void showOptions(QWidget* anchor);
    // Closes the options popover when it is open.
    void closeOptions(bool restoreFocus);
    // Makes the input the focus of its window.
    void focusInput();
    // Hands a dropped or pasted payload to the session; nothing when it is empty or the session is
    // blocked.
    void accept(TobrinDropPayload payload);

    // The input's key commands: whether the composer handled the key.
    enum class Command { insertNewline, insertLineBreak, cancelOperation };
    bool doCommand(Command command);

    // The parts, for the chat pane and for tests.
    SurfaceView* surface() const { return surface_; }
    // The composer's soft shadow, drawn around it by the slot's ancestor that has room for it.
    SoftShadow* shadow() const { return shadow_; }
    TobrinFlowView* tray() const { return tray_; }
    Label* trayNotice() const { return trayNotice_; }
    TobrinColumn* skillList() const { return skillList_; }
    TobrinInputTextView* input() const { return input_; }
    TobrinPlaceholderField* placeholder() const { return placeholder_; }
    TobrinRoundButton* plus() const { return plus_; }
    TobrinPillButton* library() const { return library_; }
    std::vector<TobrinChipView*> chips() const { return chipViews_; }
    Label* hint() const { return hint_; }
    TobrinRoundButton* send() const { return send_; }
    TobrinOptionsPopover* options() const { return options_.get(); }
    const std::map<std::string, TobrinChipView*>& trayChips() const { return trayChips_; }
    bool isFocused() const { return isFocused_; }
    bool dropHighlight() const { return dropHighlight_; }
    // The input's height now and whether it scrolls.
    double inputHeight() const { return inputHeight_; }
    bool showsScroller() const;
    // The height of one line of the input's font, rounded up.
    double lineHeight() const { return lineHeight_; }
    // Skill loads and deliveries still running.
    std::size_t pendingTasks() const;

    // From the input.
    void setFocused(bool focused);
    void textChanged();
    // A drag over the composer or its input: whether it is taken (copy).
    bool dragEntered(const QMimeData& data);
    void dragExited();
    bool performDrop(const QMimeData& data);
    // A paste onto the input: whether the composer took the clipboard's payload.
    bool paste(const QMimeData& data);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ChatSessionModel* session() const;
    void build();
    void refreshDraft();
    void refreshTray();
    void refreshChips();
    void refreshControls();
    void refreshSkillList();
    void updateInputHeight();
    void loadSkillsIfNeeded(ChatSessionModel& session);
    void setDropHighlight(bool on);
    void refreshGaps();
    void retire(QWidget* view);
    void refreshInputColors();

    TobrinHostRef host_;
    SurfaceView* surface_ = nullptr;
    QPointer<SoftShadow> shadow_;
    TobrinFlowView* tray_ = nullptr;
    Label* trayNotice_ = nullptr;
    TobrinColumn* skillList_ = nullptr;
    TobrinInputTextView* input_ = nullptr;
    TobrinPlaceholderField* placeholder_ = nullptr;
    TobrinRoundButton* plus_ = nullptr;
    TobrinPillButton* library_ = nullptr;
    std::vector<QSpacerItem*> gaps_; // before the notice, the skill list, the input and the bottom row
    QHBoxLayout* chipRow_ = nullptr;
    std::vector<TobrinChipView*> chipViews_;
    Label* hint_ = nullptr;
    TobrinRoundButton* send_ = nullptr;
    std::vector<Observing> observers_;
    std::shared_ptr<TobrinOptionsPopover> options_;
    std::map<std::string, TobrinChipView*> trayChips_;
    // The session the tray's chips act on: another session's chips are never reused.
    std::weak_ptr<ChatSessionModel> traySession_;
    std::vector<QWidget*> skillRows_;
    std::vector<QPointer<QWidget>> retired_;
    bool isFocused_ = false;
    bool loadingSkills_ = false;
    // Whether the options button was last pressed from the keyboard.
    bool plusFromKeyboard_ = false;
    bool dropHighlight_ = false;
    double lineHeight_ = 0;
    double inputHeight_ = 0;
    // The chat holds the deliveries of drops and pastes (they go on when the composer goes);
    // watched here for `pendingTasks`.
    std::vector<Task<void>> deliveries_;
    Lifetime lifetime_;
};

} // namespace korvane
