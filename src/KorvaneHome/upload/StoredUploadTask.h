#pragma once

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// One photo task of upload-state.json, kept as the very object read from the file (or built
// here) so that every key the command-line tool knows and this program does not survives in its
// place. Every accessor reads or sets one key of `raw`.
struct StoredUploadTask {
    OrderedJSON::Object raw;

    // A task from a value of the file: an object whose required keys hold the required types.
    static std::optional<StoredUploadTask> fromJSON(const OrderedJSON& value);
    // The same, taking the object over instead of copying it.
    static std::optional<StoredUploadTask> fromJSON(OrderedJSON&& value);

    // A new task, its keys in the order the command-line tool writes them.
    StoredUploadTask(std::string_view id, std::string_view batchId, std::string_view accountId,
                     std::string_view path, std::string_view canonicalPath, double mtimeMs,
                     std::string_view name, double size, UploadItemStatus status,
                     std::optional<std::string> error, std::string_view addedAt,
                     std::optional<std::string> finishedAt);

    // Texts read as empty and numbers as 0 when absent or of another type.
    std::string id() const { return raw.stringOrEmpty("id"); }
    std::string batchId() const { return raw.stringOrEmpty("batchId"); }
    std::string accountId() const { return raw.stringOrEmpty("accountId"); }
    std::string path() const { return raw.stringOrEmpty("path"); }
    std::string canonicalPath() const { return raw.stringOrEmpty("canonicalPath"); }
    std::string name() const { return raw.stringOrEmpty("name"); }
    std::string addedAt() const { return raw.stringOrEmpty("addedAt"); }
    double mtimeMs() const { return number("mtimeMs"); }
    double size() const { return number("size"); }
    double progress() const { return number("progress"); }
    double transferredBytes() const { return number("transferredBytes"); }
    // An absent or unknown status reads as failed.
    UploadItemStatus status() const;
    std::optional<std::string> error() const { return raw.string("error"); }
    std::optional<std::string> capturedAt() const { return raw.string("capturedAt"); }
    std::optional<std::string> endpoint() const { return raw.string("endpoint"); }
    std::optional<std::string> finishedAt() const { return raw.string("finishedAt"); }
    // The number truncated toward zero; none when it is no number or beyond 64 bits.
    std::optional<std::int64_t> imageId() const;
    std::optional<UploadAcknowledgement> ack() const;
    // The text of a key without a copy, for the checks that run over the whole queue on every
    // transfer event; empty when absent or of another type. Valid until the task changes.
    std::string_view textView(std::string_view key) const;

    // An existing key keeps its place, a new one goes last, none removes the key.
    void setBatchId(std::string_view value) { raw.setValue("batchId", OrderedJSON(value)); }
    void setMtimeMs(double value) { raw.setValue("mtimeMs", value); }
    void setSize(double value) { raw.setValue("size", value); }
    void setProgress(double value) { raw.setValue("progress", value); }
    void setTransferredBytes(double value) { raw.setValue("transferredBytes", value); }
    void setStatus(UploadItemStatus value) { raw.setValue("status", OrderedJSON(rawValue(value))); }
    void setError(const std::optional<std::string>& value) { setText("error", value); }
    void setCapturedAt(const std::optional<std::string>& value) { setText("capturedAt", value); }
    void setEndpoint(const std::optional<std::string>& value) { setText("endpoint", value); }
    void setFinishedAt(const std::optional<std::string>& value) { setText("finishedAt", value); }
    void setImageId(std::optional<std::int64_t> value);
    void setAck(std::optional<UploadAcknowledgement> value);

    bool operator==(const StoredUploadTask& other) const { return raw == other.raw; }

private:
    explicit StoredUploadTask(OrderedJSON::Object object)
        : raw(std::move(object)) {}
    double number(std::string_view key) const;
    void setText(std::string_view key, const std::optional<std::string>& value);
};

} // namespace korvane
