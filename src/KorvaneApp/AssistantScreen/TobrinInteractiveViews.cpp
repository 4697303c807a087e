/*
 * Draws the two kinds of tool call that the user answers inside a reply: a set of questions and a
 * choice among entities. Both views keep the latest tool part given to setBlock, read its state
 * from the host's session inside an Observing, and rebuild their rows only when a value they
 * compare has changed. In the questions view, clicks and edits go into a draft held by the
 * session, and that draft helps decide whether sending is enabled. No rows are built until
 * setBlock has supplied a part and the host has a session.
 */
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"

#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/ChatToolPresentation.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "Text/Text.h"
#include "UI/Label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

bool endedWithoutAnswer(const AssistantToolPart& tool) {
    const auto state = tool.state.kind();
    return state == AssistantToolState::Case::outputError || state == AssistantToolState::Case::outputDenied;
}

// Searches the whole subtree, so labels nested inside rows and cards are found too. Button
// captions and the contents of text fields are left out because those widgets are not Labels.
std::vector<std::string> labelTexts(const QWidget* root) {
    std::vector<std::string> texts;
    // Label declares no meta-object of its own, so it is told apart by its type.
    for (const auto* child : root->findChildren<QWidget*>()) {
        if (const auto* label = dynamic_cast<const Label*>(child); label && !label->text().empty()) {
            texts.push_back(label->text());
        }
    }
    return texts;
}

} // namespace

// ---- rules

std::optional<AssistantQuestionState>
TobrinQuestionsRules::knownState(const AssistantToolPart& tool,
                                 const std::map<std::string, AssistantQuestionState>& states) {
    if (auto found = states.find(tool.toolCallId); found != states.end()) {
        return found->second;
    }
    // The session's map had no entry for this call, so the state is worked out from a message
    // holding this part alone. An empty result means that neither source knows the call, which
    // shows() treats differently from a known preparing state.
    AssistantUIMessage alone{"tool-" + tool.toolCallId, AssistantUIMessage::Role::assistant, {}, {}};
    alone.parts.push_back(AssistantMessagePart(tool));
    const auto own = AssistantQuestionState::of({alone}, std::nullopt);
    if (auto found = own.find(tool.toolCallId); found != own.end()) {
        return found->second;
    }
    return std::nullopt;
}

AssistantQuestionState
TobrinQuestionsRules::state(const AssistantToolPart& tool,
                            const std::map<std::string, AssistantQuestionState>& states) {
    return knownState(tool, states)
        .value_or(AssistantQuestionState::of(AssistantQuestionState::Case::preparing));
}

// With no known state the block stays up unless the call ended in an error or a denial. With a
// known state it needs at least one question, except while preparing: an answered call with an
// empty question list is hidden, a preparing one is shown.
bool TobrinQuestionsRules::shows(const AssistantToolPart& tool,
                                 const std::vector<AssistantQuestion>& questions,
                                 const std::optional<AssistantQuestionState>& known) {
    if (!known) {
        return !endedWithoutAnswer(tool);
    }
    return !questions.empty() || known->kind == AssistantQuestionState::Case::preparing;
}

std::vector<std::string> TobrinQuestionsRules::picked(AssistantQuestion::Kind kind,
                                                      std::vector<std::string> choices,
                                                      const std::string& option, bool on) {
    // Kinds other than multiple hold at most one choice, so the new option replaces whatever was
    // there: {A} with B switched on gives {B}, and switching B off gives an empty list.
    if (kind != AssistantQuestion::Kind::multiple) {
        return on ? std::vector<std::string>{option} : std::vector<std::string>{};
    }
    if (on) {
        // Switching on an option that is already present leaves the list as it was, so no
        // duplicate is added. With {A, B}, switching C on gives {A, B, C}, in the order of
        // picking, and then switching A off gives {B, C}.
        if (std::find(choices.begin(), choices.end(), option) == choices.end()) {
            choices.push_back(option);
        }
    } else {
        std::erase(choices, option);
    }
    return choices;
}

std::string TobrinQuestionsRules::answerLine(const AssistantQuestion& question,
                                             const std::vector<AssistantQuestionAnswer>& answers) {
    const auto answer = std::find_if(answers.begin(), answers.end(),
                                     [&](const auto& a) { return a.questionId == question.id; });
    // An answer that exists but has no display text falls through to the same unanswered line as a
    // question with no answer at all.
    if (answer != answers.end()) {
        std::string summary = answer->displayText();
        if (!summary.empty()) {
            return summary;
        }
    }
    return TobrinTexts::text("chat.questions.unanswered");
}

