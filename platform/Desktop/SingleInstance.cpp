#include "Desktop/SingleInstance.h"

#include "Desktop/LocalFileURL.h"
#include "Text/ASCIICase.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::Desktop {

namespace {

constexpr const char* socketName = "korvane-desktop.socket";
// A request is a few links and paths; anything longer than this is not one of ours.
constexpr qsizetype maximumRequest = 1 << 20;

// A folder only this user can enter: this user's, a real folder (no link), no access for others.
bool isPrivateFolder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool peerIsThisUser(int descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::getuid();
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

enum class Probe { answered, nobody, failed };

// Connects to the socket at `path`: a listener of this user answered, nothing listens there (a
// socket left behind, or none), or something else is in the way.
Probe connectTo(const std::string& path, std::unique_ptr<Descriptor>& connected) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return Probe::failed;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    auto socket = std::make_unique<Descriptor>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket->get() < 0) {
        return Probe::failed;
    }
    if (::connect(socket->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return errno == ECONNREFUSED || errno == ENOENT ? Probe::nobody : Probe::failed;
    }
    if (!peerIsThisUser(socket->get())) {
        return Probe::failed;
    }
    connected = std::move(socket);
    return Probe::answered;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool hasScheme(const std::string& argument) {
    // "name:" followed by anything, the name a letter then letters, digits, "+", "-" or ".";
    // a one-letter name would be a drive letter elsewhere, and never is a scheme of ours.
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon < 2) {
        return false;
    }
    if (!Text::isASCIILetter(argument[0])) {
        return false;
    }
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = argument[i];
        if (!Text::isASCIIAlphanumeric(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The operand as an absolute path, its bytes as given: made absolute against the launch's folder
// (an operand starting with ":" is a name like any other, never one of Qt's resources), "." and
// ".." resolved by name and no separator left at the end.
std::string absolutePath(const std::string& operand, const std::string& workingDirectory) {
    const std::string joined = operand.starts_with('/') ? operand : workingDirectory + "/" + operand;
    std::string path = std::filesystem::path(joined).lexically_normal().native();
    while (path.size() > 1 && path.ends_with('/')) {
        path.pop_back();
    }
    return path;
}

} // namespace

InstanceRequest InstanceRequest::parse(const std::vector<std::string>& arguments,
                                       const std::string& workingDirectory) {
    InstanceRequest request;
    bool onlyOperands = false;
    for (const std::string& argument : arguments) {
        if (!onlyOperands && argument == "--") {
            onlyOperands = true;
            continue;
        }
        if (!onlyOperands && argument.starts_with('-')) {
            if (argument == "--upload") {
                request.destination = Destination::upload;
            } else if (argument == "--ask-tobrin") {
                request.destination = Destination::askTobrin;
            }
            continue;
        }
        if (argument.empty()) {
            continue;
        }
        if (hasScheme(argument)) {
            request.urls.push_back(argument);
            continue;
        }
        request.urls.push_back(fileURL(absolutePath(argument, workingDirectory)));
    }
    return request;
}

std::string InstanceRequest::encode() const {
    QJsonArray list;
    for (const std::string& url : urls) {
        list.append(QString::fromStdString(url));
    }
    QJsonObject object;
    object.insert("destination", destination == Destination::askTobrin ? "askTobrin"
                                 : destination == Destination::upload  ? "upload"
                                                                       : "open");
    object.insert("urls", list);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<InstanceRequest> InstanceRequest::decode(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    InstanceRequest request;
    const QString destination = object.value("destination").toString();
    if (destination == u"askTobrin") {
        request.destination = Destination::askTobrin;
    } else if (destination == u"upload") {
        request.destination = Destination::upload;
    } else if (destination != u"open") {
        return std::nullopt;
    }
    if (!object.value("urls").isArray()) {
        return std::nullopt;
    }
    for (const QJsonValue& value : object.value("urls").toArray()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        request.urls.push_back(value.toString().toStdString());
    }
    return request;
}

std::string SingleInstance::socketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isPrivateFolder(runtime)) {
        return std::string(runtime) + "/" + socketName;
    }
    // No runtime folder of this user's: a folder of its own in the temporary folder, made
    // private; one that someone else made, or that others may enter, is never used.
    const std::string folder =
        QDir::tempPath().toStdString() + "/korvane-desktop-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    if (!isPrivateFolder(folder)) {
        return {};
    }
    return folder + "/" + socketName;
}

bool SingleInstance::forward(const InstanceRequest& request, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::unique_ptr<Descriptor> socket;
    if (connectTo(path, socket) != Probe::answered) {
        return false;
    }
    timeval timeout{5, 0};
    ::setsockopt(socket->get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket->get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (!writeAll(socket->get(), request.encode() + "\n")) {
        return false;
    }
    std::string answer;
    char buffer[16];
    while (answer.find('\n') == std::string::npos && answer.size() < 16) {
        const ssize_t n = ::recv(socket->get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == "ok\n";
}

struct SingleInstance::Server {
    QLocalServer server;
    std::function<void(InstanceRequest)> onRequest;
    std::chrono::milliseconds timeLimit{};
    std::size_t maximumConnections = 1;
    // The connections being served, oldest first; a closed one turns null.
    std::deque<QPointer<QLocalSocket>> open;

    static void close(QLocalSocket* connection) {
        connection->abort();
        connection->deleteLater();
    }

    void makeRoom() {
        std::erase_if(open, [](const QPointer<QLocalSocket>& connection) {
            return !connection || connection->state() == QLocalSocket::UnconnectedState;
        });
        while (open.size() >= maximumConnections) {
            if (QLocalSocket* oldest = open.front()) {
                close(oldest);
            }
            open.pop_front();
        }
    }

    void accept() {
        while (QLocalSocket* connection = server.nextPendingConnection()) {
            connection->setParent(&server);
            if (!peerIsThisUser(static_cast<int>(connection->socketDescriptor()))) {
                close(connection);
                continue;
            }
            makeRoom();
            open.emplace_back(connection);
            QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            // Whatever it has sent by then, a connection is done with after the time limit.
            QTimer::singleShot(timeLimit, connection, [connection] { close(connection); });
            QObject::connect(connection, &QLocalSocket::readyRead, connection,
                             [this, connection] { read(connection); });
        }
    }

    void read(QLocalSocket* connection) {
        if (!connection->canReadLine()) {
            if (connection->bytesAvailable() > maximumRequest) {
                connection->abort();
            }
            return;
        }
        const QByteArray line = connection->readLine(maximumRequest).trimmed();
        std::optional<InstanceRequest> request = InstanceRequest::decode(line.toStdString());
        connection->write(request ? "ok\n" : "no\n");
        connection->flush();
        connection->disconnectFromServer();
        if (request && onRequest) {
            onRequest(std::move(*request));
        }
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Server> server)
    : server_(std::move(server)) {}

SingleInstance::~SingleInstance() = default;

std::unique_ptr<SingleInstance> SingleInstance::listen(std::function<void(InstanceRequest)> onRequest,
                                                       const std::string& path,
                                                       std::chrono::milliseconds timeLimit,
                                                       std::size_t maximumConnections) {
    if (path.empty()) {
        return nullptr;
    }
    // Only in a folder nobody else can enter: the socket's own mode is not what keeps others out.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !isPrivateFolder(slash == 0 ? "/" : path.substr(0, slash))) {
        return nullptr;
    }
    auto server = std::make_unique<Server>();
    server->onRequest = std::move(onRequest);
    server->timeLimit = timeLimit;
    server->maximumConnections = std::max<std::size_t>(maximumConnections, 1);
    // No socket options: with them the socket is made elsewhere and renamed over whatever is at
    // the path, a running instance's socket included. Bound in place, a taken path fails.
    const QString name = QString::fromStdString(path);
    if (!server->server.listen(name)) {
        if (server->server.serverError() != QAbstractSocket::AddressInUseError) {
            return nullptr;
        }
        std::unique_ptr<Descriptor> probe;
        if (connectTo(path, probe) != Probe::nobody) {
            return nullptr; // another instance answers, or the path is not ours to replace
        }
        // Left behind by a launch that is gone: replaced only when it is a socket of this user.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) {
            return nullptr;
        }
        ::unlink(path.c_str());
        if (!server->server.listen(name)) {
            return nullptr;
        }
    }
    ::chmod(path.c_str(), 0600);
    Server* raw = server.get();
    QObject::connect(&raw->server, &QLocalServer::newConnection, &raw->server, [raw] { raw->accept(); });
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(server)));
}

} // namespace korvane::Desktop
