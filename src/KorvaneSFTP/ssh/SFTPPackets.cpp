/*
 * Encodes the SFTP requests an upload sends and decodes the answers to them. The append functions
 * add one complete packet each to the caller's buffer, computing its length up front from the
 * fields that follow. In the other direction, feed collects bytes in whatever pieces they arrive
 * and next cuts one packet at a time from them, with at_ marking where the unread part begins.
 * Once broken_ is set, feed ignores its input and next throws the same reason again.
 */
#include "KorvaneSFTP/ssh/SFTPPackets.h"

#include "KorvaneSFTP/ssh/SSHError.h"

namespace korvane::sftp {

namespace {

constexpr std::uint32_t protocolVersion = 3;
// SSH_FXF_WRITE | SSH_FXF_CREAT | SSH_FXF_TRUNC
constexpr std::uint32_t openForWritingFlags = 0x02 | 0x08 | 0x10;
// Says which attribute fields follow in the packet: the permissions alone, so exactly one 32-bit
// mode comes after it.
constexpr std::uint32_t attributePermissions = 0x04;
// A regular file, rw-r--r--.
constexpr std::uint32_t newFileMode = 0100644;

// Most significant byte first, as SFTP requires: 32,768 goes out as 00 00 80 00.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value >> 24));
    out.push_back(std::uint8_t(value >> 16));
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void putU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    putU32(out, std::uint32_t(value >> 32));
    putU32(out, std::uint32_t(value));
}

void putString(std::vector<std::uint8_t>& out, std::string_view text) {
    putU32(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// The packet's length and type; the length counts everything after itself.
void putHeader(std::vector<std::uint8_t>& out, std::size_t bodyLength, std::uint8_t type) {
    // The 1 is the type byte. For init the body is 4 bytes, so the length says 5 and the packet
    // takes 9 in all.
    putU32(out, std::uint32_t(1 + bodyLength));
    out.push_back(type);
}

std::uint32_t readU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

} // namespace

void appendInit(std::vector<std::uint8_t>& out) {
    putHeader(out, 4, init);
    putU32(out, protocolVersion);
}

void appendOpenForWriting(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view path) {
    // The sum must match the fields written below, or the server would misplace the start of the
    // next packet. A 6-byte path gives a body of 26.
    putHeader(out, 4 + 4 + path.size() + 4 + 4 + 4, openFile);
    putU32(out, id);
    putString(out, path);
    putU32(out, openForWritingFlags);
    putU32(out, attributePermissions);
    putU32(out, newFileMode);
}

void appendWrite(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view handle,
                 std::uint64_t offset, std::span<const std::uint8_t> data) {
    // With a 256-byte handle and 32,768 bytes of data the body is 33,044 bytes, and the whole
    // packet 33,049.
    putHeader(out, 4 + 4 + handle.size() + 8 + 4 + data.size(), writeFile);
    putU32(out, id);
    putString(out, handle);
    putU64(out, offset);
    putU32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

void appendClose(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view handle) {
    putHeader(out, 4 + 4 + handle.size(), closeFile);
    putU32(out, id);
    putString(out, handle);
}

void ReplyReader::feed(std::span<const std::uint8_t> bytes) {
    if (broken_) {
        return;
    }
    // What was read already goes once it is the larger part, so the buffer never holds more than
    // a packet and the bytes just fed.
    if (at_ > 0 && at_ >= buffer_.size() / 2) {
        // With 60 of 100 bytes read, the other 40 move to the front; with 40 read, nothing moves
        // yet, which saves shifting the buffer for every small packet.
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(at_));
        at_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Reply> ReplyReader::next() {
    // Always throws; the return type only lets the callers write it as a return.
    const auto fail = [this](std::string why) -> std::optional<Reply> {
        broken_ = std::move(why);
        buffer_.clear();
        at_ = 0;
        throw SSHError(SSHError::Kind::sftpProtocol, 0, *broken_);
    };
    if (broken_) {
        throw SSHError(SSHError::Kind::sftpProtocol, 0, *broken_);
    }
    const std::size_t available = buffer_.size() - at_;
    if (available < 4) {
        return std::nullopt;
    }
    const std::uint8_t* p = buffer_.data() + at_;
    const std::size_t length = readU32(p);
    // Checked before the body has arrived, so an absurd length fails at once instead of being
    // buffered for. A length of 0 would leave no type byte to read.
    if (length == 0 || length > mostPacket) {
        return fail("the server sent an SFTP packet of " + std::to_string(length) + " bytes");
    }
    // Nothing is consumed yet, so the next call reads the same length again.
    if (available < 4 + length) {
        return std::nullopt;
    }
    const std::uint8_t* body = p + 4;
    // Steps over the whole packet, including trailing fields not read below, such as a status's
    // message text.
    at_ += 4 + length;
    Reply reply;
    reply.type = body[0];
    if (reply.type == version) {
        if (length < 5) {
            return fail("the server's SFTP version packet is cut short");
        }
        // A version packet carries no request id: the number after the type goes into status, and
        // id stays 0.
        reply.status = readU32(body + 1);
        return reply;
    }
    if (length < 5) {
        return fail("the server sent an SFTP answer without a request id");
    }
    reply.id = readU32(body + 1);
    if (reply.type == status) {
        if (length < 9) {
            return fail("the server sent an SFTP status without its code");
        }
        reply.status = readU32(body + 5);
    } else if (reply.type == handle) {
        if (length < 9) {
            return fail("the server sent an SFTP handle without its length");
        }
        const std::size_t handleLength = readU32(body + 5);
        // The subtraction cannot wrap, as length is at least 9 here. A packet of length 13 has
        // room for a 4-byte handle, so a claim of 5 fails.
        if (handleLength > mostHandle || handleLength > length - 9) {
            return fail("the server sent an SFTP handle of " + std::to_string(handleLength) + " bytes");
        }
        reply.handle.assign(reinterpret_cast<const char*>(body + 9), handleLength);
    }
    return reply;
}

} // namespace korvane::sftp
