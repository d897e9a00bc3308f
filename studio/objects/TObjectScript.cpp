#include "studio/objects/TObjectScript.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptContext.h"
#include "studio/script/TScriptHost.h"

#include <QString>

#include <cstring>

namespace {

// The object whose script is running: its page decides which references are still objects.
thread_local TPanelObject* runningOwner = nullptr;

// The kinds scripts may name, read and write; frames, videos and the base are not among them.
bool isScriptKind(const TPanelObject& object)
{
    static const char* const kinds[] = {
        "LED", "Text", "Time", "Date", "Numeric variable", "Image", "Input", "Button", "Slider",
        "Bar indicator", "Graph", "Checkbox", "Radiobutton",
    };
    const char* name = object.kindName();
    for (const char* kind : kinds) {
        if (std::strcmp(kind, name) == 0)
            return true;
    }
    return false;
}

// A reference compiled into the code names an object only while that object is still on the
// running object's page; a deleted object reads 0 and ignores writes.
TPanelObject* resolve(std::uintptr_t reference)
{
    TPanelObject* owner = runningOwner;
    if (owner == nullptr)
        return nullptr;
    auto* candidate = reinterpret_cast<const TPanelObject*>(reference);
    TPanelObject* found = nullptr;
    if (candidate == owner)
        found = owner;
    else if (owner->page() != nullptr && owner->page()->holdsObject(candidate))
        found = const_cast<TPanelObject*>(candidate);
    return found != nullptr && isScriptKind(*found) ? found : nullptr;
}

// The first object of the page with that name that scripts may name.
TPanelObject* findScriptObject(const TPanelPage& page, const std::string& name)
{
    TPanelObject* first = page.findObjectByName(name);
    if (first == nullptr || isScriptKind(*first))
        return first;
    for (TPanelObject* object : page.objects())
        if (object->name() == name && isScriptKind(*object))
            return object;
    return nullptr;
}

std::int32_t KORVO_SCRIPT_CALLBACK functionRead(std::uintptr_t object, std::int32_t code)
{
    TPanelObject* target = resolve(object);
    return target != nullptr ? target->scriptPropertyRead(code) : 0;
}

void KORVO_SCRIPT_CALLBACK functionWrite(std::uintptr_t object, std::int32_t code, std::int32_t value)
{
    if (TPanelObject* target = resolve(object))
        target->scriptPropertyWrite(code, value);
}

} // namespace

bool TObjectScript::compile(TPanelObject& owner)
{
    m_code.release();
    TPanelPage* page = owner.page();
    const TScriptContext context(reinterpret_cast<std::uintptr_t>(&owner),
        [page](const std::string& name) -> std::uintptr_t {
            return page != nullptr ? reinterpret_cast<std::uintptr_t>(findScriptObject(*page, name)) : 0;
        });
    TScriptCompiler compiler(context);
    const TScriptToken result = compiler.compile(owner.script().c_str());
    QString failure;
    if (result.isError())
        failure = QString::fromLatin1(compiler.errorText(owner.name(), result));
    else if (compiler.codeSize() > 0 &&
             !(page != nullptr ? m_code.load(page->scriptMemory(), compiler.code(), compiler.codeSize())
                               : m_code.load(compiler.code(), compiler.codeSize())))
        failure = QString::fromLatin1(compiler.errorText(owner.name(), TScriptToken{symbol_error, "Out of memory", 0}));
    if (failure.isEmpty())
        return true;
    TInteraction::current().messageBox(&owner, failure, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
    return false;
}

void TObjectScript::run(TPanelObject& owner)
{
    if (m_code.empty())
        return;
    TPanelObject* previous = runningOwner;
    runningOwner = &owner;
    TScriptHost::call(m_code.address(), &functionWrite, &functionRead, reinterpret_cast<std::uintptr_t>(&owner));
    runningOwner = previous;
}
