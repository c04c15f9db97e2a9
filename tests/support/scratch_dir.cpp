#include "scratch_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
    // mkdtemp picks a name no other test (or other build running its tests
    // at the same time) holds, and makes the folder in the same step.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a scratch folder from " + pattern + ": " + std::strerror(errno));
    dir_ = name.data();
}

ScratchDir::~ScratchDir() {
    // Files a test made unreadable go too: removing them needs only the
    // folder to be writable. A destructor cannot report a failure, so none is.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}
