/*
 * Reads the questions of a tool call, checks answers against them and works out from the
 * conversation where each call stands. Input from a call is read tolerantly: questions that fail
 * the checks are dropped and unknown kinds become text. The user's reply is built by
 * `questionAnswersMessage` and read back by `decodedQuestionAnswers`; `AssistantQuestionState::of`
 * then matches it to its call by the tool call id. `hasPendingQuestions` relies on the map which
 * that function returns.
 */
#include "KorvaneCore/assistant/AssistantQuestions.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/Text.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

std::vector<std::string> lenientStrings(const JSONValue::Object& members, std::string_view key) {
    return decodeLossyArray<std::string>(members, key);
}

std::optional<AssistantQuestion::Kind> kindNamed(const std::string& raw) {
    if (raw == "single") {
        return AssistantQuestion::Kind::single;
    }
    if (raw == "multiple") {
        return AssistantQuestion::Kind::multiple;
    }
    if (raw == "text") {
        return AssistantQuestion::Kind::text;
    }
    return std::nullopt;
}

// The first match wins when several answers name the same question. The pointer leads into
// `answers`, so it must not outlive that list.
const AssistantQuestionAnswer* firstAnswerTo(const std::string& questionId,
                                             const std::vector<AssistantQuestionAnswer>& answers) {
    for (const auto& answer : answers) {
        if (answer.questionId == questionId) {
            return &answer;
        }
    }
    return nullptr;
}

// The conversation with the live reply at its end, unless the reply is already in it.
std::vector<const AssistantUIMessage*> withLive(const std::vector<AssistantUIMessage>& messages,
                                                const std::optional<AssistantUIMessage>& live) {
    // Holds pointers into `messages` and `live`, not copies, so both must stay alive and unchanged
    // while the result is in use.
    std::vector<const AssistantUIMessage*> all;
    all.reserve(messages.size() + 1);
    for (const auto& message : messages) {
        all.push_back(&message);
    }
    // Messages are compared by id alone: when the reply is already listed, the listed copy is used
    // and the live one is ignored.
    if (live &&
        std::none_of(messages.begin(), messages.end(), [&](const auto& m) { return m.id == live->id; })) {
        all.push_back(&*live);
    }
    return all;
}

// The first user message after position i, passing over replies and system messages.
const AssistantUIMessage* nextUserMessage(const std::vector<const AssistantUIMessage*>& all, std::size_t i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
        if (all[j]->role == AssistantUIMessage::Role::user) {
            return all[j];
        }
    }
    return nullptr;
}

} // namespace

bool AssistantQuestionAnswer::isAnswered() const {
    // Text made only of whitespace does not count as an answer.
    return !choices.empty() || trimmedNonEmpty(text).has_value();
}

std::string AssistantQuestionAnswer::displayText() const {
    std::vector<std::string> pieces = choices;
    pieces.push_back(trimmedNonEmpty(text).value_or(""));
    return Text::joinedNonEmpty(pieces, ", ");
}

AssistantQuestionAnswers AssistantQuestionAnswers::skipped(std::string toolCallId) {
    return {std::move(toolCallId), Status::skipped, {}};
}

AssistantQuestion JSONCoder<AssistantQuestion>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "AssistantQuestion");
    AssistantQuestion q;
    q.id = decodeRequiredString(m, "id");
    q.question = decodeRequiredString(m, "question");
    auto kind = decodeLenient<std::string>(m, "kind");
    // A missing or unknown kind falls back to a text question instead of failing the decode.
    q.kind = kind ? kindNamed(*kind).value_or(AssistantQuestion::Kind::text) : AssistantQuestion::Kind::text;
    for (auto& option : lenientStrings(m, "options")) {
        if (!option.empty()) {
            q.options.push_back(std::move(option));
        }
    }
    // The order matters. Empty options are already gone, so they don't count towards the limit:
    // eight options with one empty leave seven, cut to six. The check for an empty list comes
    // last, so a "single" question whose options were all empty becomes a text question.
    if (q.kind == AssistantQuestion::Kind::text) {
        q.options.clear();
    } else if (q.options.size() > AssistantQuestions::maxOptions) {
        q.options.resize(AssistantQuestions::maxOptions);
    }
    if (q.options.empty()) {
        q.kind = AssistantQuestion::Kind::text;
    }
    return q;
}

