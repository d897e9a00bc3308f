#pragma once
// A page of named objects outside the studio: compiles a script for the first object with the
// others reachable by name, runs the native code, answers reads from set values (0 when unset)
// and records every write, which also becomes the value later reads see.
#include "platform/ExecutableMemory.h"
#include "studio/script/TScriptContext.h"
#include "studio/script/TScriptToken.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TScriptSandbox {
public:
    struct Write {
        std::string object;
        int code;
        std::int32_t value;
        bool operator==(const Write&) const = default;
    };

    // names: the own object first; an empty list gives one object called "this".
    explicit TScriptSandbox(std::vector<std::string> names);

    // Compiles with the host's generator; the code replaces any earlier code.
    TScriptToken compile(const char* text, std::ostream* trace = nullptr);
    // The studio's error text for the last failed compile, empty after success.
    const std::string& errorText() const { return m_errorText; }
    bool hasCode() const { return !m_code.empty(); }

    // False when the object is unknown.
    bool set(const std::string& object, int code, std::int32_t value);
    std::int32_t value(const std::string& object, int code) const;

    // Runs the code once (nothing without code).
    void run();
    const std::vector<Write>& writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

    // Reference of an object as compiled into the code: its position in the list plus one.
    std::uintptr_t reference(const std::string& object) const;
    const TScriptContext& context() const { return m_context; }

    std::int32_t readProperty(std::uintptr_t object, int code) const;
    void writeProperty(std::uintptr_t object, int code, std::int32_t value);

private:
    std::vector<std::string> m_names;
    TScriptContext m_context;
    std::map<std::pair<std::uintptr_t, int>, std::int32_t> m_values;
    std::vector<Write> m_writes;
    ExecutableMemory m_code;
    std::string m_errorText;
};
