#include "KorvaneHome/upload/UploadLedgerScan.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneHome/upload/UploadLedgerQuickLine.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

namespace korvane {

namespace UploadLedgerScan {

namespace {

// What one thread reads and parses of a round: large enough that a read is cheap against the
// parsing of its lines and that the threads seldom wait for each other (on a busy machine each
// round waits for the slowest), small enough to stay out of the way of the index it fills.
constexpr std::uint64_t smallestPiece = 1 << 20;
constexpr std::uint64_t largestPiece = 4 << 20;

// A line over the limit, looked at a stretch at a time as it passes, never held: whether it is
// blank (skipped uncounted, as a blank line is), and whether it holds a control character that no
// reading of the format lets through anywhere in a line, so that no reader takes it for a line.
// Only one that might be a line to another reader keeps a rewrite from dropping it.
class OverlongLine {
public:
    void feed(std::string_view bytes) {
        // A sparse file's zeros settle both at the first byte; the rest of its gigabyte is then
        // only searched for its line feed.
        constexpr std::size_t stretch = 4096;
        for (std::size_t at = 0; at < bytes.size() && !(printed_ && impossible_); at += stretch) {
            bool printed = false;
            bool impossible = false;
            for (const char c : bytes.substr(at, stretch)) {
                const auto byte = static_cast<unsigned char>(c);
                const bool space =
                    byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f';
                printed |= !space;
                impossible |= byte < 0x20 && !space;
            }
            printed_ |= printed;
            impossible_ |= impossible;
        }
    }

