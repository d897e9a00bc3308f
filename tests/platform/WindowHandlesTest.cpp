/*
 * Tests window handles as addresses for messages, and message boxes as calls to a replaceable
 * handler. A handle is created with a sink function; posting to it calls the sink until the handle
 * is destroyed, after which posts report failure. One test does this on a single thread, another
 * destroys the handle while four threads are posting.
 */
#include "platform/MessageBox.h"
#include "platform/WindowHandles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WindowHandles, PostReachesTheSinkUntilTheHandleIsDestroyed)
{
    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> received;
    const HWND window = WindowHandles::create([&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        received.emplace_back(w, m, wp, lp);
    });
    const HWND other = WindowHandles::create([](HWND, UINT, WPARAM, LPARAM) {});
    EXPECT_NE(window, nullptr);
    EXPECT_NE(window, other);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(PostMessage(window, WM_USER + 411, 3, -7));
    // Checked without waiting: the sink has already run when PostMessage returns.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::make_tuple(window, WM_USER + 411, WPARAM{3}, LPARAM{-7}));

    WindowHandles::destroy(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_EQ(received.size(), 1u);
    // A new handle never reuses a destroyed one.
    const HWND again = WindowHandles::create([](HWND, UINT, WPARAM, LPARAM) {});
    EXPECT_NE(again, window);
    WindowHandles::destroy(again);
    WindowHandles::destroy(other);
}

TEST(WindowHandles, PostsFromManyThreadsRaceSafelyWithDestroy)
{
    std::atomic<int> delivered{0};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> lateDelivery{false};
    const HWND window = WindowHandles::create([&](HWND, UINT, WPARAM, LPARAM) {
        // The flag is set only after destroy has returned, so seeing it here means that a message
        // arrived too late.
        if (destroyed)
            lateDelivery = true;
        ++delivered;
    });
    std::atomic<int> failed{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (!PostMessage(window, WM_USER, 0, 0))
                    ++failed;
        });
    // Lets posting get going first, so that the destroy lands among the posts.
    while (delivered < 100)
        std::this_thread::yield();
    WindowHandles::destroy(window);
    destroyed = true;
    for (auto& poster : posters)
        poster.join();
    EXPECT_FALSE(lateDelivery);
    // Each of the 4 times 2000 posts must either reach the sink or report failure; none may vanish
    // or count twice.
    EXPECT_EQ(delivered + failed, 8000);
}

TEST(MessageBox, GoesThroughTheInstalledHandler)
{
    std::string shown;
    SetMessageBoxHandler([&](HWND, LPCSTR text, LPCSTR caption, UINT type) {
        shown = std::string(caption) + "|" + text + "|" + std::to_string(type);
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, "text", "HMIKorvoPlcVar", MB_YESNO), IDNO);
    // MB_YESNO has the value 4.
    EXPECT_EQ(shown, "HMIKorvoPlcVar|text|4");
    SetMessageBoxHandler(nullptr);
    // Without a handler the first button answers.
    EXPECT_EQ(MessageBox(nullptr, "to standard error", "Test", MB_OK), IDOK);
    // The icon flag must not disturb the choice: the first of Yes, No and Cancel is Yes.
    EXPECT_EQ(MessageBox(nullptr, "to standard error", "Test", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
}
