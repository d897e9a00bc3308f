/*
 * Compiles a script for the first of a list of named objects, loads the machine code and runs it
 * against a map of property values. run() has something to call only after compile() has produced
 * code. During a run the two callbacks find the active sandbox through a thread-local pointer and
 * pass reads and writes on to it.
 */
#include "studio/script/TScriptSandbox.h"

#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptHost.h"

namespace {

thread_local TScriptSandbox* runningSandbox = nullptr;

std::int32_t KORVO_SCRIPT_CALLBACK sandboxRead(std::uintptr_t object, std::int32_t code)
{
    return runningSandbox != nullptr ? runningSandbox->readProperty(object, code) : 0;
}

void KORVO_SCRIPT_CALLBACK sandboxWrite(std::uintptr_t object, std::int32_t code, std::int32_t value)
{
    if (runningSandbox != nullptr)
        runningSandbox->writeProperty(object, code, value);
}

// compile() takes the front name for its error text, so the list must hold at least one.
std::vector<std::string> withOwnObject(std::vector<std::string> names)
{
    if (names.empty())
        names.emplace_back("this");
    return names;
}

} // namespace

TScriptSandbox::TScriptSandbox(std::vector<std::string> names)
    : m_names(withOwnObject(std::move(names)))
    , m_context(1, [this](const std::string& name) { return reference(name); })
{
}

std::uintptr_t TScriptSandbox::reference(const std::string& object) const
{
    // The first match wins: {"self", "a", "b"} gives 1, 2 and 3, which leaves 0 for an unknown
    // name.
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == object)
            return i + 1;
    }
    return 0;
}

TScriptToken TScriptSandbox::compile(const char* text, std::ostream* trace)
{
    // Released before compiling, so a failed compile leaves nothing for run() to call.
    m_code.release();
    m_errorText.clear();
    TScriptCompiler compiler(m_context, TScriptHost::createGenerator(trace));
    TScriptToken result = compiler.compile(text);
    if (result.isError())
        m_errorText = compiler.errorText(m_names.front(), result);
    else if (compiler.codeSize() > 0 && !m_code.load(compiler.code(), compiler.codeSize()))
        result = TScriptToken{symbol_error, "Out of memory", 0};
    return result;
}

bool TScriptSandbox::set(const std::string& object, int code, std::int32_t value)
{
    const std::uintptr_t ref = reference(object);
    if (ref == 0)
        return false;
    m_values[{ref, code}] = value;
    return true;
}

std::int32_t TScriptSandbox::value(const std::string& object, int code) const
{
    return readProperty(reference(object), code);
}

std::int32_t TScriptSandbox::readProperty(std::uintptr_t object, int code) const
{
    const auto found = m_values.find({object, code});
    return found != m_values.end() ? found->second : 0;
}

void TScriptSandbox::writeProperty(std::uintptr_t object, int code, std::int32_t value)
{
    // Neither a value nor a record is kept for a reference outside the list.
    if (object == 0 || object > m_names.size())
        return;
    m_values[{object, code}] = value;
    m_writes.push_back(Write{m_names[object - 1], code, value});
}

void TScriptSandbox::run()
{
    if (m_code.empty())
        return;
    // Put back after the call, so a run nested inside another returns to the outer sandbox.
    TScriptSandbox* previous = runningSandbox;
    runningSandbox = this;
    TScriptHost::call(m_code.address(), &sandboxWrite, &sandboxRead, 1);
    runningSandbox = previous;
}
