// The lookup's thread: getaddrinfo for IPv4 addresses (the link speaks
// IPv4 only), the first one kept. What the thread and the caller share is
// held by both, so whichever is left last frees it.
#include "online/lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <system_error>
#include <thread>

struct HostLookup::Shared {
    std::mutex lock;
    bool done = false;
    bool found = false;
    std::string address;
};

std::string system_resolver(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) return std::string();
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(list);
    return ok ? std::string(text) : std::string();
}

HostLookup::HostLookup(const std::string& name, Resolver resolve) : shared_(std::make_shared<Shared>()) {
    in_addr dotted;
    if (inet_pton(AF_INET, name.c_str(), &dotted) == 1) {
        shared_->done = shared_->found = true;
        shared_->address = name;
        return;
    }
    std::shared_ptr<Shared> shared = shared_;
    try {
        std::thread([shared, name, resolve] {
            const std::string address = resolve(name);
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->address = address;
            shared->found = !address.empty();
            shared->done = true;
        }).detach();
    } catch (const std::system_error&) {  // no thread to be had: the name is not found
        shared_->done = true;
    }
}

HostLookup::~HostLookup() = default;

bool HostLookup::done() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->done;
}

bool HostLookup::found() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->found;
}

std::string HostLookup::address() const {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->address;
}
