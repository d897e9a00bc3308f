/*
 * Sorts errno after a socket call into still under way, already connected or other.
 */
#include "plcvar/links/SocketError.h"

#include <cerrno>

int SocketError::fromErrno(int value)
{
    switch (value) {
    case EINPROGRESS:
    case EAGAIN:
        return wouldBlock;
    case EISCONN:
        return alreadyConnected;
    default:
        return value;
    }
}
