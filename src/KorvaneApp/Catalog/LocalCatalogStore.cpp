/*
 * Keeps a local photo catalog in SQLite: folders, the photos linked to them, and what is known per
 * account about each photo's remote copy. Most methods are one body handed to call, which receives
 * the database, runs its queries and returns plain values. A scan goes in order: fileStamps gives
 * what is already known, writeScanned, upsertImage or relink stamp the links with the scan's
 * generation, and finishScan drops the folder's links that carry another generation. Photos belong
 * to folders only through folder_images, so a photo lives as long as one link remains. Presence is
 * joined by account at read time, and a photo without a presence row counts as unknown.
 */
#include "KorvaneApp/Catalog/LocalCatalogStore.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace korvane {

namespace {

using Value = LocalCatalogDatabase::Value;
using Row = LocalCatalogDatabase::Row;

constexpr const char* folderGone = "This local photo folder is no longer available";
constexpr const char* imageGone = "This local photo is no longer in the catalog";

// Shared head of the photo queries. Its one placeholder is the account, so callers bind the
// account first and the values of their own WHERE after it. The account test sits in the LEFT JOIN
// and not in a WHERE, or photos without a presence row would vanish. It gives one row per folder
// link: a photo in two folders comes back twice unless the caller limits it.
const std::string imageHead =
    "SELECT i.*, fi.folder_id, fi.relative_path, f.name AS folder_name, f.path AS folder_path, rp.status AS "
    "remote_status, rp.remote_image_id, rp.checked_at AS remote_checked_at FROM images i JOIN folder_images "
    "fi "
    "ON fi.image_id = i.id JOIN folders f ON f.id = fi.folder_id LEFT JOIN remote_presence rp ON rp.image_id "
    "= "
    "i.id AND rp.account_id = ? ";

// The selection is a single settings row under a fixed key, so selecting again overwrites it.
const std::string selectStatement = "INSERT INTO settings (key, value) VALUES ('selected_folder_id', ?) ON "
                                    "CONFLICT(key) DO UPDATE SET value = "
                                    "excluded.value";

// A photo has one link per folder. Writing it again moves the link to the new relative path and
// the new generation, and that stamp is what keeps it through finishScan.
const std::string linkStatement =
    "INSERT INTO folder_images (folder_id, image_id, relative_path, scan_generation) VALUES (?, ?, ?, ?) ON "
    "CONFLICT(folder_id, image_id) DO UPDATE SET relative_path = excluded.relative_path, scan_generation = "
    "excluded.scan_generation";

Value text(const std::string& value) {
    return value;
}
// An absent value is bound as SQL NULL, not as an empty string. The queries rely on it: COALESCE
// in the page order falls through to the file's time, and presenceCandidates filters with IS NOT
// NULL.
Value optionalText(const std::optional<std::string>& value) {
    return value ? Value(*value) : Value(LocalCatalogDatabase::Null{});
}
Value optionalInteger(const std::optional<std::int64_t>& value) {
    return value ? Value(*value) : Value(LocalCatalogDatabase::Null{});
}
Value optionalReal(const std::optional<double>& value) {
    return value ? Value(*value) : Value(LocalCatalogDatabase::Null{});
}

// Keeps NULL apart from zero, so that the caller picks its own default, as decodeSummary does for
// the orientation.
std::optional<int> optionalInt(const Row& row, const std::string& column) {
    auto value = row.integer(column);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Runs the body between BEGIN and COMMIT; any failure rolls back (its own failure dropped) and
// goes on.
template <class F> void transaction(LocalCatalogDatabase& db, F body) {
    // BEGIN stands before the try, since there is nothing to roll back if it fails. SQLite refuses
    // a BEGIN inside an open transaction, so a body must not call this again or run its own BEGIN.
    db.exec("BEGIN");
    try {
        body();
        // COMMIT is inside the try because it can fail too and leave the transaction open; the
        // rollback then closes it, so the next BEGIN on this connection can succeed.
        db.exec("COMMIT");
    } catch (...) {
        try {
            db.exec("ROLLBACK");
        } catch (...) {
            // The original failure is rethrown; a failed rollback ends with the connection.
        }
        throw;
    }
}

// A photo's row with its metadata, and its link to the folder, inside the caller's transaction.
void writeImage(LocalCatalogDatabase& db, const std::string& id, const DiscoveredFile& file,
                const LocalPhotoMetadata& m, const std::optional<std::string>& metadataError,
                const std::string& folderId, const std::string& generation) {
    // The values are bound by position and must follow the column list exactly, 25 of each. On a
    // known path everything but id and canonical_path is replaced, also by NULL when the new
    // metadata lacks a value. The row keeps its old id, so the caller must pass that same id: the
    // statements below use the passed one. A new column needs a place in the column list, the
    // placeholders, the update list and the values.
    db.execute("INSERT INTO images ( id, canonical_path, filename, extension, size_bytes, mtime_ms, "
               "file_type, "
               "mime_type, is_raw, width, height, captured_at, orientation, camera_make, camera_model, "
               "lens_make, "
               "lens_model, focal_length, exposure_time, aperture, iso, latitude, longitude, exif_json, "
               "metadata_error ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?, ?) "
               "ON CONFLICT(canonical_path) DO UPDATE SET filename = excluded.filename, extension = "
               "excluded.extension, size_bytes = excluded.size_bytes, mtime_ms = excluded.mtime_ms, "
               "file_type = "
               "excluded.file_type, mime_type = excluded.mime_type, is_raw = excluded.is_raw, width = "
               "excluded.width, height = excluded.height, captured_at = excluded.captured_at, orientation = "
               "excluded.orientation, camera_make = excluded.camera_make, camera_model = "
               "excluded.camera_model, "
               "lens_make = excluded.lens_make, lens_model = excluded.lens_model, focal_length = "
               "excluded.focal_length, exposure_time = excluded.exposure_time, aperture = "
               "excluded.aperture, iso "
               "= excluded.iso, latitude = excluded.latitude, longitude = excluded.longitude, exif_json = "
               "excluded.exif_json, metadata_error = excluded.metadata_error",
               {text(id),
                text(file.canonicalPath),
                text(file.filename),
                text(file.fileExtension),
                Value(std::int64_t(file.size)),
                Value(file.mtimeMs),
                optionalText(m.fileType),
                optionalText(m.mimeType),
                Value(std::int64_t(localRawExtensions().count(file.fileExtension) ? 1 : 0)),
                optionalInteger(m.width),
                optionalInteger(m.height),
                optionalText(m.capturedAt),
                Value(std::int64_t(m.orientation)),
                optionalText(m.cameraMake),
                optionalText(m.cameraModel),
                optionalText(m.lensMake),
                optionalText(m.lensModel),
                optionalText(m.focalLength),
                optionalText(m.exposureTime),
                optionalText(m.aperture),
                optionalText(m.iso),
                optionalReal(m.latitude),
                optionalReal(m.longitude),
                text(m.exifJSON),
                optionalText(metadataError)});
    // Drops the presence of the photo for all accounts once it has no capture time.
    // presenceCandidates passes such photos over, so an old status would not be renewed from
    // there.
    if (!m.capturedAt) {
        db.execute("DELETE FROM remote_presence WHERE image_id = ?", {text(id)});
    }
    // Comes after the image row, which the link refers to by id.
    db.execute(linkStatement, {text(folderId), text(id), text(file.relativePath), text(generation)});
}

// Reads a row of imageHead. Only the id and the path are required; without either there is no
// summary, and the callers skip the row or report the photo as gone. Other missing columns get
// neutral defaults.
std::optional<LocalImageSummary> decodeSummary(const Row& row) {
    auto id = row.string("id");
    auto path = row.string("canonical_path");
    if (!id || !path) {
        return std::nullopt;
    }
    LocalImageSummary s;
    s.id = *id;
    s.canonicalPath = *path;
    const std::string status = row.string("remote_status").value_or("");
    // A NULL status, which the LEFT JOIN gives for a photo never checked under this account, and
    // any unfamiliar text both end as unknown.
    s.remoteStatus = status == "present"     ? LocalRemoteStatus::present
                     : status == "available" ? LocalRemoteStatus::available
                                             : LocalRemoteStatus::unknown;
    s.folderId = row.string("folder_id").value_or("");
    s.filename = row.string("filename").value_or("");
    s.relativePath = row.string("relative_path").value_or("");
    s.fileExtension = row.string("extension").value_or("");
    s.size = row.integer("size_bytes").value_or(0);
    s.modifiedAtMs = row.real("mtime_ms").value_or(0);
    s.capturedAt = Text::nonEmpty(row.string("captured_at"));
    s.cameraMake = Text::nonEmpty(row.string("camera_make"));
    s.cameraModel = Text::nonEmpty(row.string("camera_model"));
    s.remoteCheckedAt = Text::nonEmpty(row.string("remote_checked_at"));
    s.metadataError = Text::nonEmpty(row.string("metadata_error"));
    s.width = optionalInt(row, "width");
    s.height = optionalInt(row, "height");
    s.remoteImageId = row.integer("remote_image_id");
    // 1 is the EXIF value for an image stored upright, so a photo without an orientation is shown
    // as it is.
    s.orientation = optionalInt(row, "orientation").value_or(1);
    s.isRaw = row.integer("is_raw").value_or(0) != 0;
    return s;
}

// Returns the id and path or throws. forgetFolder and page call it only for the throw, so that an
// unknown folder is an error there and not an empty result.
std::pair<std::string, std::string> folderOf(LocalCatalogDatabase& db, const std::string& id) {
    const auto rows = db.query("SELECT id, path FROM folders WHERE id = ?", {text(id)});
    if (!rows.empty()) {
        auto folderId = rows.front().string("id");
        auto path = rows.front().string("path");
        if (folderId && path) {
            return {*folderId, *path};
        }
    }
    throw LocalCatalogError(folderGone);
}

// Collects one text column in row order. Rows where it is NULL are left out, so the result can be
// shorter than the rows.
std::vector<std::string> column(const std::vector<Row>& rows, const std::string& name) {
    std::vector<std::string> out;
    for (const Row& row : rows) {
        if (auto value = row.string(name)) {
            out.push_back(*value);
        }
    }
    return out;
}

// The last path component: "/photos/2024/" loses its trailing slash and gives "2024". For "/"
// nothing is left after trimming, and the path itself becomes the name.
std::string folderDisplayName(const std::string& path) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return name.empty() ? path : name;
}

// Accepts what JavaScript treats as an array index: plain decimal digits without leading zeros, up
// to 4294967294. "0" and "12" pass, "012" and "4294967295" do not. The limit of ten digits is
// tested first, which keeps std::stoull here and in the sort of exifEntries from overflowing.
bool isArrayIndex(const std::string& key) {
    if (key.empty() || key.size() > 10 ||
        !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    if (key[0] == '0' && key != "0") {
        return false;
    }
    return std::stoull(key) <= 4294967294ull;
}

// Turns a value into text the way JavaScript's String() does, apart from a null that is not in an
// array. The element flag tells the two nulls apart: inside an array null is empty, elsewhere it
// is a dash.
std::string exifValueText(const OrderedJSON& value, bool element) {
    switch (value.kind()) {
    case OrderedJSON::Kind::bool_:
        return *value.boolValue() ? "true" : "false";
    case OrderedJSON::Kind::number:
        return OrderedJSON::formatNumber(*value.numberValue());
    case OrderedJSON::Kind::string:
        return *value.stringValue();
    case OrderedJSON::Kind::object:
        return "[object Object]";
    // Elements are joined by bare commas and nested arrays run together: ["a",null,"b"] gives
    // "a,,b" and [["a","b"],"c"] gives "a,b,c". The first flag, not an empty joined text, decides
    // on the comma, so a leading null still gets its comma after it.
    case OrderedJSON::Kind::array: {
        std::string joined;
        bool first = true;
        for (const OrderedJSON& item : *value.arrayValue()) {
            if (!first) {
                joined += ",";
            }
            first = false;
            joined += exifValueText(item, true);
        }
        return joined;
    }
    case OrderedJSON::Kind::null:
        return element ? "" : "\u2014";
    }
    return "";
}

} // namespace

// Lists the top-level keys of a photo's stored EXIF text with their values as display text. Text
// that does not parse, or parses to something other than an object, gives an empty list, so detail
// can still show the rest of the photo.
std::vector<LocalExifEntry> exifEntries(const std::string& json) {
    OrderedJSON parsed;
    try {
        parsed = OrderedJSON::parse(std::string_view(json));
    } catch (const std::exception&) {
        return {};
    }
    const OrderedJSON::Object* object = parsed.objectValue();
    if (!object) {
        return {};
    }
    // The pointers lead into parsed, which must stay alive and unchanged until the texts are made
    // below.
    std::vector<std::pair<std::string, const OrderedJSON*>> entries;
    for (const auto& entry : object->entries) {
        entries.emplace_back(entry.key, &entry.value);
    }
    // Puts keys in the order a JavaScript object lists them: index keys first by number, then the
    // others as they stood. "b", "10", "a", "2" become "2", "10", "b", "a". The sort must be
    // stable, because two keys that are not indexes compare as equal and only stability keeps
    // their order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const bool ai = isArrayIndex(a.first), bi = isArrayIndex(b.first);
        if (ai && bi) {
            return std::stoull(a.first) < std::stoull(b.first);
        }
        return ai && !bi;
    });
    std::vector<LocalExifEntry> out;
    for (const auto& [key, value] : entries) {
        out.push_back({key, exifValueText(*value, false)});
    }
    return out;
}

