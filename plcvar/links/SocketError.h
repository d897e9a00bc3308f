#pragma once
// The socket error numbers the links decide on, as the rest of the system knows them.
class SocketError {
public:
    static constexpr int wouldBlock = 10035;
    static constexpr int alreadyConnected = 10056;
    // Maps errno after a socket call; connect's "in progress" counts as would-block. Other values
    // stay as they are: nothing decides on them.
    static int fromErrno(int value);
};
