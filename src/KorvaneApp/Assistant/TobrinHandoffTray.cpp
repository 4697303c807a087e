/*
 * Turns a hand-off into references, file addresses or a spot id, and reads the files for the
 * attachments. The constructor touches no file: it sorts the values by kind, parses ids through
 * refsFromIDs and keeps addresses that name a local path. readFiles runs readFilesNow on the
 * worker pool, which opens each file through readOne; offer then passes the results to the
 * attachment store in the same order. A file over the limit travels this way with its size but no
 * data, which tells offer to have it refused instead of added.
 */
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <QByteArray>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Enough of a file's head for its type to be told from its content.
constexpr std::size_t sniffedBytes = 4096;

// A decimal integer in the 64-bit range: an optional sign, then digits only.
std::optional<std::int64_t> decimalID(std::string_view text) {
    // from_chars takes a leading minus but no plus, so the plus is removed by hand. Remembering it
    // makes "+-5" fail, because the digit test below then sees the minus.
    const bool plus = text.starts_with('+');
    if (plus) {
        text.remove_prefix(1);
    }
    const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed and fit: "12a" stops at the letter and "9223372036854775808"
    // is one past the range, so both give none.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> localPath(const std::string& url) {
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile()) {
        return std::nullopt;
    }
    return parsed.toLocalFile().toStdString();
}

// The MIME type by the file's content, else by its name; none when neither tells.
std::optional<std::string> contentTypeOf(const std::string& path, const std::string& head) {
    const QMimeDatabase types;
    QMimeType type = types.mimeTypeForData(QByteArray::fromStdString(head));
    // The default type is Qt's answer when nothing matches, so it counts as not known. The second
    // lookup goes by the extension alone and does not open the file again.
    if (!type.isValid() || type.isDefault()) {
        type = types.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    }
    if (!type.isValid() || type.isDefault()) {
        return std::nullopt;
    }
    return type.name().toStdString();
}

// Reads up to `limit` bytes; false on a read error.
bool readUpTo(int fd, std::string& out, std::size_t limit) {
    out.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // A read may deliver fewer bytes than asked for, so the loop goes on from `filled` until
        // the limit or the end of the file.
        const ssize_t n = ::read(fd, out.data() + filled, limit - filled);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    // The buffer was sized to the limit beforehand; without this cut, a shorter file would end in
    // zero bytes that are not its own.
    out.resize(filled);
    return true;
}

// One file, or none when it is not a regular file or cannot be read. Opened without blocking,
// so that a pipe or a device named by the hand-off is looked at and left, never waited on.
std::optional<TobrinHandoffTray::ReadFile> readOne(const std::string& url) {
    const auto path = localPath(url);
    if (!path) {
        return std::nullopt;
    }
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    // Closes the descriptor on each return below. It stands after the check above, so it holds
    // only a descriptor that was really opened.
    struct FD {
        int fd;
        ~FD() { ::close(fd); }
    } closing{fd};
    struct stat info {};
    // Asks the open descriptor, not the path, so the file that is checked is the one that is read
    // even if the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    TobrinHandoffTray::ReadFile file;
    file.filename = std::filesystem::path(*path).filename().string();
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > TobrinHandoffTray::largestReadFile) {
        std::string head;
        if (!readUpTo(fd, head, sniffedBytes)) {
            return std::nullopt;
        }
        file.contentType = contentTypeOf(*path, head);
        file.unreadSize = size;
        return file;
    }
    // One byte more than measured: a file that grew meanwhile is still never read past the
    // largest size taken.
    if (!readUpTo(fd, file.data, static_cast<std::size_t>(size) + 1)) {
        return std::nullopt;
    }
    if (file.data.size() > TobrinHandoffTray::largestReadFile) {
        // Reached only when the file measured exactly the limit and has grown since. The size
        // noted is the limit plus one, the most that was asked for, not the file's full size.
        file.unreadSize = file.data.size();
        // The type has to be taken before the data is cleared, as it is told from the first bytes.
        file.contentType = contentTypeOf(*path, file.data.substr(0, sniffedBytes));
        file.data.clear();
        return file;
    }
    file.contentType = contentTypeOf(*path, file.data.substr(0, sniffedBytes));
    return file;
}

} // namespace

