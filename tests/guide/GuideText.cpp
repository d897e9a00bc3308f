/*
 * Reads files whole and runs shell commands for the tests. A command gets its input from a
 * temporary file, so the caller has only one pipe to drain and cannot block on writing while the
 * child blocks on its output.
 */
#include "GuideText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace guide {

std::string sourceDir()
{
    // Without the variable, paths are relative to the current directory.
    const char* dir = std::getenv("HMIKORVO_TEST_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Outcome run(const std::string& command, const std::string& input)
{
    char name[] = "/tmp/korvo-guide-inputXXXXXX";
    const int fd = mkstemp(name);
    Outcome result;
    if (fd < 0)
        return result;
    if (write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        close(fd);
        unlink(name);
        return result;
    }
    close(fd);
    // The shell parses the command, so callers must quote their paths.
    FILE* pipe = popen((command + " < " + name + " 2>&1").c_str(), "r");
    if (pipe) {
        std::array<char, 4096> buffer{};
        while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            result.output.append(buffer.data(), got);
        const int status = pclose(pipe);
        // A child ended by a signal has no exit code and reports -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    unlink(name);
    return result;
}

}  // namespace guide