LocalCatalogStore::LocalCatalogStore(std::unique_ptr<LocalCatalogDatabase> database)
    : Actor(WorkerPool::shared().executor())
    , database_(std::move(database)) {}

// Opens and migrates on the calling thread, so a store exists only over a migrated database. When
// the migration fails the database is closed before the error goes on.
std::shared_ptr<LocalCatalogStore> LocalCatalogStore::openNow(const std::string& path) {
    auto database = std::make_unique<LocalCatalogDatabase>(path);
    try {
        database->migrate();
    } catch (...) {
        database->close();
        throw;
    }
    return std::make_shared<LocalCatalogStore>(std::move(database));
}

// Opening and migrating block on the disk, so they run on a pool worker while the caller awaits.
// The path is copied into the work.
Async<std::shared_ptr<LocalCatalogStore>> LocalCatalogStore::open(std::string path) {
    co_return co_await WorkerPool::shared().run([path] { return openNow(path); });
}

// The way to the connection from within the actor: it asserts the isolation before it touches
// database_, and after close it throws instead of handing out a dead connection.
LocalCatalogDatabase& LocalCatalogStore::database() {
    assertIsolated();
    if (!database_ || !database_->isOpen()) {
        throw LocalCatalogError("The local catalog is closed");
    }
    return *database_;
}

