// The Modbus drivers against peers that misbehave on purpose: exceptions after good answers,
// gateways that answer with transaction 0 and unit 0, stalls, half frames, floods, answers one
// byte at a time, and bit writes whose register the cache holds wrongly.
#include "ModbusScriptedPeer.h"
#include "PlcServerChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
using Bytes = ModbusScriptedPeer::Bytes;
using Framing = ModbusScriptedPeer::Framing;
constexpr int regs = PLC_AREA_DEFAULT;
// One of the driver's own registers, read through the same call as PLC data. The exception test
// expects it to rise above 0 once polls are refused.
constexpr int failedTransactions = 0xFC50;

// Index of the function code. An MBAP header takes seven bytes (transaction, protocol and length
// of two bytes each, then the unit), while an RTU frame starts with the unit byte alone.
std::size_t pduAt(Framing framing) { return framing == Framing::mbap ? 7 : 1; }

// Registers read as 1000 + address unless told otherwise; writes are echoed.
Bytes answerFor(const Bytes& request, Framing framing, int fixedValue = -1) {
    // Decides the shape of the answer: functions 3 and 4 return register values, and any other
    // function is treated as a write.
    const int function = request[pduAt(framing)];
    Bytes pdu;
    if (function == 3 || function == 4) {
        const int first = ModbusScriptedPeer::requestedAddress(request, framing);
        std::vector<int> values;
        // With fixedValue at -1 a read of two registers from 12 gives 1012 and 1013. A fixedValue
        // of 0 or more fills all the registers of the answer instead, so 0 can be a fixed value
        // too.
        for (int i = 0; i < ModbusScriptedPeer::requestedQuantity(request, framing); ++i)
            values.push_back(fixedValue >= 0 ? fixedValue : 1000 + first + i);
        pdu = ModbusScriptedPeer::registersPdu(function, values);
    } else {
        // The echo is the first five PDU bytes: function, address, then the quantity for function
        // 16 or the value for function 6. The byte count and data of a function 16 request must
        // not be echoed. The request has to hold at least these five bytes.
        pdu.assign(request.begin() + static_cast<long>(pduAt(framing)),
                   request.begin() + static_cast<long>(pduAt(framing)) + 5);
    }
    return framing == Framing::mbap ? ModbusScriptedPeer::mbapAnswer(request, pdu)
                                    : ModbusScriptedPeer::rtuAnswer(request[0], pdu);
}

Bytes exceptionFor(const Bytes& request, Framing framing, int code) {
    // An exception PDU is two bytes: the function with its top bit set, then the code. A refused
    // read with function 3 and code 4 gives 0x83, 0x04.
    const Bytes pdu = {static_cast<std::uint8_t>(request[pduAt(framing)] | 0x80),
                       static_cast<std::uint8_t>(code)};
    return framing == Framing::mbap ? ModbusScriptedPeer::mbapAnswer(request, pdu)
                                    : ModbusScriptedPeer::rtuAnswer(request[0], pdu);
}

PlcServerChannel::Options options(const ModbusScriptedPeer& peer, int protocol) {
    PlcServerChannel::Options o;
    // Protocol and port are set here and the other options keep their defaults. The protocol must
    // suit the framing the peer was built with, or the two sides cannot read each other's frames.
    o.protocol = protocol;
    o.port = peer.port();
    return o;
}

// One row per framing, so that a test can run the same steps over both drivers. The code picks the
// driver and the framing picks how the peer builds its answers, so the two must agree.
struct Protocol {
    const char* name;
    int code;
    Framing framing;
};
const Protocol protocols[] = {
    {"TCP", PLC_PROTOCOL_MODBUS_TCP_CLASS1, Framing::mbap},
    {"RTU", PLC_PROTOCOL_MODBUS_RTU_CLASS1, Framing::rtu},
};
}  // namespace

