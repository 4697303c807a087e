#pragma once

#include "KorvaneApp/AssistantScreen/TobrinBlockView.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneAppCore/assistant/ChatQuestionDraft.h"
#include "KorvaneCore/assistant/AssistantChoice.h"
#include "KorvaneCore/assistant/AssistantQuestions.h"

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;

namespace korvane {

class Observing;
class SurfaceView;

// What the questions card shows for a call, decided without the card.
struct TobrinQuestionsRules {
    // The conversation's state for the call; else the state a reply holding only this call gives;
    // else none (the card then waits for its questions).
    static std::optional<AssistantQuestionState>
    knownState(const AssistantToolPart& tool, const std::map<std::string, AssistantQuestionState>& states);
    // The state drawn: the known one, else `preparing`.
    static AssistantQuestionState state(const AssistantToolPart& tool,
                                        const std::map<std::string, AssistantQuestionState>& states);
    // Whether the card shows at all. An open call without questions is hidden, and so is a call
    // that failed or was denied: no questions will come, so it must not wait for them.
    static bool shows(const AssistantToolPart& tool, const std::vector<AssistantQuestion>& questions,
                      const std::optional<AssistantQuestionState>& known);
    // The choices after the option's button was turned on or off.
    static std::vector<std::string> picked(AssistantQuestion::Kind kind, std::vector<std::string> choices,
                                           const std::string& option, bool on);
    // The read-only line of an answered question: its answer, or "No answer".
    static std::string answerLine(const AssistantQuestion& question,
                                  const std::vector<AssistantQuestionAnswer>& answers);
};

// A push button that runs its closure.
class TobrinChooseButton : public QPushButton {
public:
    TobrinChooseButton(const std::string& title, std::function<void(TobrinChooseButton*)> run,
                       QWidget* parent = nullptr);
    void fire();

private:
    std::function<void(TobrinChooseButton*)> run_;
};

// The card of an "askQuestions" call: its questions to answer while it is open, the answers
// once given. Half-made answers live in the session's drafts.
class TobrinQuestionsView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinQuestionsView(TobrinHost* host, QWidget* parent = nullptr);
    ~TobrinQuestionsView() override;

    void setBlock(const TobrinReplyBlock& block) override;

    const std::optional<AssistantQuestionState>& state() const { return state_; }
    QPushButton* sendButton() const { return sendButton_; }
    // The radio button or check box of a question's option; none when not drawn.
    QAbstractButton* optionButton(const std::string& questionId, const std::string& option) const;
    QLineEdit* field(const std::string& questionId) const;
    std::vector<std::string> lines() const; // the texts of the card's labels, in order
    void pick(QAbstractButton* button);
    void sendAnswers();
    void skip();

private:
    struct Control {
        std::string question;
        std::string option;
    };
    void refresh();
    void rebuild();
    void updateSendButton();
    void typed(QLineEdit* field);
    ChatQuestionDraft draft() const;
    void storeDraft(ChatQuestionDraft draft);

    SurfaceView* card_;
    TobrinColumn* column_;
    TobrinHostRef host_;
    std::optional<AssistantToolPart> tool_;
    std::vector<AssistantQuestion> questions_;
    std::optional<AssistantQuestionState> state_;
    bool shows_ = true;
    QPushButton* sendButton_ = nullptr;
    std::map<QAbstractButton*, Control> controls_;
    std::map<QLineEdit*, std::string> fields_;
    std::unique_ptr<Observing> observing_;
};

// The card of a "chooseItem" call: the offered entities, each with its "Choose" button while the
// choice is open.
class TobrinChoiceView : public QWidget, public TobrinBlockView {
public:
    explicit TobrinChoiceView(TobrinHost* host, QWidget* parent = nullptr);
    ~TobrinChoiceView() override;

    void setBlock(const TobrinReplyBlock& block) override;

    const std::vector<TobrinChooseButton*>& chooseButtons() const { return chooseButtons_; }
    std::vector<std::string> lines() const;

private:
    void refresh();
    void rebuild();

    TobrinColumn* column_;
    TobrinHostRef host_;
    std::optional<AssistantToolPart> tool_;
    std::optional<AssistantToolPart> shown_;
    std::optional<AssistantChoiceState> state_;
    bool canChoose_ = false;
    std::vector<TobrinChooseButton*> chooseButtons_;
    std::unique_ptr<Observing> observing_;
};

} // namespace korvane
