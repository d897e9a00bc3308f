/*
 * Runs the non-blocking TCP link against real loopback sockets. Listener supplies a free port and
 * the peer's end of the connection, serviceUntil drives the link's service calls until it connects
 * or drops, and Connected joins both into a ready pair. Tests then act as the peer with plain
 * socket calls and examine what the link reads and reports. System register 0xFF00 shows 1 while
 * connected and 0xFF05 counts the connections that were closed.
 */
#include "plcvar/links/PlcConnectionWiFi_NonBlocking.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using namespace std::chrono_literals;

// A loopback listener on a free port.
class Listener {
public:
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so the system picks a free one; getsockname below
        // finds out which.
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }
    // The next accepted peer, or -1 after a second.
    int accept()
    {
        // Waiting with poll first turns a missing connection into -1 after a second instead of
        // blocking the test for good.
        pollfd watch{fd_, POLLIN, 0};
        if (poll(&watch, 1, 1000) != 1)
            return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void stop()
    {
        close(fd_);
        // Keeps the destructor from closing the number again, which by then may belong to another
        // socket.
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Services the link every 10 ms, as the communication thread does, until it reports want.
bool serviceUntil(PlcConnectionBase& link, bool want, int turns = 200)
{
    // The default of 200 turns gives the link about 2 s.
    for (int i = 0; i < turns; ++i) {
        link.service();
        if (link.isConnected() == want)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct Connected {
    Listener listener;
    PlcConnectionWiFi_NonBlocking link{"127.0.0.1", listener.port()};
    // A test that closes the peer itself must set this back to -1, or the destructor closes the
    // descriptor a second time.
    int peer = -1;

    Connected()
    {
        // The kernel completes the handshake for a listening socket on its own, so the link can
        // report a connection before accept is called.
        EXPECT_TRUE(serviceUntil(link, true));
        peer = listener.accept();
        EXPECT_GE(peer, 0);
    }
    ~Connected()
    {
        if (peer >= 0)
            close(peer);
    }
};
} // namespace

TEST(TcpLink, NobodyListeningNeverConnectsNorCountsDisconnections)
{
    // Taking a port and closing its listener again yields a port on which connections are refused.
    Listener listener;
    const int port = listener.port();
    listener.stop();
    PlcConnectionWiFi_NonBlocking link("127.0.0.1", port);
    EXPECT_FALSE(serviceUntil(link, true, 30));
    EXPECT_EQ(link.readSystemRegister(0xFF00), 0);
    EXPECT_EQ(link.readSystemRegister(0xFF05), 0);
    EXPECT_EQ(link.readByte(), -1);
    EXPECT_FALSE(link.send("x", 1));
}

TEST(TcpLink, ConnectsSendsAndReadsByteAtATime)
{
    Connected c;
    EXPECT_EQ(c.link.readSystemRegister(0xFF00), 1);
    EXPECT_EQ(c.link.readSystemRegister(0x1234), 0);
    EXPECT_EQ(c.link.describe(), "127.0.0.1:" + std::to_string(c.listener.port()));
    EXPECT_EQ(c.link.typeName(), "WiFi");

    const unsigned char request[12] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 2};
    EXPECT_TRUE(c.link.send(request, sizeof request));
    unsigned char got[12];
    // MSG_WAITALL collects all 12 bytes even if they arrive in pieces.
    ASSERT_EQ(recv(c.peer, got, sizeof got, MSG_WAITALL), 12);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 12), std::vector<unsigned char>(request, request + 12));

    // 0xFF must come back as 255, distinct from the -1 that means no byte.
    const unsigned char answer[3] = {0x00, 0xFF, 0x80};
    ASSERT_EQ(::send(c.peer, answer, 3, 0), 3);
    ASSERT_TRUE(c.link.waitForBytes(3, 1000));
    EXPECT_EQ(c.link.bytesWaiting(), 3);
    EXPECT_EQ(c.link.readByte(), 0x00);
    EXPECT_EQ(c.link.readByte(), 0xFF);
    EXPECT_EQ(c.link.readByte(), 0x80);
    EXPECT_EQ(c.link.readByte(), -1);
}

