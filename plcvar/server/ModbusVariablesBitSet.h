#pragma once
// A fixed set of flags that one thread may change while others test it: the communication thread
// stores poll answers while the client thread reads validity without a lock.
#include <atomic>
#include <cstddef>
#include <cstdint>

template <std::size_t Bits>
class ModbusVariablesBitSet {
public:
    static constexpr std::size_t size = Bits;

    bool test(std::size_t index) const {
        return (words[index >> 6].load(std::memory_order_acquire) >> (index & 63)) & 1u;
    }
    void set(std::size_t index) {
        words[index >> 6].fetch_or(std::uint64_t{1} << (index & 63), std::memory_order_release);
    }
    void reset(std::size_t index) {
        words[index >> 6].fetch_and(~(std::uint64_t{1} << (index & 63)), std::memory_order_release);
    }
    void assign(std::size_t index, bool state) { state ? set(index) : reset(index); }
    void clearAll() {
        for (auto& word : words)
            word.store(0, std::memory_order_release);
    }
    // The first set flag at or after from, or size when there is none; skips empty words whole.
    std::size_t findNext(std::size_t from) const {
        while (from < Bits) {
            const std::uint64_t word = words[from >> 6].load(std::memory_order_acquire) >> (from & 63);
            if (word != 0)
                return from + static_cast<std::size_t>(__builtin_ctzll(word));
            from = (from | 63) + 1;
        }
        return Bits;
    }

private:
    static_assert(Bits % 64 == 0);
    std::atomic<std::uint64_t> words[Bits / 64] = {};
};