// Runs isolated like the other work on the connection, and the lambda holds the store until it has
// run. Closing twice does no harm: the second call finds no database. Later calls of database()
// throw.
Async<void> LocalCatalogStore::close() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        if (self->database_) {
            self->database_->close();
        }
        self->database_.reset();
        co_return;
    });
}

// Counts the photos of a folder and those not yet present for the account. With three photos, one
// present, one available and one without a presence row, image_count is 3 and eligible_count is 2.
// An empty folder still yields one joined row with a NULL image_id; COUNT skips it, and the IS NOT
// NULL test keeps it from counting as eligible.
Async<LocalCatalogStore::Folders> LocalCatalogStore::listFolders(std::string account) {
    return call([account](LocalCatalogDatabase& db) {
        const auto rows = db.query(
            "SELECT f.id, f.name, f.path, f.last_scanned_at, f.available, COUNT(fi.image_id) AS image_count, "
            "COALESCE(SUM(CASE WHEN fi.image_id IS NOT NULL AND COALESCE(rp.status, 'unknown') <> 'present' "
            "THEN "
            "1 ELSE 0 END), 0) AS eligible_count FROM folders f LEFT JOIN folder_images fi ON fi.folder_id = "
            "f.id "
            "LEFT JOIN remote_presence rp ON rp.image_id = fi.image_id AND rp.account_id = ? GROUP BY f.id "
            "ORDER "
            "BY f.name COLLATE NOCASE, f.path COLLATE NOCASE",
            {text(account)});
        Folders result;
        for (const Row& row : rows) {
            LocalFolderSummary folder;
            folder.id = row.string("id").value_or("");
            folder.name = row.string("name").value_or("");
            folder.path = row.string("path").value_or("");
            folder.imageCount = static_cast<int>(row.integer("image_count").value_or(0));
            folder.eligibleCount = static_cast<int>(row.integer("eligible_count").value_or(0));
            folder.lastScannedAt = Text::nonEmpty(row.string("last_scanned_at"));
            folder.available = row.integer("available").value_or(0) != 0;
            result.folders.push_back(std::move(folder));
        }
        // The stored selection is reported only if it is among the folders just read, so a
        // leftover id reads as no selection.
        const auto selected = db.query("SELECT value FROM settings WHERE key = 'selected_folder_id'");
        if (!selected.empty()) {
            auto id = selected.front().string("value");
            if (id && std::any_of(result.folders.begin(), result.folders.end(),
                                  [&](const LocalFolderSummary& f) { return f.id == *id; })) {
                result.selectedId = id;
            }
        }
        return result;
    });
}

