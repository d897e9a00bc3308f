/*
 * Gives the compiler its object lookup and the fixed rules on which keywords may be read, assigned
 * or skipped as directives. The rules depend on the keyword code alone; the lookup goes through
 * the finder passed in at construction.
 */
#include "studio/script/TScriptContext.h"

#include "studio/script/TScriptSymbol.h"

#include <utility>

TScriptContext::TScriptContext(std::uintptr_t ownObject, ObjectFinder findObject)
    : m_ownObject(ownObject)
    , m_findObject(std::move(findObject))
{
}

std::uintptr_t TScriptContext::findObject(const std::string& name) const
{
    // Calling an empty finder would throw; with 0, names simply count as not found.
    return m_findObject ? m_findObject(name) : 0;
}

bool TScriptContext::isReadable(int code)
{
    switch (code) {
    case keyword_firstScan:
    case keyword_intValue:
    case keyword_isLit:
    case keyword_overflow:
    case keyword_pulse1Hz:
    case keyword_statIntAverage:
    case keyword_statIntCount:
    case keyword_statIntMax:
    case keyword_statIntMin:
    case keyword_underflow:
        return true;
    default:
        return false;
    }
}

// intValue is the one code that is both readable and writable.
bool TScriptContext::isWritable(int code)
{
    switch (code) {
    case keyword_enable:
    case keyword_intValue:
    case keyword_reset:
    case keyword_show:
    case keyword_start:
    case keyword_stop:
        return true;
    default:
        return false;
    }
}

bool TScriptContext::isOwnWritable(int code)
{
    return code == keyword_run || isWritable(code);
}

// statementBody tests the own writable set first, so a code added to both sets would compile as an
// assignment.
bool TScriptContext::isDirective(int code)
{
    switch (code) {
    case keyword_align:
    case keyword_deviceID:
    case keyword_interval:
    case keyword_logging:
    case keyword_registerOffset:
    case keyword_title:
    case keyword_typeOverride:
        return true;
    default:
        return false;
    }
}
