#pragma once

// libssh2's own set-up, for ssh/ alone: the process's one initialisation, the algorithms a session
// asks for first, and which of the library's codes say the connection itself failed.

using LIBSSH2_SESSION = struct _LIBSSH2_SESSION;

namespace korvane::ssh {

void initLibrary();
void preferAlgorithms(LIBSSH2_SESSION* session);
bool isTransportCode(int code);

} // namespace korvane::ssh
