// The coordinator a run's invite codes go through: the command line's over
// the settings file's over the default, "none" for none, and a settings
// line that is no coordinator's address passed over with a warning.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "online/rendezvous.h"

namespace {

struct CoordinatorCase {
    const char* situation;
    const char* option;    // --coordinator's value; "" when not given
    const char* setting;   // the settings file's "coordinator" value; "" without the line
    const char* chosen;    // what the run uses; "" for none
    const char* warned;    // part of the warning on standard error; "" for none
};

const CoordinatorCase coordinator_cases[] = {
    {"neither: the default", "", "", DEFAULT_COORDINATOR, ""},
    {"the settings' line", "", "127.0.0.1:4000", "127.0.0.1:4000", ""},
    {"the settings' none", "", "none", "", ""},
    {"the option over the settings", "127.0.0.2", "127.0.0.1:4000", "127.0.0.2", ""},
    {"the option's none over the settings", "none", "127.0.0.1:4000", "", ""},
    {"the option over the settings' none", "localhost:4001", "none", "localhost:4001", ""},
    {"a settings line that is no address", "", "127.0.0.1:99999", DEFAULT_COORDINATOR, "'99999' is not a port"},
    {"an IPv6 settings line", "", "::1", DEFAULT_COORDINATOR, "not IPv6 addresses such as '::1'"},
    {"a damaged settings line under a good option", "127.0.0.3:5", "a b", "127.0.0.3:5", ""},
};

TEST(ChooseCoordinator, TheOptionThenTheSettingsThenTheDefault) {
    for (const CoordinatorCase& c : coordinator_cases) {
        SCOPED_TRACE(c.situation);
        Options options;
        options.coordinator = c.option;
        DisplaySettings remembered;
        remembered.coordinator = c.setting;
        testing::internal::CaptureStderr();
        const std::string chosen = choose_coordinator(options, remembered);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chosen, c.chosen);
        if (*c.warned) {
            EXPECT_NE(said.find(c.warned), std::string::npos) << said;
            EXPECT_NE(said.find(std::string(DEFAULT_COORDINATOR) + " is used"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

}  // namespace
