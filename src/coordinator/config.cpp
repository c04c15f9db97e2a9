// Reading the coordinator's configuration file.
#include "coordinator/config.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace coordinator {

namespace {

// Spaces, tabs, carriage returns and newlines go from both ends, so a file with CRLF line ends
// reads like any other; text of nothing else gives "".
std::string trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// A whole number from `least` to `most`.
bool read_number(const std::string& text, uint64_t least, uint64_t most, uint64_t& value) {
    // Twelve digits at most stay far below what 64 bits hold, so strtoull cannot overflow. Digits
    // only also turns away a sign or a leading space, which strtoull by itself would take.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value >= least && value <= most;
}

bool read_rate(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The end pointer must have reached the last character, so "20x" fails; "nan" fails the
    // comparisons and "inf" the upper bound.
    return !text.empty() && end == text.c_str() + text.size() && value > 0 && value <= 1e6;
}

using Setter = std::function<bool(Config&, const std::string&)>;

// Makes the setter of one whole-number field. The cast to T checks nothing, so `most` must fit the
// field's type: 600 does for the 16-bit keepalive_seconds.
template <typename T>
Setter number(T Config::*field, uint64_t least, uint64_t most) {
    return [=](Config& c, const std::string& v) {
        uint64_t n = 0;
        if (!read_number(v, least, most, n)) return false;
        c.*field = static_cast<T>(n);
        return true;
    };
}

// Two member pointers, applied as c.*which.*part, pick the Rate and then the number in it, so one
// maker serves both numbers of requests and of lookups.
Setter rate(double Rate::*part, Rate Config::*which) {
    return [=](Config& c, const std::string& v) { return read_rate(v, c.*which.*part); };
}

// Built at the first call and kept. A setter may have changed its field by the time it returns
// false, so it has to run on a Config that is dropped on failure, as parse_config does.
const std::map<std::string, Setter>& setters() {
    static const std::map<std::string, Setter> table = {
        {"listen", [](Config& c, const std::string& v) { return parse_endpoint(v, c.listen); }},
        {"turn-secret", [](Config& c, const std::string& v) { c.turn_secret = v; return !v.empty(); }},
        {"turn-secret-file",
         [](Config& c, const std::string& v) { return read_file(v, c.turn_secret) && !(c.turn_secret = trim(c.turn_secret)).empty(); }},
        {"turn-realm", [](Config& c, const std::string& v) { c.turn_realm = v; return v.size() <= LARGEST_TURN_TEXT && v.find(' ') == std::string::npos; }},
        {"turn-server",
         [](Config& c, const std::string& v) {
             // Each turn-server line adds to the list, where a repeated line of another key
             // replaces the earlier value. turn-secret and turn-secret-file fill the same field,
             // so the later of the two wins.
             c.turn_servers.push_back(v);
             return c.turn_servers.size() <= MOST_TURN_SERVERS && !v.empty() && v.size() <= LARGEST_TURN_TEXT &&
                    v.find(' ') == std::string::npos;
         }},
        {"turn-lifetime", number(&Config::turn_lifetime, 60, 7 * 86400)},
        {"code-idle-seconds", number(&Config::idle_seconds, 10, 86400)},
        {"keepalive-seconds", number(&Config::keepalive_seconds, 1, 600)},
        {"join-wait-seconds", number(&Config::join_wait_seconds, 1, 600)},
        {"max-codes", number(&Config::max_codes, 1, 10000000)},
        {"max-pending", number(&Config::max_pending, 1, 1000000)},
        {"rate-slots", number(&Config::rate_slots, 1, 1 << 24)},
        {"request-rate", rate(&Rate::per_second, &Config::requests)},
        {"request-burst", rate(&Rate::burst, &Config::requests)},
        {"lookup-rate", rate(&Rate::per_second, &Config::lookups)},
        {"lookup-burst", rate(&Rate::burst, &Config::lookups)},
    };
    return table;
}

// What no single line can say wrong: settings that do not go together.
bool consistent(const Config& c, std::string& error) {
    // Both empty or both filled passes; one without the other is refused. Below, twice the
    // keepalive must stay under the idle time: 5 seconds against 10 is refused, 4 against 10
    // passes.
    if (c.turn_secret.empty() != c.turn_servers.empty())
        error = "a TURN secret and at least one turn-server go together";
    else if (c.keepalive_seconds * 2u >= c.idle_seconds)
        error = "keepalive-seconds must be well under code-idle-seconds";
    else if (c.requests.burst < 1 || c.lookups.burst < 1)
        error = "a burst of less than one lets nothing through";
    // The verdict is read from the text, so `error` has to come in empty: an old message left in
    // it would fail a good configuration.
    return error.empty();
}

}  // namespace

bool parse_config(const std::string& text, Config& config, std::string& error) {
    // The lines work on a copy, so a refused text leaves the caller's config as it was.
    Config c = config;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts inside a
        // value too, so a secret holding one has to come from turn-secret-file, whose contents are
        // not cut.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        const std::string key = trim(line.substr(0, equals));
        // Only the first '=' splits, so "turn-secret = ab=cd" gives the value "ab=cd".
        const std::string value = equals == std::string::npos ? "" : trim(line.substr(equals + 1));
        const auto setter = setters().find(key);
        if (equals == std::string::npos || setter == setters().end()) {
            error = "line " + std::to_string(number) + ": not a setting: " + line;
            return false;
        }
        if (!setter->second(c, value)) {
            error = "line " + std::to_string(number) + ": not a fit value for " + key + ": " + value;
            return false;
        }
    }
    // Checked after the last line, because settings that depend on each other may stand in any
    // order.
    if (!consistent(c, error)) return false;
    config = c;
    return true;
}

bool load_config(const std::string& path, const std::string& credentials_dir, Config& config, std::string& error) {
    std::string text;
    if (!read_file(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    // The secret systemd hands over, when the file names none: read before
    // the check that it goes with the servers.
    Config c = config;
    std::string secret;
    // Laid in before the parsing, so a secret named in the file overwrites it. A credential that
    // cannot be read is passed over without an error; the trim drops a newline at its end.
    if (!credentials_dir.empty() && read_file(credentials_dir + "/turn-secret", secret)) c.turn_secret = trim(secret);
    if (!parse_config(text, c, error)) {
        error = path + ": " + error;
        return false;
    }
    config = c;
    return true;
}

}  // namespace coordinator
