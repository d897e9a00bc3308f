#pragma once
// What a script may reach while it is compiled: its own object and the objects of its page by
// name, plus the property sets that decide what may be read and written. Objects are opaque
// references here; the generated code hands them back to the callbacks unchanged.
#include <cstdint>
#include <functional>
#include <string>

class TScriptContext {
public:
    using ObjectFinder = std::function<std::uintptr_t(const std::string& name)>;

    TScriptContext(std::uintptr_t ownObject, ObjectFinder findObject);

    std::uintptr_t ownObject() const { return m_ownObject; }
    // 0 when no object of the page has that name.
    std::uintptr_t findObject(const std::string& name) const;

    static bool isReadable(int code);
    static bool isWritable(int code);    // properties of another object
    static bool isOwnWritable(int code); // properties of the own object
    static bool isDirective(int code);

private:
    std::uintptr_t m_ownObject;
    ObjectFinder m_findObject;
};
