// Loading libnice at run time: the installed library gives a table with
// every function, the same table on every later load, and functions that
// work; a soname that is not there, or a library without libnice's
// functions, gives no table and says why.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "online/nice_library.h"

namespace {

TEST(NiceLibrary, TheInstalledLibraryGivesEveryFunctionOnce) {
    const NiceLoad first = load_nice("libnice.so.10");
    ASSERT_NE(first.library, nullptr) << first.why;
    EXPECT_EQ(first.why, "");
    const NiceLibrary& lib = *first.library;
#define NICE_LIBRARY_FOUND(name) EXPECT_NE(lib.name, nullptr) << #name;
    NICE_LIBRARY_FUNCTIONS(NICE_LIBRARY_FOUND)
#undef NICE_LIBRARY_FOUND
    EXPECT_EQ(load_nice("libnice.so.10").library, first.library);
    // Through the table: libnice reads an address, GLib makes a context.
    NiceAddress address;
    lib.nice_address_init(&address);
    EXPECT_TRUE(lib.nice_address_set_from_string(&address, "127.0.0.1"));
    EXPECT_FALSE(lib.nice_address_set_from_string(&address, "not an address"));
    GMainContext* context = lib.g_main_context_new();
    ASSERT_NE(context, nullptr);
    lib.g_main_context_unref(context);
}

struct MissingCase {
    const char* name;
    const char* soname;
    const char* why;  // what the reason holds
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class NiceMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(NiceMissing, GivesNoTableAndSaysWhy) {
    for (int attempt = 0; attempt < 2; attempt++) {  // a failed load is not remembered as loaded
        const NiceLoad load = load_nice(GetParam().soname);
        EXPECT_EQ(load.library, nullptr);
        EXPECT_NE(load.why.find(GetParam().why), std::string::npos) << load.why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, NiceMissing,
    ::testing::Values(MissingCase{"not_installed", "libnice-not-there.so",
                                  "libnice-not-there.so: cannot open shared object"},
                      // The C library loads, but holds none of libnice's or GLib's functions.
                      MissingCase{"not_libnice", "libc.so.6", "libc.so.6 has no g_free"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
