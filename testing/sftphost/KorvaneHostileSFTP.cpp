// The tests' own SFTP host: the subsystem a test's sshd runs for each SFTP channel, speaking SFTP
// version 3 on its standard input and output as OpenSSH's own does for what an upload needs
// (INIT, OPEN for writing, WRITE, CLOSE), and misbehaving on purpose as it is told. It writes the
// files it is sent and keeps a journal, one line a step, shared by every channel of the server:
//
//   opened <path>          an OPEN was answered with a handle
//   landed <path> <bytes>  the file's CLOSE was answered: the host told the client the file is whole
//   unanswered <path>      the file's OPEN or CLOSE came and is left unanswered, as the mode says
//
// sshd starts it through the user's shell, so the user's shell is this program and what the
// configuration names as the subsystem comes as `-c "<misbehaviour> <journal>"`:
//
//   behaved                 answers everything as it should
//   breakAfterClose:<how>   sends each CLOSE answer with, in the same write, bytes that break the
//                           stream: an answer to an id never sent (unknownId), a length of 2^32-1
//                           (hugeLength) or the header of a 256 MiB packet (bigPacket); and behind
//                           them the answer to the request that follows the CLOSE, when one comes
//                           within 200 ms
//   hugeVersion             answers INIT with a VERSION packet of 1 MiB
//   closeUnanswered         never answers a CLOSE (the file is left as it is, not landed)
//   endAfterFirstWrite      ends the channel at its first WRITE, unanswered
//   silentAfterFirstOpen    answers nothing from the channel's first OPEN on
//   breakWhileClosesHeld:<how>:<n>:<name>
//                           holds every CLOSE answer back, the file landed, until the test lets
//                           them go (a file `<journal>.release` appears); the first channel to
//                           open a file called <name> breaks at that file's first WRITE, once <n>
//                           files have landed, while their answers are held: it sends bytes that
//                           break the stream as breakAfterClose does (<how> unknownId, hugeLength
//                           or bigPacket) and answers nothing more, or ends the channel (endChannel)
//
// Exit status: 0 when the client ended the channel, 1 usage, 2 a failure of its own.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Built with the sanitizers of the tree it belongs to; what the subsystem holds when sshd ends it
// is of no interest to the tests.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

enum : std::uint8_t {
    init = 1,
    version = 2,
    openFile = 3,
    closeFile = 4,
    writeFile = 6,
    status = 101,
    handle = 102,
};
constexpr std::uint32_t statusOK = 0;
constexpr std::uint32_t statusFailure = 4;
constexpr std::uint32_t statusUnsupported = 8;
// Far above any request of an upload: a WRITE carries at most 32 KiB.
constexpr std::uint32_t mostRequest = 1024 * 1024;

struct Misbehaviour {
    std::string mode = "behaved";
    std::string how;
    // breakWhileClosesHeld: the files landed before the break, and the name of the file that breaks.
    int landedFirst = 0;
    std::string breaking;
};

// How long the host holds anything back at most: a test that went wrong leaves no host behind.
constexpr int mostHoldMs = 60'000;

