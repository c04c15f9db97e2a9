// The small filesystem: mount(2) of a tmpfs with a size limit, and its unmount.
#include "small_filesystem.h"

#include <sys/mount.h>

SmallFilesystem::SmallFilesystem(const std::string& folder, size_t bytes) : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFilesystem::~SmallFilesystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallFilesystem::make_read_only() {
    return mounted_ && mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
