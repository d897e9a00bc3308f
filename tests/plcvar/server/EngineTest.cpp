// The channel's threads end to end: a real TCP link to a loopback listener and the test driver
// behind every protocol code. Every rebuild takes the supervisor's 1 s pause, so these are slow.
#include "LoopbackListener.h"
#include "TestDriver.h"

#include "plcvar/server/CDatabaseServer.h"
#include "plcvar/server/CommParam.h"
#include "plcvar/server/PlcProtocolDriverFactory.h"

#include "platform/WindowHandles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The condition is tested before the time, so one that already holds succeeds even with a time-out
// of 0. It runs on the calling thread about every 5 ms, and the wait can exceed the time-out by
// one such step.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto start = Clock::now();
    while (!condition()) {
        if (millisecondsSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The arguments of checkConnection_2023q1 that the tests vary.
struct Settings {
    int link = PLC_LINK_TCPIP;
    std::string host = "127.0.0.1";
    // SetUp fills in the listener's port.
    int port = 0;
    int protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    int slaveID = 1;
    BYTE keepConnection = 0;
    BYTE lifeBit = 0;
    std::string lifeBitAddress = "20";
    int pollInterval = 100;
};

// Every test gets a server whose driver factory and window are replaced by recorders. The slave
// number serves as a label: the factory notes it at each build, so a test can tell which set of
// settings was really built and how often.
class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the server exists, so that no channel is ever built with another
        // driver. The channel's threads may call it while a test reads the list, hence the lock.
        PlcProtocolDriverFactory::setCreator([this](const CommParam& params) {
            {
                std::lock_guard<std::mutex> guard(lock);
                builtSlaves.push_back(params.slaveID);
            }
            // A set without a protocol yields no driver, but it has already been noted as a build,
            // so rebuild() works for it too.
            if (params.protocol == PLC_PROTOCOL_NONE)
                return std::unique_ptr<PlcProtocolDriverBase>();
            auto driver = std::make_unique<TestDriver>();
            // The flag is copied at build time. Changing the fixture's member affects the next
            // driver only; a running one has to be changed through its own flag.
            driver->answering.store(answering);
            return std::unique_ptr<PlcProtocolDriverBase>(std::move(driver));
        });
        window = WindowHandles::create([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
            std::lock_guard<std::mutex> guard(lock);
            notices.push_back({message, wParam, lParam});
        });
        ASSERT_EQ(CDatabaseServer::create(nullptr, IID_IDatabaseServer,
                                          reinterpret_cast<void**>(&server)),
                  S_OK);
        server->createDB();
        settings.port = listener.port();
    }

    void TearDown() override
    {
        // The shutdown comes first because the window and the creator both capture this fixture
        // and may be used as long as the channel's threads run. Some tests have already shut the
        // server down, so a repeated call has to be accepted.
        server->finalShutDown();
        server->Release();
        WindowHandles::destroy(window);
        PlcProtocolDriverFactory::setCreator({});
    }

    void apply(const Settings& s, int channel = 2, HWND target = nullptr)
    {
        // The interface takes non-const character pointers, so the constant settings are copied
        // into local strings.
        std::string host = s.host;
        std::string lifeBitAddress = s.lifeBitAddress;
        server->checkConnection_2023q1(s.link, host.data(), s.port, nullptr, 0, s.keepConnection,
                                       s.protocol, s.slaveID, 0, s.lifeBit, lifeBitAddress.data(),
                                       0, 0, s.pollInterval, 0, 0, 0xFFFF, nullptr, nullptr,
                                       channel, target);
    }

    bool switching()
    {
        // The start value makes a call that stores nothing look like switching, so a wait for the
        // end of switching can not pass by accident.
        BYTE result = 0xFF;
        server->isSwitchingPLC(&result);
        return result != 0;
    }

    bool connected()
    {
        // A read that stores nothing leaves 0 and counts as not connected.
        INT value = 0;
        server->readRegister(PLC_AREA_SYSTEM, 0, 0xFF00, 0, &value);
        return value == 1;
    }

    // Set up and the link connected (the driver answers as soon as its link is up).
    void applyAndWaitForConnection(const Settings& s, HWND target = nullptr)
    {
        apply(s, 2, target);
        // Both conditions are needed: before the request is taken up the channel may not be
        // switching yet, and it is not connected either. A failed assertion here leaves only this
        // helper, and the test itself goes on.
        ASSERT_TRUE(waitUntil([&] { return !switching() && connected(); }, 5000));
    }

    // Applies a differing set and waits until the channel is built from it (a first set-up is
    // over before a test could see it switching).
    void rebuild(const Settings& s)
    {
        // The number of builds is taken before the request, so one more build proves that the new
        // set was taken up. With settings equal to the current ones nothing is built and the wait
        // fails after 3 s.
        const std::size_t before = built().size();
        apply(s);
        ASSERT_TRUE(waitUntil([&] { return built().size() > before; }, 3000));
        ASSERT_TRUE(waitUntil([&] { return !switching(); }, 5000));
    }

    std::vector<int> built()
    {
        std::lock_guard<std::mutex> guard(lock);
        // A copy is returned so that the caller can compare it without holding the lock.
        return builtSlaves;
    }

    struct Notice {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Notice> received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return notices;
    }

    std::string lastError()
    {
        // The start text shows up in a comparison if the call leaves the buffer alone, so an
        // expected empty text must really have been written.
        char text[256] = "untouched";
        server->getLastErrorForWrite(text, sizeof text);
        return text;
    }

    bool write16(int address, int value)
    {
        // Neither 0 nor 1, so an untouched result counts as a failed write.
        BYTE result = 0xFF;
        server->writeInt16(PLC_AREA_REGISTER, 0, address, value, 0, &result);
        return result == 1;
    }

    LoopbackListener listener;
    IDatabaseServer* server = nullptr;
    HWND window = nullptr;
    Settings settings;
    bool answering = true;
    // Guards builtSlaves and notices, which the factory and the window callback fill.
    std::mutex lock;
    std::vector<int> builtSlaves;
    std::vector<Notice> notices;
};