// Adding a path that is already there returns the existing id and leaves its name and availability
// as they are. The path is compared as given, so callers must pass one spelling per folder.
Async<std::string> LocalCatalogStore::addFolder(std::string path) {
    return call([path](LocalCatalogDatabase& db) {
        const auto rows = db.query("SELECT id FROM folders WHERE path = ?", {text(path)});
        if (!rows.empty()) {
            if (auto id = rows.front().string("id")) {
                return *id;
            }
        }
        const std::string id = newCatalogId();
        db.execute("INSERT INTO folders (id, name, path, available) VALUES (?, ?, ?, 1)",
                   {text(id), text(folderDisplayName(path)), text(path)});
        return id;
    });
}

Async<std::pair<std::string, std::string>> LocalCatalogStore::folder(std::string id) {
    return call([id](LocalCatalogDatabase& db) { return folderOf(db, id); });
}

// Stores the id without checking that the folder exists; listFolders does that check when it reads
// the selection back.
Async<void> LocalCatalogStore::selectFolder(std::string id) {
    return call([id](LocalCatalogDatabase& db) { db.execute(selectStatement, {text(id)}); });
}

// Returns the ids of the photos that lived in this folder alone; photos another folder also links
// to stay and are not in the list.
Async<std::vector<std::string>> LocalCatalogStore::forgetFolder(std::string id) {
    return call([id](LocalCatalogDatabase& db) {
        folderOf(db, id);
        // Must be read before the deletes, for it finds the photos through the links of this
        // folder.
        const auto removed = column(
            db.query(
                "SELECT fi.image_id FROM folder_images fi WHERE fi.folder_id = ? AND NOT EXISTS ( SELECT 1 "
                "FROM folder_images other WHERE other.image_id = fi.image_id AND other.folder_id <> "
                "fi.folder_id )",
                {text(id)}),
            "image_id");
        transaction(db, [&] {
            db.execute("DELETE FROM folders WHERE id = ?", {text(id)});
            // Sweeps the whole table for photos without a link, so it must follow the delete of
            // the folder.
            db.execute("DELETE FROM images WHERE id NOT IN (SELECT image_id FROM folder_images)");
            const auto selected =
                column(db.query("SELECT value FROM settings WHERE key = 'selected_folder_id'"), "value");
            // Only forgetting the selected folder moves the selection: to the first remaining
            // folder by name, or, with none left, the setting itself goes.
            if (!selected.empty() && selected.front() == id) {
                const auto next = column(db.query("SELECT id FROM folders ORDER BY name LIMIT 1"), "id");
                if (!next.empty()) {
                    db.execute(selectStatement, {text(next.front())});
                } else {
                    db.execute("DELETE FROM settings WHERE key = 'selected_folder_id'");
                }
            }
        });
        return removed;
    });
}