// Flips the peer from good answers to exception 4 and back. The value has to turn invalid and
// recover on the same connection, because an exception is a complete answer and no reason to drop
// the link.
TEST(ModbusFault, ExceptionAfterGoodAnswersMakesTheValuesInvalidWithoutAReset) {
    for (const Protocol& p : protocols) {
        // Atomic because the script reads it while the test body changes it. It is declared before
        // the peer so that it outlives the script that refers to it.
        std::atomic<bool> refuse{false};
        ModbusScriptedPeer peer(p.framing, [&](const Bytes& r) {
            return std::vector<Bytes>{refuse.load() ? exceptionFor(r, p.framing, 4) : answerFor(r, p.framing)};
        });
        PlcServerChannel channel(options(peer, p.code));
        ASSERT_TRUE(channel.ready()) << p.name;
        channel->pollAddIntegerVariable(regs, 0, 12, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 12); })) << p.name;
        EXPECT_EQ(channel.readRegister(regs, 0, 12), 1012) << p.name;

        refuse = true;
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !channel.validInt16(regs, 0, 12); })) << p.name;
        // Waited for separately, so that the test does not depend on whether the count rises
        // before or after the value turns invalid.
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(regs, 0, failedTransactions) > 0; }))
            << p.name;
        // This register holds the code of the exception, here the 4 that the script passes to
        // exceptionFor.
        EXPECT_EQ(channel.readRegister(regs, 0, 0xFC18), 4) << p.name;
        EXPECT_EQ(peer.connections(), 1) << p.name;

        refuse = false;
        EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 12); })) << p.name;
    }
}

TEST(ModbusFault, GatewayAnsweringWithTransactionZeroAndUnitZeroIsRead) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) {
        Bytes answer = answerFor(r, Framing::mbap);
        // Bytes 0 and 1 are the transaction id and byte 6 is the unit. Length and PDU stay right,
        // so the header fields are all that differ from a normal answer.
        answer[0] = answer[1] = 0;
        answer[6] = 0;
        return std::vector<Bytes>{answer};
    });
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(regs, 0, 3, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 3); }));
    EXPECT_EQ(channel.readRegister(regs, 0, 3), 1003);
    EXPECT_TRUE(channel.writeInt16(regs, 0, 3, 7));
    // The total includes the reads before the write and the write itself, so polling must go on
    // under the odd header. A link reset along the way would show as a second connection.
    ASSERT_TRUE(peer.waitForRequests(6));
    EXPECT_EQ(peer.connections(), 1);
}

TEST(ModbusFault, AnswerOfAnotherTransactionOrProtocolIsDropped) {
    // Each request first gets an answer that is not its own, then its own.
    for (int field : {1, 2}) {
        ModbusScriptedPeer peer(Framing::mbap, [field](const Bytes& r) {
            // The value 4444 marks the foreign answer: a driver that took it would deliver 4444
            // for register 9 instead of 1009.
            Bytes foreign = answerFor(r, Framing::mbap, 4444);
            // One flipped bit is enough: a transaction low byte of 1 becomes 0x41, and protocol 0
            // becomes 0x4000.
            foreign[field] ^= 0x40;  // transaction low byte, or protocol high byte
            // The foreign answer goes first, so the driver has to pass over it to reach its own.
            return std::vector<Bytes>{foreign, answerFor(r, Framing::mbap)};
        });
        PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
        ASSERT_TRUE(channel.ready());
        channel->pollAddIntegerVariable(regs, 0, 9, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 9); }));
        // Several pairs of answers have gone out by then, so a foreign answer left in the stream
        // would have had the chance to spoil a later poll.
        ASSERT_TRUE(peer.waitForRequests(4));
        EXPECT_EQ(channel.readRegister(regs, 0, 9), 1009) << "field " << field;
    }
}