namespace {

// The answers of a reply: required, and read strictly, a null among them failing the reply.
struct ReplyAnswers {
    void read(const JSONValue::Object& members, AssistantQuestionAnswers& reply) const {
        const auto answers = members.find("answers");
        // A missing list is an error here, whereas the decoder for `Output` reads its answers with
        // the lossy array reader.
        if (answers == members.end()) {
            throw AssistantDecodingError("answers", "No value associated with key \"answers\"");
        }
        reply.answers = JSONCoder<std::vector<AssistantQuestionAnswer>>::decode(answers->second);
    }
    template <class Writer> void write(Writer& writer, const AssistantQuestionAnswers& reply) const {
        writer.put("answers", reply.answers);
    }
};

// The same table drives both encoding and decoding, so a key changed here changes in both
// directions.
const auto questionAnswerFields =
    RecordCoding::FieldTable<AssistantQuestionAnswer>("AssistantQuestionAnswer")
        .member(LenientFields::requiredText("questionId", &AssistantQuestionAnswer::questionId))
        .member(LenientFields::lossyList("choices", &AssistantQuestionAnswer::choices))
        .member(LenientFields::defaulted("text", &AssistantQuestionAnswer::text, ""));

const auto questionAnswersFields =
    RecordCoding::FieldTable<AssistantQuestionAnswers>("AssistantQuestionAnswers")
        .member(LenientFields::requiredText("toolCallId", &AssistantQuestionAnswers::toolCallId))
        .member(LenientFields::coded("status", &AssistantQuestionAnswers::status))
        .member(ReplyAnswers{});

} // namespace

JSONValue JSONCoder<AssistantQuestionAnswer>::encode(const AssistantQuestionAnswer& a) {
    return questionAnswerFields.encode(a);
}

AssistantQuestionAnswer JSONCoder<AssistantQuestionAnswer>::decode(const JSONValue& value) {
    return questionAnswerFields.read(decodeObject(value, "AssistantQuestionAnswer"));
}

JSONValue JSONCoder<AssistantQuestionAnswers::Status>::encode(AssistantQuestionAnswers::Status status) {
    return status == AssistantQuestionAnswers::Status::answered ? "answered" : "skipped";
}

AssistantQuestionAnswers::Status JSONCoder<AssistantQuestionAnswers::Status>::decode(const JSONValue& value) {
    if (const std::string* text = value.stringValue()) {
        if (*text == "answered") {
            return AssistantQuestionAnswers::Status::answered;
        }
        if (*text == "skipped") {
            return AssistantQuestionAnswers::Status::skipped;
        }
    }
    // Reached both by a value that is not a string and by a string that is neither of the two
    // names.
    throw AssistantDecodingError("status", "Cannot initialize Status from an unknown value");
}

JSONValue JSONCoder<AssistantQuestionAnswers>::encode(const AssistantQuestionAnswers& a) {
    return questionAnswersFields.encode(a);
}

AssistantQuestionAnswers JSONCoder<AssistantQuestionAnswers>::decode(const JSONValue& value) {
    return questionAnswersFields.read(decodeObject(value, "AssistantQuestionAnswers"));
}

AssistantQuestionAnswers::Output JSONCoder<AssistantQuestionAnswers::Output>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "Output");
    auto status = m.find("status");
    AssistantQuestionAnswers::Output o;
    // A missing status gets no default of its own: a default `JSONValue` goes through the same
    // status decoder as a present one.
    o.status =
        JSONCoder<AssistantQuestionAnswers::Status>::decode(status == m.end() ? JSONValue() : status->second);
    o.answers = decodeLossyArray<AssistantQuestionAnswer>(m, "answers");
    return o;
}

