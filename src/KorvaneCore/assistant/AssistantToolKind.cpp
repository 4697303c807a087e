/*
 * Sorts a tool name into a kind by exact, case-sensitive comparison with fixed tables, or, for a
 * dynamic tool, by splitting the name into server and tool. The constructor does all the sorting
 * and fills only the strings its kind needs; baseName later picks the string to show from the
 * kind. The public lists and the file's own table of fixed tools have to stay free of shared
 * names, since the first match decides.
 */
#include "KorvaneCore/assistant/AssistantToolKind.h"

#include <algorithm>
#include <utility>

namespace korvane {

// The length is part of the type here and in the header, so a new name means changing both. A
// length larger than the number of names would leave empty entries at the end, and an empty tool
// name would then match as `library`.
const std::array<std::string_view, 25> AssistantToolKind::libraryTools{"getLibraryStats",
                                                                       "listPlaces",
                                                                       "listEquipment",
                                                                       "searchImages",
                                                                       "getImageDetails",
                                                                       "getUsage",
                                                                       "listAlbums",
                                                                       "getAlbumDetails",
                                                                       "getOnThisDay",
                                                                       "getCaptureCalendar",
                                                                       "getPhotographyStyle",
                                                                       "listPeople",
                                                                       "listDreams",
                                                                       "loadSkill",
                                                                       "showMap",
                                                                       "getAlbumArticle",
                                                                       "getPersonDetails",
                                                                       "listVideos",
                                                                       "getVideoDetails",
                                                                       "getDreamDetails",
                                                                       "listArchivedImages",
                                                                       "getAppInfo",
                                                                       "listTags",
                                                                       "listSpots",
                                                                       "getSunPlan"};
const std::array<std::string_view, 4> AssistantToolKind::albumActionTools{
    "listAlbumCoverCandidates", "setAlbumCover", "getAlbumPublicLink", "recollectAlbum"};
const std::array<std::string_view, 3> AssistantToolKind::refActionTools{"updatePhoto", "renamePerson",
                                                                        "updateVideo"};
const std::array<std::string_view, 7> AssistantToolKind::libraryWriterTools{
    "createAlbum", "saveAlbumArticle", "changeAlbumPhotos", "updateAlbum",
    "tagPhotos",   "rememberFact",     "forgetMemory"};
const std::array<std::string_view, 2> AssistantToolKind::articleOnlyTools{"editArticleDraft",
                                                                          "translateArticle"};

namespace {

// Read in both directions: the constructor goes from name to case, baseName from case back to
// name. That is why these kinds can leave `name_` empty. A fixed case without a row here would
// never be chosen by the constructor.
constexpr std::pair<AssistantToolKind::Case, std::string_view> fixedTools[] = {
    {AssistantToolKind::Case::editImage, "editImage"},
    {AssistantToolKind::Case::generateImage, "generateImage"},
    {AssistantToolKind::Case::generateAlbumCover, "generateAlbumCover"},
    {AssistantToolKind::Case::askQuestions, "askQuestions"},
    {AssistantToolKind::Case::chooseItem, "chooseItem"},
};

template <std::size_t N> bool holds(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

AssistantToolKind::AssistantToolKind(std::string_view toolName, bool isDynamic) {
    if (isDynamic) {
        // A dynamic tool is only ever another server's: never one of the service's own names.
        constexpr std::string_view prefix = "mcp__";
        // The rest is split at its first "__": "mcp__a__b__c" gives server "a" and tool "b__c", so
        // a server name that itself holds "__" is cut short.
        if (toolName.starts_with(prefix)) {
            std::string_view rest = toolName.substr(prefix.size());
            if (auto separator = rest.find("__"); separator != std::string_view::npos) {
                std::string_view server = rest.substr(0, separator);
                std::string_view tool = rest.substr(separator + 2);
                // Both halves must have text: "mcp____x" has no server and "mcp__a__" no tool, so
                // each falls through to `unknown` with its whole name.
                if (!server.empty() && !tool.empty()) {
                    case_ = Case::mcp;
                    server_ = server;
                    tool_ = tool;
                    return;
                }
            }
        }
        // `case_` keeps its default, `unknown`. Returning here keeps a dynamic tool called
        // "editImage" from being taken for the fixed tool of that name.
        name_ = toolName;
        return;
    }
    for (const auto& [fixed, name] : fixedTools) {
        if (toolName == name) {
            case_ = fixed;
            return;
        }
    }
    // Set before the lists are searched, so a listed kind keeps which of its tools was called, and
    // a name found in no list stays `unknown` with its text.
    name_ = toolName;
    if (holds(libraryTools, toolName)) {
        case_ = Case::library;
    } else if (holds(albumActionTools, toolName)) {
        case_ = Case::albumAction;
    } else if (holds(refActionTools, toolName)) {
        case_ = Case::refAction;
    } else if (holds(libraryWriterTools, toolName)) {
        case_ = Case::libraryWriter;
    } else if (holds(articleOnlyTools, toolName)) {
        case_ = Case::articleOnly;
    }
}

std::string AssistantToolKind::baseName() const {
    if (case_ == Case::mcp) {
        return tool_;
    }
    // Only the fixed kinds match a row; the listed kinds and `unknown` run through the loop to
    // `name_`.
    for (const auto& [fixed, name] : fixedTools) {
        if (case_ == fixed) {
            return std::string(name);
        }
    }
    return name_;
}

} // namespace korvane
