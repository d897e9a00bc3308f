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
    TPanelObject* found = nullptr;
    if (reference == reinterpret_cast<std::uintptr_t>(owner)) {
        found = owner;
    } else if (owner->page() != nullptr) {
        for (TPanelObject* object : owner->page()->objects()) {
            if (reinterpret_cast<std::uintptr_t>(object) == reference) {
                found = object;
                break;
            }
        }
    }
    return found != nullptr && isScriptKind(*found) ? found : nullptr;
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
            if (page == nullptr)
                return 0;
            for (TPanelObject* object : page->objects()) {
                if (object->name() == name && isScriptKind(*object))
                    return reinterpret_cast<std::uintptr_t>(object);
            }
            return 0;
        });
    TScriptCompiler compiler(context);
    const TScriptToken result = compiler.compile(owner.script().c_str());
    QString failure;
    if (result.isError())
        failure = QString::fromLatin1(compiler.errorText(owner.name(), result));
    else if (compiler.codeSize() > 0 && !m_code.load(compiler.code(), compiler.codeSize()))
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
