// Allegro's configuration as the game hands it to the drivers: keyboard remaps
// past Allegro's keys and a zero ALSA fragment count read as not given, with
// one warning line; every other value as written.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/allegro_config.h"
#include "allegro_env.h"

namespace {

// The -1 in read_as is also the fallback the test passes to get_config_int, so a value written as
// -1 could not be told from one set aside. The negative keycode that must be kept is -5 for that
// reason.
struct Entry {
    const char* section;
    const char* name;
    int read_as;  // what get_config_int gives after the check (-1: not given)
};

// The list in named is compared whole, so count, order and spelling matter. Keycodes come in
// rising order and not as the file has them: keycode8 is named before keycode65 though written
// after it, and 0x80 keeps its hexadecimal spelling.
struct ConfigCase {
    const char* situation;
    const char* config;          // the configuration file's text
    std::vector<Entry> entries;  // every value it gives, as the drivers then read it
    std::vector<std::string> named;  // "[section] name = value" the warning names, in order
};

// The cases sit on both sides of each limit: 126 is kept and 127 set aside, keycode255 is checked
// and keycode300 is not, and a zero is refused for alsa_numfrags but kept for alsa_fragsize.
const ConfigCase config_cases[] = {
    {"Allegro's own keys and the values the driver ignores are kept",
     "[xkeymap]\nkeycode65 = 1\nkeycode66 = 126\nkeycode9 = 0\nkeycode10 = -5\n[sound]\nalsa_numfrags = 2\n",
     {{"xkeymap", "keycode65", 1}, {"xkeymap", "keycode66", 126}, {"xkeymap", "keycode9", 0},
      {"xkeymap", "keycode10", -5}, {"sound", "alsa_numfrags", 2}},
     {}},
    {"the first value past the last key", "[xkeymap]\nkeycode65 = 127\n", {{"xkeymap", "keycode65", -1}},
     {"[xkeymap] keycode65 = 127"}},
    {"Space sent to 128, 130 and far away, in hexadecimal too",
     "[xkeymap]\nkeycode65 = 128\nkeycode66 = 130\nkeycode8 = 100000000\nkeycode255 = 0x80\nkeycode67 = 12\n",
     {{"xkeymap", "keycode65", -1}, {"xkeymap", "keycode66", -1}, {"xkeymap", "keycode8", -1},
      {"xkeymap", "keycode255", -1}, {"xkeymap", "keycode67", 12}},
     {"[xkeymap] keycode8 = 100000000", "[xkeymap] keycode65 = 128", "[xkeymap] keycode66 = 130",
      "[xkeymap] keycode255 = 0x80"}},
    {"a keycode X never sends is never read", "[xkeymap]\nkeycode300 = 500\n", {{"xkeymap", "keycode300", 500}}, {}},
    {"no fragments for the ALSA driver to divide by", "[sound]\nalsa_numfrags = 0\nalsa_fragsize = 0\n",
     {{"sound", "alsa_numfrags", -1}, {"sound", "alsa_fragsize", 0}}, {"[sound] alsa_numfrags = 0"}},
};

class AllegroConfigTest : public ::testing::TestWithParam<ConfigCase> {
protected:
    // The current configuration is pushed before a case loads its own text, so that TearDown can
    // bring it back and no case sees another's values.
    void SetUp() override {
        init_allegro_headless();
        push_config_state();
    }
    // Allegro looks in the override data before the ordinary configuration, and popping the state
    // does not clear it. An override left behind would hide the next case's values.
    void TearDown() override {
        override_config_data(nullptr, 0);
        pop_config_state();
    }
};

// GoogleTest finds this by argument type, so it has to stay in ConfigCase's own namespace.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.situation; }

}  // namespace

TEST_P(AllegroConfigTest, ValuesTheLibraryWouldIndexOrDivideByAreSetAsideWithOneWarning) {
    const ConfigCase& c = GetParam();
    // The length is in bytes without the terminating zero; the temporary string serves to count
    // them.
    set_config_data(c.config, static_cast<int>(std::string(c.config).size()));
    std::FILE* warnings = std::tmpfile();
    ASSERT_NE(warnings, nullptr);

    const std::vector<DroppedConfigValue> dropped = drop_unsafe_config_values(warnings);

    for (const Entry& e : c.entries) {
        SCOPED_TRACE(std::string(e.section) + " " + e.name);
        EXPECT_EQ(get_config_int(e.section, e.name, -1), e.read_as);
    }
    std::vector<std::string> named;
    for (const DroppedConfigValue& d : dropped) named.push_back("[" + d.section + "] " + d.name + " = " + d.value);
    EXPECT_EQ(named, c.named);

    // Reading follows writing on the same stream, which C allows only after repositioning; it also
    // brings the read back to the start.
    std::rewind(warnings);
    std::string text;
    for (int ch; (ch = std::fgetc(warnings)) != EOF;) text += static_cast<char>(ch);
    std::fclose(warnings);
    // With nothing set aside even an empty line would fail. Otherwise one newline is allowed
    // however many values are named: the hexadecimal case puts four on one line.
    if (c.named.empty()) {
        EXPECT_EQ(text, "");
    } else {
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        for (const std::string& n : c.named) EXPECT_NE(text.find(n), std::string::npos) << n << " not in: " << text;
    }
}

// Test names may not hold the spaces and commas of the situations, so the index is used; a case
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Config, AllegroConfigTest, ::testing::ValuesIn(config_cases),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return "case" + std::to_string(info.index); });
