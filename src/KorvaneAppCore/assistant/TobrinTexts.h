#pragma once

#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"
#include "KorvaneAppCore/assistant/ChatToolPresentation.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// Every text the assistant's screens show, looked up by a dotted key ("chat.composer.send"). A key
// the table lacks shows as itself. A key whose text takes arguments ends with its placeholders:
// "%@" takes a text, "%lld" an integer, filled in order and always in POSIX English, whatever
// the user's locale.
class TobrinTexts {
public:
    using Argument = std::variant<std::string, std::int64_t>;

    // The text of the key, or the key itself.
    static std::string text(std::string_view key);
    // The key's text (or the key itself) with its placeholders filled by the arguments in order.
    // A placeholder without an argument is left out; "%%" writes "%".
    static std::string format(std::string_view key, const std::vector<Argument>& arguments);
    static std::string format(std::string_view key, std::initializer_list<Argument> arguments) {
        return format(key, std::vector<Argument>(arguments));
    }
    // With an argument, the key formatted with it; without, its text.
    static std::string text(std::string_view key, const std::optional<std::string>& argument);

    // Every key with its text, in key order.
    static std::span<const std::pair<std::string_view, std::string_view>> pairs();
};

// The notice for a file the composer refused. A size refusal names both limits, whatever the
// limit that refused it.
std::string attachmentRejectionText(const ChatAttachmentStore::Rejection& rejection);

// The label of a reference: its own, unless that is blank, else its kind's word ("Photo").
std::string refDisplayLabel(const AssistantContextRefData& ref);

// The one line of a tool step in a reply: a chip reads its phrase with the call's name; any other
// block reads the name, with " failed" once it failed.
std::string toolStepText(const ChatToolPresentation& presentation);

} // namespace korvane
