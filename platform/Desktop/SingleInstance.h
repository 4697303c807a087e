#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::Desktop {

// What one launch asks of the application: the links and files it was started with and where
// files go.
struct InstanceRequest {
    // `open`: links and files opened with the application (files go to the uploads);
    // `upload` and `askTobrin`: files chosen in the file manager's entries for either.
    enum class Destination { open, upload, askTobrin };
    Destination destination = Destination::open;
    // Links as written; files as absolute file URLs.
    std::vector<std::string> urls;

    bool operator==(const InstanceRequest&) const = default;

    // The command line after the program's name: "--upload" or "--ask-tobrin" choose the
    // destination (the last one counts), other options are skipped, an argument with a URL scheme
    // is a link and anything else a file path, made absolute against `workingDirectory`.
    static InstanceRequest parse(const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory);
    // The form sent between launches, and back; none for anything malformed.
    std::string encode() const;
    static std::optional<InstanceRequest> decode(const std::string& text);
};

// One running application per user. The first launch listens on a local socket in a folder
// only this user can enter ($XDG_RUNTIME_DIR, else a 0700 folder of this user's own in the
// temporary folder), answers only peers of this user, and hands each request it receives to
// `onRequest`; a later launch sends its request there and leaves. Needs the Qt event loop.
class SingleInstance {
public:
    // The socket's path for this user; empty when no folder of this user's own can be made.
    static std::string socketPath();

    // Sends the request to a running instance of this user and waits (briefly) for it to take
    // it: true when one did. Blocking, and needs no Qt application object.
    static bool forward(const InstanceRequest& request, const std::string& path = socketPath());

    // How long a connection may take to send its whole request before it is closed: a launch
    // sends its few lines at once, and connections left idle would otherwise be kept for ever.
    static constexpr std::chrono::milliseconds requestTimeLimit{5000};
    // How many connections are kept at once: a new one beyond them closes the oldest, so that a
    // flood of silent connections holds a bounded number of descriptors and a launch that
    // connects now is still heard.
    static constexpr std::size_t connectionLimit = 32;

    // Starts listening; a socket left behind by a launch that is gone is replaced. None when
    // another instance answers there or no socket could be made.
    static std::unique_ptr<SingleInstance> listen(std::function<void(InstanceRequest)> onRequest,
                                                  const std::string& path = socketPath(),
                                                  std::chrono::milliseconds timeLimit = requestTimeLimit,
                                                  std::size_t maximumConnections = connectionLimit);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    struct Server;

private:
    explicit SingleInstance(std::unique_ptr<Server> server);
    std::unique_ptr<Server> server_;
};

} // namespace korvane::Desktop