TEST(ModbusFault, BitWriteReadsTheRegisterInsideTheWrite) {
    // The PLC holds 1256 in register 40, which is never polled: the cache would say 0.
    for (const Protocol& p : protocols) {
        // 1256 is 0x4E8, with bit 0 clear and bit 3 set, so both bit writes below change the
        // register. A driver that took the cached 0 as its base would send 1 for the first write.
        std::atomic<int> held{1256};
        ModbusScriptedPeer peer(p.framing, [&](const Bytes& r) {
            const int function = r[pduAt(p.framing)];
            // In a function 16 PDU the data follows function, address, quantity and byte count, so
            // the high byte is at offset 6 and the low byte at 7. It is stored before the answer
            // goes out, so the next read already sees it.
            if (function == 16)
                held = (r[pduAt(p.framing) + 6] << 8) | r[pduAt(p.framing) + 7];
            // The comparison looks at the first address of the request, which works because
            // register 40 is read on its own. For a write the value passed here has no effect, as
            // answerFor echoes writes.
            return std::vector<Bytes>{answerFor(r, p.framing, ModbusScriptedPeer::requestedAddress(r, p.framing) == 40 ? held.load() : -1)};
        });
        PlcServerChannel channel(options(peer, p.code));
        ASSERT_TRUE(channel.ready()) << p.name;
        channel->pollAddIntegerVariable(regs, 0, 2, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 2); })) << p.name;

        // A bit address is register times 16 plus bit, so 640 is bit 0 of register 40. Setting it
        // turns 1256 into 1257, with the other bits kept.
        ASSERT_TRUE(channel.writeBoolean(regs, 0, 40 * 16 + 0, true)) << p.name;
        EXPECT_EQ(held.load(), 1257) << p.name;
        // Address 643 is bit 3, worth 8: clearing it turns 1257 into 1249. The result also shows
        // that the second write starts from what the first one left.
        ASSERT_TRUE(channel.writeBoolean(regs, 0, 40 * 16 + 3, false)) << p.name;
        EXPECT_EQ(held.load(), 1249) << p.name;
        EXPECT_EQ(channel.readRegister(regs, 0, 40), 1249) << p.name;  // the cache holds what was written

        // The read of register 40 comes right before each write, with nothing between.
        const auto requests = peer.requests();
        int pairs = 0;
        // Starts at 1 because each write is compared with the request before it.
        for (std::size_t i = 1; i < requests.size(); ++i)
            if (requests[i][pduAt(p.framing)] == 16) {
                EXPECT_EQ(requests[i - 1][pduAt(p.framing)], 3) << p.name;
                EXPECT_EQ(ModbusScriptedPeer::requestedAddress(requests[i - 1], p.framing), 40) << p.name;
                ++pairs;
            }
        // Without this count the loop would also pass if it had found no function 16 request at
        // all.
        EXPECT_EQ(pairs, 2) << p.name;
    }
}

TEST(ModbusFault, BitWriteIsRefusedWhenTheRegisterCannotBeRead) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) {
        // Byte 7 is the function code under MBAP. Reads of register 40 alone are refused, so
        // polling of register 2 still succeeds and the channel is known to work before the bit
        // write.
        if (r[7] == 3 && ModbusScriptedPeer::requestedAddress(r, Framing::mbap) == 40)
            return std::vector<Bytes>{exceptionFor(r, Framing::mbap, 2)};
        return std::vector<Bytes>{answerFor(r, Framing::mbap)};
    });
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(regs, 0, 2, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 2); }));
    EXPECT_FALSE(channel.writeBoolean(regs, 0, 40 * 16 + 1, true));
    // The exception met by the read becomes the error of the write. The loop below then checks
    // that no function 16 request went out, since a bit cannot be merged into an unknown register.
    EXPECT_EQ(channel.lastWriteError(), "Modbus exception code 2");
    for (const Bytes& r : peer.requests())
        EXPECT_NE(r[7], 16);
}

TEST(ModbusFault, PeerThatMisbehavesLosesItsValuesUntilItAnswersAgain) {
    // After one good answer the peer turns bad in the given way; a new connection gets good
    // answers again. Values must be invalid in between and come back after the reset.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        std::vector<Bytes> (*bad)(const Bytes& request);
    };
    const Case cases[] = {
        {"stall", [](const Bytes&) { return std::vector<Bytes>{}; }},
        {"half frame then silence",
         [](const Bytes& r) {
             // Five bytes end in the middle of the length field (bytes 4 and 5), so the driver
             // cannot even tell how long the frame should be.
             const Bytes a = answerFor(r, Framing::mbap);
             return std::vector<Bytes>{Bytes(a.begin(), a.begin() + 5)};
         }},
        {"flood of junk", [](const Bytes&) { return std::vector<Bytes>{Bytes(4096, 0xFF)}; }},
        {"byte count that does not fit",
         [](const Bytes& r) {
             // Byte count and MBAP length both grow by 2 and two bytes are added: 2 becomes 4 and
             // 5 becomes 7. The frame agrees with itself but carries two registers where one was
             // asked for, so comparing it with the request is what exposes it.
             Bytes a = answerFor(r, Framing::mbap);
             a[8] = static_cast<std::uint8_t>(a[8] + 2);
             a[5] = static_cast<std::uint8_t>(a[5] + 2);
             a.push_back(0);
             a.push_back(0);
             return std::vector<Bytes>{a};
         }},
        {"MBAP length beyond any frame",
         [](const Bytes& r) {
             Bytes a = answerFor(r, Framing::mbap);
             // Byte 4 is the high byte of the length, so 5 becomes 0xFF05, or 65285. An MBAP
             // length can be at most 254: the unit and a PDU of 253 bytes.
             a[4] = 0xFF;
             return std::vector<Bytes>{a};
         }},
    };
    for (const Case& c : cases) {
        // Counts the requests on the current connection; the script sets it back to 0 when the
        // connection number changes.
        std::atomic<int> served{0};
        std::atomic<int> lastConnection{0};
        // The script needs the peer's connection count but is itself an argument of the peer's
        // constructor, so the pointer is filled in afterwards. While it is null the script assumes
        // connection 1.
        std::atomic<ModbusScriptedPeer*> self{nullptr};
        ModbusScriptedPeer peer(Framing::mbap, [&](const Bytes& r) {
            ModbusScriptedPeer* me = self.load();
            const int connection = me ? me->connections() : 1;
            if (connection != lastConnection.exchange(connection))
                served = 0;
            // On the first connection request one finds served at 0 and gets a good answer; later
            // ones find 1 or more and get the bad one. The connection test comes first, so later
            // connections do not count here.
            if (connection == 1 && served++ >= 1)
                return c.bad(r);
            // The new connection answers its first request late, so the time the values are
            // invalid is long enough to be seen.
            if (connection > 1 && served++ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return std::vector<Bytes>{answerFor(r, Framing::mbap)};
        });
        // Must come before the channel is built, so that the script can tell the connections apart
        // from the first request on.
        self = &peer;
        PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
        ASSERT_TRUE(channel.ready()) << c.name;
        channel->pollAddIntegerVariable(regs, 0, 5, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 5); })) << c.name;
        // The order of these waits is the test: valid, invalid, a second connection, valid again.
        // The limit lies above the driver's 3000 ms answer time-out, which some of the cases have
        // to run through.
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !channel.validInt16(regs, 0, 5); }, 5000)) << c.name;
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.connections() >= 2; }, 6000)) << c.name;
        EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 5); }, 4000)) << c.name;
        EXPECT_EQ(channel.readRegister(regs, 0, 5), 1005) << c.name;
    }
}

