/*
 * Sorts one tool call into its request and its outcome, taking the failure text and flag from the
 * presentation so that both views agree.
 */
#include "KorvaneAppCore/assistant/ChatToolDetails.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

ChatToolDetails::ChatToolDetails(const AssistantToolPart& part, const ChatToolPresentation& presentation) {
    // While the input streams its parsed form is partial: the text received so far is shown.
    if (part.state.kind() != AssistantToolState::Case::inputStreaming) {
        // The parsed input is preferred, then the raw one; the input text is used only when
        // neither exists.
        request = part.input ? part.input : part.rawInput;
    }
    if (!request) {
        requestText = trimmedNonEmpty(part.inputText);
    }
    if (part.state.kind() == AssistantToolState::Case::outputAvailable) {
        result = part.output;
    }
    errorText = presentation.failureMessage;
    failed = presentation.status == ChatToolPresentation::Status::failed;
}

ChatToolDetails ChatToolDetails::requestOnly(const AssistantToolPart& part) {
    // Built in full and then stripped, so the request is chosen by the same rules.
    ChatToolDetails details(part, ChatToolPresentation(part));
    details.result.reset();
    details.errorText.reset();
    details.failed = false;
    return details;
}

} // namespace korvane
