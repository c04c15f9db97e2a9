// Loading libnice at run time (nice_library.h): dlopen by soname, then each
// function of the table by name from it and the GLib it brought in.
#include "online/nice_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// Finds every function of the table in the library of this handle (whose
// own dependencies, GLib, GObject and GIO, are searched too); "" when all
// are there, else the name of the first one missing.
std::string find_functions(void* handle, NiceLibrary& lib) {
#define NICE_LIBRARY_FIND(name)                                         \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
    if (lib.name == nullptr) return #name;
    NICE_LIBRARY_FUNCTIONS(NICE_LIBRARY_FIND)
#undef NICE_LIBRARY_FIND
    return "";
}

// The libraries loaded so far, by soname. Process-wide because a loaded
// library is: it is never unloaded (GLib's type system cannot be, and a
// path's thread left to finish alone may still be calling it), so its table
// stays valid to the end. Tables are never moved once in the map.
struct Loaded {
    std::mutex mutex;
    std::map<std::string, NiceLibrary> tables;
};

Loaded& loaded() {
    static Loaded* all = new Loaded;  // never destroyed: a detached path's thread may outlive exit's destructors
    return *all;
}

}  // namespace

NiceLoad load_nice(const std::string& soname) {
    Loaded& all = loaded();
    std::lock_guard<std::mutex> lock(all.mutex);
    const auto found = all.tables.find(soname);
    if (found != all.tables.end()) return {&found->second, ""};
    // RTLD_LOCAL: GLib's names stay out of the game's own namespace.
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        return {nullptr, error != nullptr ? error : soname + " could not be loaded"};
    }
    NiceLibrary lib;
    const std::string missing = find_functions(handle, lib);
    if (!missing.empty()) {
        dlclose(handle);
        return {nullptr, soname + " has no " + missing};
    }
    return {&all.tables.emplace(soname, lib).first->second, ""};
}