// An unknown id matches no row and passes silently.
Async<void> LocalCatalogStore::setFolderAvailable(std::string id, bool available) {
    return call([id, available](LocalCatalogDatabase& db) {
        db.execute("UPDATE folders SET available = ? WHERE id = ?",
                   {Value(std::int64_t(available ? 1 : 0)), text(id)});
    });
}

Async<std::map<std::string, LocalCatalogStore::FileStamp>>
LocalCatalogStore::fileStamps(std::string folderPath) {
    return call([folderPath](LocalCatalogDatabase& db) {
        // Every path below the folder, and no other, sorts from "folder/" up to "folder0": "0"
        // follows "/" in byte order, and the index on canonical_path reads just that range.
        const std::string from = folderPath.ends_with('/') ? folderPath : folderPath + "/";
        // Swaps the final slash for "0". "/photos" reads from "/photos/" up to "/photos0":
        // "/photos/sub/a.jpg" lies inside, while "/photos-old/a.jpg" sorts before the range
        // because "-" precedes "/". For the root the range runs from "/" to "0".
        const std::string to = from.substr(0, from.size() - 1) + "0";
        std::map<std::string, FileStamp> stamps;
        // Goes by path and not by folder link, so a photo first found through another folder, say
        // a parent of this one, comes back with its existing id, which writeImage needs.
        const auto rows = db.query("SELECT id, canonical_path, size_bytes, mtime_ms, captured_at FROM images "
                                   "WHERE canonical_path >= ? AND canonical_path < ?",
                                   {text(from), text(to)});
        for (const Row& row : rows) {
            auto id = row.string("id");
            auto path = row.string("canonical_path");
            if (!id || !path) {
                continue;
            }
            // A stamp without a size or time never equals a file's, so the file is read again.
            stamps.emplace(std::move(*path), FileStamp{std::move(*id), row.integer("size_bytes").value_or(-1),
                                                       row.real("mtime_ms").value_or(std::nan("")),
                                                       Text::nonEmpty(row.string("captured_at"))});
        }
        return stamps;
    });
}

LocalCatalogStore::PageKey LocalCatalogStore::PageKey::of(const std::optional<std::string>& capturedAt,
                                                          double mtimeMs, std::string filename,
                                                          std::string id) {
    // unixepoch() of a capture text is its whole seconds, the fraction dropped, as
    // parseCatalogTimestamp reads it; a text it cannot read falls back to the file's time.
    const auto captured = parseCatalogTimestamp(capturedAt);
    // Both times are milliseconds turned into seconds, and only the file's time keeps its
    // fraction. A capture at 1700000000000 gives 1700000000, a file time of 1700000000900 gives
    // 1700000000.9 and so lists ahead of it.
    return {captured ? *captured / 1000.0 : mtimeMs / 1000.0, std::move(filename), std::move(id)};
}

