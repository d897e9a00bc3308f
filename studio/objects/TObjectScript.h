#pragma once
// The compiled script of one panel object: compiling it against the object's page, keeping
// the machine code in the object's own executable block, and running it.
#include "platform/ExecutableMemory.h"

class TPanelObject;

class TObjectScript {
public:
    // Shows the compile-error message itself; true on success (also when there is no code).
    bool compile(TPanelObject& owner);
    // Runs the compiled code once with the write callback, the read callback and the owner.
    void run(TPanelObject& owner);
    bool hasCode() const { return !m_code.empty(); }
    void release() { m_code.release(); }

private:
    ExecutableMemory m_code;
};