TobrinHandoffTray::TobrinHandoffTray(const TobrinHandoff& handoff) {
    switch (handoff.kind) {
    case TobrinHandoff::Kind::photos:
        refs = refsFromIDs(AssistantEntityKind::photo, handoff.values);
        break;
    case TobrinHandoff::Kind::journey:
        refs = refsFromIDs(AssistantEntityKind::album, handoff.values);
        break;
    case TobrinHandoff::Kind::video:
        refs = refsFromIDs(AssistantEntityKind::video, handoff.values);
        break;
    case TobrinHandoff::Kind::spot:
        // Only the first value counts as the spot; without values the id stays unset.
        if (!handoff.values.empty()) {
            spotID = handoff.values.front();
        }
        break;
    case TobrinHandoff::Kind::files:
        for (const std::string& url : handoff.values) {
            // The path is only tested here. The address is stored, and readOne decodes it again
            // when the file is read.
            if (localPath(url)) {
                files.push_back(url);
            }
        }
        break;
    }
}

std::vector<AssistantContextRefData> TobrinHandoffTray::refsFromIDs(AssistantEntityKind kind,
                                                                    const std::vector<std::string>& ids) {
    std::vector<AssistantContextRefData> refs;
    for (const std::string& text : ids) {
        // Ids that do not parse are dropped before the cap is applied, so they take no place from
        // valid ones.
        if (const auto id = decimalID(Text::trimmingSpacesAndTabs(text))) {
            refs.push_back({kind, *id, {}, std::nullopt});
        }
    }
    return AssistantContextRefData::uniqueCapped(refs);
}

Async<std::vector<TobrinHandoffTray::ReadFile>> TobrinHandoffTray::readFiles(std::vector<std::string> urls) {
    co_return co_await WorkerPool::shared().run([urls = std::move(urls)] { return readFilesNow(urls); });
}

std::vector<TobrinHandoffTray::ReadFile>
TobrinHandoffTray::readFilesNow(const std::vector<std::string>& urls) {
    std::vector<ReadFile> read;
    for (const std::string& url : urls) {
        // Unreadable files leave no gap, so the result can be shorter than `urls` and positions in
        // the two need not match.
        if (auto file = readOne(url)) {
            read.push_back(std::move(*file));
        }
    }
    return read;
}

std::optional<ChatAttachmentStore::Rejection> TobrinHandoffTray::offer(const std::vector<ReadFile>& files,
                                                                       ChatAttachmentStore& attachments) {
    std::optional<ChatAttachmentStore::Rejection> first;
    for (const ReadFile& file : files) {
        // The noted size marks a file that was too large, not the missing data: a file of zero
        // bytes has no data either, yet goes through add.
        auto refused = file.unreadSize ? attachments.refuseUnread(file.filename, file.contentType)
                                       : attachments.add(file.data, file.filename, file.contentType);
        // A refusal does not end the loop. Later files are still offered, and their refusals are
        // not returned.
        if (refused && !first) {
            first = std::move(refused);
        }
    }
    return first;
}

std::string TobrinHandoffTray::spotPrompt(const std::optional<std::string>& name) {
    const std::string_view trimmed = name ? trimWhiteSpaceAndNewlines(*name) : std::string_view();
    if (trimmed.empty()) {
        return "Help me plan a shoot at this spot.";
    }
    return "Help me plan a shoot at " + std::string(trimmed) + ".";
}

std::vector<AssistantContextRefData>
TobrinHandoffTray::replacingRef(const AssistantContextRefData& ref,
                                std::vector<AssistantContextRefData> refs) {
    // Without a reference of this key the list comes back unchanged; `ref` is not appended.
    const std::string key = ref.key();
    for (AssistantContextRefData& each : refs) {
        if (each.key() == key) {
            each = ref;
        }
    }
    return refs;
}

AssistantContextRefData TobrinHandoffTray::photoRef(std::int64_t id,
                                                    const std::optional<std::string>& displayName,
                                                    const std::optional<std::string>& aiTitle,
                                                    std::optional<AssistantEntityImage> thumbnail) {
    std::string_view label;
    for (const auto* name : {&displayName, &aiTitle}) {
        // A blank name leaves the label empty, so the next one is tried: "  " and then "Dunes"
        // gives "Dunes". The view refers to the caller's strings, which outlast the call.
        if (*name && label.empty()) {
            label = trimWhiteSpaceAndNewlines(**name);
        }
    }
    return {AssistantEntityKind::photo, id, AssistantContextRefData::clampLabel(label), std::move(thumbnail)};
}

} // namespace korvane
