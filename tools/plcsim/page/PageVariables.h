#pragma once
// What plcsim must serve for a page: the channels its objects use, and every PLC variable an
// object reads or writes there, with a behaviour chosen from the objects that use it. The page
// comes from the studio's own page reader (PageReader), and each object registers its
// variables as it does in a test run.
#include "simulation/SimChannel.h"
#include "simulation/SimVariable.h"

#include <string>
#include <vector>

class TPanelPage;

class PageVariables {
public:
    std::vector<SimChannel> channels;   // the channels that can be served, with their PLCs
    std::vector<SimVariable> variables; // unique per PLC and name
    std::vector<std::string> notes;     // channels and variables that cannot be served, and why

    static PageVariables derive(const TPanelPage& page);
};
