#include "KorvaneSFTP/ssh/SSHLibrary.h"

#include "Concurrency/IoThread.h"
#include "Crypto/Crypto.h"

#include <algorithm>
#include <initializer_list>
#include <libssh2.h>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ssh {

namespace {

// Puts `first` (those the library has) ahead of the library's own order for one kind of method,
// so that the first of them the host also offers is the one agreed on.
void preferMethods(LIBSSH2_SESSION* session, int type, std::initializer_list<std::string_view> first) {
    const char** supported = nullptr;
    const int count = libssh2_session_supported_algs(session, type, &supported);
    if (count <= 0) {
        return;
    }
    std::vector<std::string_view> known(supported, supported + count);
    std::string list;
    auto add = [&](std::string_view name) {
        if (!list.empty()) {
            list += ',';
        }
        list += name;
    };
    for (auto name : first) {
        if (std::find(known.begin(), known.end(), name) != known.end()) {
            add(name);
        }
    }
    for (auto name : known) {
        if (std::find(first.begin(), first.end(), name) == first.end()) {
            add(name);
        }
    }
    libssh2_free(session, supported);
    libssh2_session_method_pref(session, type, list.c_str());
}

} // namespace

// AES-GCM first: of what hosts offer, it costs both ends the least processor time per byte
// (AES instructions, and no separate MAC pass), then ChaCha20-Poly1305. Where the host has no
// AEAD cipher, encrypt-then-MAC with SHA-2 before the library's other MACs.
void preferAlgorithms(LIBSSH2_SESSION* session) {
    for (int type : {LIBSSH2_METHOD_CRYPT_CS, LIBSSH2_METHOD_CRYPT_SC}) {
        preferMethods(session, type,
                      {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com"});
    }
    for (int type : {LIBSSH2_METHOD_MAC_CS, LIBSSH2_METHOD_MAC_SC}) {
        preferMethods(session, type, {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com"});
    }
}

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        libssh2_init(0);
        // A session whose owner let it go as the process ended is freed on its I/O thread, with
        // its crypto state: that runs before the crypto library is cleaned up at exit, not beside it.
        Crypto::atExitBeforeCleanUp(&IoThread::settleAll);
    });
}

bool isTransportCode(int code) {
    switch (code) {
    case LIBSSH2_ERROR_SOCKET_NONE:
    case LIBSSH2_ERROR_BANNER_RECV:
    case LIBSSH2_ERROR_BANNER_SEND:
    case LIBSSH2_ERROR_SOCKET_SEND:
    case LIBSSH2_ERROR_SOCKET_RECV:
    case LIBSSH2_ERROR_SOCKET_DISCONNECT:
    case LIBSSH2_ERROR_SOCKET_TIMEOUT:
    case LIBSSH2_ERROR_TIMEOUT:
    case LIBSSH2_ERROR_KEX_FAILURE:
    case LIBSSH2_ERROR_PROTO:
    case LIBSSH2_ERROR_DECRYPT:
    case LIBSSH2_ERROR_HOSTKEY_INIT:
    case LIBSSH2_ERROR_HOSTKEY_SIGN:
    case LIBSSH2_ERROR_CHANNEL_OUTOFORDER:
    case LIBSSH2_ERROR_CHANNEL_FAILURE:
    case LIBSSH2_ERROR_CHANNEL_REQUEST_DENIED:
    case LIBSSH2_ERROR_CHANNEL_UNKNOWN:
    case LIBSSH2_ERROR_CHANNEL_WINDOW_EXCEEDED:
    case LIBSSH2_ERROR_CHANNEL_PACKET_EXCEEDED:
    case LIBSSH2_ERROR_CHANNEL_CLOSED:
    case LIBSSH2_ERROR_CHANNEL_EOF_SENT:
        return true;
    default:
        return false;
    }
}

} // namespace korvane::ssh
