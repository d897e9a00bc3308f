#pragma once
// Finds another program's top-level window by class and title through the desktop's window
// manager (the EWMH client list) and brings it forward: a minimized window is restored,
// another one made active. Without such a desktop nothing is found.
#include <string>

class TWindowActivation {
public:
    // windowClass may be empty (any class); class and title match without regard to case, as
    // the title is shown. True when a window was found and asked to come forward.
    static bool activate(const std::string& windowClass, const std::string& title);
};