TEST(ModbusFault, AnswersArrivingOneByteAtATimeAreRead) {
    for (const Protocol& p : protocols) {
        ModbusScriptedPeer peer(p.framing, [&](const Bytes& r) {
            std::vector<Bytes> pieces;
            // For one register an MBAP answer has 11 bytes and an RTU answer 7, and each byte
            // becomes a piece of its own. The driver must gather them without taking a short read
            // for a broken frame.
            for (std::uint8_t byte : answerFor(r, p.framing))
                pieces.push_back({byte});
            return pieces;
        });
        PlcServerChannel channel(options(peer, p.code));
        ASSERT_TRUE(channel.ready()) << p.name;
        channel->pollAddIntegerVariable(regs, 0, 6, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 6); })) << p.name;
        EXPECT_EQ(channel.readRegister(regs, 0, 6), 1006) << p.name;
        EXPECT_TRUE(channel.writeInt16(regs, 0, 6, 77)) << p.name;
        EXPECT_EQ(peer.connections(), 1) << p.name;
    }
}

TEST(ModbusFault, NoOverflowForAnyAddressOrCount) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) { return std::vector<Bytes>{answerFor(r, Framing::mbap)}; });
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1));
    ASSERT_TRUE(channel.ready());
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    // 2147483647 overflows when 1 is added and 2147483646 when 2 is, while 65535 and 65536 lie on
    // either side of the 16-bit address limit.
    const int addresses[] = {2147483647, 2147483646, -2147483647 - 1, -1, 65535, 65536};
    for (int a : addresses) {
        channel->pollAddIntegerVariable(regs, 0, a, 0);
        channel->pollAddDoubleIntegerVariable(regs, 0, a, 0);
        channel->pollAddStringVariable(regs, 0, a, 255, 0);
        // Addresses from 0xFC00 up are the driver's own registers; what counts is that no
        // call computes past the end of an int (the sanitizer builds catch that).
        channel.validInt32(regs, 0, a);
        // Passes a large address together with the extreme value, so a plain int sum of the two
        // would overflow for the largest values.
        channel->pollAddBooleanVariableRegisterOffset(regs, 0, 0xFFFF0, a, 0);
        channel.writeInt32(regs, 0, a, 1);
        EXPECT_EQ(channel.readString(regs, 0, a, 255), "") << a;
    }
    // Starts polling with the extreme entries in place. The ordinary register added afterwards
    // must still become valid.
    channel->pollStart();
    channel->pollAddIntegerVariable(regs, 0, 1, 0);
    channel->pollStart();
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 1); }));
}

