#pragma once
// The socket error numbers the links decide on, as the rest of the system knows them.
class SocketError {
public:
    static constexpr int wouldBlock = 10035;
    static constexpr int alreadyConnected = 10056;
    static constexpr int other = 10000;

    // Maps errno after a socket call; connect's "in progress" counts as would-block.
    static int fromErrno(int value);
};
