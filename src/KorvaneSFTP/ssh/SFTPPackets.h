#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::sftp {

// The SFTP version 3 packets an upload needs, as they travel in an SSH channel's data: a 32-bit
// length, a type, and for every request and answer but the version exchange the request's id.
enum PacketType : std::uint8_t {
    init = 1,
    version = 2,
    openFile = 3,
    closeFile = 4,
    writeFile = 6,
    status = 101,
    handle = 102,
};

// Status codes the server answers with (only the one meaning success is looked at here).
inline constexpr std::uint32_t statusOK = 0;

// The most bytes of file data one WRITE carries: every server takes packets of 34,000 bytes.
inline constexpr std::size_t mostWriteData = 32'768;

// Requests, appended to `out` whole.
void appendInit(std::vector<std::uint8_t>& out);
// Opens `path` for writing, creating it (mode 0644) or truncating what is there.
void appendOpenForWriting(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view path);
void appendWrite(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view handle,
                 std::uint64_t offset, std::span<const std::uint8_t> data);
void appendClose(std::vector<std::uint8_t>& out, std::uint32_t id, std::string_view handle);

// One answer from the server. For `version` the id holds the version the server speaks.
struct Reply {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t status = 0; // for `status`
    std::string handle;       // for `handle`
};

// Cuts the server's byte stream into answers. A packet longer than any answer to these requests
// could be, or one too short for its type, breaks the stream: `next` throws SSHError
// (sftpProtocol) then and for ever after.
class ReplyReader {
public:
    // Far above the few hundred bytes a status or a handle takes.
    static constexpr std::size_t mostPacket = 256 * 1024;
    // Handles are at most 256 bytes long.
    static constexpr std::size_t mostHandle = 256;

    void feed(std::span<const std::uint8_t> bytes);
    // The next whole answer, or nothing until more bytes come.
    std::optional<Reply> next();

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::optional<std::string> broken_;
};

} // namespace korvane::sftp
