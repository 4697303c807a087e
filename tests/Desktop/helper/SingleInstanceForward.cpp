// A second launch in a process of its own: from the folder given first, forwards the request
// its remaining arguments make to the socket given second. Exits 0 when a running instance took
// it, 2 when none did.
#include "Desktop/SingleInstance.h"

#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3 || ::chdir(argv[1]) != 0) {
        return 64;
    }
    std::vector<std::string> arguments(argv + 3, argv + argc);
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) {
        return 64;
    }
    const auto request = korvane::Desktop::InstanceRequest::parse(arguments, folder);
    return korvane::Desktop::SingleInstance::forward(request, argv[2]) ? 0 : 2;
}
