#pragma once
// Small helpers of the guide tests: the source tree, files, and running a tool.
#include <string>

namespace guide {

std::string sourceDir();
std::string slurp(const std::string& file);

struct Outcome {
    int status = -1;
    std::string output;  // standard output and standard error
};
// Runs the command with the text on its standard input.
Outcome run(const std::string& command, const std::string& input = {});

}  // namespace guide