// ---- choose button

TobrinChooseButton::TobrinChooseButton(const std::string& title, std::function<void(TobrinChooseButton*)> run,
                                       QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent)
    , run_(std::move(run)) {
    connect(this, &QPushButton::clicked, this, [this] { fire(); });
}

void TobrinChooseButton::fire() {
    if (run_) {
        run_(this);
    }
}

// ---- questions

TobrinQuestionsView::TobrinQuestionsView(TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , card_(new SurfaceView(this))
    , column_(new TobrinColumn(12))
    , host_(host) {
    card_->setFillColor(TobrinPalette::canvas());
    card_->setStrokeColor(TobrinPalette::line());
    card_->setCornerRadius(16);
    pinSubview(this, card_);
    pinSubview(card_, column_, 14, 16, 14, 16);
    // Comes last because refresh() works on the card and column built above. With no tool part
    // yet, that run returns before it reads the question states.
    observing_ = std::make_unique<Observing>([this] { refresh(); });
}

TobrinQuestionsView::~TobrinQuestionsView() = default;

void TobrinQuestionsView::setBlock(const TobrinReplyBlock& block) {
    // A block of another kind is ignored, and the view keeps the part it had.
    const auto* questions = std::get_if<TobrinReplyBlock::Questions>(&block.value);
    if (!questions) {
        return;
    }
    // Must be read before tool_ is assigned on the next line, or the first block would never be
    // recognised and the session's question states would stay unobserved.
    const bool first = !tool_;
    tool_ = questions->part;
    if (first) { // the first run had nothing to read: observe what the call now needs
        observing_ = std::make_unique<Observing>([this] { refresh(); });
    } else {
        refresh();
    }
}

// Compares what the session now says with what was last drawn, and takes one of two paths: a full
// rebuild, or just a new enabled state for the send button. Without a session or a part, the rows
// already drawn stay as they are.
void TobrinQuestionsView::refresh() {
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    if (!session || !tool_) {
        return;
    }
    const auto known = TobrinQuestionsRules::knownState(*tool_, session->questionStates());
    const auto state = known.value_or(AssistantQuestionState::of(AssistantQuestionState::Case::preparing));
    auto questions = AssistantQuestions::questions(tool_->input);
    // Read here so that a new draft or a change of the gate refreshes the send button.
    session->questionDrafts();
    session->canSubmit();
    const bool shows = TobrinQuestionsRules::shows(*tool_, questions, known);
    // Each keystroke stores a draft, which can bring control back here. Leaving the rows alone
    // when only the draft or the gate has changed keeps the field being typed in, with its focus
    // and cursor; a rebuild would delete it.
    if (state_ && *state_ == state && questions == questions_ && shows == shows_) {
        updateSendButton();
        return;
    }
    state_ = state;
    questions_ = std::move(questions);
    shows_ = shows;
    setVisible(shows);
    rebuild();
}

// Replaces all rows with those for the current state. The lookup maps and sendButton_ point into
// the old rows, so they are cleared first and filled again only in the open state. Elsewhere
// sendButton_ stays null, which updateSendButton() accepts.
void TobrinQuestionsView::rebuild() {
    const auto old = column_->arrangedSubviews();
    controls_.clear();
    fields_.clear();
    sendButton_ = nullptr;

    std::vector<QWidget*> rows;
    const std::string header = Text::uppercased(TobrinTexts::text("chat.tool.askQuestions"));
    rows.push_back(
        makeSingleLineLabel(header, Brand::monoFont(10.5, FontWeight::medium()), TobrinPalette::accentInk()));

    const Font body = Brand::font(14, FontWeight::regular());
    using Case = AssistantQuestionState::Case;
    switch (state_->kind) {
    case Case::preparing:
        rows.push_back(makeSingleLineLabel(TobrinTexts::text("chat.questions.preparing"), body,
                                           TobrinPalette::inkTertiary()));
        break;
    case Case::skipped:
        rows.push_back(makeSingleLineLabel(TobrinTexts::text("chat.questions.skipped"), body,
                                           TobrinPalette::inkTertiary()));
        break;
    case Case::answered:
        rows.push_back(makeSingleLineLabel(TobrinTexts::text("chat.questions.answered"),
                                           Brand::font(13, FontWeight::medium()), TobrinPalette::ink()));
        for (const auto& question : questions_) {
            rows.push_back(makeWrappingLabel(
                question.question + "\n" + TobrinQuestionsRules::answerLine(question, state_->answers),
                Brand::font(12, FontWeight::regular()), TobrinPalette::inkSecondary()));
        }
        break;
    case Case::open: {
        // One copy of the stored draft fills every control below, so choices and text entered
        // before a rebuild reappear after it.
        const ChatQuestionDraft current = draft();
        for (const auto& question : questions_) {
            auto* block = new QWidget;
            auto* layout = new QVBoxLayout(block);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(6);
            layout->addWidget(makeWrappingLabel(question.question, Brand::font(13, FontWeight::medium()),
                                                TobrinPalette::ink()));
            const auto answer = current.answer(question.id);
            std::string placeholder = TobrinTexts::text("chat.questions.answer");
            // A text question gets only the field. The other kinds list their options first, and
            // the field below them then takes an answer of the user's own, hence the different
            // placeholder.
            if (question.kind != AssistantQuestion::Kind::text) {
                placeholder = TobrinTexts::text("chat.questions.other");
                for (const auto& option : question.options) {
                    QAbstractButton* button = nullptr;
                    // Qt makes radio buttons with the same parent exclusive. Since each question
                    // has its own block as parent, picking an option in one question does not
                    // clear the pick in another.
                    if (question.kind == AssistantQuestion::Kind::single) {
                        button = new QRadioButton(QString::fromStdString(option), block);
                    } else {
                        button = new QCheckBox(QString::fromStdString(option), block);
                    }
                    button->setFont(body.qfont());
                    // Restoring the check mark does not write back to the draft: pick() listens to
                    // clicked, which Qt emits for user clicks and not for setChecked.
                    button->setChecked(std::find(answer.choices.begin(), answer.choices.end(), option) !=
                                       answer.choices.end());
                    controls_[button] = {question.id, option};
                    connect(button, &QAbstractButton::clicked, this, [this, button] { pick(button); });
                    layout->addWidget(button);
                }
            }
            auto* field = new QLineEdit(QString::fromStdString(answer.text), block);
            field->setPlaceholderText(QString::fromStdString(placeholder));
            field->setFont(body.qfont());
            field->setFixedWidth(320);
            fields_[field] = question.id;
            // textEdited reports the user's edits and not text set by the program, so filling a
            // field from the draft does not store it again.
            connect(field, &QLineEdit::textEdited, this, [this, field] { typed(field); });
            layout->addWidget(field);
            rows.push_back(block);
        }
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        sendButton_ =
            new QPushButton(QString::fromStdString(TobrinTexts::text("chat.questions.send")), buttons);
        // Inside a dialog, Return typed in a field would press an auto-default button. Turning
        // this off here and on the skip button keeps Return from sending or skipping half-finished
        // answers.
        sendButton_->setAutoDefault(false);
        sendButton_->setDefault(false);
        connect(sendButton_, &QPushButton::clicked, this, [this] { sendAnswers(); });
        auto* skipButton =
            new QPushButton(QString::fromStdString(TobrinTexts::text("chat.questions.skip")), buttons);
        skipButton->setAutoDefault(false);
        connect(skipButton, &QPushButton::clicked, this, [this] { skip(); });
        row->addWidget(sendButton_);
        row->addWidget(skipButton);
        row->addStretch(1);
        rows.push_back(buttons);
        break;
    }
    }
    // The new rows go in before the old ones are deleted, so the column never lists a deleted
    // widget. The list of old rows had to be taken at the top, while the column still held them.
    column_->replaceArrangedSubviews(rows);
    for (QWidget* view : old) {
        delete view;
    }
    // A new button starts enabled, so its real state has to be set straight away.
    updateSendButton();
}

// Returns a copy, empty when there is no session, no part or no stored draft. Callers change the
// copy and hand it to storeDraft(), which is what makes the change last.
ChatQuestionDraft TobrinQuestionsView::draft() const {
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    if (!session || !tool_) {
        return {};
    }
    const auto& drafts = session->questionDrafts();
    const auto found = drafts.find(tool_->toolCallId);
    return found == drafts.end() ? ChatQuestionDraft{} : found->second;
}

void TobrinQuestionsView::storeDraft(ChatQuestionDraft draft) {
    if (ChatSessionModel* session = host_ ? host_.get()->session() : nullptr; session && tool_) {
        session->setQuestionDraft(tool_->toolCallId, std::move(draft));
    }
    // Updates the button at once, whether or not the change of draft also leads to a refresh.
    updateSendButton();
}

void TobrinQuestionsView::updateSendButton() {
    if (!sendButton_) {
        return;
    }
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    // Needs a session that accepts a submission and a draft that has answers for the questions now
    // shown. The draft is read afresh, so this can be called after any change.
    sendButton_->setEnabled(session && session->canSubmit() && draft().hasAnswers(questions_));
}

// Turns a click into a new draft. The button leads to its question id and option, and the id to
// the question, whose kind decides whether the option replaces the choice or joins the list. Qt
// has already toggled the button when clicked arrives, so isChecked() is the new value: ticking
// Blue beside Red stores {Red, Blue}.
void TobrinQuestionsView::pick(QAbstractButton* button) {
    const auto control = controls_.find(button);
    if (control == controls_.end() || !host_ || !tool_) {
        return;
    }
    const auto question = std::find_if(questions_.begin(), questions_.end(),
                                       [&](const auto& q) { return q.id == control->second.question; });
    if (question == questions_.end()) {
        return;
    }
    ChatQuestionDraft next = draft();
    next.changeAnswer(question->id, [&](ChatQuestionDraft::Answer& answer) {
        answer.choices = TobrinQuestionsRules::picked(question->kind, std::move(answer.choices),
                                                      control->second.option, button->isChecked());
    });
    storeDraft(std::move(next));
}

// Stores the field's whole text, not the single edit, and leaves the choices picked for the same
// question untouched.
void TobrinQuestionsView::typed(QLineEdit* field) {
    const auto found = fields_.find(field);
    if (found == fields_.end() || !host_ || !tool_) {
        return;
    }
    ChatQuestionDraft next = draft();
    next.changeAnswer(found->second,
                      [&](ChatQuestionDraft::Answer& answer) { answer.text = field->text().toStdString(); });
    storeDraft(std::move(next));
}

// Builds the answers from the draft at the moment of the click, for the same questions_ that the
// rows were built from. The submission gate is applied through the button's enabled state in
// updateSendButton(), not here.
void TobrinQuestionsView::sendAnswers() {
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    if (!session || !tool_) {
        return;
    }
    session->sendAnswers(tool_->toolCallId, questions_, draft().answersFor(questions_));
}

void TobrinQuestionsView::skip() {
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    if (!session || !tool_) {
        return;
    }
    session->skipQuestions(tool_->toolCallId, TobrinTexts::text("chat.questions.skipMessage"));
}

// Both values must match, because two questions may offer the same option text. Returns null
// outside the open state, when no controls exist.
QAbstractButton* TobrinQuestionsView::optionButton(const std::string& questionId,
                                                   const std::string& option) const {
    for (const auto& [button, control] : controls_) {
        if (control.question == questionId && control.option == option) {
            return button;
        }
    }
    return nullptr;
}

QLineEdit* TobrinQuestionsView::field(const std::string& questionId) const {
    for (const auto& [field, id] : fields_) {
        if (id == questionId) {
            return field;
        }
    }
    return nullptr;
}

std::vector<std::string> TobrinQuestionsView::lines() const {
    return labelTexts(this);
}

// ---- choice

TobrinChoiceView::TobrinChoiceView(TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , column_(new TobrinColumn(8, this))
    , host_(host) {
    pinSubview(this, column_);
    observing_ = std::make_unique<Observing>([this] { refresh(); });
}

TobrinChoiceView::~TobrinChoiceView() = default;

void TobrinChoiceView::setBlock(const TobrinReplyBlock& block) {
    const auto* choice = std::get_if<TobrinReplyBlock::Choice>(&block.value);
    if (!choice) {
        return;
    }
    // As in the questions view, the first part needs a new Observing: the run in the constructor
    // returned before reading the choice states and the gate.
    const bool first = !tool_;
    tool_ = choice->part;
    if (first) {
        observing_ = std::make_unique<Observing>([this] { refresh(); });
    } else {
        refresh();
    }
}

void TobrinChoiceView::refresh() {
    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    if (!session || !tool_) {
        return;
    }
    const auto states = session->choiceStates();
    const auto found = states.find(tool_->toolCallId);
    // Empty when the session has no state for this call. rebuild() then still shows the cards, but
    // without a hint or choose buttons.
    const std::optional<AssistantChoiceState> state =
        found == states.end() ? std::nullopt : std::optional(found->second);
    const bool canChoose = session->canSubmit();
    // The gate is part of this comparison because rebuild() is where the choose buttons get their
    // enabled state. The whole part is compared too, so a change in its status or entities redraws
    // the rows.
    if (shown_ == tool_ && state_ == state && canChoose_ == canChoose) {
        return;
    }
    shown_ = tool_;
    state_ = state;
    canChoose_ = canChoose;
    rebuild();
}

void TobrinChoiceView::rebuild() {
    const auto old = column_->arrangedSubviews();
    chooseButtons_.clear();
    std::vector<QWidget*> rows;
    if (auto question = AssistantChoice::question(*tool_)) {
        rows.push_back(
            makeWrappingLabel(*question, Brand::font(13, FontWeight::medium()), TobrinPalette::ink()));
    }
    const ChatToolPresentation presentation(*tool_);
    using Status = ChatToolPresentation::Status;
    const auto statusLine = [&](const DynamicColor& color) {
        return makeSingleLineLabel(toolStepText(presentation), Brand::monoFont(11.5, FontWeight::regular()),
                                   color);
    };
    // Cards appear only once the call is neither pending, failed nor denied. Until then, or
    // instead of them, a single status line stands under the question.
    if (presentation.status == Status::pending) {
        rows.push_back(statusLine(TobrinPalette::inkTertiary()));
    } else if (presentation.status == Status::failed || presentation.status == Status::denied) {
        rows.push_back(statusLine(Brand::danger()));
    } else {
        using Case = AssistantChoiceState::Case;
        const Font hint = Brand::font(12, FontWeight::regular());
        if (state_ && state_->kind == Case::open) {
            rows.push_back(makeSingleLineLabel(TobrinTexts::text("chat.choose.hint"), hint,
                                               TobrinPalette::inkTertiary()));
        } else if (state_ && state_->kind == Case::skipped) {
            rows.push_back(makeSingleLineLabel(TobrinTexts::text("chat.choose.skipped"), hint,
                                               TobrinPalette::inkTertiary()));
        }
        for (const auto& entity : presentation.entities) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            auto* card = new TobrinEntityCard(entity, host_.get());
            card->setMinimumWidth(280);
            layout->addWidget(card, 1);
            QWidget* accessory = nullptr;
            const auto ref = entity.contextRef();
            // A button needs an open choice and an entity that can be referred to, since the
            // reference is what gets sent. An entity without one still shows its card.
            if (state_ && state_->kind == Case::open && ref) {
                auto* button = new TobrinChooseButton(
                    TobrinTexts::text("chat.choose.choose"), [this, ref = *ref](TobrinChooseButton*) {
                        ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
                        if (session) {
                            session->choose(ref, AssistantChoice::message(
                                                     ref, TobrinTexts::text(AssistantChoice::messageKey)));
                        }
                    });
                button->setEnabled(canChoose_);
                chooseButtons_.push_back(button);
                accessory = button;
            } else if (state_ && state_->kind == Case::chosen) {
                // Once a choice is made, the card whose id equals the state's key carries the
                // chosen mark.
                accessory = makeSingleLineLabel(
                    state_->key == entity.id() ? TobrinTexts::text("chat.choose.chosen") : "",
                    Brand::font(12, FontWeight::medium()), TobrinPalette::accentInk());
            } else {
                accessory = new QWidget;
            }
            accessory->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            layout->addWidget(accessory, 0, Qt::AlignVCenter);
            // Caps the card at 520 by limiting the row: 8 is the layout's spacing, and the
            // accessory keeps its fixed width. With a button 70 wide the row may reach 598, which
            // leaves 598 - 8 - 70 = 520 for the card.
            row->setMaximumWidth(520 + 8 + accessory->sizeHint().width());
            rows.push_back(row);
        }
    }
    // Same order as in the questions view: swap the rows first, then delete the old ones, whose
    // buttons chooseButtons_ has already dropped.
    column_->replaceArrangedSubviews(rows);
    for (QWidget* view : old) {
        delete view;
    }
}

std::vector<std::string> TobrinChoiceView::lines() const {
    return labelTexts(this);
}

} // namespace korvane
