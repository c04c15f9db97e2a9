// The command line: the options read and checked (recordings and --verify,
// online play's --host, --join, --online and --coordinator, --fullscreen
// and --scale, and those that do not go together), the help (the usage, the
// keys and pad buttons, where the datafiles are looked for), the version,
// usage errors on standard error, and a help or version that cannot be
// written.
#include "app/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/assets.h"
#include "data/catalogue.h"
#include "online/invite.h"
#include "online/protocol.h"
#include "online/rendezvous.h"
#include "platform/present.h"
#include "state.h"
#include "version.h"

// What the pads do: the same in a match for either player, and in the menu.
static const char PADS_TEXT[] =
    "Pads (plugged in before the game starts; the first flies Player 1, the second Player 2):\n"
    "  stick or d-pad steers, face buttons fire, Start pauses, Back or Select leaves the match;\n"
    "  in menus the stick/d-pad moves, the first button chooses, the second goes back.\n";

// The keys of a match and of the menu, as the README gives them: every key
// the game takes, with the fire keys the Controls screen leaves out told
// apart (that screen names only Enter and Ctrl).
static const char KEYS_TEXT[] =
    "Keys in a match:\n"
    "  Player 1 (green)  arrow keys fly; Enter, Space or Right Ctrl fires\n"
    "  Player 2 (red)    W, A, S, D fly; Left Ctrl or Left Shift fires\n"
    "  The menu's Controls screen names only Enter for Player 1 and Ctrl for\n"
    "  Player 2: Space and Right Ctrl also fire for Player 1, and Left Shift\n"
    "  also fires for Player 2.\n"
    "  P pauses and resumes, F5 restarts as a two-player match, F6 restarts\n"
    "  against the computer, Esc goes back to the menu.\n"
    "Keys in the menu:\n"
    "  the arrow keys move, Enter chooses, Esc goes back; on the main menu\n"
    "  Esc moves to Exit and a second Esc quits.\n"
    "  O on the main menu opens the Online screen: H hosts a match, J joins one\n"
    "  with the invite code typed, or pasted with Ctrl+V or Shift+Insert.\n"
    "Anywhere: F11 or Alt+Enter switches between fullscreen and a window.\n";

// The usage line and the options, the start of the help and of every usage error.
static void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: rotorduel [--record FILE]\n"
                 "       rotorduel --online [--record FILE]\n"
                 "       rotorduel --host [PORT] [--record FILE]\n"
                 "       rotorduel --join CODE [--record FILE]\n"
                 "       rotorduel --join CODE@HOST[:PORT] [--record FILE]\n"
                 "       rotorduel --replay FILE [--verify]\n"
                 "       rotorduel --help | --version\n"
                 "With no option, Rotor Duel starts in an 800x600 window, or as it was last left.\n"
                 "Any of the first five may also take --fullscreen, --scale N and\n"
                 "--coordinator HOST[:PORT].\n"
                 "\n"
                 "  --fullscreen       fill the screen (F11 or Alt+Enter goes back and forth)\n"
                 "  --scale N          a window N times 800x600 (1 to %d), each pixel a square\n"
                 "                     block; as large as fits when the screen is smaller\n"
                 "  --online           open on the Online screen, ready for the invite code to\n"
                 "                     join with (O on the menu opens it too)\n"
                 "  --host [PORT]      wait for an opponent to join an online match, on UDP port\n"
                 "                     PORT (%u unless given), with an invite code to give them;\n"
                 "                     this side flies Player 1\n"
                 "  --join CODE        join the online match whose host shows the invite code\n"
                 "                     CODE, met through the coordinator; this side flies Player 2\n"
                 "  --join CODE@HOST[:PORT]\n"
                 "                     join the online match HOST (a name or an IPv4 address) waits\n"
                 "                     with, CODE the invite code it shows, without the coordinator\n"
                 "  --coordinator HOST[:PORT]\n"
                 "                     meet by invite code through this coordinator (UDP port %u\n"
                 "                     unless given) instead of %s or the\n"
                 "                     settings file's \"coordinator\" line; \"none\": direct play only\n"
                 "  --record FILE      play as usual and write every match of the session to FILE\n"
                 "  --replay FILE      show the matches recorded in FILE, with their sounds; Esc leaves\n"
                 "  --verify           with --replay: run them without a window as fast as they go,\n"
                 "                     check them, and print one line per match\n"
                 "  -h, --help         print this help and exit\n"
                 "  -V, --version      print the version and exit\n",
                 MOST_SCALE, static_cast<unsigned>(DEFAULT_PORT), static_cast<unsigned>(coordinator::DEFAULT_PORT),
                 DEFAULT_COORDINATOR);
}

