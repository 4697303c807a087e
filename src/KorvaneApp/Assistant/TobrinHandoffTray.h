#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What a hand-off from another screen brings into a new chat: the references for its next
// message, the files to attach to it, and a spot to plan a shoot at. The store makes and takes
// the tray; everything here but reading the files and offering them is pure.
struct TobrinHandoffTray {
    // One file as read for the attachments.
    struct ReadFile {
        std::string data;                       // the file's bytes; empty when it was too large to read
        std::string filename;                   // the last component of its path
        std::optional<std::string> contentType; // its MIME type, by content, else by name
        // The size of a file too large to be read: it is offered only to be refused for it.
        std::optional<std::uint64_t> unreadSize{};

        bool operator==(const ReadFile&) const = default;
    };

    // A file larger than any attachment may be (a PDF's limit) is not read.
    static constexpr std::uint64_t largestReadFile = AssistantAttachmentLimits::maxPDFBytes;

    std::vector<AssistantContextRefData> refs; // at most six, distinct by key
    std::vector<std::string> files;            // file URLs, as handed over
    std::optional<std::string> spotID;

    TobrinHandoffTray() = default;
    explicit TobrinHandoffTray(const TobrinHandoff& handoff);

    // The references of `kind` for the ids that read as decimal integers (spaces and tabs around
    // them ignored), the first six distinct ones, each with an empty label and no thumbnail.
    static std::vector<AssistantContextRefData> refsFromIDs(AssistantEntityKind kind,
                                                            const std::vector<std::string>& ids);

    // Reads the files on the worker pool, in order, leaving out what cannot be read: a missing
    // file, a folder, anything but a regular file (a pipe would never end). Never fails.
    static Async<std::vector<ReadFile>> readFiles(std::vector<std::string> urls);
    // The same, blocking the calling thread.
    static std::vector<ReadFile> readFilesNow(const std::vector<std::string>& urls);

    // Offers every file to the attachments in order; the first refusal, or none. GUI thread.
    static std::optional<ChatAttachmentStore::Rejection> offer(const std::vector<ReadFile>& files,
                                                               ChatAttachmentStore& attachments);

    // "Help me plan a shoot at <name>." for a name that is more than white space.
    static std::string spotPrompt(const std::optional<std::string>& name);

    // `refs` with every reference of `ref`'s key replaced by `ref`, the order kept.
    static std::vector<AssistantContextRefData> replacingRef(const AssistantContextRefData& ref,
                                                             std::vector<AssistantContextRefData> refs);

    // A photo reference labelled by the first of the names that is more than white space.
    static AssistantContextRefData photoRef(std::int64_t id, const std::optional<std::string>& displayName,
                                            const std::optional<std::string>& aiTitle,
                                            std::optional<AssistantEntityImage> thumbnail);

    bool operator==(const TobrinHandoffTray&) const = default;
};

} // namespace korvane
