#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The desktop application's own data folder (preferences, upload queues, the local catalog)
// and the names of everything in it.
struct DesktopDataPaths {
    static constexpr std::string_view folderName = "Korvane";

    std::string directory;

    explicit DesktopDataPaths(std::string directory = defaultDirectory())
        : directory(std::move(directory)) {}

    // "Korvane" in the user's data folder.
    static std::string defaultDirectory();
    // The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    static std::string userDataFolder();
    // The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
    static std::string userCacheFolder();
    // "Korvane" in the user's cache folder, where every cache of ours lives. Whoever makes it or a
    // folder in it makes them this user's alone (mode 0700), as every other folder of ours.
    static std::string cacheDirectory();

    std::string appearanceFile() const { return entry("appearance.json"); }
    std::string loggingFile() const { return entry("logging.json"); }
    std::string uploadsFile() const { return entry("uploads.json"); }
    std::string videoUploadQueueFile(std::string_view environment) const;
    std::string uploadLabelsFile(std::string_view environment) const;
    std::string uploadUnconfirmedFile(std::string_view environment) const;
    std::string localCatalogFile() const { return entry("local-catalog.sqlite"); }
    std::string localPreviewsDirectory() const { return entry("local-previews"); }
    std::string sftpCredentialFile() const { return entry("sftp-credential.json"); }
    std::string cameraCertificatesFile() const { return entry("camera-certificates.json"); }
    std::string legacyUploadQueueFile() const { return entry("upload-queue.json"); }
    std::string legacySessionFile() const { return entry("session.json"); }
    std::string legacyCameraConnectionsFile() const { return entry("camera-connections.json"); }
    std::string nativeMigrationReportFile() const { return entry("native-migration.json"); }

    // The environment name made safe for a file name: ASCII letters, digits, "_" and "-" stay,
    // every other UTF-16 code unit becomes "_".
    static std::string safeFileComponent(std::string_view environment);

    bool operator==(const DesktopDataPaths&) const = default;

private:
    std::string entry(std::string_view name) const;
};

} // namespace korvane
