#pragma once

#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneAppCore/assistant/ChatPhotoCardStore.h"
#include "KorvaneAppCore/assistant/TobrinReplyBlock.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane {

// What shows above a user's bubble: the photos whose cards have loaded, the references left as
// chips, and the message's files.
struct TobrinUserAttachments {
    std::vector<PhotoCardDetails> photos;
    std::vector<AssistantContextRefData> chips;
    std::vector<AssistantFilePart> files;

    bool empty() const { return photos.empty() && chips.empty() && files.empty(); }
    bool operator==(const TobrinUserAttachments&) const = default;
};

// The rules of the transcript's rows and blocks, decided without a display.
struct TobrinReplyRules {
    // The ids of the message's photo references, each once at its first place.
    static std::vector<std::int64_t> photoReferences(const AssistantUIMessage& message);
    // The photos show only once every referenced photo has settled (loaded or unavailable); until
    // then every reference is a chip. A loaded photo is no longer a chip; repeats show once.
    static TobrinUserAttachments attachments(const AssistantUIMessage& message,
                                             const std::map<std::int64_t, ChatPhotoCardStore::State>& states);
    // The chip of a reference in a user's message: its label unless blank, else its kind's word,
    // with the kind's symbol and its thumbnail.
    static TobrinChipView::Content chipContent(const AssistantContextRefData& ref);
    // The widest of the text's lines (split at line feeds) as `measure` gives it, rounded up,
    // plus 2; 2 for no line.
    static double fitWidth(const std::string& text, const std::function<double(const std::string&)>& measure);
    // A finished reply whose text holds more than white space gets the copy row.
    static bool showsCopyRow(const AssistantUIMessage& message, bool isLive);
    // "Thinking…" while streaming, "Thought for 12s" after with a duration, else "Thinking".
    static std::string thinkingTitle(const TobrinReplyBlock::Thinking& thinking);
    // The step's state mark, a space and its text.
    static std::string stepLine(const TobrinReplyBlock::Step& step);
    // A failed step's detail; nothing for the other states.
    static std::string stepToolTip(const TobrinReplyBlock::Step& step);
    // The accessibility label of a user's message: "You: " and its text.
    static std::string userAccessibilityLabel(const AssistantUIMessage& message);
};

} // namespace korvane
