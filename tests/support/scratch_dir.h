// A folder of its own for one test's files, removed with everything in it
// when the test is done.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    // Makes a new, empty folder named "<prefix>-XXXXXX" in the system's
    // temporary folder; throws std::runtime_error when it cannot.
    explicit ScratchDir(const std::string& prefix = "rotorduel");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder, without a trailing slash.
    std::string path() const { return dir_.string(); }
    // Full path of a file in the folder.
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};
