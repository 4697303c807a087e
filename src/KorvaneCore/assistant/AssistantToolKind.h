#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <array>
#include <string>
#include <string_view>

namespace korvane {

// What a tool call of an assistant reply is, by its name and whether it is dynamic: the service's
// own tools sort into a few kinds; dynamic tools of other servers follow the "mcp__" naming.
class AssistantToolKind {
public:
    enum class Case {
        library,
        editImage,
        generateImage,
        generateAlbumCover,
        askQuestions,
        chooseItem,
        albumAction,
        refAction,
        libraryWriter,
        articleOnly,
        mcp,
        unknown
    };

    static const std::array<std::string_view, 25> libraryTools;
    static const std::array<std::string_view, 4> albumActionTools;
    static const std::array<std::string_view, 3> refActionTools;
    static const std::array<std::string_view, 7> libraryWriterTools;
    static const std::array<std::string_view, 2> articleOnlyTools;

    // Never fails; a name it does not know is `unknown` with the name unchanged.
    AssistantToolKind(std::string_view toolName, bool isDynamic);

    Case kind() const noexcept { return case_; }
    // The list name for the listed kinds and `unknown`; empty for the fixed tools and `mcp`.
    const std::string& name() const noexcept { return name_; }
    // For `mcp`: the server and the tool; empty otherwise.
    const std::string& server() const noexcept { return server_; }
    const std::string& tool() const noexcept { return tool_; }

    // The name to label and show: the associated name, the tool without its server for `mcp`, or
    // the fixed tool's own name.
    std::string baseName() const;

    bool operator==(const AssistantToolKind&) const = default;

private:
    Case case_ = Case::unknown;
    std::string name_;
    std::string server_;
    std::string tool_;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantToolKind> {
    std::size_t operator()(const korvane::AssistantToolKind& v) const {
        return korvane::hashValues(static_cast<int>(v.kind()), v.name(), v.server(), v.tool());
    }
};
