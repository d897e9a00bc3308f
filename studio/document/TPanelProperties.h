#pragma once
// Page behaviour at inactivity, used only by the panel application on the operator device.
#include <cstdint>

struct TPanelProperties {
    bool returnToStart = false;
    std::uint32_t inactivityTime = 0;  // seconds

    bool operator==(const TPanelProperties&) const = default;
};
