#include "Desktop/SystemAutostartEntry.h"

#include "Defaults/ConfigurationFolder.h"
#include "Defaults/FileReplacement.h"
#include "Defaults/RegularFileReading.h"
#include "Desktop/DesktopEntry.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace korvane {

SystemAutostartEntry::SystemAutostartEntry(std::optional<std::filesystem::path> program,
                                           std::filesystem::path autostartFolder)
    : program_(std::move(program))
    , autostartFolder_(std::move(autostartFolder)) {}

std::optional<std::filesystem::path> SystemAutostartEntry::thisProgram() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        return std::nullopt;
    }
    return program;
}

std::filesystem::path SystemAutostartEntry::defaultAutostartFolder() {
    return configurationFolder() / "autostart";
}

bool SystemAutostartEntry::isEnabled() const {
    if (!program_) {
        return false;
    }
    // Read when the program starts: whatever was put in the entry's place (a FIFO, a device, a
    // huge file) is no entry of ours, and is never waited on or read whole.
    constexpr std::size_t maximumEntrySize = 1024 * 1024;
    std::optional<std::string> text;
    try {
        text = RegularFile::read<std::string>(entryFile(), maximumEntrySize, true);
    } catch (const FileFailure&) {
        return false;
    }
    if (!text) {
        return false;
    }
    const auto keys = DesktopEntry::mainGroup(*text);
    if (auto hidden = keys.find("Hidden"); hidden != keys.end() && hidden->second == "true") {
        return false;
    }
    auto exec = keys.find("Exec");
    if (exec == keys.end()) {
        return false;
    }
    auto arguments = DesktopEntry::execArguments(exec->second);
    return arguments && !arguments->empty() && arguments->front() == program_->string();
}

void SystemAutostartEntry::setEnabled(bool enabled) {
    if (!program_) {
        return;
    }
    if (!enabled) {
        if (::unlink(entryFile().c_str()) != 0 && errno != ENOENT) {
            throw FileFailure("unlink", entryFile(), errno);
        }
        return;
    }
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Korvane\n"
                              "Exec=" +
                              DesktopEntry::execValue({program_->string()}) +
                              "\n"
                              "Terminal=false\n";
    replaceFile(entryFile(), entry, 0644);
}

} // namespace korvane