// Must sort exactly as the ORDER BY in page does: time, then filename without case, then id. If
// one changes the other has to follow, or keys made in memory no longer match the listed order.
bool LocalCatalogStore::PageKey::operator<(const PageKey& other) const {
    if (seconds != other.seconds) {
        // Reversed on purpose: the later time counts as the smaller key, so the newest photo comes
        // first.
        return seconds > other.seconds;
    }
    // COLLATE NOCASE folds A to Z alone and compares the bytes unsigned.
    const auto folded = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
    };
    const std::size_t common = std::min(filename.size(), other.filename.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (folded(filename[i]) != folded(other.filename[i])) {
            return folded(filename[i]) < folded(other.filename[i]);
        }
    }
    // When one name begins with the other the shorter comes first, "IMG_1" before "IMG_10". Names
    // differing only in the case of A to Z tie here and are settled by the id, which makes the
    // order total.
    if (filename.size() != other.filename.size()) {
        return filename.size() < other.filename.size();
    }
    return id < other.id;
}

Async<void> LocalCatalogStore::upsertImage(std::string id, DiscoveredFile file, LocalPhotoMetadata m,
                                           std::optional<std::string> metadataError, std::string folderId,
                                           std::string generation) {
    // The row, the dropped presence and the link are committed together, so a failure leaves none
    // of them half done.
    return call([id, file = std::move(file), m = std::move(m), metadataError, folderId,
                 generation](LocalCatalogDatabase& db) {
        transaction(db, [&] { writeImage(db, id, file, m, metadataError, folderId, generation); });
    });
}

