// The checks of Allegro's configuration values, made before allegro_init reads them.
#include "platform/allegro_config.h"

#include <allegro.h>

#include <cstdlib>

// The X server's keycodes, which [xkeymap] can remap: 8 to 255 in practice.
constexpr int X_KEYCODES = 256;

// A value as given, and whether it reads as a whole number, as Allegro's
// get_config_int would read it (strtol, base 0).
static bool config_number(const char* section, const char* name, std::string& text, long& number) {
    const char* value = get_config_string(section, name, nullptr);
    if (!value || !*value) return false;
    text = value;
    number = std::strtol(value, nullptr, 0);
    return true;
}

std::vector<DroppedConfigValue> drop_unsafe_config_values(std::FILE* warnings) {
    std::vector<DroppedConfigValue> dropped;
    std::string text;
    long number;
    for (int keycode = 0; keycode < X_KEYCODES; keycode++) {
        const std::string name = "keycode" + std::to_string(keycode);
        // The driver ignores 0 and below; above them it trusts the value.
        if (config_number("xkeymap", name.c_str(), text, number) && number >= KEY_MAX)
            dropped.push_back({"xkeymap", name, text});
    }
    if (config_number("sound", "alsa_numfrags", text, number) && static_cast<unsigned int>(number) == 0)
        dropped.push_back({"sound", "alsa_numfrags", text});
    if (dropped.empty()) return dropped;

    // An override beats every configuration file and is never written back.
    std::string override_text;
    std::string section;
    for (const DroppedConfigValue& d : dropped) {
        if (d.section != section) override_text += "[" + (section = d.section) + "]\n";
        override_text += d.name + " =\n";
    }
    override_config_data(override_text.c_str(), static_cast<int>(override_text.size()));

    if (warnings) {
        std::string line = "rotorduel: ignoring Allegro configuration values the library cannot use:";
        for (const DroppedConfigValue& d : dropped) line += " [" + d.section + "] " + d.name + " = " + d.value + ";";
        line.back() = ' ';
        line += "(keycodes map to Allegro keys 1 to " + std::to_string(KEY_MAX - 1) + ", alsa_numfrags must not be 0)\n";
        std::fputs(line.c_str(), warnings);
        std::fflush(warnings);
    }
    return dropped;
}