TEST_F(Engine, rebuildsOnADifferingSetOnlyAndPostsTheNoticeOncePerRecordedWindow)
{
    applyAndWaitForConnection(settings, window);
    ASSERT_TRUE(waitUntil([&] { return received().size() == 1; }, 1000));
    EXPECT_EQ(received()[0].message, WM_USER + 411u);
    EXPECT_EQ(received()[0].wParam, 2u);
    EXPECT_EQ(received()[0].lParam, 0);
    CHAR ready = 0;
    server->isReadyToRegisterPolling(&ready);
    EXPECT_EQ(ready, 1);
    // Starting the polling closes registration again, so the ready flag drops back to 0 until the
    // next notice.
    server->pollStart();
    server->isReadyToRegisterPolling(&ready);
    EXPECT_EQ(ready, 0);

    struct Change {
        const char* what;
        std::function<void(Settings&)> apply;
    };
    const Change unchanged[] = {
        {"the same set", [](Settings&) {}},
        {"poll interval", [](Settings& s) { s.pollInterval = 999; }},
        {"keep connection", [](Settings& s) { s.keepConnection = 1; }},
        {"life-bit address letter case", [](Settings& s) { s.lifeBitAddress = "1A"; }},
    };
    // Changing the address from 20 to 1a is a real difference and causes the second build. The
    // lower-case letter is chosen so that the last case above differs from it in letter case only.
    settings.lifeBitAddress = "1a";
    apply(settings, 2, window);
    ASSERT_TRUE(waitUntil([&] { return switching(); }, 1000));
    ASSERT_TRUE(waitUntil([&] { return !switching() && connected(); }, 5000));
    ASSERT_EQ(built().size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return received().size() == 2; }, 1000));
    const std::size_t noticesBefore = received().size();

    for (const Change& change : unchanged) {
        Settings s = settings;
        change.apply(s);
        // Channel number 5 tells these notices from the earlier ones with 2. The number travels in
        // wParam and does not by itself cause a rebuild.
        apply(s, 5, window);
        // That nothing happens can only be shown by waiting: 300 ms give the supervisor time to
        // begin a rebuild it should not begin.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(switching()) << change.what;
        EXPECT_EQ(built().size(), 2u) << change.what;
    }
    // Each equal call recorded the window again, so each posted a notice of its own.
    ASSERT_TRUE(waitUntil([&] { return received().size() >= noticesBefore + 4; }, 1000));
    EXPECT_EQ(received().back().wParam, 5u);
    // A second wait catches a notice that comes twice for the same call.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(received().size(), noticesBefore + 4);

    // A window that has gone away: the post fails quietly and the channel runs on.
    server->pollStart();
    const HWND gone = WindowHandles::create([](HWND, UINT, WPARAM, LPARAM) {});
    WindowHandles::destroy(gone);
    apply(settings, 2, gone);
    // The comma expression first lets the call refresh the flag and then yields the comparison.
    ASSERT_TRUE(waitUntil([&] { return server->isReadyToRegisterPolling(&ready), ready == 1; }, 1000));
    EXPECT_EQ(received().size(), noticesBefore + 4);
    EXPECT_TRUE(connected());
}

