// Activate window on a real X desktop: a virtual X server with an EWMH window manager, and a
// window of "another program" made here. Skipped where Xvfb or openbox is not installed.
#include "studio/objects/button/TWindowActivation.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. spawn() walks the array to its null end to copy
// the environment for a child.
extern char** environ;

namespace {

// Runs the condition at once and then every 20 ms, so it must bear being called many times. The
// deadline is looked at only after a failed check, and a condition that already holds passes even
// with ms at 0.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The test's own data folders hide the window manager's themes: it gets the system's.
pid_t spawn(const std::vector<std::string>& command, const std::string& display)
{
    // env owns the strings that envp points into, so it has to be complete before the first
    // pointer is taken: a later growth could move the strings.
    std::vector<std::string> env;
    // Both variables are dropped here and added anew below, which avoids two entries of one name.
    // With an empty display the child gets no DISPLAY at all.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XDG_DATA_DIRS=", 14) != 0)
            env.emplace_back(*e);
    env.emplace_back("XDG_DATA_DIRS=/usr/local/share:/usr/share");
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    std::vector<char*> argv, envp;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // Looks the program up in PATH and reports failure by its return value. The pointers need to
    // live only until the call returns. The -1 given back on failure is a value that stop()
    // ignores.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

void stop(pid_t pid)
{
    // The guard matters: kill() with -1 would signal every process the user may signal, and with 0
    // the whole process group. waitpid() then blocks until the child has ended and leaves no
    // zombie.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Asks the shell, whose "command -v" exits with 0 when it finds the program. The name goes into
// the command line as it stands, so it must be a plain word.
bool installed(const char* program)
{
    const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Xvfb on a display it picks, and openbox on it.
class Desktop {
public:
    // Failure shows only as an empty display, which the caller has to check. A failed start of
    // openbox is not reported here.
    Desktop()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The child inherits the write end of the pipe under the same number. Xvfb writes the
        // number of the display it has taken there, followed by a newline.
        server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                       {});
        // Only after the spawn, or the child would not have it. With this copy closed, an Xvfb
        // that dies ends the pipe, so poll() returns early and read() gives 0 instead of waiting
        // the full ten seconds.
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        // Zero-filled and read one byte short, so atoi() finds a terminator: "99\n" becomes ":99".
        char buffer[16] = {};
        if (poll(&p, 1, 10000) == 1 && read(fds[0], buffer, sizeof buffer - 1) > 0)
            display = ":" + std::to_string(std::atoi(buffer));
        close(fds[0]);
        if (display.empty())
            return;
        manager = spawn({"openbox"}, display);
    }
    ~Desktop()
    {
        // The window manager is a client of the server, so it goes first.
        stop(manager);
        stop(server);
    }

    std::string display;

private:
    pid_t server = -1;
    pid_t manager = -1;
};

// SetUp starts a desktop, points DISPLAY at it and opens the test's own connection. TearDown
// undoes this even after a skip or a failed assertion, so it must cope with a half-built fixture.
class WindowActivation : public testing::Test {
protected:
    void SetUp() override
    {
        if (!installed("Xvfb") || !installed("openbox"))
            GTEST_SKIP() << "needs Xvfb and openbox";
        desktop = std::make_unique<Desktop>();
        ASSERT_FALSE(desktop->display.empty());
        const char* old = std::getenv("DISPLAY");
        // Copied, because the setenv() below may invalidate the pointer from getenv().
        oldDisplay = old ? old : "";
        setenv("DISPLAY", desktop->display.c_str(), 1);
        // Never returns null; a failed connection is seen only through xcb_connection_has_error().
        c = xcb_connect(desktop->display.c_str(), &screen);
        ASSERT_FALSE(xcb_connection_has_error(c));
        ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr));
        // The window manager manages new windows once it keeps the client list.
        ASSERT_TRUE(waitFor([&] {
            xcb_ewmh_get_windows_reply_t list;
            if (!xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screen), &list, nullptr))
                return false;
            xcb_ewmh_get_windows_reply_wipe(&list);
            return true;
        }));
        // It announces the list before it has finished starting.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }

    void TearDown() override
    {
        if (c) {
            xcb_ewmh_connection_wipe(&ewmh);
            xcb_disconnect(c);
        }
        if (desktop) {
            // An empty string stands for "was not set". The desktop itself is stopped later, when
            // the fixture's members are destroyed, after the connection has been closed.
            if (oldDisplay.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", oldDisplay.c_str(), 1);
        }
    }

    // Sets the properties before mapping, so the window manager finds them when it takes the
    // window over, and returns once the window is in the client list. wmClass holds two strings,
    // instance then class, each with its own terminating zero.
    xcb_window_t makeWindow(const std::string& title, const std::string& wmClass)
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_screen_t* s = ewmh.screens[screen];
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        // As a program's window: it takes the input focus and starts in the normal state.
        const uint32_t hints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_map_window(c, w);
        xcb_flush(c);
        // EXPECT, since ASSERT cannot be used in a function that returns a value. The window is
        // returned even if it was never listed.
        EXPECT_TRUE(waitFor([&] {
            xcb_ewmh_get_windows_reply_t list;
            if (!xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screen), &list, nullptr))
                return false;
            bool listed = false;
            for (uint32_t i = 0; i < list.windows_len; ++i)
                listed = listed || list.windows[i] == w;
            xcb_ewmh_get_windows_reply_wipe(&list);
            return listed;
        }));
        return w;
    }

    xcb_window_t activeWindow()
    {
        xcb_window_t active = 0;
        xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, screen), &active, nullptr);
        return active;
    }

    // Also false when the state cannot be read, so a false result alone does not prove that the
    // window is shown.
    bool hidden(xcb_window_t w)
    {
        xcb_ewmh_get_atoms_reply_t state;
        if (!xcb_ewmh_get_wm_state_reply(&ewmh, xcb_ewmh_get_wm_state(&ewmh, w), &state, nullptr))
            return false;
        bool result = false;
        for (uint32_t i = 0; i < state.atoms_len; ++i)
            result = result || state.atoms[i] == ewmh._NET_WM_STATE_HIDDEN;
        xcb_ewmh_get_atoms_reply_wipe(&state);
        return result;
    }

    std::unique_ptr<Desktop> desktop;
    std::string oldDisplay;
    xcb_connection_t* c = nullptr;
    int screen = 0;
    xcb_ewmh_connection_t ewmh{};
};