namespace AssistantQuestions {

bool isQuestionsTool(const AssistantToolPart& part) {
    // A dynamic tool does not count, even when it carries the same name.
    return !part.isDynamic && part.toolName == toolName;
}

std::vector<AssistantQuestion> questions(const std::optional<JSONValue>& input) {
    std::vector<AssistantQuestion> out;
    if (!input || !input->objectValue()) {
        return out;
    }
    std::set<std::string> seen;
    for (auto& q : decodeLossyArray<AssistantQuestion>(*input->objectValue(), "questions")) {
        // The limit counts accepted questions, not entries read. Usable entries with the ids a, a,
        // b, c, d therefore give a, b, c and d: the repeated one takes no slot.
        if (out.size() == maxQuestions) {
            break;
        }
        // A question rejected for blank text does not reserve its id, so a later usable one with
        // the same id is still accepted.
        if (q.id.empty() || !trimmedNonEmpty(q.question) || seen.contains(q.id)) {
            continue;
        }
        // The id must be recorded before the move on the next line, which leaves `q.id`
        // unspecified.
        seen.insert(q.id);
        out.push_back(std::move(q));
    }
    return out;
}

// An answer that loses all its choices and text here is still returned, only empty; `isAnswered`
// tells the two cases apart.
std::optional<AssistantQuestionAnswer> sanitizedAnswer(const AssistantQuestion& question,
                                                       const std::vector<AssistantQuestionAnswer>& answers) {
    const AssistantQuestionAnswer* answer = firstAnswerTo(question.id, answers);
    if (!answer) {
        return std::nullopt;
    }
    AssistantQuestionAnswer out{question.id, {}, {}};
    if (question.kind != AssistantQuestion::Kind::text) {
        for (const auto& choice : answer->choices) {
            // Choices must equal an offered option exactly; neither side is trimmed.
            if (std::find(question.options.begin(), question.options.end(), choice) ==
                question.options.end()) {
                continue;
            }
            if (std::find(out.choices.begin(), out.choices.end(), choice) != out.choices.end()) {
                continue;
            }
            out.choices.push_back(choice);
            // A single choice takes the first valid entry, not the first entry: with options A and
            // B, the choices X, B, A give only B.
            if (question.kind == AssistantQuestion::Kind::single) {
                break;
            }
        }
    }
    // Trimming comes before the cut, so leading whitespace does not use up the length limit. The
    // text is kept for choice questions too, beside their choices.
    std::string trimmed = trimmedNonEmpty(answer->text).value_or("");
    out.text = std::string(Text::graphemePrefix(trimmed, maxAnswerLength));
    return out;
}

std::vector<AssistantQuestionAnswer> sanitizedAnswers(const std::vector<AssistantQuestionAnswer>& answers,
                                                      const std::vector<AssistantQuestion>& questions) {
    std::vector<AssistantQuestionAnswer> out;
    // Walking the questions puts the result in their order, drops answers to unknown ids and
    // leaves out questions without an answer.
    for (const auto& question : questions) {
        if (auto answer = sanitizedAnswer(question, answers)) {
            out.push_back(std::move(*answer));
        }
    }
    return out;
}

bool hasPendingQuestions(const AssistantUIMessage& message,
                         const std::map<std::string, AssistantQuestionState>& states) {
    for (const auto& part : message.parts) {
        const AssistantToolPart* tool = part.toolPart();
        if (!tool || !isQuestionsTool(*tool)) {
            continue;
        }
        // A call whose input is still streaming is pending whatever the map says. For the rest the
        // map decides, and a call without an entry is not pending.
        if (tool->state.kind() == AssistantToolState::Case::inputStreaming) {
            return true;
        }
        if (auto found = states.find(tool->toolCallId);
            found != states.end() && (found->second.kind == AssistantQuestionState::Case::preparing ||
                                      found->second.kind == AssistantQuestionState::Case::open)) {
            return true;
        }
    }
    return false;
}

std::string answerSummary(const std::vector<AssistantQuestion>& questions,
                          const std::vector<AssistantQuestionAnswer>& answers) {
    std::string out;
    for (const auto& question : questions) {
        // The break goes before every line but the first, so the summary has no trailing newline.
        if (!out.empty()) {
            out += '\n';
        }
        const AssistantQuestionAnswer* answer = firstAnswerTo(question.id, answers);
        std::string shown = answer ? answer->displayText() : std::string();
        // The dash also stands for an answer that is present but has neither choices nor text to
        // show.
        out +=
            "- **" + trimmedNonEmpty(question.question).value_or("") + "** " + (shown.empty() ? "—" : shown);
    }
    return out;
}

} // namespace AssistantQuestions

