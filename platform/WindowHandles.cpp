/*
 * Maps handle numbers to shared entries and runs the sink on the posting thread. The table lock
 * covers only lookups and changes of the map, while each entry has its own lock for delivery. A
 * post therefore holds no table lock while the sink runs, and a slow sink delays only its own
 * handle.
 */
#include "platform/WindowHandles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace {
struct Entry {
    WindowSink sink;
    // Held while delivering, so that destroy can wait for a delivery in progress; recursive so
    // that a sink may post again.
    std::recursive_mutex delivering;
};

std::mutex tableLock;
std::map<std::uintptr_t, std::shared_ptr<Entry>> table;
std::uintptr_t lastHandle = 0;

// Returns a shared pointer, so the entry and its mutex outlive a removal from the table.
std::shared_ptr<Entry> find(HWND window)
{
    std::lock_guard guard(tableLock);
    const auto it = table.find(reinterpret_cast<std::uintptr_t>(window));
    return it == table.end() ? nullptr : it->second;
}
} // namespace

HWND WindowHandles::create(WindowSink sink)
{
    auto entry = std::make_shared<Entry>();
    entry->sink = std::move(sink);
    std::lock_guard guard(tableLock);
    // Steps of 4 keep the values pointer-like and never zero.
    lastHandle += 4;
    table.emplace(lastHandle, std::move(entry));
    return reinterpret_cast<HWND>(lastHandle);
}

void WindowHandles::destroy(HWND window)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard guard(tableLock);
        const auto it = table.find(reinterpret_cast<std::uintptr_t>(window));
        if (it == table.end())
            return;
        entry = std::move(it->second);
        table.erase(it);
    }
    // Waits with the table lock already released, so a running sink can still look up handles.
    // Clearing the sink then stops a post that found the entry earlier.
    std::lock_guard wait(entry->delivering);
    entry->sink = nullptr;
}

bool WindowHandles::isAlive(HWND window)
{
    return find(window) != nullptr;
}

bool WindowHandles::post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto entry = find(window);
    if (entry == nullptr)
        return false;
    std::lock_guard guard(entry->delivering);
    // Destroyed between the lookup and here.
    if (!entry->sink)
        return false;
    entry->sink(window, message, wParam, lParam);
    return true;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowHandles::post(window, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL IsWindow(HWND window)
{
    return WindowHandles::isAlive(window) ? TRUE : FALSE;
}
