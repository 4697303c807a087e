/*
 * Writes and reads DNS messages by hand to play a camera's multicast DNS side. The constructor
 * turns the service into label lists, joins the group, announces the records and then starts the
 * receiving thread. On that thread each datagram is parsed into questions, matched against the
 * service, instance and host names, and answered to the whole group. leave() sets an atomic flag
 * that silences the answers and sends the goodbye; the destructor calls it too. The label lists
 * are complete before the thread starts and are not changed afterwards, so they need no lock.
 */
#include "testing/CameraEmulator/MDNSResponder.h"

#include "Text/ASCIICase.h"
#include "testing/CameraEmulator/LoopbackMulticast.h"

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::testing {

namespace {

constexpr std::uint16_t typeA = 1, typePTR = 12, typeSRV = 33, typeANY = 255;
constexpr std::uint32_t recordTTL = 120;

// Splits at the dots: "_ccapi._tcp" gives "_ccapi" and "_tcp", and an empty string gives no
// labels.
std::vector<std::string> labelsOf(std::string_view dotted) {
    std::vector<std::string> labels;
    while (!dotted.empty()) {
        const auto dot = dotted.find('.');
        labels.emplace_back(dotted.substr(0, dot));
        dotted.remove_prefix(dot == std::string_view::npos ? dotted.size() : dot + 1);
    }
    return labels;
}

// High byte first, as DNS wants: 0x8400 becomes 0x84, 0x00.
void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
}

// Puts a length byte before each label and a zero byte at the end: "_ccapi", "_tcp", "local" take
// 7 + 5 + 6 + 1 = 19 bytes. DNS allows a label at most 63 bytes, and nothing here checks that.
std::string wireName(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& label : labels) {
        out += static_cast<char>(label.size());
        out += label;
    }
    out += '\0';
    return out;
}

// The questions of a query, names compared without case; none when the datagram is no query
// this responder can read (it reads uncompressed questions only, as the browse sends them).
std::optional<std::vector<std::pair<std::string, std::uint16_t>>> questionsOf(std::string_view datagram) {
    // A DNS header is 12 bytes, and the top bit of byte 2 marks a response. Skipping responses
    // also drops this responder's own messages should they loop back.
    if (datagram.size() < 12 || (static_cast<unsigned char>(datagram[2]) & 0x80) != 0) {
        return std::nullopt;
    }
    // The sender's claim, not yet proven: a count larger than the questions present runs into the
    // bounds checks below and yields nothing.
    const unsigned count =
        static_cast<unsigned char>(datagram[4]) << 8 | static_cast<unsigned char>(datagram[5]);
    std::size_t at = 12;
    std::vector<std::pair<std::string, std::uint16_t>> questions;
    for (unsigned i = 0; i < count; ++i) {
        std::string name;
        for (;;) {
            if (at >= datagram.size()) {
                return std::nullopt;
            }
            const auto length = static_cast<unsigned char>(datagram[at++]);
            if (length == 0) {
                break;
            }
            // A length byte above 63 is no plain label; compression pointers start at 0xC0 and are
            // refused here.
            if (length > 63 || at + length > datagram.size()) {
                return std::nullopt;
            }
            if (!name.empty()) {
                name += '.';
            }
            name += Text::asciiLowercased(datagram.substr(at, length));
            at += length;
        }
        // Two bytes of type and two of class follow the name; the class is stepped over unread.
        if (at + 4 > datagram.size()) {
            return std::nullopt;
        }
        const auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(datagram[at]) << 8 |
                                                     static_cast<unsigned char>(datagram[at + 1]));
        at += 4;
        questions.emplace_back(std::move(name), type);
    }
    return questions;
}

} // namespace

struct MDNSResponder::State {
    MDNSService service;
    std::vector<std::string> serviceLabels, instanceLabels, hostLabels;
    std::atomic<bool> left = false;
    // Last, so that its thread ends before anything it reads goes.
    std::unique_ptr<LoopbackMulticast> group;