std::map<std::string, AssistantQuestionState>
AssistantQuestionState::of(const std::vector<AssistantUIMessage>& messages,
                           const std::optional<AssistantUIMessage>& live) {
    using State = AssistantToolState::Case;
    std::map<std::string, AssistantQuestionState> states;
    auto all = withLive(messages, live);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Question calls are looked for in assistant messages only.
        if (all[i]->role != AssistantUIMessage::Role::assistant) {
            continue;
        }
        for (const auto& part : all[i]->parts) {
            const AssistantToolPart* tool = part.toolPart();
            if (!tool || !AssistantQuestions::isQuestionsTool(*tool)) {
                continue;
            }
            // Stays empty for tool states not handled below, and then the map is left as it was.
            std::optional<AssistantQuestionState> state;
            switch (tool->state.kind()) {
            case State::inputStreaming:
                state = of(Case::preparing);
                break;
            case State::inputAvailable: {
                // Only the next user message decides. If it carries no matching record the call is
                // skipped, even when a later message holds one.
                const AssistantUIMessage* reply = i + 1 < all.size() ? nextUserMessage(all, i) : nullptr;
                if (!reply) {
                    state = of(Case::open);
                    break;
                }
                auto record = decodedQuestionAnswers(*reply);
                // The record must name this very call. One message yields one record, so when a
                // reply holds two open question calls, answering one of them leaves the other
                // skipped.
                if (record && record->toolCallId == tool->toolCallId &&
                    record->status == AssistantQuestionAnswers::Status::answered) {
                    // The user's answers are checked against the questions in this call's own
                    // input, so choices that were not offered disappear.
                    state = AssistantQuestionState{
                        Case::answered, AssistantQuestions::sanitizedAnswers(
                                            record->answers, AssistantQuestions::questions(tool->input))};
                } else {
                    state = of(Case::skipped);
                }
                break;
            }
            case State::outputAvailable: {
                // Set first as the fallback: a missing output, one that fails with a
                // `DecodingError` and one with the status "skipped" all leave it standing.
                state = of(Case::skipped);
                if (tool->output) {
                    try {
                        auto output = decoded<AssistantQuestionAnswers::Output>(*tool->output);
                        if (output.status == AssistantQuestionAnswers::Status::answered) {
                            // Unlike the user's record above, these answers are taken as decoded,
                            // without `sanitizedAnswers`.
                            state = AssistantQuestionState{Case::answered, std::move(output.answers)};
                        }
                    } catch (const JSONValue::DecodingError&) {
                    }
                }
                break;
            }
            default:
                break;
            }
            if (state) {
                // If a call id occurs more than once, the last part that yields a state wins.
                states.insert_or_assign(tool->toolCallId, std::move(*state));
            }
        }
    }
    return states;
}

std::optional<AssistantQuestionAnswers> decodedQuestionAnswers(const AssistantUIMessage& message) {
    for (const auto& part : message.parts) {
        const auto* data = part.as<AssistantDataPart>();
        // The first data part with this name settles the result: if it fails to decode, the
        // function returns none and does not try a later one.
        if (!data || data->name != AssistantQuestions::answersDataName) {
            continue;
        }
        try {
            return decoded<AssistantQuestionAnswers>(data->data);
        } catch (const JSONValue::DecodingError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

AssistantUIMessage questionAnswersMessage(std::string id, const AssistantQuestionAnswers& answers,
                                          std::string text) {
    JSONValue data;
    // The record goes through JSON text and back, so the part holds the value that parsing yields.
    // If the text can't be read again, `data` stays a default `JSONValue` and the message is still
    // built.
    if (auto reread = JSONValue::fromJSONString(JSONValue::encoding(answers).jsonString())) {
        data = std::move(*reread);
    }
    AssistantUIMessage message{std::move(id), AssistantUIMessage::Role::user, {}, std::nullopt};
    message.parts.emplace_back(
        AssistantDataPart{std::string(AssistantQuestions::answersDataName), std::nullopt, data});
    message.parts.emplace_back(AssistantTextPart{std::move(text), false});
    return message;
}

} // namespace korvane
