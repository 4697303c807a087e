// The card's contents and storage: the storages' list, listings by storage, folder and page (counts,
// chunked), file information, previews and changes, deletions, and the files whole or in a range,
// shaped as a download is asked to go.

#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/CameraEmulator/CameraEmulatorHTTP.h"
#include "testing/FileContents.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

namespace korvane::testing {

using namespace cameraemulator;

namespace fs = std::filesystem;

namespace {

using CardFiles = std::map<std::string, CameraEmulator::CardFile>;

// Matching goes through extensionOf, which lower-cases, so "IMG_1.JPG" and "img_1.jpeg" both
// answer image/jpeg. A name without an extension, or with one not listed here, falls through to
// the generic type.
std::string contentTypeOf(const std::string& name) {
    const std::string e = extensionOf(name);
    if (e == "jpg" || e == "jpeg") {
        return "image/jpeg";
    }
    if (e == "mp4") {
        return "video/mp4";
    }
    if (e == "mov") {
        return "video/quicktime";
    }
    return "application/octet-stream";
}

// Whether a file is of the content type a listing asks for ("jpeg", "mp4", …; "all" or none: any).
bool ofType(const std::string& name, const std::optional<std::string>& type) {
    if (!type || *type == "all") {
        return true;
    }
    const std::string e = extensionOf(name);
    // "jpeg" is the one type that stands for two extensions. Anything else has to equal the
    // lower-cased extension itself, so "jpg" leaves out .jpeg files and an upper-case type matches
    // nothing.
    if (*type == "jpeg") {
        return e == "jpg" || e == "jpeg";
    }
    return e == *type;
}

// The paths of a storage's folders.
ScriptedResponse storageFolders(const std::string& base, const std::string& storage, const CardFiles& files) {
    // Folders are not stored anywhere: they are read off the file keys, so a folder shows up only
    // while some file lies in it. The set drops the repeats and puts the names in order.
    std::set<std::string> folders;
    for (const auto& [path, file] : files) {
        // The slash keeps "card1" from also taking the files of "card10".
        if (path.starts_with(storage + "/")) {
            // Keys have the form storage/folder/name, so piece 1 is the folder: "card1/100/A.JPG"
            // gives "100".
            folders.insert(split(path, '/')[1]);
        }
    }
    std::vector<std::string> paths;
    for (const auto& f : folders) {
        paths.push_back(base + "/" + storage + "/" + f);
    }
    return ScriptedResponse::json(200, pathList(paths));
}

// The whole folder as objects of a page's size each, one after another, in HTTP chunks cut as the
// options say.
ScriptedResponse chunkedListing(const std::string& base, std::vector<std::string> names,
                                std::string_view query, const CameraEmulator::Options& options) {
    // The names arrive in the map's ascending order and are this function's own copy, so they can
    // be turned round here. Only the chunked listing looks at "order".
    if (queryItem(query, "order") == "desc") {
        std::reverse(names.begin(), names.end());
    }
    std::vector<std::string> objects;
    // Five names at a page size of 2 make three complete JSON objects, of 2, 2 and 1 paths. The
    // page size must be above zero, or i would never advance.
    for (std::size_t i = 0; i < names.size(); i += options.pageSize) {
        std::vector<std::string> piece;
        for (std::size_t j = i; j < std::min(names.size(), i + options.pageSize); ++j) {
            piece.push_back(base + "/" + names[j]);
        }
        objects.push_back(pathList(piece));
    }
    ScriptedResponse r;
    r.headers = {{"Content-Type", "application/json"}};
    // Without a cut each object is a piece of its own. With one, the objects are first joined, so
    // a piece may end inside an object or hold the end of one and the start of the next.
    if (options.listingCut == 0) {
        for (auto& object : objects) {
            r.stream.push_back({.data = std::move(object)});
        }
    } else {
        std::string all;
        for (const auto& object : objects) {
            all += object;
        }
        // With a cut of 100, 250 bytes go out as 100, 100 and 50; substr shortens the last piece
        // by itself.
        for (std::size_t i = 0; i < all.size(); i += options.listingCut) {
            r.stream.push_back({.data = all.substr(i, options.listingCut)});
        }
    }
    return r;
}

// One page of a folder's listing (the first when none is asked).
ScriptedResponse listingPage(const std::string& base, const std::vector<std::string>& names,
                             std::string_view query, std::size_t pageSize) {
    std::size_t page = 1;
    if (auto asked = queryItem(query, "page")) {
        // The order of the tests matters: std::stoul runs only on one to nine digits, so it can
        // neither throw nor overflow. Page 0 is refused because pages count from 1.
        if (asked->empty() || asked->size() > 9 ||
            asked->find_first_not_of("0123456789") != std::string::npos || std::stoul(*asked) < 1) {
            return message(400, "Invalid parameter");
        }
        page = std::stoul(*asked);
    }
    std::vector<std::string> paths;
    // With 250 names and a page size of 100, page 3 covers indexes 200 to 249. Page 4 would start
    // at 300, so the loop does not run and the answer is an empty list with status 200, not an
    // error.
    for (std::size_t i = (page - 1) * pageSize; i < std::min(names.size(), page * pageSize); ++i) {
        paths.push_back(base + "/" + names[i]);
    }
    return ScriptedResponse::json(200, pathList(paths));
}

// A folder ("storage/folder/"): its files of the type asked for by page, their count, all of them
// chunked, or the folder deleted.
ScriptedResponse folderAnswer(const RecordedRequest& request, const std::string& base,
                              const std::string& folder, std::string_view query, CardFiles& files,
                              std::vector<CameraEmulator::Write>& writes,
                              const CameraEmulator::Options& options) {
    const auto type = queryItem(query, "type");
    std::vector<std::string> names;
    for (const auto& [path, file] : files) {
        if (path.starts_with(folder) && ofType(path, type)) {
            names.push_back(path);
        }
    }
    // An empty selection alone does not mean the folder is missing. A folder holding only .mov
    // files, asked for "jpeg", answers an empty list; 404 is kept for a prefix that no file has.
    if (names.empty() && !std::any_of(files.begin(), files.end(),
                                      [&](const auto& f) { return f.first.starts_with(folder); })) {
        return message(404, "Not found");
    }
    // Deletion goes by the folder's prefix and takes files of every type, whatever "type" asked
    // for. The write is recorded only here, after the 404 test, so a refused deletion leaves no
    // trace in writes.
    if (request.method == "DELETE") {
        writes.push_back({request.method, request.target, request.body});
        std::erase_if(files, [&](const auto& f) { return f.first.starts_with(folder); });
        return ScriptedResponse::json(200, "{}");
    }
    // Rounds up: 250 names at 100 a page give (250 + 99) / 100 = 3. No names still count as one
    // page, which matches listingPage answering page 1 with an empty list.
    const std::size_t pages =
        std::max<std::size_t>(1, (names.size() + options.pageSize - 1) / options.pageSize);
    // A missing or unknown kind ends in the paged listing below instead of an error, unlike a
    // file's kind in contents().
    const auto kind = queryItem(query, "kind");
    if (kind == "number") {
        return ScriptedResponse::json(200, "{\"contentsnumber\":" + std::to_string(names.size()) +
                                               ",\"pagenumber\":" + std::to_string(pages) + "}");
    }
    if (kind == "chunked") {
        return chunkedListing(base, std::move(names), query, options);
    }
    return listingPage(base, names, query, options.pageSize);
}

// A PUT on a file: one of its marks (rotation, protection, archive, rating) set to the value sent.
ScriptedResponse fileChange(const RecordedRequest& request, CameraEmulator::CardFile& file,
                            std::vector<CameraEmulator::Write>& writes) {
    const auto action = stringMember(request.body, "action");
    const auto value = stringMember(request.body, "value");
    // Stays null when the action is missing or unknown, which the test below turns into a 400. A
    // value sent as a bare number is refused too, since stringMember finds only quoted strings.
    std::string* field = nullptr;
    if (action == "rotate") {
        field = &file.rotate;
    } else if (action == "protect") {
        field = &file.protect;
    } else if (action == "archive") {
        field = &file.archive;
    } else if (action == "rating") {
        field = &file.rating;
    }
    if (!field || !value) {
        return message(400, "Invalid parameter");
    }
    // Recorded only once the request is accepted. The value itself is stored as sent, without a
    // check against the choices a mark may have.
    writes.push_back({request.method, request.target, request.body});
    *field = *value;
    return ScriptedResponse::json(200, "{}");
}

// A file's information (kind=info).
ScriptedResponse fileInformation(const CameraEmulator::CardFile& file) {
    std::string info =
        "{\"filesize\":" + std::to_string(file.size) + ",\"protect\":" + jsonString(file.protect) +
        ",\"archive\":" + jsonString(file.archive) + ",\"rotate\":" + jsonString(file.rotate) +
        ",\"rating\":" + jsonString(file.rating) + ",\"lastmodifieddate\":" + jsonString(file.lastModified);
    // The member is left out altogether when the file has no play time, instead of being written
    // as null or zero.
    if (file.playTime) {
        info += ",\"playtime\":" + std::to_string(*file.playTime);
    }
    return ScriptedResponse::json(200, info + "}");
}

// A file's preview of a kind ("thumbnail", "display", "embedded"), when the card has it.
ScriptedResponse filePreview(const std::string& cardFolder, const std::string& key, const std::string& kind) {
    // The key keeps its own extension, so the thumbnail of "card1/100/A.JPG" is looked up as
    // ".previews/card1/100/A.JPG.thumbnail.jpg" under the card's folder.
    const std::string preview = cardFolder + "/.previews/" + key + "." + kind + ".jpg";
    if (!fs::is_regular_file(preview)) {
        return message(404, "Not found");
    }
    ScriptedResponse r;
    r.headers = {{"Content-Type", "image/jpeg"}};
    r.body = readText(preview);
    return r;
}

// A file's bytes, whole or in a range, as the download's shape says they go (when it is the file
// named, or names none): a length of its own or none, a pace, a stall after the head or a reset.
ScriptedResponse fileDownload(const RecordedRequest& request, const std::string& key, const std::string& name,
                              const CameraEmulator::CardFile& file, const CameraEmulator::Download& shape,
                              const std::function<void()>& noticeLeaving) {
    const bool shaped = shape.only.empty() || shape.only == key;
    // These bodies are generated, not read from disk, and they take precedence over pace, stall
    // and reset, which are not looked at on this path. The request's range is not consulted
    // either.
    if (shaped && (shape.announcedLength || shape.endless)) {
        ScriptedResponse r;
        r.headers = {{"Content-Type", contentTypeOf(name)}};
        // Endless wins when both are set. The announced length is dereferenced only when endless
        // is false, and then the condition above guarantees that it holds a value.
        r.generatedBodySize =
            shape.endless ? std::numeric_limits<std::uint64_t>::max() : *shape.announcedLength;
        r.generatedChunked = shape.endless;
        r.clientLeft = noticeLeaving;
        return r;
    }
    // A file the shape does not name, or a shape that asks for nothing, takes the plain path.
    // noticeLeaving is not attached to that answer.
    if ((!shape.bytesPerSecond && !shape.stallAfterHead && !shape.closeAfter) || !shaped) {
        return ScriptedResponse::rangedFile(request, file.diskPath, file.size, contentTypeOf(name));
    }
    ScriptedResponse r = ScriptedResponse::ranged(request, readText(file.diskPath), contentTypeOf(name));
    // The same answer at the pace asked for, under its own length.
    r.headers.emplace_back("Content-Length", std::to_string(r.body.size()));
    // The bytes move from the body to the stream steps below. The length header had to be written
    // before this, while the body still held the whole answer.
    const std::string body = std::move(r.body);
    r.body.clear();
    // closeAfter counts bytes of the answer, after any range is applied, and is capped at its
    // size: 1000 on a 400-byte body sends all 400 and does not lead to a reset.
    const std::size_t sent =
        shape.closeAfter ? std::min<std::size_t>(*shape.closeAfter, body.size()) : body.size();
    r.stream.push_back({}); // even an empty body goes out as steps
    if (!shape.stallAfterHead) {
        // Tenths of a second's worth, each after a tenth of a second.
        const std::size_t step =
            shape.bytesPerSecond ? std::max<std::size_t>(1, shape.bytesPerSecond / 10) : sent;
        // At that rate 250,000 bytes go as 100,000 at once, 100,000 after a tenth of a second and
        // 50,000 after another.
        for (std::size_t at = 0; at < sent; at += step) {
            r.stream.push_back({.data = body.substr(at, std::min(step, sent - at)),
                                .delay = std::chrono::milliseconds(shape.bytesPerSecond && at ? 100 : 0)});
        }
    }
    // A stall takes precedence over a reset. The reset applies only when bytes were held back, so
    // the client gets fewer than the Content-Length promised.
    if (shape.stallAfterHead) {
        r.ending = ScriptedResponse::Ending::holdOpen;
    } else if (shape.closeAfter && *shape.closeAfter < body.size()) {
        r.ending = ScriptedResponse::Ending::closeAbruptly;
    }
    r.clientLeft = noticeLeaving;
    return r;
}

} // namespace

void CameraEmulator::setListingCut(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    options_.listingCut = bytes;
}

void CameraEmulator::setDownload(Download download) {
    std::lock_guard lock(mutex_);
    download_ = download;
}

// Hands out a copy, so the result stays valid when a later request changes or deletes the file.
std::optional<CameraEmulator::CardFile> CameraEmulator::cardFile(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? std::nullopt : std::optional(it->second);
}

// Takes no lock while it walks files_, which cardFile() guards with mutex_, so the caller has to
// hold it.
std::string CameraEmulator::storageList() const {
    const std::string version = versionOf("contents");
    std::string out = "{\"storagelist\":[";
    for (std::size_t i = 0; i < storages_.size(); ++i) {
        const std::string& name = storages_[i];
        std::uint64_t used = 0;
        std::int64_t count = 0;
        for (const auto& [path, file] : files_) {
            if (path.starts_with(name + "/")) {
                used += file.size;
                ++count;
            }
        }
        const std::uint64_t capacity = 32ull << 30;
        out += std::string(i ? "," : "") + "{\"name\":" + jsonString(name);
        // With no version for "contents" there is no address to give, so the path is left out and
        // the rest still listed.
        if (!version.empty()) {
            out += ",\"path\":" + jsonString("/ccapi/" + version + "/contents/" + name);
        }
        // The sizes are unsigned, so used is capped at the capacity before subtracting: files
        // adding up to more than 32 GiB give a spacesize of 0 instead of wrapping to a huge
        // number.
        out += ",\"accesscapability\":\"readwrite\",\"maxsize\":" + std::to_string(capacity) +
               ",\"spacesize\":" + std::to_string(capacity - std::min(used, capacity)) +
               ",\"contentsnumber\":" + std::to_string(count) + "}";
    }
    return out + "]}";
}

// The number of segments picks the level: none lists the storages, one a storage's folders, two is
// a folder, three a file. No lock is taken here although files_, writes_, options_ and download_
// are used, so the caller has to hold mutex_.
ScriptedResponse CameraEmulator::contents(const RecordedRequest& request, const std::string& version,
                                          const std::vector<std::string>& segments, std::string_view query) {
    const std::string base = "/ccapi/" + version + "/contents";
    const std::string& method = request.method;
    if (segments.empty()) {
        std::vector<std::string> paths;
        for (const auto& s : storages_) {
            paths.push_back(base + "/" + s);
        }
        return ScriptedResponse::json(200, pathList(paths));
    }
    if (std::find(storages_.begin(), storages_.end(), segments[0]) == storages_.end() ||
        segments.size() > 3) {
        return message(404, "Not found");
    }
    if (segments.size() == 1) {
        return storageFolders(base, segments[0], files_);
    }
    // The closing slash makes this a safe prefix, so "100" does not match "1000", and the start of
    // the file's key below.
    const std::string folder = segments[0] + "/" + segments[1] + "/";
    if (segments.size() == 2) {
        return folderAnswer(request, base, folder, query, files_, writes_, options_);
    }
    const std::string key = folder + segments[2];
    auto it = files_.find(key);
    if (it == files_.end()) {
        return message(404, "Not found");
    }
    // Refers to the entry inside files_, so fileChange edits the card itself. It must not be used
    // after the erase below.
    CardFile& file = it->second;
    if (method == "DELETE") {
        writes_.push_back({method, request.target, request.body});
        files_.erase(it);
        return ScriptedResponse::json(200, "{}");
    }
    if (method == "PUT") {
        return fileChange(request, file, writes_);
    }
    const auto kind = queryItem(query, "kind");
    if (kind == "info") {
        return fileInformation(file);
    }
    if (kind == "thumbnail" || kind == "display" || kind == "embedded") {
        return filePreview(options_.cardFolder, key, *kind);
    }
    // Only a request with no kind at all is a download; an unknown or empty one is refused.
    if (kind) {
        return message(400, "Invalid parameter");
    }
    const std::string path = "contents";
    // Runs later, when the client goes away, and takes the lock itself. It keeps a pointer to the
    // emulator, which must therefore outlive the answer.
    const auto noticeLeaving = [this, path] {
        {
            std::lock_guard lock(mutex_);
            streamsLeft_.push_back(path);
        }
        changed_.notify_all();
    };
    return fileDownload(request, key, segments[2], file, download_, noticeLeaving);
}

} // namespace korvane::testing
