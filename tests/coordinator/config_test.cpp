// The coordinator's configuration file: the sample the package installs
// reads and says the defaults; each setting reads; what is wrong is named
// with its line; the TURN secret comes from a file of its own or from
// systemd's credentials folder.
#include <gtest/gtest.h>

#include <fstream>

#include "coordinator/config.h"
#include "scratch_dir.h"

namespace {

using namespace coordinator;

// Runs parse_config on text held in memory and load_config on files on disk; both return whether
// they succeeded, fill the caller's Config and leave a message in the error string. The tests go
// from the packaged sample, held against a default-built Config, through a text with the settings
// written out and a table of bad texts, to where the secret is looked for. Each test makes its own
// Config, so none depends on another.
std::string sample_text() {
    std::ifstream in(std::string(ROTORDUEL_SOURCE_DIR) + "/packaging/rotorduel-coordinator.conf");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CoordinatorConfig, TheSampleSaysTheDefaults) {
    const std::string text = sample_text();
    // A stream that failed to open reads as an empty string, not as an error, so a wrong source
    // folder stops the test here.
    ASSERT_FALSE(text.empty());
    Config read;
    read.idle_seconds = 1;  // the sample must set it back
    read.rate_slots = 1;
    std::string error;
    ASSERT_TRUE(parse_config(text, read, error)) << error;
    const Config defaults;
    // Apart from the two fields set to 1, read began with the defaults, so these comparisons show
    // that the sample says nothing different, not that it names the setting.
    EXPECT_EQ(read.listen, defaults.listen);
    EXPECT_EQ(read.turn_lifetime, defaults.turn_lifetime);
    // Held against a number rather than the defaults: the sample itself must say ten minutes.
    EXPECT_EQ(read.idle_seconds, 600u);
    EXPECT_EQ(read.keepalive_seconds, defaults.keepalive_seconds);
    EXPECT_EQ(read.join_wait_seconds, defaults.join_wait_seconds);
    EXPECT_EQ(read.max_codes, defaults.max_codes);
    EXPECT_EQ(read.max_pending, defaults.max_pending);
    EXPECT_EQ(read.requests.per_second, defaults.requests.per_second);
    EXPECT_EQ(read.requests.burst, defaults.requests.burst);
    EXPECT_EQ(read.lookups.per_second, defaults.lookups.per_second);
    EXPECT_EQ(read.lookups.burst, defaults.lookups.burst);
    EXPECT_EQ(read.rate_slots, defaults.rate_slots);
    EXPECT_TRUE(read.turn_secret.empty());
}

TEST(CoordinatorConfig, EverySettingReads) {
    Config c;
    std::string error;
    // The text must also pass the checks across settings: the secret comes with servers, and a
    // keepalive of 5 s is well under the 120 s idle time. Spaces around the equals sign may be
    // left out, as turn-realm shows.
    ASSERT_TRUE(parse_config("listen = [::1]:4000   # loopback\n"
                             "turn-secret = s3cret\n"
                             "turn-realm=turn.example.org\n"
                             "turn-server = 127.0.2.1:3478\n"
                             "turn-server = turn.example.org:3478\n"
                             "turn-lifetime = 600\n"
                             "code-idle-seconds = 120\n"
                             "keepalive-seconds = 5\n"
                             "join-wait-seconds = 9\n"
                             "max-codes = 7\n"
                             "max-pending = 3\n"
                             "request-rate = 2.5\n"
                             "request-burst = 8\n"
                             "lookup-rate = 0.5\n"
                             "lookup-burst = 2\n"
                             "rate-slots = 128\n",
                             c, error))
        << error;
    EXPECT_EQ(c.listen.text(), "[::1]:4000");
    EXPECT_EQ(c.turn_secret, "s3cret");
    EXPECT_EQ(c.turn_realm, "turn.example.org");
    // A repeated turn-server adds to the list, in the order of the file.
    EXPECT_EQ(c.turn_servers, (std::vector<std::string>{"127.0.2.1:3478", "turn.example.org:3478"}));
    EXPECT_EQ(c.turn_lifetime, 600u);
    EXPECT_EQ(c.idle_seconds, 120u);
    EXPECT_EQ(c.keepalive_seconds, 5);
    EXPECT_EQ(c.join_wait_seconds, 9u);
    EXPECT_EQ(c.max_codes, 7u);
    EXPECT_EQ(c.max_pending, 3u);
    EXPECT_EQ(c.requests.per_second, 2.5);
    EXPECT_EQ(c.requests.burst, 8);
    EXPECT_EQ(c.lookups.per_second, 0.5);
    EXPECT_EQ(c.lookups.burst, 2);
    EXPECT_EQ(c.rate_slots, 128u);
}

TEST(CoordinatorConfig, WhatIsWrongIsNamedWithItsLine) {
    struct Case {
        const char* text;
        // A piece of the message, looked for anywhere in it, so a case can leave out the line
        // number or the rest of the wording.
        const char* error;
    } cases[] = {
        {"\n\nlisten 0.0.0.0:1\n", "line 3: not a setting"},
        {"colour = red\n", "line 1: not a setting: colour = red"},
        {"listen = localhost:27970\n", "line 1: not a fit value for listen"},
        {"listen = 0.0.0.0:70000\n", "not a fit value for listen"},
        {"listen = 0.0.0.0\n", "not a fit value for listen"},
        {"max-codes = 0\n", "not a fit value for max-codes"},
        {"max-codes = -5\n", "not a fit value for max-codes"},
        {"max-codes = 10k\n", "not a fit value for max-codes"},
        {"request-rate = fast\n", "not a fit value for request-rate"},
        {"lookup-rate = 0\n", "not a fit value for lookup-rate"},
        {"keepalive-seconds = 0\n", "not a fit value for keepalive-seconds"},
        {"turn-secret =\n", "not a fit value for turn-secret"},
        {"turn-secret-file = /nonexistent/secret\n", "not a fit value for turn-secret-file"},
        {"turn-server = a:1\nturn-server = b:1\nturn-server = c:1\nturn-server = d:1\nturn-server = e:1\nturn-secret = x\n",
         "line 5: not a fit value for turn-server"},
        {"turn-secret = x\n", "a TURN secret and at least one turn-server go together"},
        {"turn-server = turn.example.org:3478\n", "a TURN secret and at least one turn-server go together"},
        {"keepalive-seconds = 300\ncode-idle-seconds = 600\n", "keepalive-seconds must be well under code-idle-seconds"},
        {"request-burst = 0.5\n", "a burst of less than one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Config config;
        // None of the cases writes 11, so a value half read before the refusal, such as the 10 of
        // 10k, would show in the last check.
        config.max_codes = 11;
        std::string error;
        EXPECT_FALSE(parse_config(c.text, config, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(config.max_codes, 11u);  // left as it was
    }
}

TEST(CoordinatorConfig, TheSecretComesFromAFileOrSystemdsCredentials) {
    ScratchDir dir("coordinator-config");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before load_config opens them.
    std::ofstream(dir.file("secret")) << "from the file\n";
    std::ofstream(dir.file("turn-secret")) << "from systemd\n";
    std::ofstream(dir.file("with-file.conf")) << "turn-secret-file = " << dir.file("secret") << "\nturn-server = 127.0.2.1:3478\n";
    std::ofstream(dir.file("without.conf")) << "turn-server = 127.0.2.1:3478\n";
    Config c;
    std::string error;
    // The scratch folder also serves as systemd's credentials folder and holds a turn-secret of
    // its own, so this shows that the file named in the configuration wins. The newline that ends
    // the file is not part of the secret.
    ASSERT_TRUE(load_config(dir.file("with-file.conf"), dir.path(), c, error)) << error;
    EXPECT_EQ(c.turn_secret, "from the file");
    Config d;
    ASSERT_TRUE(load_config(dir.file("without.conf"), dir.path(), d, error)) << error;
    EXPECT_EQ(d.turn_secret, "from systemd");
    Config e;
    // The same file has just loaded with the folder given, so the lack of a folder alone makes it
    // fail.
    EXPECT_FALSE(load_config(dir.file("without.conf"), "", e, error));  // a server and no secret
    EXPECT_FALSE(load_config(dir.file("missing.conf"), "", e, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
