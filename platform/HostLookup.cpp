/*
 * Runs one blocking name lookup on a detached thread, while the caller polls state() for the
 * outcome. The caller and the thread share ownership, and the lock covers the address and state
 * they exchange.
 */
#include "platform/HostLookup.h"

#include <cstdio>
#include <netdb.h>
#include <system_error>
#include <thread>

std::shared_ptr<HostLookup> HostLookup::start(const char* name)
{
    auto lookup = std::make_shared<HostLookup>();
    std::snprintf(lookup->name_, sizeof lookup->name_, "%s", name != nullptr ? name : "");
    try {
        // The thread holds its own reference: whoever lets go last frees the lookup.
        std::thread([lookup] { lookup->run(); }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return lookup;
}

HostLookup::State HostLookup::state(in_addr& address) const
{
    std::lock_guard<std::mutex> guard(lock_);
    address = address_;
    return state_;
}

void HostLookup::run()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo(name_, nullptr, &hints, &found) == 0 && found != nullptr;
    // Taken after getaddrinfo returns, so state() can answer pending while the resolver is still
    // waiting.
    std::lock_guard<std::mutex> guard(lock_);
    if (ok)
        address_ = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    state_ = ok ? State::resolved : State::failed;
    if (found != nullptr)
        freeaddrinfo(found);
}