TEST_F(WindowActivation, FindsAWindowByTitleAndClassInAnyLetterCase)
{
    // The length is given because a plain literal would end at the first zero: 5 + 1 + 5 + 1 = 12.
    makeWindow("Other", std::string("other\0Other\0", 12));
    makeWindow("Commissioning target", std::string("target\0Target\0", 14));
    EXPECT_FALSE(TWindowActivation::activate("", "No such window"));
    // Title and class must both match; an empty class, as above, leaves the title to decide alone.
    EXPECT_FALSE(TWindowActivation::activate("NoSuchClass", "Other"));
    EXPECT_FALSE(TWindowActivation::activate("", "Commissioning"));  // the whole title or nothing
    EXPECT_TRUE(TWindowActivation::activate("", "OTHER"));
    EXPECT_TRUE(TWindowActivation::activate("Target", "commissioning target"));  // the class name
    EXPECT_TRUE(TWindowActivation::activate("other", "Other"));                  // the instance name
}

TEST_F(WindowActivation, AMinimizedWindowIsRestored)
{
    const xcb_window_t target = makeWindow("Minimized target", std::string("t\0T\0", 4));
    // Iconify it as a program does: WM_CHANGE_STATE with the iconic state.
    const auto atomCookie = xcb_intern_atom(c, 0, 15, "WM_CHANGE_STATE");
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(xcb_intern_atom_reply(c, atomCookie, nullptr),
                                                                        &std::free);
    ASSERT_TRUE(atom);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = atom->atom;
    event.data.data32[0] = 3;  // IconicState
    // Sent to the root window with the substructure masks, which is how a window manager receives
    // requests from clients.
    xcb_send_event(c, 0, ewmh.screens[screen]->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    // Without this wait the check below could pass on a window that was never minimized.
    ASSERT_TRUE(waitFor([&] { return hidden(target); }));
    EXPECT_TRUE(TWindowActivation::activate("", "Minimized target"));
    EXPECT_TRUE(waitFor([&] { return !hidden(target) && activeWindow() == target; }));
}

}  // namespace