TEST(TcpLink, WaitForBytesEndsOnDeadlineOrPeerClose)
{
    Connected c;
    EXPECT_FALSE(c.link.waitForBytes(1, 50));

    // Two bytes arrive, the third never does: the close ends the wait early.
    std::thread peer([&] {
        std::this_thread::sleep_for(20ms);
        ::send(c.peer, "ab", 2, 0);
        std::this_thread::sleep_for(20ms);
        close(c.peer);
    });
    const auto waited = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.link.waitForBytes(3, 5000));
    // Well below the 5 s deadline, so it was the close that ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - waited, 2s);
    // The thread uses c.peer, so it has to end before the field is changed.
    peer.join();
    c.peer = -1;
    // A wait that fails leaves the bytes that did arrive readable.
    EXPECT_EQ(c.link.readByte(), 'a');
}

TEST(TcpLink, PeerCloseIsNoticedAndTheLinkReconnectsCountingEachClose)
{
    Connected c;
    for (int round = 1; round <= 2; ++round) {
        close(c.peer);
        c.peer = -1;
        ASSERT_TRUE(serviceUntil(c.link, false, 100));
        EXPECT_EQ(c.link.readSystemRegister(0xFF00), 0);
        EXPECT_EQ(c.link.readSystemRegister(0xFF05), round);
        ASSERT_TRUE(serviceUntil(c.link, true));
        // The new connection needs its own peer, which the next round closes.
        c.peer = c.listener.accept();
        ASSERT_GE(c.peer, 0);
    }
}

TEST(TcpLink, RequestResetDisconnectsOnTheNextRead)
{
    Connected c;
    ::send(c.peer, "z", 1, 0);
    ASSERT_TRUE(c.link.waitForBytes(1, 1000));
    c.link.requestReset();
    // The reset takes effect in this call: the waiting z is not handed out and the connection is
    // dropped.
    EXPECT_EQ(c.link.readByte(), -1);
    EXPECT_FALSE(c.link.isConnected());
    EXPECT_EQ(c.link.readSystemRegister(0xFF05), 1);
    char byte;
    // recv returns 0 when the other side has shut the connection down in order.
    EXPECT_EQ(recv(c.peer, &byte, 1, 0), 0) << "peer should see the shutdown";
}

TEST(TcpLink, RequestResetWhileNotConnectedHasNoEffect)
{
    Listener listener;
    PlcConnectionWiFi_NonBlocking link("localhost", listener.port());
    // A reset asked for before the connection exists must not linger and break the first one; the
    // byte below gets through.
    link.requestReset();
    ASSERT_TRUE(serviceUntil(link, true));
    const int peer = listener.accept();
    ::send(peer, "q", 1, 0);
    ASSERT_TRUE(link.waitForBytes(1, 1000));
    EXPECT_EQ(link.readByte(), 'q');
    EXPECT_EQ(link.readSystemRegister(0xFF05), 0);
    close(peer);
}

TEST(TcpLink, DisconnectClosesAndLaterServiceReconnects)
{
    Connected c;
    // Final at once, without a service call: a stopped channel is no longer serviced.
    c.link.disconnect();
    EXPECT_FALSE(c.link.isConnected());
    EXPECT_EQ(c.link.readSystemRegister(0xFF00), 0);
    EXPECT_EQ(c.link.readSystemRegister(0xFF05), 1);
    // Disconnecting a link that is not connected counts nothing.
    c.link.disconnect();
    EXPECT_EQ(c.link.readSystemRegister(0xFF05), 1);
    EXPECT_TRUE(serviceUntil(c.link, true));
}

TEST(TcpLink, PortOutsideTheTcpRangeIsNotTruncatedIntoAnother)
{
    Listener listener;
    // Cut to 16 bits, this number would be the listener's own port, and the link would connect to
    // it.
    PlcConnectionWiFi_NonBlocking link("127.0.0.1", listener.port() + 65536);
    EXPECT_FALSE(serviceUntil(link, true, 20));
    EXPECT_EQ(listener.accept(), -1);
}

TEST(TcpLink, OverlongHostTextIsCut)
{
    const std::string host(400, 'h');
    PlcConnectionWiFi_NonBlocking link(host.c_str(), 502);
    EXPECT_EQ(link.describe(), std::string(255, 'h') + ":502");
}