TEST(ModbusFault, LateAnswerOfAnotherWriteIsNotTakenOnAnRtuLine) {
    // The first write goes unanswered; its answer comes late, while the second write waits, and
    // the second gets none.
    std::mutex lock;
    // The first write request. Empty means that no write has come yet.
    Bytes first;
    ModbusScriptedPeer peer(Framing::rtu, [&](const Bytes& r) {
        if (r[1] != 16)
            return std::vector<Bytes>{answerFor(r, Framing::rtu)};
        std::lock_guard<std::mutex> guard(lock);
        if (first.empty()) {
            first = r;
            return std::vector<Bytes>{};
        }
        // Echoes the write to register 20 while the driver waits for register 30. RTU frames have
        // no transaction id, so the echoed address is what tells the two apart.
        return std::vector<Bytes>{answerFor(first, Framing::rtu)};
    });
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_RTU_CLASS1));
    ASSERT_TRUE(channel.ready());
    // With the disconnection on time-out left on, the first unanswered write could end the
    // connection, and the late answer would not meet the second write on the same line.
    channel->setDisconnectOnRxTimeout(0);
    channel->pollAddIntegerVariable(regs, 0, 1, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 1); }));
    EXPECT_FALSE(channel.writeInt16(regs, 0, 20, 1));
    // Fails although a well-formed answer with a good CRC arrives, because that answer names
    // register 20.
    EXPECT_FALSE(channel.writeInt16(regs, 0, 30, 2));
    EXPECT_EQ(channel.lastWriteError(), "Modbus response timeout");
    EXPECT_EQ(peer.connections(), 1);
}

TEST(ModbusFault, AFailedWriteSaysWhatHappened) {
    // Polls are answered; the write to register 20 meets the fault.
    struct Case {
        const char* name;
        Framing framing;
        std::vector<Bytes> (*onWrite)(const Bytes& request);
        // Compared as a whole, so the wording is part of what is tested: it has to tell a write
        // that got no answer from one that may have been carried out.
        const char* text;
    };
    // The silence rows return no pieces at all, while the closed link row returns one empty piece,
    // which stands for closing the connection.
    const Case cases[] = {
        {"silence", Framing::mbap, [](const Bytes&) { return std::vector<Bytes>{}; },
         "The write to register 20 failed: no answer within 3000 ms."},
        {"half an answer", Framing::mbap,
         [](const Bytes& r) {
             const Bytes a = answerFor(r, Framing::mbap);
             return std::vector<Bytes>{Bytes(a.begin(), a.begin() + 5)};
         },
         "The write to register 20 failed: the answers could not be read, so it may have been "
         "carried out."},
        {"flood of junk", Framing::mbap, [](const Bytes&) { return std::vector<Bytes>{Bytes(4096, 0xFF)}; },
         "The write to register 20 failed: the answers could not be read, so it may have been "
         "carried out."},
        {"closed link", Framing::mbap, [](const Bytes&) { return std::vector<Bytes>{Bytes{}}; },
         "The write to register 20 failed: the link was lost."},
        {"RTU silence", Framing::rtu, [](const Bytes&) { return std::vector<Bytes>{}; },
         "Modbus response timeout"},
        {"RTU bad CRC", Framing::rtu,
         [](const Bytes& r) {
             Bytes a = answerFor(r, Framing::rtu);
             // The last byte belongs to the CRC, so the rest of the frame stays right and the
             // checksum alone gives it away.
             a.back() ^= 0xFF;
             return std::vector<Bytes>{a};
         },
         "The write to register 20 failed: the answers could not be read, so it may have been "
         "carried out."},
    };
    for (const Case& c : cases) {
        ModbusScriptedPeer peer(c.framing, [&](const Bytes& r) {
            // The fault is tied to function 16 on register 20, so the polls of register 2 go on
            // being answered.
            if (r[pduAt(c.framing)] == 16 && ModbusScriptedPeer::requestedAddress(r, c.framing) == 20)
                return c.onWrite(r);
            return std::vector<Bytes>{answerFor(r, c.framing)};
        });
        PlcServerChannel channel(options(peer, c.framing == Framing::mbap ? PLC_PROTOCOL_MODBUS_TCP_CLASS0
                                                                          : PLC_PROTOCOL_MODBUS_RTU_CLASS1));
        ASSERT_TRUE(channel.ready()) << c.name;
        channel->pollAddIntegerVariable(regs, 0, 2, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 2); })) << c.name;
        EXPECT_FALSE(channel.writeInt16(regs, 0, 20, 5)) << c.name;
        EXPECT_EQ(channel.lastWriteError(), c.text) << c.name;
    }
}