TEST_F(Engine, twoQuickReconfigurationsBuildOnceWithTheSecondSet)
{
    // The first set-up has nothing to tear down and is built without the pause.
    settings.slaveID = 6;
    const auto start = Clock::now();
    applyAndWaitForConnection(settings);
    EXPECT_LT(millisecondsSince(start), 900) << "no 1 s pause before the first set-up";

    // A second request during the pause after a teardown tears down again before building once.
    settings.slaveID = 7;
    apply(settings);
    // After 300 ms the channel is still within the 1 s pause that follows the teardown for slave
    // 7, so the second request arrives before anything was built.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    settings.slaveID = 8;
    apply(settings);
    ASSERT_TRUE(waitUntil([&] { return switching(); }, 1000));
    ASSERT_TRUE(waitUntil([&] { return !switching() && connected(); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Slave 7 is missing because its settings were replaced during the pause; the wait before this
    // would have shown a late extra build.
    EXPECT_EQ(built(), (std::vector<int>{6, 8}));
}

TEST_F(Engine, aMaskOfZeroTurnsTheChannelBackIntoTheDefaults)
{
    applyAndWaitForConnection(settings);
    std::string host = settings.host;
    std::string empty;
    // The arguments are otherwise a usable set, but the mask is 0 where apply() passes 0xFFFF.
    // That alone makes the channel drop its link, although the listener still accepts connections.
    server->checkConnection_2023q1(PLC_LINK_TCPIP, host.data(), settings.port, nullptr, 0, 0,
                                   PLC_PROTOCOL_MODBUS_TCP_CLASS0, 1, 0, 0, empty.data(), 0, 0, 0,
                                   0, 0, 0, nullptr, nullptr, 0, nullptr);
    ASSERT_TRUE(waitUntil([&] { return switching(); }, 1000));
    ASSERT_TRUE(waitUntil([&] { return !switching(); }, 5000));
    EXPECT_FALSE(connected());
    EXPECT_EQ(built().size(), 2u);
    EXPECT_FALSE(write16(1, 1));
    // This text differs from "Not connected", which a configured link gives when nobody listens at
    // the other end.
    EXPECT_EQ(lastError(), "No connection");
}

TEST_F(Engine, finalShutDownOfAChannelNeverSetUpTakesOneTurnAndAPause)
{
    const auto start = Clock::now();
    server->finalShutDown();
    const long long took = millisecondsSince(start);
    // The lower bound shows that the call really waits for the pause; the upper one shows that it
    // does not wait for a link that was never set up.
    EXPECT_GE(took, 100);
    EXPECT_LT(took, 700);
}

TEST_F(Engine, shutdownInTwoStepsEndsTheThreadsBeforeTheLastCall)
{
    applyAndWaitForConnection(settings);
    auto start = Clock::now();
    // The request only signals and returns at once; the waiting is done in the second call. The
    // clock is not restarted between them, so the 3000 ms cover both.
    server->requestFinalShutdownComm();
    EXPECT_LT(millisecondsSince(start), 50);
    server->completeFinalShutdownComm();
    // Teardown waits for what it needs (writers gone, threads ended), not for fixed pauses.
    EXPECT_LT(millisecondsSince(start), 3000);

    start = Clock::now();
    server->finalShutDown();
    // The threads have already ended, so the last call has little left to wait for.
    EXPECT_LT(millisecondsSince(start), 500);
}

TEST_F(Engine, lifeBitWordIsWrittenOnlyAfterStartAndCountsItsBits)
{
    settings.lifeBit = 1;
    applyAndWaitForConnection(settings);
    INT lifeBitRegister = -1;
    server->readRegister(PLC_AREA_SYSTEM, 0, 0xFC03, 0, &lifeBitRegister);
    EXPECT_EQ(lifeBitRegister, 1) << "octal 20 is bit address 16, register 1";

    // Long enough for two life-bit periods, so an empty list means that the life bit is held back
    // and not merely late.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    TestDriver* driver = TestDriver::latest();
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->lifeBitWords().empty()) << "no life bit before start";
    INT ticks = 0;
    server->readRegister(PLC_AREA_SYSTEM, 0, 0xFF02, 0, &ticks);
    EXPECT_GE(ticks, 1) << "the link-tick counter runs without start";

    server->start();
    ASSERT_TRUE(waitUntil([&] { return driver->lifeBitWords().size() >= 3; }, 5000));
    const auto words = driver->lifeBitWords();
    EXPECT_EQ(words[0].first, 16);
    // Bit 0 is 0 in the first word and 1 in all later ones, which lets the receiver recognise a
    // start. Bit 1 stays 0 and bit 2 changes each time: looking at these three bits alone, a first
    // word of 0 is followed by 5, 1 and 5.
    EXPECT_EQ(words[0].second & 1, 0) << "bit 0 is clear in the first word after start";
    for (std::size_t i = 1; i < words.size(); ++i) {
        EXPECT_EQ(words[i].second & 1, 1);
        EXPECT_EQ(words[i].second & 2, 0);
        EXPECT_NE(words[i].second & 4, words[i - 1].second & 4) << "bit 2 alternates";
    }

    server->stop();
    ASSERT_TRUE(waitUntil([&] { return !connected(); }, 1000)) << "stop disconnects the link";
    const std::size_t afterStop = driver->lifeBitWords().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // One more word is tolerated because it may have been under way when the link was closed.
    EXPECT_LE(driver->lifeBitWords().size(), afterStop + 1);

    // Stop and start keep the same driver and its list, so this size is the index of the first
    // word written after the restart.
    const std::size_t beforeRestart = driver->lifeBitWords().size();
    server->start();
    ASSERT_TRUE(waitUntil([&] { return driver->lifeBitWords().size() > beforeRestart; }, 5000));
    EXPECT_EQ(driver->lifeBitWords()[beforeRestart].second & 1, 0)
        << "the first word after start has bit 0 clear again";
}

TEST_F(Engine, writesQueueOnTheDriversLockAndAreCarriedOut)
{
    applyAndWaitForConnection(settings);
    TestDriver* driver = TestDriver::latest();
    ASSERT_NE(driver, nullptr);
    // A write is stretched over 20 turns so that the first is still running when the second
    // arrives.
    driver->writeTurns.store(20);

    bool first = false;
    const auto start = Clock::now();
    std::thread other([&] { first = write16(10, 111); });
    // The head start fixes the order: the other thread holds the driver's lock before this one
    // asks for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool second = write16(11, 222);
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_GE(millisecondsSince(start), 300) << "the second write waited for the first";
    const auto writes = driver->writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (std::pair<int, int>{10, 111}));
    EXPECT_EQ(writes[1], (std::pair<int, int>{11, 222}));
    INT completed = 0;
    server->readRegister(PLC_AREA_REGISTER, 0, 0xFC20, 0, &completed);
    EXPECT_EQ(completed, 2);
}

TEST_F(Engine, aWriteInProgressFailsWhenTheChannelShutsDown)
{
    applyAndWaitForConnection(settings);
    TestDriver* driver = TestDriver::latest();
    ASSERT_NE(driver, nullptr);
    // The driver leaves the write pending, so only the shutdown can end it.
    driver->serveWrites.store(false);

    bool result = true;
    std::string error;
    std::thread writer([&] {
        result = write16(10, 1);
        // The text is fetched by the writing thread straight after its own write.
        error = lastError();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server->requestFinalShutdownComm();
    // The join comes before the completing call, so the request alone has to release the waiting
    // writer.
    writer.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, "The variable area Registers can not be written to during shutdown of the "
                     "driver.");
    server->completeFinalShutdownComm();
}

TEST_F(Engine, writePrecheckNamesTheFirstMissingPiece)
{
    struct Case {
        const char* what;
        std::function<void(Settings&)> apply;
        bool driverAnswers;
        const char* message;
    };
    const Case cases[] = {
        {"nobody listens", [](Settings& s) { s.port = LoopbackListener::unusedPort(); }, true,
         "Not connected"},
        {"no protocol", [](Settings& s) { s.protocol = PLC_PROTOCOL_NONE; }, true,
         "No protocol driver"},
        {"driver silent", [](Settings&) {}, false, "Protocol driver not connected"},
    };
    for (const Case& c : cases) {
        Settings s = settings;
        // The build count grows with each pass and gives the slaves 10, 11 and 12. An equal set
        // would not be rebuilt, and rebuild() would time out.
        s.slaveID = static_cast<int>(built().size()) + 10; // every case differs from the last
        c.apply(s);
        // Must be set before the rebuild, because the factory copies it into the new driver.
        answering = c.driverAnswers;
        rebuild(s);
        // Gives the link time to come up where somebody listens. Without it the later cases could
        // still fail with "Not connected" and hide the piece they are about.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(write16(1, 1)) << c.what;
        EXPECT_EQ(lastError(), c.message) << c.what;
    }
}

TEST_F(Engine, lifeBitSwitchedOnAtRunTimeTakesItsAddressThenOrWritesNothing)
{
    struct Case {
        const char* address;
        int bitAddress; // -1: nothing may be written
    };
    // Octal 20 is bit address 16, while 8 is not an octal digit, so the second text has no address
    // at all.
    for (const Case& c : {Case{"20", 16}, Case{"8x", -1}}) {
        Settings s = settings;
        s.slaveID = static_cast<int>(built().size()) + 20;
        s.lifeBit = 0;
        s.lifeBitAddress = c.address;
        rebuild(s);
        ASSERT_TRUE(waitUntil([&] { return connected(); }, 5000)) << c.address;
        server->start();
        TestDriver* driver = TestDriver::latest();
        ASSERT_NE(driver, nullptr);

        // The write succeeds in both cases; a bad address is reported only through the error text.
        EXPECT_TRUE(write16(0xFC02, 1)) << "the switch itself is taken";
        const std::string error = lastError();
        if (c.bitAddress < 0)
            EXPECT_NE(error.find("not an octal bit address"), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        // Two life-bit periods fit into this time, so a list that is still empty shows that
        // nothing is being sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        const auto words = driver->lifeBitWords();
        if (c.bitAddress < 0) {
            EXPECT_TRUE(words.empty()) << "address 0 is real PLC data, not a life bit";
        } else {
            ASSERT_FALSE(words.empty());
            for (const auto& word : words)
                EXPECT_EQ(word.first, c.bitAddress);
        }
        write16(0xFC02, 0);
    }
}

TEST_F(Engine, errorTextsBelongToTheWriteThatProducedThem)
{
    settings.lifeBit = 1;
    applyAndWaitForConnection(settings);
    TestDriver* driver = TestDriver::latest();
    ASSERT_NE(driver, nullptr);
    // The life bit now goes through the ordinary write, so its failures leave an error text that
    // could be mixed up with a client's.
    driver->lifeBitThroughWrite.store(true);
    driver->failWrites.store(true);
    server->start();
    // The life bit (register 1) fails with a text of its own.
    ASSERT_TRUE(waitUntil([&] { return !driver->writes().empty(); }, 3000));

    // The driver refuses register 10 without giving a text. The life bit has failed just before
    // with one of its own, and that must not appear here.
    EXPECT_FALSE(write16(10, 5));
    EXPECT_EQ(lastError(), "") << "a failure without a text shows none of another's";
    EXPECT_FALSE(write16(1, 5));
    EXPECT_EQ(lastError(), "Refused register 1") << "a client write keeps its own text";

    // A precheck text is not handed out after a later write that went through.
    driver->failWrites.store(false);
    driver->answering.store(false);
    // The channel needs a moment to notice that the driver went silent, so the write is repeated
    // until it is refused. The resulting text is deliberately not fetched.
    ASSERT_TRUE(waitUntil([&] { return !write16(10, 1); }, 1000));
    driver->answering.store(true);
    ASSERT_TRUE(waitUntil([&] { return write16(10, 2); }, 1000));
    // The precheck text was still waiting to be fetched; the successful write has to have cleared
    // it.
    EXPECT_EQ(lastError(), "");
}

} // namespace
