#include "KorvaneApp/Uploads/MemoryCards.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// The mount table writes blanks, tabs, line ends and backslashes of paths as three octal digits
// after a backslash ("My\040Card").
std::string decodeMountPath(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The mount points of the table, in its order: the fifth field of each line.
std::vector<std::string> mountPoints(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
            if (i == 4) {
                out.push_back(decodeMountPath(field));
            }
        }
    }
    return out;
}

bool isUnder(const std::string& path, const std::string& root) {
    if (root.empty()) {
        return false;
    }
    std::string prefix = root.back() == '/' ? root : root + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string userName() {
    if (auto* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name) {
        return entry->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

} // namespace

VolumeTable VolumeTable::system() {
    auto user = userName();
    if (user.empty()) {
        return {"/proc/self/mountinfo", {}};
    }
    return {"/proc/self/mountinfo", {"/media/" + user, "/run/media/" + user}};
}

std::vector<MemoryCards::Card> MemoryCards::scan(const VolumeTable& table) {
    std::vector<Card> cards;
    for (const auto& point : mountPoints(table.mountInfoPath)) {
        if (point == "/") {
            continue;
        }
        bool removable = std::any_of(table.roots.begin(), table.roots.end(),
                                     [&](const std::string& root) { return isUnder(point, root); });
        if (!removable) {
            continue;
        }
        auto name = lastComponent(point);
        // A hidden mount is the desktop's own business, not a volume the user plugged in.
        if (name.empty() || name.front() == '.') {
            continue;
        }
        if (!isFolder(point + "/DCIM")) {
            continue;
        }
        Card card{point, name};
        // A volume mounted twice at one place is one card.
        if (std::find(cards.begin(), cards.end(), card) == cards.end()) {
            cards.push_back(std::move(card));
        }
    }
    return cards;
}

MemoryCards::MemoryCards(Scanner scan, std::string watched)
    : scan_(std::move(scan))
    , watched_(std::move(watched)) {}

MemoryCards::~MemoryCards() {
    stop();
}

void MemoryCards::start() {
    if (notifier_) {
        return;
    }
    rescan();
    // The kernel marks the mount table with an exceptional condition whenever a mount, an
    // unmount or a move changes it; reading it afresh is then up to us.
    watchedFile_ = ::open(watched_.c_str(), O_RDONLY | O_CLOEXEC);
    if (watchedFile_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watchedFile_, QSocketNotifier::Exception);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { rescan(); });
}

void MemoryCards::stop() {
    notifier_.reset();
    if (watchedFile_ >= 0) {
        ::close(watchedFile_);
        watchedFile_ = -1;
    }
}

void MemoryCards::rescan() {
    auto fresh = scan_();
    const auto& current = cards_.get();
    std::vector<Card> next;
    for (const auto& card : current) {
        if (std::find(fresh.begin(), fresh.end(), card) != fresh.end()) {
            next.push_back(card);
        }
    }
    for (auto& card : fresh) {
        if (std::find(next.begin(), next.end(), card) == next.end()) {
            next.push_back(std::move(card));
        }
    }
    cards_.set(std::move(next));
}

} // namespace korvane
