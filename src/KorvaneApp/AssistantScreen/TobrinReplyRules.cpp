/*
 * Turns an assistant message, a reply's parts and the photo cards' states into plain values for
 * the transcript: attachment lists, strings, a width, a flag. Nothing is kept between calls; card
 * states and the text measure come in as arguments. The photo reference list feeds the
 * attachments, which split the references into loaded photos and chips.
 */
#include "KorvaneApp/AssistantScreen/TobrinReplyRules.h"

#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace korvane {

std::vector<std::int64_t> TobrinReplyRules::photoReferences(const AssistantUIMessage& message) {
    std::vector<std::int64_t> ids;
    for (const auto& ref : message.contextRefs()) {
        // The search over the ids found so far keeps message order, which a set would lose: photos
        // 9, 7, 9 give 9, 7.
        if (ref.kind == AssistantEntityKind::photo &&
            std::find(ids.begin(), ids.end(), ref.id) == ids.end()) {
            ids.push_back(ref.id);
        }
    }
    return ids;
}

TobrinUserAttachments
TobrinReplyRules::attachments(const AssistantUIMessage& message,
                              const std::map<std::int64_t, ChatPhotoCardStore::State>& states) {
    using Case = ChatPhotoCardStore::State::Case;
    TobrinUserAttachments result;
    std::set<std::int64_t> shownPhotos;
    bool settled = true;
    std::vector<PhotoCardDetails> photos;
    for (const auto id : photoReferences(message)) {
        const auto state = states.find(id);
        // A photo with no state yet counts as loading. One such photo ends the loop: with 7 loaded
        // and 9 loading, 7 is already collected but is dropped below.
        if (state == states.end() || state->second.state == Case::loading) {
            settled = false;
            break;
        }
        // A settled photo without a card is not collected, so its reference stays a chip.
        if (state->second.state == Case::loaded && state->second.card) {
            photos.push_back(*state->second.card);
            shownPhotos.insert(id);
        }
    }
    if (settled) {
        result.photos = std::move(photos);
    } else {
        // Without this, photos collected before the loop stopped would be left out of the chips
        // too, and so show nowhere.
        shownPhotos.clear();
    }
    result.files = message.fileParts();
    std::set<std::string> keys;
    for (const auto& ref : message.contextRefs()) {
        if (!keys.insert(ref.key()).second) {
            continue;
        }
        if (ref.kind == AssistantEntityKind::photo && shownPhotos.contains(ref.id)) {
            continue;
        }
        result.chips.push_back(ref);
    }
    return result;
}

TobrinChipView::Content TobrinReplyRules::chipContent(const AssistantContextRefData& ref) {
    TobrinChipView::Content content;
    content.title = refDisplayLabel(ref);
    content.entityImage = ref.thumbnail;
    content.symbol = ChatEntityPresentation::kindSymbol(ref.kind);
    return content;
}

double TobrinReplyRules::fitWidth(const std::string& text,
                                  const std::function<double(const std::string&)>& measure) {
    double widest = 0;
    bool any = false;
    std::size_t start = 0;
    // `<=` lets an empty text be measured as one empty line, and so too the empty line after a
    // closing line feed.
    while (start <= text.size()) {
        // With no further line feed `find` gives npos, which `min` turns into the text's end:
        // "ab\ncd" is cut at 0 to 2 and 3 to 5, then start 6 ends the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, measure(text.substr(start, end - start)));
        any = true;
        start = end + 1;
    }
    return any ? std::ceil(widest) + 2 : 2;
}

bool TobrinReplyRules::showsCopyRow(const AssistantUIMessage& message, bool isLive) {
    return !isLive && trimmedNonEmpty(message.text()).has_value();
}

std::string TobrinReplyRules::thinkingTitle(const TobrinReplyBlock::Thinking& thinking) {
    if (thinking.isStreaming) {
        return TobrinTexts::text("chat.message.thinkingLive");
    }
    if (thinking.seconds) {
        return TobrinTexts::format("chat.message.thoughtFor %lld", {*thinking.seconds});
    }
    return TobrinTexts::text("chat.message.thinking");
}

std::string TobrinReplyRules::stepLine(const TobrinReplyBlock::Step& step) {
    using State = TobrinReplyBlock::Step::State;
    // Any state but running and done gets the last mark.
    const char* mark = step.state == State::running ? "\u25CC"
                       : step.state == State::done  ? "\u2713"
                                                    : "\u2715";
    return std::string(mark) + " " + step.text;
}

std::string TobrinReplyRules::stepToolTip(const TobrinReplyBlock::Step& step) {
    return step.state == TobrinReplyBlock::Step::State::failed ? step.detail.value_or(std::string())
                                                               : std::string();
}

std::string TobrinReplyRules::userAccessibilityLabel(const AssistantUIMessage& message) {
    return TobrinTexts::text("chat.message.you") + ": " + message.text();
}

} // namespace korvane
