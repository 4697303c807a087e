#include "KorvaneCCAPI/discovery/DNSMessage.h"

#include "Text/ASCIICase.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::uint16_t classIN = 1;
constexpr std::uint16_t cacheFlushBit = 0x8000;
constexpr std::size_t headerSize = 12;
constexpr std::size_t maximumNameSize = 255;
constexpr std::size_t maximumLabelSize = 63;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

// Reads from a message without ever passing its end: every read says whether it fitted.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : bytes_(bytes) {}

    std::size_t offset() const { return offset_; }
    bool skip(std::size_t count) {
        if (count > bytes_.size() - offset_) {
            return false;
        }
        offset_ += count;
        return true;
    }
    bool read8(std::uint8_t& value) {
        if (offset_ >= bytes_.size()) {
            return false;
        }
        value = static_cast<std::uint8_t>(bytes_[offset_++]);
        return true;
    }
    bool read16(std::uint16_t& value) {
        std::uint8_t high = 0, low = 0;
        if (bytes_.size() - offset_ < 2 || !read8(high) || !read8(low)) {
            return false;
        }
        value = static_cast<std::uint16_t>(high << 8 | low);
        return true;
    }
    bool read32(std::uint32_t& value) {
        std::uint16_t high = 0, low = 0;
        if (bytes_.size() - offset_ < 4 || !read16(high) || !read16(low)) {
            return false;
        }
        value = static_cast<std::uint32_t>(high) << 16 | low;
        return true;
    }

    // A name at the reading place, following compression pointers. Each pointer must lead to a
    // place before every part of the name read so far, so the jumps only go back and the walk
    // ends: a loop of pointers is refused.
    bool readName(DNSName& name) {
        name.clear();
        std::size_t at = offset_;
        std::size_t earliest = offset_;
        std::size_t size = 1; // the closing empty label
        bool jumped = false;
        for (;;) {
            if (at >= bytes_.size()) {
                return false;
            }
            const auto length = static_cast<std::uint8_t>(bytes_[at]);
            if ((length & 0xc0) == 0xc0) {
                if (at + 1 >= bytes_.size()) {
                    return false;
                }
                const std::size_t target = (length & 0x3fU) << 8 | static_cast<std::uint8_t>(bytes_[at + 1]);
                if (target >= earliest) {
                    return false;
                }
                earliest = target;
                if (!jumped) {
                    offset_ = at + 2;
                }
                jumped = true;
                at = target;
                continue;
            }
            if ((length & 0xc0) != 0) {
                return false; // the extended label kinds are not used by anyone
            }
            if (length == 0) {
                if (!jumped) {
                    offset_ = at + 1;
                }
                return true;
            }
            size += length + 1U;
            if (size > maximumNameSize || length > bytes_.size() - at - 1) {
                return false;
            }
            name.emplace_back(bytes_.substr(at + 1, length));
            at += length + 1U;
        }
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

bool appendName(std::string& out, const DNSName& name) {
    std::size_t size = 1;
    for (const auto& label : name) {
        if (label.empty() || label.size() > maximumLabelSize) {
            return false;
        }
        size += label.size() + 1;
        if (size > maximumNameSize) {
            return false;
        }
        out += static_cast<char>(label.size());
        out += label;
    }
    out += '\0';
    return true;
}

std::optional<DNSRecord> readRecord(Reader& reader, std::string_view bytes) {
    DNSRecord record;
    std::uint16_t recordClass = 0, length = 0;
    if (!reader.readName(record.name) || !reader.read16(record.type) || !reader.read16(recordClass) ||
        !reader.read32(record.ttl) || !reader.read16(length)) {
        return std::nullopt;
    }
    record.recordClass = recordClass & ~cacheFlushBit;
    const std::size_t start = reader.offset();
    if (length > bytes.size() - start) {
        return std::nullopt;
    }
    // The data is read inside its own length: a name in it may point back into the message, but
    // its own bytes must end where the length says.
    Reader data(bytes.substr(0, start + length));
    data.skip(start);
    switch (record.type) {
    case static_cast<std::uint16_t>(DNSType::ptr):
        if (!data.readName(record.target) || data.offset() != start + length) {
            return std::nullopt;
        }
        break;
    case static_cast<std::uint16_t>(DNSType::srv): {
        std::uint16_t priority = 0, weight = 0;
        if (!data.read16(priority) || !data.read16(weight) || !data.read16(record.port) ||
            !data.readName(record.target) || data.offset() != start + length) {
            return std::nullopt;
        }
        break;
    }
    case static_cast<std::uint16_t>(DNSType::a): {
        if (length != 4) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0) {
                record.address += '.';
            }
            record.address += std::to_string(static_cast<std::uint8_t>(bytes[start + i]));
        }
        break;
    }
    default:
        break;
    }
    reader.skip(length);
    return record;
}

} // namespace

bool sameDNSName(const DNSName& a, const DNSName& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const std::string& x, const std::string& y) {
        return Text::asciiCaseInsensitiveEqual(x, y);
    });
}

std::optional<std::string> DNSMessage::query(const std::vector<DNSQuestion>& questions) {
    if (questions.size() > 0xffff) {
        return std::nullopt;
    }
    std::string out;
    put16(out, 0); // multicast queries carry the identifier 0
    put16(out, 0); // a standard query
    put16(out, static_cast<std::uint16_t>(questions.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    for (const auto& question : questions) {
        if (!appendName(out, question.name)) {
            return std::nullopt;
        }
        put16(out, question.type);
        put16(out, classIN);
    }
    return out;
}

std::optional<DNSMessage> DNSMessage::parse(std::string_view bytes) {
    Reader reader(bytes);
    DNSMessage message;
    std::uint16_t flags = 0, questions = 0, answers = 0, authorities = 0, additionals = 0;
    if (!reader.read16(message.id) || !reader.read16(flags) || !reader.read16(questions) ||
        !reader.read16(answers) || !reader.read16(authorities) || !reader.read16(additionals)) {
        return std::nullopt;
    }
    static_assert(headerSize == 12);
    message.isResponse = (flags & 0x8000) != 0;
    for (std::uint16_t i = 0; i < questions; ++i) {
        DNSQuestion question;
        std::uint16_t questionClass = 0;
        if (!reader.readName(question.name) || !reader.read16(question.type) ||
            !reader.read16(questionClass)) {
            return std::nullopt;
        }
        message.questions.push_back(std::move(question));
    }
    const std::size_t recordCount = std::size_t{answers} + authorities + additionals;
    for (std::size_t i = 0; i < recordCount; ++i) {
        auto record = readRecord(reader, bytes);
        if (!record) {
            return std::nullopt;
        }
        message.records.push_back(std::move(*record));
    }
    return message;
}

} // namespace korvane