// The whole help: usage, keys, pads, and the three datafiles' full paths.
static void print_help() {
    std::printf("Rotor Duel: a side-view helicopter dogfight for one or two players.\n\n");
    print_usage(stdout);
    std::printf("\n%s%s\n", KEYS_TEXT, PADS_TEXT);
    std::printf("Data files, looked for beside the game's executable:\n");
    for (const DatafileCatalogue* catalogue : {&GRAPHICS_FILE, &SOUND_FILE, &MENU_FILE})
        std::printf("  %s\n", data_file_path(catalogue->file).c_str());
}

// A usage error: what is wrong, then the usage, on standard error; status 2.
static int usage_error(const std::string& what) {
    std::fprintf(stderr, "rotorduel: %s\n", what.c_str());
    print_usage(stderr);
    return 2;
}

// A port number from text: 1 to 65535, digits only.
static bool read_port(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long n = std::stoul(text);
    if (n < 1 || n > 65535) return false;
    port = static_cast<uint16_t>(n);
    return true;
}

// Sends the help or the version already printed on standard output on its
// way: 0 when all of it was written; otherwise what went wrong, on standard
// error, and 1 (a closed standard output, a full disk).
static int finish_answer(const char* what, bool stdout_closed) {
    if (stdout_closed) {
        std::fprintf(stderr, "rotorduel: cannot print the %s: standard output is closed\n", what);
        return 1;
    }
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int why = errno;
    std::fprintf(stderr, "rotorduel: cannot print the %s on standard output: %s\n", what,
                 why ? std::strerror(why) : "write error");
    return 1;
}

// The long options, numbered past the letters of the short ones.
enum { RECORD = 1000, REPLAY, VERIFY, HOST, JOIN, ONLINE, COORDINATOR, FULLSCREEN, SCALE };

static const option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"record", required_argument, nullptr, RECORD},
    {"replay", required_argument, nullptr, REPLAY},
    {"verify", no_argument, nullptr, VERIFY},
    {"host", optional_argument, nullptr, HOST},
    {"join", required_argument, nullptr, JOIN},
    {"online", no_argument, nullptr, ONLINE},
    {"coordinator", required_argument, nullptr, COORDINATOR},
    {"fullscreen", no_argument, nullptr, FULLSCREEN},
    {"scale", required_argument, nullptr, SCALE},
    {nullptr, 0, nullptr, 0},
};

// What the words ask for besides the Options themselves.
struct Asked {
    bool help = false;      // -h, --help
    bool version = false;   // -V, --version
    std::string host_port;  // --host=PORT, or the argument after a bare --host
};

