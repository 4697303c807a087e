#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A domain name as its labels ("Camera 1", "_ccapi", "_tcp", "local"). Labels are kept apart
// because a service's instance name may itself hold dots.
using DNSName = std::vector<std::string>;

// Whether two names are the same name: DNS compares labels without ASCII case.
bool sameDNSName(const DNSName& a, const DNSName& b);

enum class DNSType : std::uint16_t { a = 1, ptr = 12, txt = 16, srv = 33, any = 255 };

struct DNSQuestion {
    DNSName name;
    std::uint16_t type = 0;
};

// One resource record of an answer, with the data of the kinds a service browse reads.
struct DNSRecord {
    DNSName name;
    std::uint16_t type = 0;
    // The class without the multicast cache-flush bit.
    std::uint16_t recordClass = 0;
    std::uint32_t ttl = 0;
    // PTR: the name pointed to; SRV: the target host.
    DNSName target;
    // SRV: the service's port.
    std::uint16_t port = 0;
    // A: the IPv4 address in dotted text.
    std::string address;
};

// A DNS message as multicast DNS uses it: a query or a response, its questions and every record
// of its answer, authority and additional sections (the browse reads them alike).
struct DNSMessage {
    std::uint16_t id = 0;
    bool isResponse = false;
    std::vector<DNSQuestion> questions;
    std::vector<DNSRecord> records;

    // A query for the questions (class IN, multicast answers wanted), without compression. A
    // label longer than 63 bytes or a name longer than 255 cannot be asked and gives none.
    static std::optional<std::string> query(const std::vector<DNSQuestion>& questions);

    // Reads a message. Names may be compressed; a pointer must lead to an earlier place in the
    // message, so a loop of pointers cannot form. Anything cut short, a pointer past the end or
    // forward, a name over 255 bytes, a record whose data does not fit its length gives none.
    // Records of other types are kept with their name, type and TTL.
    static std::optional<DNSMessage> parse(std::string_view bytes);
};

} // namespace korvane
