// rotorduel-coordinator's entry point: the command line, the configuration
// file, then the socket loop (coordinator/server.h).
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coordinator/config.h"
#include "coordinator/server.h"

#ifndef ROTORDUEL_VERSION
#error "ROTORDUEL_VERSION is set by the build"
#endif

namespace {

constexpr const char* DEFAULT_CONFIG = "/etc/rotorduel-coordinator.conf";

// Takes the stream because --help prints to standard output with status 0, while a bad option
// prints the same text to standard error with status 2.
void usage(FILE* to) {
    std::fprintf(to,
                 "Usage: rotorduel-coordinator [--config FILE] [--listen ADDRESS:PORT]\n"
                 "       rotorduel-coordinator --help | --version\n"
                 "\n"
                 "Rotor Duel's coordinator: keeps the invite codes of waiting hosts, passes\n"
                 "each side's ICE offer to the other and hands out short-lived TURN\n"
                 "credentials. Game traffic never passes through it.\n"
                 "\n"
                 "  --config FILE          settings (default %s; read when it exists)\n"
                 "  --listen ADDRESS:PORT  where to take datagrams, e.g. 0.0.0.0:%u or [::]:%u\n"
                 "                         (over the file's listen)\n"
                 "  --help                 this text\n"
                 "  --version              the version\n"
                 "\n"
                 "The TURN secret may come from $CREDENTIALS_DIRECTORY/turn-secret (systemd's\n"
                 "LoadCredential) when the file names none. SIGTERM or SIGINT stops it.\n",
                 DEFAULT_CONFIG, coordinator::DEFAULT_PORT, coordinator::DEFAULT_PORT);
}

}  // namespace

// The settings come in layers: Config's defaults, then the file with the credentials, then
// --listen. The status is 2 for a bad command line, 1 when the file or libsodium fails, and
// otherwise what serve returns.
int main(int argc, char** argv) {
    std::string config_path = DEFAULT_CONFIG, listen;
    bool named_config = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            usage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("rotorduel-coordinator %s\n", ROTORDUEL_VERSION);
            return 0;
        }
        // An option that comes last without its value fails this test and is reported below as not
        // an option. The next argument is taken whatever it looks like.
        if ((arg == "--config" || arg == "--listen") && i + 1 < argc) {
            (arg == "--config" ? config_path : listen) = argv[++i];
            // Kept apart from the path, because a file asked for by name has to be there even when
            // it is the default one.
            named_config |= arg == "--config";
            continue;
        }
        std::fprintf(stderr, "rotorduel-coordinator: not an option: %s\n\n", arg.c_str());
        usage(stderr);
        return 2;
    }
    // sodium_init gives 1 when the library is already set up, so only a negative result is a
    // failure. It has to come before other use of libsodium.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "rotorduel-coordinator: libsodium cannot start\n");
        return 1;
    }
    coordinator::Config config;
    std::string error;
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    // A missing default file is passed over and the built-in settings stand; the credentials
    // directory is then not read either, since load_config does that. A named file is loaded
    // without this test, so its absence becomes an error.
    const bool have_file = named_config || access(config_path.c_str(), F_OK) == 0;
    // getenv gives null for an unset variable, which a std::string cannot be built from; "" tells
    // load_config there is no directory.
    if (have_file && !coordinator::load_config(config_path, credentials ? credentials : "", config, error)) {
        std::fprintf(stderr, "rotorduel-coordinator: %s\n", error.c_str());
        return 1;
    }
    // Applied after the file, so that it replaces the file's address.
    if (!listen.empty() && !coordinator::parse_endpoint(listen, config.listen)) {
        std::fprintf(stderr, "rotorduel-coordinator: not an ADDRESS:PORT: %s\n", listen.c_str());
        return 2;
    }
    return coordinator::serve(config);
}