// An option getopt_long did not take (argv[optind - 1]): one given without
// its value, an unknown one, or one given a value it does not take. The
// usage error's status.
static int refuse_option(char** argv) {
    const char* given = argv[optind - 1];
    if (optopt == RECORD || optopt == REPLAY)  // given without its file name
        return usage_error(std::string("'") + given + "' needs a file name");
    if (optopt == JOIN) return usage_error("'--join' needs an invite code");
    if (optopt == COORDINATOR) return usage_error("'--coordinator' needs HOST[:PORT] or none");
    if (optopt == SCALE) return usage_error("'--scale' needs a number");
    if (given[0] == '-' && given[1] == '-')  // a long option, or one given a value it does not take
        return usage_error(std::string("unknown option '") + given + "'");
    return usage_error(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
}

// Takes one option getopt_long gave (choice, with optarg) into options or
// asked; a bare --host takes the next word as its port when it is not an
// option. START_THE_GAME, or a usage error's status.
static int take_option(int choice, int argc, char** argv, Options& options, Asked& asked) {
    if (choice == 'h') {
        asked.help = true;
    } else if (choice == 'V') {
        asked.version = true;
    } else if (choice == RECORD || choice == REPLAY) {
        if (optarg[0] == '\0') return usage_error(std::string("'") + argv[optind - 1] + "' needs a file name");
        (choice == RECORD ? options.record : options.replay) = optarg;
    } else if (choice == VERIFY) {
        options.verify = true;
    } else if (choice == HOST) {
        options.host = true;
        if (optarg) asked.host_port = optarg;
        // "--host PORT": the port as the next word.
        else if (optind < argc && argv[optind][0] != '-') asked.host_port = argv[optind++];
        if (optarg && asked.host_port.empty()) return usage_error("'--host=' needs a port");
    } else if (choice == JOIN) {
        if (optarg[0] == '\0') return usage_error("'--join' needs an invite code");
        options.join = optarg;
    } else if (choice == ONLINE) {
        options.online = true;
    } else if (choice == COORDINATOR) {
        CoordinatorAddress address;
        std::string error;
        if (std::string(optarg) != "none" && !parse_coordinator(optarg, address, error))
            return usage_error("'--coordinator': " + error);
        options.coordinator = optarg;
    } else if (choice == FULLSCREEN) {
        options.fullscreen = true;
    } else if (choice == SCALE) {
        const std::string n = optarg;
        if (n.size() != 1 || n[0] < '1' || n[0] > '0' + MOST_SCALE)
            return usage_error("'--scale' takes a whole number from 1 to " + std::to_string(MOST_SCALE) +
                               ", not '" + n + "'");
        options.scale = n[0] - '0';
    } else {
        return refuse_option(argv);
    }
    return START_THE_GAME;
}

// The port: the default, or --host's own (--join's CODE@HOST[:PORT] is read
// whole by check_together and, when the game starts, by the online session).
// START_THE_GAME, or a usage error's status.
static int settle_port(Options& options, const std::string& host_port) {
    options.port = DEFAULT_PORT;
    if (options.host && !host_port.empty() && !read_port(host_port, options.port))
        return usage_error("'" + host_port + "' is not a port (1 to 65535)");
    return START_THE_GAME;
}

// A --join that is neither an invite code alone nor CODE@HOST[:PORT]: a
// usage error's status; START_THE_GAME when it is one of the two. A text
// with a colon was meant as an address, and is told what is wrong with it.
static int check_join(const std::string& join) {
    std::string code, error;
    const bool address = join.find('@') != std::string::npos || join.find(':') != std::string::npos;
    if (!address) {
        if (read_invite_code(join, code)) return START_THE_GAME;
        return usage_error("'--join' takes an invite code (ten letters and digits) or CODE@HOST[:PORT], not '" +
                           short_text(join) + "'");
    }
    JoinTarget target;
    if (!parse_join_target(join, target, error)) return usage_error(error);
    return START_THE_GAME;
}

// Options that do not go together, a usage error's status; START_THE_GAME
// when they all do.
static int check_together(const Options& options) {
    if (options.verify && options.replay.empty())
        return usage_error("'--verify' checks a recording: give it with --replay FILE");
    if (!options.record.empty() && !options.replay.empty())
        return usage_error("'--record' and '--replay' cannot be used together");
    if (options.host && !options.join.empty())
        return usage_error("'--host' and '--join' cannot be used together");
    if (options.online && (options.host || !options.join.empty() || !options.replay.empty()))
        return usage_error(std::string("'--online' and '") +
                           (options.host ? "--host" : options.join.empty() ? "--replay" : "--join") +
                           "' cannot be used together");
    if ((options.host || !options.join.empty()) && !options.replay.empty())
        return usage_error(std::string("'") + (options.host ? "--host" : "--join") + "' and '--replay' cannot be used together");
    if (!options.join.empty()) return check_join(options.join);
    return START_THE_GAME;
}

// Prints the help, or else the version, and sends it on its way (finish_answer).
static int answer(const Asked& asked, bool stdout_closed) {
    // The answer is kept whole in the buffer until finish_answer sends it,
    // so a failed write shows there with its reason.
    static char answer_buffer[1 << 16];
    std::setvbuf(stdout, answer_buffer, _IOFBF, sizeof answer_buffer);
    if (asked.help)
        print_help();
    else
        std::printf("%s %s\n", GAME_NAME, GAME_VERSION);
    return finish_answer(asked.help ? "help" : "version", stdout_closed);
}

int handle_command_line(int argc, char** argv, Options& options, bool stdout_closed) {
    opterr = 0;  // the messages below name the program as its users call it
    options = Options();
    Asked asked;
    for (int choice; (choice = getopt_long(argc, argv, "hV", LONG_OPTIONS, nullptr)) != -1;) {
        const int status = take_option(choice, argc, argv, options, asked);
        if (status != START_THE_GAME) return status;
    }
    if (optind < argc) return usage_error(std::string("unexpected argument '") + argv[optind] + "'");
    const int status = settle_port(options, asked.host_port);
    if (status != START_THE_GAME) return status;
    if (asked.help || asked.version) return answer(asked, stdout_closed);
    return check_together(options);
}