Async<void> LocalCatalogStore::writeScanned(std::string folderId, std::string generation,
                                            std::vector<ScannedFile> files) {
    return call([folderId, generation, files = std::move(files)](LocalCatalogDatabase& db) {
        // One commit for the lot, each file in a savepoint of its own: a file that fails takes
        // back only its own statements, the files before it stay, and its failure is thrown.
        db.exec("BEGIN");
        // Kept aside rather than thrown at once, so that the COMMIT below still saves the files
        // written before the failure.
        std::exception_ptr failure;
        for (const ScannedFile& f : files) {
            try {
                db.exec("SAVEPOINT scanned");
                // No metadata means the image row is left untouched and only the link gets this
                // scan's generation. The id must then belong to a photo already in images.
                if (f.metadata) {
                    writeImage(db, f.id, f.file, *f.metadata, f.metadataError, folderId, generation);
                } else {
                    db.execute(linkStatement,
                               {text(folderId), text(f.id), text(f.file.relativePath), text(generation)});
                }
                db.exec("RELEASE scanned");
            } catch (...) {
                failure = std::current_exception();
                try {
                    // ROLLBACK TO undoes the statements but leaves the savepoint open; the RELEASE
                    // after it takes it off the stack.
                    db.exec("ROLLBACK TO scanned");
                    db.exec("RELEASE scanned");
                } catch (...) {
                    // The file's own failure is thrown below.
                }
                // The files after the failed one are not tried. If the third of five fails, the
                // first two are committed, the last two are not written, and the caller gets the
                // third's error.
                break;
            }
        }
        try {
            db.exec("COMMIT");
        } catch (...) {
            try {
                db.exec("ROLLBACK");
            } catch (...) {
                // The first failure is the one thrown.
            }
            // A failed COMMIT is thrown only when no file failed before it; otherwise the file's
            // failure, thrown below, takes precedence. Either way the rollback has undone the
            // whole batch.
            if (!failure) {
                throw;
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    });
}

// For a photo already in the catalog: renews its link alone. A single statement is atomic by
// itself and needs no transaction.
Async<void> LocalCatalogStore::relink(std::string folderId, std::string imageId, std::string relativePath,
                                      std::string generation) {
    return call([=](LocalCatalogDatabase& db) {
        db.execute(linkStatement, {text(folderId), text(imageId), text(relativePath), text(generation)});
    });
}

// Call it only after the whole folder has been walked and its links written under this generation:
// any link with another generation is taken as a file that is gone. If a carries the new
// generation and b an old one, b loses its link, and its image row too unless another folder links
// to it.
Async<std::vector<std::string>> LocalCatalogStore::finishScan(std::string folderId, std::string generation,
                                                              std::string scannedAt) {
    return call([=](LocalCatalogDatabase& db) {
        // Read before the links are deleted, since afterwards nothing tells which photos this
        // folder gave up. Photos still linked elsewhere are left out.
        const auto removed = column(
            db.query(
                "SELECT fi.image_id FROM folder_images fi WHERE fi.folder_id = ? AND fi.scan_generation <> ? "
                "AND NOT EXISTS ( SELECT 1 FROM folder_images other WHERE other.image_id = fi.image_id AND "
                "other.folder_id <> fi.folder_id )",
                {text(folderId), text(generation)}),
            "image_id");
        transaction(db, [&] {
            db.execute("DELETE FROM folder_images WHERE folder_id = ? AND scan_generation <> ?",
                       {text(folderId), text(generation)});
            db.execute("DELETE FROM images WHERE id NOT IN (SELECT image_id FROM folder_images)");
            // In the same transaction as the deletes, so the scan time does not change without the
            // cleanup it stands for.
            db.execute("UPDATE folders SET last_scanned_at = ?, available = 1 WHERE id = ?",
                       {text(scannedAt), text(folderId)});
        });
        return removed;
    });
}

Async<LocalCatalogStore::Page> LocalCatalogStore::page(std::string folderId, std::string account, int offset,
                                                       int limit) {
    return call([=](LocalCatalogDatabase& db) {
        folderOf(db, folderId);
        Page result;
        // Counts the links apart from the page query, so the total does not depend on limit and
        // offset.
        const auto count =
            db.query("SELECT COUNT(*) AS count FROM folder_images WHERE folder_id = ?", {text(folderId)});
        result.total = count.empty() ? 0 : static_cast<int>(count.front().integer("count").value_or(0));
        // A limit below 1 becomes 1 and a negative offset 0; SQLite would read a negative limit as
        // no limit at all. The id as last sort key keeps photos with equal time and name from
        // changing places between pages. PageKey repeats this order in memory.
        const auto rows =
            db.query(imageHead + "WHERE fi.folder_id = ? ORDER BY COALESCE(unixepoch(i.captured_at), "
                                 "i.mtime_ms / 1000.0) DESC, i.filename COLLATE NOCASE, i.id LIMIT ? "
                                 "OFFSET ?",
                     {text(account), text(folderId), Value(std::int64_t(std::max(limit, 1))),
                      Value(std::int64_t(std::max(offset, 0)))});
        for (const Row& row : rows) {
            if (auto summary = decodeSummary(row)) {
                result.images.push_back(std::move(*summary));
            }
        }
        return result;
    });
}

// A photo linked from several folders is described through the link with the smallest relative
// path, so the folder shown stays the same from call to call.
Async<LocalImageDetail> LocalCatalogStore::detail(std::string imageId, std::string account) {
    return call([=](LocalCatalogDatabase& db) {
        const auto rows = db.query(imageHead + "WHERE i.id = ? ORDER BY fi.relative_path LIMIT 1",
                                   {text(account), text(imageId)});
        std::optional<LocalImageSummary> summary;
        if (!rows.empty()) {
            summary = decodeSummary(rows.front());
        }
        if (!summary) {
            throw LocalCatalogError(imageGone);
        }
        const Row& row = rows.front();
        LocalImageDetail d;
        d.image = std::move(*summary);
        d.folderName = row.string("folder_name").value_or("");
        d.folderPath = row.string("folder_path").value_or("");
        d.fileType = Text::nonEmpty(row.string("file_type"));
        d.mimeType = Text::nonEmpty(row.string("mime_type"));
        d.lensMake = Text::nonEmpty(row.string("lens_make"));
        d.lensModel = Text::nonEmpty(row.string("lens_model"));
        d.focalLength = Text::nonEmpty(row.string("focal_length"));
        d.exposureTime = Text::nonEmpty(row.string("exposure_time"));
        d.aperture = Text::nonEmpty(row.string("aperture"));
        d.iso = Text::nonEmpty(row.string("iso"));
        d.latitude = row.real("latitude");
        d.longitude = row.real("longitude");
        d.exif = exifEntries(row.string("exif_json").value_or("{}"));
        // Asks the file system at the time of the call, as a file can disappear while its row
        // remains until the next scan.
        d.fileAvailable = ::access(d.image.canonicalPath.c_str(), F_OK) == 0;
        return d;
    });
}

// The lighter form of detail, without the EXIF text or the look at the file. It has no ORDER BY,
// so for a photo in several folders callers should not depend on which folder it names.
Async<LocalImageSummary> LocalCatalogStore::summary(std::string imageId, std::string account) {
    return call([=](LocalCatalogDatabase& db) {
        const auto rows = db.query(imageHead + "WHERE i.id = ? LIMIT 1", {text(account), text(imageId)});
        std::optional<LocalImageSummary> summary;
        if (!rows.empty()) {
            summary = decodeSummary(rows.front());
        }
        if (!summary) {
            throw LocalCatalogError(imageGone);
        }
        return *summary;
    });
}

// Needs neither account nor folder. A missing row and a row without a path fail alike, and a
// missing time reads as 0.
Async<LocalCatalogStore::FileInfo> LocalCatalogStore::fileInfo(std::string imageId) {
    return call([=](LocalCatalogDatabase& db) {
        const auto rows =
            db.query("SELECT canonical_path, mtime_ms, is_raw FROM images WHERE id = ?", {text(imageId)});
        if (rows.empty() || !rows.front().string("canonical_path")) {
            throw LocalCatalogError("Unknown local photo");
        }
        return FileInfo{*rows.front().string("canonical_path"),
                        rows.front().integer("is_raw").value_or(0) != 0,
                        rows.front().real("mtime_ms").value_or(0)};
    });
}

// Uses the same test as eligible_count in listFolders: anything but present, including photos
// never checked under this account. The two must stay alike, or the count shown would differ from
// the paths returned.
Async<std::vector<std::string>> LocalCatalogStore::pathsNotPresent(std::string folderId,
                                                                   std::string account) {
    return call([=](LocalCatalogDatabase& db) {
        return column(
            db.query("SELECT i.canonical_path FROM images i JOIN folder_images fi ON fi.image_id = i.id "
                     "LEFT JOIN remote_presence rp ON rp.image_id = i.id AND rp.account_id = ? WHERE "
                     "fi.folder_id = ? AND COALESCE(rp.status, 'unknown') <> 'present' ORDER BY "
                     "i.canonical_path",
                     {text(account), text(folderId)}),
            "canonical_path");
    });
}

// Only photos with a capture time are offered, together with the filename; the others are left out
// in the query itself.
Async<std::vector<LocalCatalogStore::PresenceCandidate>>
LocalCatalogStore::presenceCandidates(std::string folderId) {
    return call([=](LocalCatalogDatabase& db) {
        std::vector<PresenceCandidate> out;
        for (const Row& row : db.query("SELECT i.id, i.filename, i.captured_at FROM images i JOIN "
                                       "folder_images fi ON fi.image_id = "
                                       "i.id WHERE fi.folder_id = ? AND i.captured_at IS NOT NULL",
                                       {text(folderId)})) {
            auto id = row.string("id");
            auto filename = row.string("filename");
            auto capturedAt = row.string("captured_at");
            if (id && filename && capturedAt) {
                out.push_back({*id, *filename, *capturedAt});
            }
        }
        return out;
    });
}

// Records the outcome of a check for many photos, all or none. An entry with a remote id is stored
// as present; one without is stored as available and also clears an id stored earlier.
Async<void>
LocalCatalogStore::upsertPresence(std::string account,
                                  std::vector<std::pair<std::string, std::optional<std::int64_t>>> entries,
                                  std::string checkedAt) {
    return call([=](LocalCatalogDatabase& db) {
        transaction(db, [&] {
            for (const auto& [imageId, remoteId] : entries) {
                db.execute(
                    "INSERT INTO remote_presence (account_id, image_id, status, remote_image_id, checked_at) "
                    "VALUES (?, ?, ?, ?, ?) ON CONFLICT(account_id, image_id) DO UPDATE SET status = "
                    "excluded.status, remote_image_id = excluded.remote_image_id, checked_at = "
                    "excluded.checked_at",
                    {text(account), text(imageId), text(remoteId ? "present" : "available"),
                     optionalInteger(remoteId), text(checkedAt)});
            }
        });
    });
}

// Finds the photo by its path and returns false when the catalog does not hold it, with nothing
// written.
Async<bool> LocalCatalogStore::markPresent(std::string account, std::string path,
                                           std::optional<std::int64_t> remoteImageId, std::string checkedAt) {
    return call([=](LocalCatalogDatabase& db) {
        const auto ids =
            column(db.query("SELECT id FROM images WHERE canonical_path = ?", {text(path)}), "id");
        if (ids.empty()) {
            return false;
        }
        // Unlike upsertPresence, a missing remote id does not erase a known one: with 42 stored
        // and none passed, COALESCE keeps 42, while the status and the check time are still
        // renewed.
        db.execute(
            "INSERT INTO remote_presence (account_id, image_id, status, remote_image_id, checked_at) VALUES "
            "(?, ?, 'present', ?, ?) ON CONFLICT(account_id, image_id) DO UPDATE SET status = 'present', "
            "remote_image_id = COALESCE(excluded.remote_image_id, remote_presence.remote_image_id), "
            "checked_at = excluded.checked_at",
            {text(account), text(ids.front()), optionalInteger(remoteImageId), text(checkedAt)});
        return true;
    });
}

} // namespace korvane
