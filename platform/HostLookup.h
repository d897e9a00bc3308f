#pragma once
// Resolves a host name to an IPv4 address on a thread of its own, so a resolver that does not
// answer holds only that thread. The thread lives in this library, which stays loaded, so a
// lookup may outlive the module that started it.
#include <memory>
#include <mutex>
#include <netinet/in.h>

class HostLookup {
public:
    enum class State { pending, resolved, failed };

    // Null when no thread could be started.
    static std::shared_ptr<HostLookup> start(const char* name);
    // The address once the state is resolved.
    State state(in_addr& address) const;

private:
    void run();

    char name_[256] = {};
    mutable std::mutex lock_;
    State state_ = State::pending;
    in_addr address_{};
};
