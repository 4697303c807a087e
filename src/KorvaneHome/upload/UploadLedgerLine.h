#pragma once

#include "KorvaneHome/text/RawValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// How far a delivery was acknowledged: the file's bytes reached the upload server (transfer), or
// the service confirmed the image (server).
enum class UploadAcknowledgement { server, transfer };
// Who recorded a delivery. This program records uploads; lines of the other kind are kept as read.
enum class UploadLedgerSource { upload, remote };

template <> struct RawValues<UploadAcknowledgement> {
    static constexpr std::array cases{
        std::pair{UploadAcknowledgement::server, std::string_view("server")},
        std::pair{UploadAcknowledgement::transfer, std::string_view("transfer")},
    };
};

template <> struct RawValues<UploadLedgerSource> {
    static constexpr std::array cases{
        std::pair{UploadLedgerSource::upload, std::string_view("upload")},
        std::pair{UploadLedgerSource::remote, std::string_view("remote")},
    };
};

// One delivered file of one account, as an entry line of the ledger holds it, and what a caller
// asks the ledger to record (there an empty `at` stands for the time of the batch).
struct UploadLedgerEntry {
    std::string scope;
    std::string path;
    double size = 0;
    double mtimeMs = 0;
    std::string name;
    std::optional<std::string> capturedAt;
    std::optional<std::int64_t> imageId;
    UploadAcknowledgement ack = UploadAcknowledgement::transfer;
    UploadLedgerSource source = UploadLedgerSource::upload;
    std::string at;

    bool operator==(const UploadLedgerEntry&) const = default;
};

// One line of upload-ledger.jsonl, the file this program and the command-line tool both append
// to. The format is an interchange format: what is written here must read back the same in
// either program, and what the other program writes in a newer format is carried unchanged.
struct UploadLedgerLine {
    struct Header {
        std::string generation;
        bool operator==(const Header&) const = default;
    };
    struct Removed {
        std::string scope;
        std::string path;
        bool operator==(const Removed&) const = default;
    };
    // A line of a newer format version, kept as its trimmed text.
    struct Foreign {
        std::string raw;
        bool operator==(const Foreign&) const = default;
    };

    std::variant<Header, UploadLedgerEntry, Removed, Foreign> value;

    bool operator==(const UploadLedgerLine&) const = default;

    // The line read from its trimmed text; nothing when it is invalid.
    static std::optional<UploadLedgerLine> parse(std::string_view text);

    // The lines as written, each ending with its line feed.
    static std::string headerLine(std::string_view generation);
    static std::string entryLine(const UploadLedgerEntry& entry);
    static std::string removalLine(std::string_view scope, std::string_view path, std::string_view at);

    // The complete lines of a run of bytes, read one by one: nothing after the last line feed,
    // ill-formed UTF-8 repaired first, each line trimmed, blank lines left out. `consumed` is the
    // byte count up to and including the last line feed (0 when there is none).
    struct Run {
        std::vector<std::optional<UploadLedgerLine>> lines;
        std::size_t consumed = 0;
    };
    static Run parseRun(std::string_view bytes);

    // The generation named by the first line of a file, when that line ends within the file's
    // first 256 bytes and is a header; `head` is the start of the file.
    static std::optional<std::string> generationOf(std::string_view head);
};

// The keys by which the ledger finds its entries. Both use U+0000 between their parts.
std::string uploadLedgerEntryKey(std::string_view scope, std::string_view path);
std::string uploadLedgerIdentityKey(std::string_view scope, std::string_view name,
                                    std::string_view capturedAt);
// The same, appended to `key`.
void appendUploadLedgerEntryKey(std::string& key, std::string_view scope, std::string_view path);
void appendUploadLedgerIdentityKey(std::string& key, std::string_view scope, std::string_view name,
                                   std::string_view capturedAt);

} // namespace korvane