    // The records, each a whole resource record, with the cache-flush bit on the unique ones.
    std::string ptr(std::uint32_t ttl) const {
        // Every record has the same layout: name, type, class, TTL, length of the data, data. This
        // one keeps plain class 1 (IN), since other instances may share the service name.
        std::string out = wireName(serviceLabels);
        put16(out, typePTR);
        put16(out, 1);
        put32(out, ttl);
        const std::string target = wireName(instanceLabels);
        put16(out, static_cast<std::uint16_t>(target.size()));
        return out + target;
    }
    std::string srv(std::uint32_t ttl) const {
        std::string out = wireName(instanceLabels);
        put16(out, typeSRV);
        // Class IN with its top bit set, which tells caches to replace what they hold for this
        // name.
        put16(out, 0x8001);
        put32(out, ttl);
        const std::string target = wireName(hostLabels);
        // The 6 counts priority, weight and port, two bytes each, which stand before the target
        // name.
        put16(out, static_cast<std::uint16_t>(6 + target.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, service.port);
        return out + target;
    }
    std::string a(std::uint32_t ttl) const {
        std::string out = wireName(hostLabels);
        put16(out, typeA);
        put16(out, 0x8001);
        put32(out, ttl);
        put16(out, 4);
        in_addr address{};
        ::inet_pton(AF_INET, service.address.c_str(), &address);
        // inet_pton leaves the address in network order, so its four bytes are copied as they lie.
        out.append(reinterpret_cast<const char*>(&address), 4);
        return out;
    }

    void sendResponse(const std::vector<std::string>& answers,
                      const std::vector<std::string>& additionals) const {
        // The header is six 16-bit fields: id, flags, then the counts of questions, answers,
        // authorities and additionals. The counts must match the records appended after them.
        std::string message;
        put16(message, 0);
        put16(message, 0x8400); // a response, authoritative
        put16(message, 0);
        put16(message, static_cast<std::uint16_t>(answers.size()));
        put16(message, 0);
        put16(message, static_cast<std::uint16_t>(additionals.size()));
        for (const auto& record : answers) {
            message += record;
        }
        for (const auto& record : additionals) {
            message += record;
        }
        group->sendToGroup(message);
    }

    void announce() const {
        if (service.resolvable) {
            sendResponse({ptr(recordTTL), srv(recordTTL), a(recordTTL)}, {});
        } else {
            sendResponse({ptr(recordTTL)}, {});
        }
    }
    void goodbye() const { sendResponse({ptr(0)}, {}); }

    // Gives the dotted lower-case form questionsOf() produces, so the two compare directly: the
    // default instance becomes "emulated camera._ccapi._tcp.local".
    std::string joined(const std::vector<std::string>& labels) const {
        std::string out;
        for (const auto& label : labels) {
            out += (out.empty() ? "" : ".") + Text::asciiLowercased(label);
        }
        return out;
    }

    void answer(std::string_view datagram) {
        const auto questions = questionsOf(datagram);
        if (!questions) {
            return;
        }
        std::vector<std::string> answers, additionals;
        for (const auto& [name, type] : *questions) {
            const bool any = type == typeANY;
            if (name == joined(serviceLabels) && (type == typePTR || any)) {
                answers.push_back(ptr(recordTTL));
                if (service.resolvable) {
                    // Assigned, not appended, so additionals do not pile up over several
                    // questions; the last PTR or SRV match decides them.
                    additionals = {srv(recordTTL), a(recordTTL)};
                }
            } else if (!service.resolvable) {
                // An unresolvable service stays silent on SRV and A questions instead of answering
                // that there is none.
                continue;
            } else if (name == joined(instanceLabels) && (type == typeSRV || any)) {
                answers.push_back(srv(recordTTL));
                additionals = {a(recordTTL)};
            } else if (name == joined(hostLabels) && (type == typeA || any)) {
                answers.push_back(a(recordTTL));
            }
        }
        if (answers.empty()) {
            return;
        }
        if (left) {
            return;
        }
        sendResponse(answers, additionals);
        // Counted after the send, and once per answered datagram however many questions it held.
        group->noteAnswered();
    }
};

MDNSResponder::MDNSResponder(MDNSService service)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.service = std::move(service);
    s.serviceLabels = labelsOf(s.service.serviceType);
    s.serviceLabels.emplace_back("local");
    s.instanceLabels = s.serviceLabels;
    // The instance name goes in as one label, unsplit, so it may hold spaces and dots.
    s.instanceLabels.insert(s.instanceLabels.begin(), s.service.instanceName);
    s.hostLabels = {s.service.hostName, "local"};

    s.group = std::make_unique<LoopbackMulticast>("mDNS responder", "224.0.0.251", 5353);
    // Sent from the constructing thread before receiving starts, so the announcement precedes
    // every answer.
    s.announce();
    // The reference stays good because State lives on the heap and its group, which joins the
    // thread, is destroyed first.
    s.group->start([&s](std::string_view datagram, const sockaddr_in&) { s.answer(datagram); });
}

MDNSResponder::~MDNSResponder() {
    leave();
}

void MDNSResponder::leave() {
    // The exchange lets one caller through, so an explicit leave() followed by the destructor
    // sends a single goodbye.
    if (state_->left.exchange(true)) {
        return;
    }
    state_->goodbye();
}

std::size_t MDNSResponder::questionsAnswered() const {
    return state_->group->answered();
}

bool MDNSResponder::waitForQuestionsAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    return state_->group->waitForAnswered(count, timeout);
}

} // namespace korvane::testing
