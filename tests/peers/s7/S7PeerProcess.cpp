/*
 * Runs a node script as a child process and talks to it in text lines over two pipes. The
 * constructor forks the child, starts a reader thread and waits for the greeting that carries the
 * port; the destructor asks the child to quit and reaps it. The reader thread sorts incoming lines
 * into write reports and replies, both guarded by one mutex, and a command takes the oldest reply
 * as its answer. Replies carry no tag, so this pairing needs one command at a time.
 */
#include "S7PeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

std::string hexOf(const S7PeerProcess::Bytes& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : data) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

} // namespace

std::string S7PeerProcess::skipReason()
{
    const std::string dir = S7_PEER_DIR;
    if (exists(dir + "/node_modules/node-snap7/build/Release/node_snap7.node"))
        return {};
    if (exists(dir + "/registry-unreachable"))
        return "S7 server peer not installed: the npm registry cannot be reached";
    // Neither addon nor marker: still no reason to skip, so a broken install shows up as a failed
    // start.
    return {};
}

// A data block is seeded with its own number, so byte 5 of DB 3 holds 8. The other areas ignore
// db, and a name not listed here, "TM" included, gets 0x20.
int S7PeerProcess::seedOf(const std::string& area, int db)
{
    if (area == "DB") return db;
    if (area == "PE") return 0x40;
    if (area == "PA") return 0x80;
    if (area == "MK") return 0xC0;
    if (area == "CT") return 0x10;
    return 0x20;
}

S7PeerProcess::S7PeerProcess()
{
    int in[2], out[2];
    // The child must not inherit its own copy of the write end of its input, or it would never see
    // end of file there. dup2 clears the flag on descriptors 0 and 1.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        failure = "cannot create pipes";
        return;
    }
    const std::string modules = std::string(S7_PEER_DIR) + "/node_modules";
    child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::setenv("NODE_PATH", modules.c_str(), 1);
        ::execlp("node", "node", S7_PEER_SCRIPT, static_cast<char*>(nullptr));
        std::perror("node");
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Stored before the fork result is checked, so the destructor closes them after a failed fork
    // too.
    toChild = in[1];
    fromChild = out[0];
    if (child < 0) {
        failure = "cannot start node";
        return;
    }
    reader = std::thread([this] { readLines(); });
    // An empty command sends nothing and only waits for the greeting: "READY 4102" gives port
    // 4102.
    const std::string first = command("");
    if (first.rfind("READY ", 0) == 0)
        listeningPort = std::atoi(first.c_str() + 6);
    else
        failure = "the S7 peer did not start: " + (first.empty() ? "no answer" : first);
}

S7PeerProcess::~S7PeerProcess()
{
    if (toChild >= 0) {
        const char quit[] = "quit\n";
        [[maybe_unused]] ssize_t n = ::write(toChild, quit, sizeof quit - 1);
        ::close(toChild);
    }
    if (child > 0) {
        int status = 0;
        // Up to 100 polls of 20 ms give the child about two seconds to leave by itself.
        for (int i = 0; i < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // If the loop has already reaped the child, this returns -1, not 0, and no signal goes to
        // a process id that may be in use again.
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    // The child's exit ends the blocking read, so the join comes after the reaping and before the
    // descriptor is closed.
    if (reader.joinable())
        reader.join();
    if (fromChild >= 0)
        ::close(fromChild);
}

void S7PeerProcess::readLines()
{
    std::string line;
    char c;
    while (::read(fromChild, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        std::lock_guard<std::mutex> guard(lock);
        // "WRITE DB 1 10 4" becomes area DB, db 1, start 10, size 4. Such a line must stay out of
        // the replies, or the next command would take it for its answer.
        if (line.rfind("WRITE ", 0) == 0) {
            std::istringstream in(line.substr(6));
            Write w{};
            in >> w.area >> w.db >> w.start >> w.size;
            seenWrites.push_back(w);
        } else {
            replies.push_back(line);
        }
        arrived.notify_all();
        line.clear();
    }
    std::lock_guard<std::mutex> guard(lock);
    // Wakes a waiting command at once when the child ends, instead of letting it sit out the
    // timeout.
    ended = true;
    arrived.notify_all();
}

std::string S7PeerProcess::command(const std::string& line)
{
    if (!line.empty()) {
        const std::string text = line + "\n";
        if (::write(toChild, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return {};
    }
    std::unique_lock<std::mutex> guard(lock);
    // The first start compiles nothing but loads the addon; 20 s is plenty.
    arrived.wait_for(guard, std::chrono::seconds(20), [this] { return !replies.empty() || ended; });
    if (replies.empty())
        return {};
    std::string reply = replies.front();
    replies.pop_front();
    return reply;
}

bool S7PeerProcess::set(const std::string& area, int db, int offset, const Bytes& data)
{
    std::ostringstream line;
    line << "set " << area << ' ' << db << ' ' << offset << ' ' << hexOf(data);
    return command(line.str()) == "OK";
}

S7PeerProcess::Bytes S7PeerProcess::get(const std::string& area, int db, int offset, int length)
{
    std::ostringstream line;
    line << "get " << area << ' ' << db << ' ' << offset << ' ' << length;
    const std::string reply = command(line.str());
    Bytes data;
    if (reply.rfind("DATA ", 0) != 0)
        return data;
    // The hex digits start after "DATA ", at index 5: "DATA 0aff" gives the bytes 0x0a and 0xff.
    for (std::size_t i = 5; i + 1 < reply.size(); i += 2)
        data.push_back(static_cast<std::uint8_t>(std::stoi(reply.substr(i, 2), nullptr, 16)));
    return data;
}

std::vector<S7PeerProcess::Write> S7PeerProcess::writes()
{
    std::lock_guard<std::mutex> guard(lock);
    return seenWrites;
}