TEST(TcpLink, ABufferedAnswerIsHandedOutWholeAndInOrderEvenAfterThePeerCloses)
{
    Connected c;
    std::vector<unsigned char> sent(5000);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(::send(c.peer, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
    close(c.peer);
    c.peer = -1;
    ASSERT_TRUE(c.link.waitForBytes(static_cast<int>(sent.size()), 1000));
    // The close must not throw away what was already taken from the socket.
    c.link.service();
    std::vector<unsigned char> got;
    for (int byte; (byte = c.link.readByte()) >= 0;)
        got.push_back(static_cast<unsigned char>(byte));
    EXPECT_EQ(got, sent);
    ASSERT_TRUE(serviceUntil(c.link, false, 50));
    EXPECT_EQ(c.link.readByte(), -1);
}

TEST(TcpLink, AbortEndsAWaitAtOnceAndEveryLaterOne)
{
    Connected c;
    bool result = true;
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] { result = c.link.waitForBytes(1, 5000); });
    // Gives the waiter time to enter its wait, so that abort meets a wait in progress.
    std::this_thread::sleep_for(50ms);
    c.link.abort();
    waiter.join();
    // Read only after the join, so the plain bool needs no lock.
    EXPECT_FALSE(result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ::send(c.peer, "x", 1, 0);
    EXPECT_FALSE(c.link.waitForBytes(1, 1000)) << "an aborted link waits no more";
}

TEST(TcpLink, ATurnHandsOutAndWaitsNoMoreThanItsBudget)
{
    Connected c;
    const int extra = 100;
    // A hundred bytes more than one turn may hand out; they must be left for the second turn, not
    // lost.
    std::vector<unsigned char> flood(PlcConnectionBase::turnByteBudget + extra, 0x55);
    // Sent from a thread of its own because send can block until the link takes bytes from the
    // socket.
    std::thread peer([&] { ::send(c.peer, flood.data(), flood.size(), 0); });
    ASSERT_TRUE(c.link.waitForBytes(1, 1000));
    peer.join();
    std::this_thread::sleep_for(50ms);
    // beginTurn renews the budget, and readByte gives -1 once it is used up even though bytes are
    // still waiting.
    c.link.beginTurn();
    int first = 0;
    while (c.link.readByte() >= 0)
        ++first;
    EXPECT_EQ(first, PlcConnectionBase::turnByteBudget);
    c.link.beginTurn();
    int second = 0;
    while (c.link.readByte() >= 0)
        ++second;
    EXPECT_EQ(second, extra);

    // A peer that trickles small frames would keep a driver's receive loop going for ever; one
    // turn ends it once the turn's wait budget is spent.
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling.load()) {
            ::send(c.peer, "\x03\x00\x00\x04", 4, MSG_NOSIGNAL);
            // Far shorter than the 3 s of a single wait, so the waits keep succeeding and only the
            // turn's budget ends the loop. The 10 s limit stops the test if it does not.
            std::this_thread::sleep_for(300ms);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    c.link.beginTurn();
    while (c.link.waitForBytes(4, 3000) && std::chrono::steady_clock::now() - start < 10s)
        for (int i = 0; i < 4; ++i)
            c.link.readByte();
    const auto took = std::chrono::steady_clock::now() - start;
    trickling.store(false);
    trickle.join();
    EXPECT_GE(took, std::chrono::milliseconds(PlcConnectionBase::turnWaitBudgetMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(PlcConnectionBase::turnWaitBudgetMs + 500));
}

TEST(TcpLink, AnUnknownHostNameNeverHoldsTheServiceCall)
{
    // Names under .invalid are reserved and do not resolve.
    PlcConnectionWiFi_NonBlocking link("plc.invalid", 502);
    // Each call is timed by itself, so one slow call can not hide among the quick ones.
    for (int i = 0; i < 100; ++i) {
        const auto start = std::chrono::steady_clock::now();
        link.service();
        // A blocking lookup would take seconds; this leaves room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(link.isConnected());
}

TEST(TcpLink, ARefusedPortIsRetriedWithPausesOfAtMostASecond)
{
    // Bound but not listening: every connect is refused until listen is called.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    PlcConnectionWiFi_NonBlocking link("127.0.0.1", ntohs(address.sin_port));
    // About 3 s of refusals let the pauses between attempts grow before the port opens.
    EXPECT_FALSE(serviceUntil(link, true, 300));

    ASSERT_EQ(listen(fd, 4), 0);
    const auto up = std::chrono::steady_clock::now();
    EXPECT_TRUE(serviceUntil(link, true, 300));
    // At worst a full pause has just begun when listening starts, so the link may need
    // maxBackoffMs, plus 200 ms for the connection itself.
    EXPECT_LT(std::chrono::steady_clock::now() - up,
              std::chrono::milliseconds(PlcConnectionWiFi_NonBlocking::maxBackoffMs + 200));
    // Refused attempts are not disconnections and leave the counter at 0.
    EXPECT_EQ(link.readSystemRegister(0xFF05), 0);
    close(fd);
}
