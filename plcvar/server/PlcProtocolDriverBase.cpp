#include "plcvar/server/PlcProtocolDriverBase.h"

#include "plcvar/server/BoundedText.h"

#include <cstdarg>
#include <cstdio>

const char* PlcProtocolDriverBase::areaMessageName(int area)
{
    static const char* const names[16] = {"Default",   "Datablocks", "Inputs",
                                          "Memories",  "Outputs",    "Registers",
                                          "System",    "Local",      "Analog inputs (AI)",
                                          "Constants", "Objects",    "Registers using offset",
                                          "Counters",  "Timers",     "Spare 14",
                                          "Spare 15"};
    if (area < 0 || area > 15)
        return "Unknown";
    return names[area];
}

namespace {
// A thread that never sets its role counts as a client, so its error texts are kept.
thread_local PlcProtocolDriverBase::ThreadRole currentRole = PlcProtocolDriverBase::ThreadRole::client;
}

void PlcProtocolDriverBase::setThreadRole(ThreadRole role) { currentRole = role; }

PlcProtocolDriverBase::ThreadRole PlcProtocolDriverBase::threadRole() { return currentRole; }

void PlcProtocolDriverBase::wakeCommunication() const
{
    if (wakeHandler)
        wakeHandler();
}

bool PlcProtocolDriverBase::serveWriteHere(const std::function<bool()>& done) const
{
    return writeServer && writeServer(done);
}

void PlcProtocolDriverBase::setWriteInFlight(bool inFlight, bool fromLifeBit)
{
    // Stored first, so that when a write is placed, a thread that sees it in flight can already
    // tell whether it is a life-bit write.
    lifeBitWriteInFlight.store(inFlight && fromLifeBit);
    writeInFlightFlag.store(inFlight);
}

void PlcProtocolDriverBase::setLastWriteError(const char* format, ...)
{
    // Returning here leaves an earlier client text untouched.
    if (currentRole == ThreadRole::lifeBit ||
        (currentRole == ThreadRole::communication && lifeBitWriteInFlight.load()))
        return;
    std::lock_guard<std::mutex> guard(lastWriteErrorLock);
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastWriteError, sizeof lastWriteError, format, args);
    va_end(args);
}

void PlcProtocolDriverBase::clearLastWriteError()
{
    std::lock_guard<std::mutex> guard(lastWriteErrorLock);
    lastWriteError[0] = '\0';
}

void PlcProtocolDriverBase::takeLastWriteError(char* buffer, int size)
{
    std::lock_guard<std::mutex> guard(lastWriteErrorLock);
    // Copying and emptying under one lock keeps a text set by another thread from being erased
    // unread in between.
    copyBoundedText(buffer, size, lastWriteError);
    lastWriteError[0] = '\0';
}
