#pragma once
// Qt keeps sockets and locks in $XDG_RUNTIME_DIR and warns when a session has none (a remote shell,
// a script, a service). Programs call ensure() before creating the application object: it gives
// them a private folder of their own instead, silently.
class TRuntimeFolder {
public:
    static void ensure();
};
