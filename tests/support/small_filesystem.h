// A small filesystem of a test's own: a tmpfs of a few pages mounted on one
// of its folders, to fill up or make read-only, and unmounted after. Needs
// the right to mount (root, as the tests run in CI); mounted() says whether
// it could be had.
#pragma once

#include <cstddef>
#include <string>

class SmallFilesystem {
public:
    SmallFilesystem(const std::string& folder, size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    // Mounts it again read-only; false when it cannot.
    bool make_read_only();

private:
    std::string folder_;
    bool mounted_ = false;
};