    std::optional<UploadLedgerContents::Step> step(std::uint64_t offset) const {
        if (!printed_) {
            return std::nullopt;
        }
        UploadLedgerContents::Step step;
        step.kind = UploadLedgerContents::Step::Kind::overlong;
        step.mayBeLine = !impossible_;
        step.place = {offset, 0};
        return step;
    }

private:
    bool printed_ = false;
    bool impossible_ = false;
};

// The steps of the complete lines of a run that ends with a line feed; `offset` is where the run
// lies in the file.
void readRun(std::string_view run, std::uint64_t offset, std::size_t longestLine,
             std::vector<UploadLedgerContents::Step>& steps) {
    std::string key;
    std::size_t lineStart = 0;
    for (std::size_t feed; (feed = run.find('\n', lineStart)) != std::string_view::npos;
         lineStart = feed + 1) {
        const std::string_view bytes = run.substr(lineStart, feed - lineStart);
        if (bytes.size() > longestLine) {
            OverlongLine overlong;
            overlong.feed(bytes);
            if (auto step = overlong.step(offset + lineStart)) {
                steps.push_back(std::move(*step));
            }
            continue;
        }
        const UploadLedgerIndex::Place place{offset + lineStart, static_cast<std::uint32_t>(bytes.size())};
        if (auto step = QuickLine(bytes, key).step(place)) {
            steps.push_back(std::move(*step));
            continue;
        }
        const auto text = textOf(bytes);
        if (!text) {
            continue;
        }
        steps.push_back(UploadLedgerContents::stepOf(UploadLedgerLine::parse(*text), place));
    }
}

// Lines are read on a few threads at once, a part of a round each; the steps then take effect
// in file order. A round is small enough to keep its steps out of the way of the index.
constexpr std::size_t roundParts = 4;

// A round's bytes, a piece on each thread: copying out of the page cache is a good share of the
// time a large read takes. The result is the count read, short only at the end of the file.
std::size_t readPieces(const POSIX::ReadHandle& file, std::uint64_t offset, char* data, std::size_t length,
                       std::size_t pieceSize) {
    const std::size_t pieces = (length + pieceSize - 1) / pieceSize;
    std::vector<std::size_t> got(pieces, 0);
    std::vector<std::exception_ptr> failures(pieces);
    const auto read = [&](std::size_t piece) {
        const std::size_t from = piece * pieceSize;
        try {
            got[piece] = POSIX::readAt(file, static_cast<std::int64_t>(offset + from), data + from,
                                       std::min<std::size_t>(pieceSize, length - from));
        } catch (...) {
            // Kept: thrown again below unless the file came short before this piece.
            failures[piece] = std::current_exception();
        }
    };
    onThreads(pieces, read);
    // Up to the first piece that failed or came short: past it the file ended as it was read.
    std::size_t total = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        if (failures[piece]) {
            std::rethrow_exception(failures[piece]);
        }
        total += got[piece];
        if (got[piece] < std::min<std::size_t>(pieceSize, length - piece * pieceSize)) {
            break;
        }
    }
    return total;
}

} // namespace

std::uint64_t
lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
      const std::function<void(std::vector<std::vector<UploadLedgerContents::Step>>& parts,
                               std::size_t threads, std::string_view round, std::uint64_t roundOffset)>& each,
      std::size_t longestLine) {
    // A place's length has 32 bits.
    longestLine = std::clamp<std::size_t>(longestLine, 1, UINT32_MAX);
    const std::size_t parts =
        to - from > 4 * smallestPiece
            ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, roundParts)
            : 1;
    const auto pieceSize =
        static_cast<std::size_t>(std::clamp<std::uint64_t>((to - from) / 64, smallestPiece, largestPiece));
    // One buffer for the whole read: the bytes from `start` on not yet read as lines are its
    // first `held`, and each read goes straight in after them. It never holds more than a line's
    // limit and a round: a line that outgrows the limit is passed over as it is read.
    std::string buffer;
    std::size_t held = 0;
    std::uint64_t start = from; // the file offset of buffer[0]
    std::uint64_t next = from;  // the next byte to read from the file
    std::vector<std::vector<UploadLedgerContents::Step>> steps(parts);
    // The overlong line being passed over, and where it began.
    std::optional<OverlongLine> passing;
    std::uint64_t passingFrom = 0;
    while (next < to) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(parts * pieceSize, to - next));
        if (buffer.size() < held + wanted) {
            buffer.resize(held + wanted);
        }
        const std::size_t got = readPieces(file, next, buffer.data() + held, wanted, pieceSize);
        if (got == 0) {
            break; // the file is shorter than its status said
        }
        held += got;
        next += got;
        if (passing) {
            const std::size_t feed = std::string_view(buffer.data(), held).find('\n');
            if (feed == std::string_view::npos) {
                passing->feed(std::string_view(buffer.data(), held));
                start += held;
                held = 0;
                continue;
            }
            passing->feed(std::string_view(buffer.data(), feed));
            // It takes effect before the lines after it, which go to the first part too.
            if (auto step = passing->step(passingFrom)) {
                steps[0].push_back(std::move(*step));
            }
            passing.reset();
            std::memmove(buffer.data(), buffer.data() + feed + 1, held - feed - 1);
            held -= feed + 1;
            start += feed + 1;
        }
        const std::size_t lastFeed = std::string_view(buffer.data(), held).rfind('\n');
        if (lastFeed == std::string_view::npos) {
            if (held > longestLine) {
                passing.emplace();
                passingFrom = start;
                passing->feed(std::string_view(buffer.data(), held));
                start += held;
                held = 0;
            }
            continue;
        }
        const std::string_view complete(buffer.data(), lastFeed + 1);
        // Each part ends with a line feed: split after the first one past an even share.
        std::vector<std::pair<std::size_t, std::size_t>> bounds;
        for (std::size_t begin = 0; begin < complete.size();) {
            std::size_t end = complete.size();
            if (bounds.size() + 1 < parts) {
                const std::size_t share = begin + complete.size() / parts;
                const std::size_t feed =
                    share < complete.size() ? complete.find('\n', share) : std::string_view::npos;
                end = feed == std::string_view::npos ? complete.size() : feed + 1;
            }
            bounds.emplace_back(begin, end);
            begin = end;
        }
        onThreads(bounds.size(), [&](std::size_t part) {
            readRun(complete.substr(bounds[part].first, bounds[part].second - bounds[part].first),
                    start + bounds[part].first, longestLine, steps[part]);
        });
        each(steps, bounds.size(), complete, start);
        for (auto& part : steps) {
            part.clear();
        }
        const std::size_t used = complete.size();
        std::memmove(buffer.data(), buffer.data() + used, held - used);
        held -= used;
        start += used;
    }
    if (!steps[0].empty()) {
        // An overlong line that ended the complete lines.
        each(steps, 1, {}, start);
    }
    // A line passed over up to the end of the file is not complete yet: it is read again, as a
    // whole line, once its line feed is there.
    return (passing ? passingFrom : start) - from;
}

std::optional<std::string> lineTextAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                      std::size_t longestLine) {
    // A real line is a few hundred bytes: one read nearly always takes it whole.
    std::string text;
    std::size_t wanted = 1024;
    try {
        while (true) {
            const std::size_t had = text.size();
            text.resize(had + wanted);
            const std::size_t got =
                POSIX::readAt(file, static_cast<std::int64_t>(offset + had), text.data() + had, wanted);
            text.resize(had + got);
            if (const std::size_t feed = text.find('\n', had); feed != std::string::npos) {
                text.resize(feed);
                return text;
            }
            if (got < wanted || text.size() > longestLine) {
                return std::nullopt;
            }
            wanted = std::min<std::size_t>(wanted * 4, longestLine + 1);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<UploadLedgerLine> lineAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                       std::size_t longestLine) {
    const auto bytes = lineTextAt(file, offset, longestLine);
    if (!bytes) {
        return std::nullopt;
    }
    const auto text = textOf(*bytes);
    if (!text) {
        return std::nullopt;
    }
    return UploadLedgerLine::parse(*text);
}

} // namespace UploadLedgerScan

} // namespace korvane