class Reader {
public:
    explicit Reader(std::string_view bytes)
        : bytes_(bytes) {}
    bool u32(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
        value = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        at_ += 4;
        return true;
    }
    bool u64(std::uint64_t& value) {
        std::uint32_t high = 0, low = 0;
        if (!u32(high) || !u32(low)) {
            return false;
        }
        value = (std::uint64_t(high) << 32) | low;
        return true;
    }
    bool text(std::string& value) {
        std::uint32_t length = 0;
        if (!u32(length) || bytes_.size() - at_ < length) {
            return false;
        }
        value.assign(bytes_.data() + at_, length);
        at_ += length;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void putU32(std::string& out, std::uint32_t value) {
    out.push_back(char(value >> 24));
    out.push_back(char(value >> 16));
    out.push_back(char(value >> 8));
    out.push_back(char(value));
}

void putText(std::string& out, std::string_view text) {
    putU32(out, std::uint32_t(text.size()));
    out.append(text);
}

// One packet: its length, its type, its body.
std::string packet(std::uint8_t type, const std::string& body) {
    std::string out;
    putU32(out, std::uint32_t(1 + body.size()));
    out.push_back(char(type));
    out += body;
    return out;
}

std::string statusPacket(std::uint32_t id, std::uint32_t code, std::string_view message) {
    std::string body;
    putU32(body, id);
    putU32(body, code);
    putText(body, message);
    putText(body, "");
    return packet(status, body);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool readAll(int fd, char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::read(fd, into, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        into += n;
        count -= std::size_t(n);
    }
    return true;
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

class Host {
public:
    Host(Misbehaviour misbehaviour, std::string journal)
        : misbehaviour_(std::move(misbehaviour))
        , journalPath_(journal)
        , journal_(::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}

    // Serves the channel until the client ends it (0) or the host ends it on purpose (0 too).
    int serve() {
        for (;;) {
            // A close answer held back goes out with the next request's answer, in one write,
            // or alone once none came for a while.
            if (!held_.empty()) {
                pollfd in{0, POLLIN, 0};
                if (::poll(&in, 1, 200) <= 0) {
                    flush();
                    continue;
                }
            }
            char header[4];
            if (!readAll(0, header, 4)) {
                return 0;
            }
            std::uint32_t length = 0;
            Reader(std::string_view(header, 4)).u32(length);
            if (length == 0 || length > mostRequest) {
                return 2;
            }
            std::string body(length, '\0');
            if (!readAll(0, body.data(), length)) {
                return 0;
            }
            const bool holding = !held_.empty();
            if (!answer(std::uint8_t(body[0]), std::string_view(body).substr(1))) {
                return 0;
            }
            if (holding) {
                flush();
            }
        }
    }

private:
    bool is(std::string_view mode) const { return misbehaviour_.mode == mode; }

    void note(const std::string& line) {
        if (journal_ >= 0) {
            writeAll(journal_, line + "\n");
        }
    }

    // Waits until `ready` holds; false once the client has gone meanwhile (nothing is then
    // answered) or the wait was too long (answered all the same).
    template <class Ready> bool holdUntil(Ready ready) {
        for (int waited = 0; !ready() && waited < mostHoldMs; waited += 2) {
            pollfd in{0, 0, 0};
            if (::poll(&in, 1, 2) > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                return false;
            }
        }
        return true;
    }
    std::size_t landedSoFar() const {
        std::FILE* file = std::fopen(journalPath_.c_str(), "r");
        if (!file) {
            return 0;
        }
        std::size_t count = 0;
        char line[4096];
        while (std::fgets(line, sizeof line, file)) {
            count += std::strncmp(line, "landed ", 7) == 0;
        }
        std::fclose(file);
        return count;
    }
    // The file's last path component.
    static std::string nameOf(const std::string& path) {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // False: the host ends the channel now.
    bool answer(std::uint8_t type, std::string_view body) {
        Reader reader(body);
        if (type == init) {
            std::string out;
            putU32(out, 3);
            if (is("hugeVersion")) {
                putText(out, "padding@korvane.test");
                putText(out, std::string(1024 * 1024, 'x'));
            }
            return send(packet(version, out));
        }
        std::uint32_t id = 0;
        if (!reader.u32(id)) {
            return false;
        }
        if (silent_) {
            return true;
        }
        switch (type) {
        case openFile: {
            std::string path;
            std::uint32_t flags = 0;
            reader.text(path);
            reader.u32(flags);
            if (is("silentAfterFirstOpen")) {
                silent_ = true;
                note("unanswered " + path);
                return true;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                return send(statusPacket(id, statusFailure, std::strerror(errno)));
            }
            const std::string name = std::to_string(nextHandle_++);
            files_[name] = {fd, path, 0};
            // Only the first channel to open it breaks: the file sent again lands.
            if (is("breakWhileClosesHeld") && nameOf(path) == misbehaviour_.breaking) {
                const int first =
                    ::open((journalPath_ + ".broke").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (first >= 0) {
                    ::close(first);
                    breakingHandle_ = name;
                }
            }
            std::string out;
            putU32(out, id);
            putText(out, name);
            note("opened " + path);
            return send(packet(handle, out));
        }
        case writeFile: {
            if (is("endAfterFirstWrite")) {
                return false;
            }
            std::string name, data;
            std::uint64_t offset = 0;
            reader.text(name);
            reader.u64(offset);
            reader.text(data);
            auto file = files_.find(name);
            if (file == files_.end()) {
                return send(statusPacket(id, statusFailure, "Invalid handle"));
            }
            if (!breakingHandle_.empty() && name == breakingHandle_) {
                breakingHandle_.clear();
                if (!holdUntil([&] { return landedSoFar() >= std::size_t(misbehaviour_.landedFirst); })) {
                    return false;
                }
                if (misbehaviour_.how == "endChannel") {
                    return false;
                }
                silent_ = true;
                return send(breakage());
            }
            if (::pwrite(file->second.fd, data.data(), data.size(), off_t(offset)) != ssize_t(data.size())) {
                return send(statusPacket(id, statusFailure, std::strerror(errno)));
            }
            file->second.end = std::max<std::uint64_t>(file->second.end, offset + data.size());
            return send(statusPacket(id, statusOK, "Success"));
        }
        case closeFile: {
            std::string name;
            reader.text(name);
            auto file = files_.find(name);
            if (file == files_.end()) {
                return send(statusPacket(id, statusFailure, "Invalid handle"));
            }
            ::close(file->second.fd);
            const std::string path = file->second.path;
            const std::uint64_t size = file->second.end;
            files_.erase(file);
            if (is("closeUnanswered")) {
                note("unanswered " + path);
                return true;
            }
            std::string out = statusPacket(id, statusOK, "Success");
            note("landed " + path + " " + std::to_string(size));
            if (is("breakWhileClosesHeld") && !holdUntil([&] { return exists(journalPath_ + ".release"); })) {
                return false;
            }
            if (is("breakAfterClose")) {
                // Held back, so that the answer to the request after it follows the breakage in
                // the same write.
                held_ = out + breakage();
                return true;
            }
            return send(out);
        }
        default:
            return send(statusPacket(id, statusUnsupported, "Operation unsupported"));
        }
    }

    // The bytes sent right behind a CLOSE answer that no SFTP stream may carry.
    std::string breakage() const {
        std::string out;
        if (misbehaviour_.how == "hugeLength") {
            putU32(out, 0xffffffffu);
        } else if (misbehaviour_.how == "bigPacket") {
            putU32(out, 256u * 1024 * 1024);
            out.push_back(char(status));
            putU32(out, 1);
        } else {
            out = statusPacket(0x7fffffffu, statusOK, "Success");
        }
        return out;
    }

    bool send(const std::string& bytes) {
        if (!held_.empty()) {
            held_ += bytes;
            return true;
        }
        return writeAll(1, bytes);
    }
    void flush() {
        writeAll(1, held_);
        held_.clear();
    }

    struct OpenFile {
        int fd;
        std::string path;
        std::uint64_t end;
    };

    const Misbehaviour misbehaviour_;
    const std::string journalPath_;
    const int journal_;
    // The handle of the file this channel breaks at, until it has.
    std::string breakingHandle_;
    std::map<std::string, OpenFile> files_;
    int nextHandle_ = 1;
    bool silent_ = false;
    std::string held_;
};

} // namespace

int main(int argc, char** argv) {
    // Run as a shell: `<program> -c "<misbehaviour> <journal>"`.
    if (argc != 3 || std::string_view(argv[1]) != "-c") {
        std::fprintf(stderr, "usage: %s -c \"<misbehaviour> <journal>\"\n", argv[0]);
        return 1;
    }
    std::istringstream words(argv[2]);
    std::string said, journal;
    if (!(words >> said >> journal)) {
        std::fprintf(stderr, "%s: no misbehaviour and journal in \"%s\"\n", argv[0], argv[2]);
        return 1;
    }
    Misbehaviour misbehaviour;
    const auto colon = said.find(':');
    misbehaviour.mode = said.substr(0, colon);
    if (colon != std::string::npos) {
        misbehaviour.how = said.substr(colon + 1);
    }
    if (misbehaviour.mode == "breakWhileClosesHeld") {
        // <how>:<n>:<name>
        const auto first = misbehaviour.how.find(':');
        const auto second = misbehaviour.how.find(':', first == std::string::npos ? first : first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            std::fprintf(stderr, "%s: breakWhileClosesHeld wants <how>:<n>:<name>\n", argv[0]);
            return 1;
        }
        misbehaviour.landedFirst = std::atoi(misbehaviour.how.substr(first + 1, second - first - 1).c_str());
        misbehaviour.breaking = misbehaviour.how.substr(second + 1);
        misbehaviour.how.resize(first);
    }
    return Host(misbehaviour, journal).serve();
}
