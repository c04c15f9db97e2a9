// libnice, and the GLib functions the online path (ice.cpp) calls, loaded
// at run time the first time a path is made. A game that never plays online
// by code neither maps libnice, GLib, GIO and what they pull in (some forty
// libraries, tens of megabytes of address space) nor waits for the dynamic
// loader to bind them at start. The headers give the types and constants;
// every call goes through the table, field by field under the function's own
// name: lib->nice_agent_send(...).
#pragma once

#include <glib-unix.h>
#include <nice/agent.h>

#include <string>

// Every function the path calls, for the table's fields and their loading.
#define NICE_LIBRARY_FUNCTIONS(F)                   \
    F(g_free)                                       \
    F(g_idle_source_new)                            \
    F(g_main_context_new)                           \
    F(g_main_context_pop_thread_default)            \
    F(g_main_context_push_thread_default)           \
    F(g_main_context_unref)                         \
    F(g_main_loop_new)                              \
    F(g_main_loop_quit)                             \
    F(g_main_loop_run)                              \
    F(g_main_loop_unref)                            \
    F(g_object_set)                                 \
    F(g_object_unref)                               \
    F(g_signal_connect_data)                        \
    F(g_slist_append)                               \
    F(g_slist_free_full)                            \
    F(g_source_attach)                              \
    F(g_source_destroy)                             \
    F(g_source_set_callback)                        \
    F(g_source_unref)                               \
    F(g_timeout_source_new)                         \
    F(g_unix_fd_source_new)                         \
    F(nice_address_get_port)                        \
    F(nice_address_init)                            \
    F(nice_address_set_from_string)                 \
    F(nice_agent_add_local_address)                 \
    F(nice_agent_add_stream)                        \
    F(nice_agent_attach_recv)                       \
    F(nice_agent_close_async)                       \
    F(nice_agent_gather_candidates)                 \
    F(nice_agent_generate_local_candidate_sdp)      \
    F(nice_agent_get_local_candidates)              \
    F(nice_agent_get_local_credentials)             \
    F(nice_agent_get_selected_pair)                 \
    F(nice_agent_new_full)                          \
    F(nice_agent_parse_remote_candidate_sdp)        \
    F(nice_agent_send)                              \
    F(nice_agent_set_relay_info)                    \
    F(nice_agent_set_remote_candidates)             \
    F(nice_agent_set_remote_credentials)            \
    F(nice_candidate_free)

// The loaded functions, each typed as its header declares it.
struct NiceLibrary {
#define NICE_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
    NICE_LIBRARY_FUNCTIONS(NICE_LIBRARY_FIELD)
#undef NICE_LIBRARY_FIELD
};

struct NiceLoad {
    // Every function found; null when the library could not be loaded.
    const NiceLibrary* library = nullptr;
    // Why not, for the log: the loader's own words, or the function missing.
    std::string why;
};

// Loads the libnice of this soname ("libnice.so.10", Debian's libnice10),
// with the GLib it links, and finds every function of the table. Once
// loaded, a library stays for the rest of the process and later calls give
// its table at once; a failed load is tried again next time. Safe from any
// thread.
NiceLoad load_nice(const std::string& soname);
