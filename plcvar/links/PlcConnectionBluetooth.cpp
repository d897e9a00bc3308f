#include "plcvar/links/PlcConnectionBluetooth.h"

#include "plcvar/links/SocketError.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The RFCOMM channel to try when the SDP lookup yields none.
constexpr int fallbackChannel = 1;
}

PlcConnectionBluetooth::PlcConnectionBluetooth(const char* mac, bool)
    : text_(mac != nullptr ? mac : "")
{
    addressValid_ = parseAddress(text_.c_str(), address_);
}

PlcConnectionBluetooth::~PlcConnectionBluetooth()
{
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
    closeSocket();
}

bool PlcConnectionBluetooth::parseAddress(const char* text, std::uint8_t (&address)[6])
{
    unsigned value[6];
    char rest;
    // The trailing %c catches extra text: with one more character sscanf returns 7 instead of 6
    // and the address is refused.
    if (text == nullptr
        || std::sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x%c", &value[0], &value[1], &value[2],
                       &value[3], &value[4], &value[5], &rest) != 6)
        return false;
    // Stored reversed, as bdaddr_t expects: 00:11:22:33:44:55 becomes 55 44 33 22 11 00.
    for (int i = 0; i < 6; ++i)
        address[5 - i] = static_cast<std::uint8_t>(value[i]);
    return true;
}

bool PlcConnectionBluetooth::isConnected()
{
    return connected_;
}

void PlcConnectionBluetooth::abort()
{
    abort_ = true;
    // Closing the descriptor from this thread would not wake the connect; the event does, and
    // the communication thread closes the socket itself.
    signalAbort();
}

void PlcConnectionBluetooth::disconnect()
{
    // Only a connection that existed counts; the engine calls this every turn while stopped.
    if (connected_)
        ++disconnections_;
    closeSocket();
}

// Leaves the disconnection counter alone, so a failed connect attempt is not counted. The buffer
// is emptied too, or bytes of the old connection would be read as the start of the next one.
void PlcConnectionBluetooth::closeSocket()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    connected_ = false;
    socketExists_ = false;
    dropReceived();
}

std::string PlcConnectionBluetooth::describe()
{
    return text_;
}

std::string PlcConnectionBluetooth::typeName()
{
    return "Bluetooth SPP";
}

void PlcConnectionBluetooth::service()
{
    if (connected_) {
        // A peer that hung up is gone once what it sent before has been handed out.
        if (hangUpSeen() && !peerClosed())
            refill();
        if (peerClosed() && !hasBufferedBytes())
            disconnect();
        return;
    }
    if (socketExists_) {
        connectSocket();
        return;
    }
    // Kernels without Bluetooth refuse this (EAFNOSUPPORT); the next turn simply tries again.
    fd_ = socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
    socketExists_ = fd_ >= 0;
}

void PlcConnectionBluetooth::connectSocket()
{
    if (!addressValid_ || abort_) {
        closeSocket();
        return;
    }
    sockaddr_rc target{};
    target.rc_family = AF_BLUETOOTH;
    for (int i = 0; i < 6; ++i)
        target.rc_bdaddr.b[i] = address_[i];
    target.rc_channel = static_cast<std::uint8_t>(lookupChannel());
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    bool done = connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
    if (!done) {
        const int error = SocketError::fromErrno(errno);
        done = error == SocketError::alreadyConnected || (error == SocketError::wouldBlock && waitConnected(fd_));
    }
    if (done) {
        connectionStarted();
        connected_ = true;
    }
    else
        closeSocket(); // a failed RFCOMM socket cannot connect again; the next turns make a new one
}

bool PlcConnectionBluetooth::waitConnected(int fd)
{
    pollfd watch[2] = {{fd, POLLOUT, 0}, {abortHandle(), POLLIN, 0}};
    for (;;) {
        // There is no time limit here; the wait lasts until the connect has an outcome or abort is
        // signalled.
        const int ready = poll(watch, abortHandle() >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || watch[1].revents != 0)
            return false;
        // A socket also turns writable when its connect fails, so only SO_ERROR tells success (0)
        // from failure.
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        return error == 0;
    }
}

// Asks the remote device's SDP server for its serial port records and reads an RFCOMM channel from
// them. A failure on the way gives fallbackChannel, so the caller has a channel to try in either
// case.
int PlcConnectionBluetooth::lookupChannel()
{
    bdaddr_t local{};
    bdaddr_t remote{};
    for (int i = 0; i < 6; ++i)
        remote.b[i] = address_[i];
    // Connected without blocking so that abort can release the wait, as for the link's own connect.
    sdp_session_t* session = sdp_connect(&local, &remote, SDP_NON_BLOCKING);
    if (session == nullptr)
        return fallbackChannel;
    if (!waitConnected(sdp_get_socket(session))) {
        sdp_close(session);
        return fallbackChannel;
    }
    uuid_t serialPort;
    sdp_uuid16_create(&serialPort, SERIAL_PORT_SVCLASS_ID);
    // The upper 16 bits are the first attribute id and the lower 16 the last, so 0x0000FFFF asks
    // for all attributes.
    std::uint32_t range = 0x0000FFFF;
    sdp_list_t* search = sdp_list_append(nullptr, &serialPort);
    sdp_list_t* attributes = sdp_list_append(nullptr, &range);
    sdp_list_t* records = nullptr;
    int channel = fallbackChannel;
    if (sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
        for (sdp_list_t* r = records; r != nullptr && channel == fallbackChannel; r = r->next) {
            auto* record = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocols = nullptr;
            if (sdp_get_access_protos(record, &protocols) == 0) {
                const int found = sdp_get_proto_port(protocols, RFCOMM_UUID);
                if (found > 0)
                    channel = found;
                // Each entry of protocols is itself a list, so the inner lists are freed before
                // the outer one.
                for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
                    sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
                sdp_list_free(protocols, nullptr);
            }
            sdp_record_free(record);
        }
        sdp_list_free(records, nullptr);
    }
    sdp_list_free(search, nullptr);
    sdp_list_free(attributes, nullptr);
    sdp_close(session);
    return channel;
}

void PlcConnectionBluetooth::requestReset()
{
    if (connected_)
        resetOnNextRead();
}

int PlcConnectionBluetooth::readByte()
{
    return resetInstead() ? -1 : takeWaitingByte();
}

int PlcConnectionBluetooth::readBytes(std::uint8_t* out, int max)
{
    return resetInstead() ? 0 : takeWaitingBytes(out, max);
}

int PlcConnectionBluetooth::eventHandle() const
{
    return connected_ ? fd_ : -1;
}

short PlcConnectionBluetooth::eventMask(bool answerAwaited) const
{
    if (!connected_ || peerClosed())
        return 0;
    return static_cast<short>(POLLRDHUP | (answerAwaited ? POLLIN : 0));
}

PlcConnectionBase::Clock::time_point PlcConnectionBluetooth::nextServiceTime()
{
    // Not connected, it tries again as often as a turn used to come; connected, only the peer's
    // close brings work.
    if (!connected_)
        return Clock::now() + std::chrono::milliseconds(10);
    return peerClosed() ? Clock::now() : Clock::time_point::max();
}

int PlcConnectionBluetooth::readSystemRegister(int index)
{
    return systemRegister(index, connected_, disconnections_);
}

bool PlcConnectionBluetooth::send(const void* bytes, int length)
{
    return sendWhole(fd_, bytes, length);
}

int PlcConnectionBluetooth::waitHandle() const
{
    // fd_ exists before the connect completes; -1 until then keeps the base class from reading or
    // waiting on it.
    return connected_ ? fd_ : -1;
}
