#pragma once
// Base of the drivers' request records. The two flags are the handshake between a writer (or the
// plan) and the communication thread: the writer fills the record's fields, then sets pending;
// the communication thread serves it, sets failed on an error and clears pending last.
#include <atomic>
#include <cstdint>

class CommunicationAreaBase {
public:
    CommunicationAreaBase() = default;
    CommunicationAreaBase(const CommunicationAreaBase&) = delete;
    CommunicationAreaBase& operator=(const CommunicationAreaBase&) = delete;

    std::atomic<std::uint8_t> pending{0};
    std::atomic<std::uint8_t> failed{0};
};
