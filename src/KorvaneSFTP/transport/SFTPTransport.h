#pragma once

#include "Concurrency/Actor.h"
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "KorvaneSFTP/connection/UploadTransport.h"

#include <memory>
#include <string>

namespace korvane {

class Clock;
class IoThread;
class SFTPConnection;

// The simplest way to push single files to the upload server: one connection with one channel,
// one transfer at a time, and one more attempt over a fresh connection when the connection drops
// in the middle of a transfer. The application uploads through SFTPConnection instead.
class SFTPTransport : public Actor, public std::enable_shared_from_this<SFTPTransport> {
public:
    using LogSink = SFTPConnectionOptions::LogSink;

    static std::shared_ptr<SFTPTransport> make(SFTPEndpoint endpoint, std::string username,
                                               std::string password, HostKeyPolicy hostKeyPolicy,
                                               LogSink log);
    static std::shared_ptr<SFTPTransport> make(SFTPEndpoint endpoint, std::string username,
                                               std::string password, HostKeyPolicy hostKeyPolicy, LogSink log,
                                               Clock& clock, IoThread& io);

    // Failures are the connection's, unchanged.
    Async<void> connect();
    // Never fails.
    Async<void> disconnect();
    // Sends the file to "/" followed by the name.
    Async<void> upload(std::string file, std::string remoteName, UploadTransport::Progress progress);

    // A log sink writing to the system log through the process's one writer (SystemLog), under
    // the ident "com.korvane.desktop.PhotoSync"; made once, on first use.
    static const LogSink& systemLog();

    SFTPTransport(std::shared_ptr<SFTPConnection> connection, LogSink log);

private:
    void log(SFTPLogRecord::Level level, std::string event, std::string message) const;

    std::shared_ptr<SFTPConnection> connection_;
    LogSink log_;
    bool isTransferring_ = false;
};

// What the system log sink writes for a record: the message, then " key=value" for each field in
// key order. And the syslog priority of a level (warnings are written as errors).
std::string systemLogText(const SFTPLogRecord& record);
int systemLogPriority(SFTPLogRecord::Level level);

} // namespace korvane
