/*
 * Hands out one factory for the whole process, whose reference count governs the module's lifetime
 * and not its own. The first reference takes a module lock and the last one returns it, so a held
 * factory counts once however many references exist. CreateInstance() leaves the actual work to
 * CDatabaseServer::create().
 */
#include "plcvar/server/module/DatabaseServerClassFactory.h"

#include "plcvar/server/CDatabaseServer.h"
#include "plcvar/server/module/CHMIKorvoPlcVarModule.h"

DatabaseServerClassFactory& DatabaseServerClassFactory::instance()
{
    static DatabaseServerClassFactory factory;
    return factory;
}

HRESULT DatabaseServerClassFactory::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    // IUnknown and IClassFactory share one pointer here; other interfaces get a null result and no
    // reference.
    if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG DatabaseServerClassFactory::AddRef()
{
    const ULONG count = ++references_;
    // Just the step from 0 to 1 locks; it pairs with the step from 1 to 0 in Release().
    if (count == 1)
        CHMIKorvoPlcVarModule::lock();
    return count;
}

ULONG DatabaseServerClassFactory::Release()
{
    ULONG current = references_.load();
    // Never below zero, whatever a careless client does.
    while (current > 0 && !references_.compare_exchange_weak(current, current - 1)) {
    }
    // current is the count before the decrement, so 1 means that this call gave up the last
    // reference; a surplus call sees 0 and unlocks nothing.
    if (current == 1)
        CHMIKorvoPlcVarModule::unlock();
    return current > 0 ? current - 1 : 0;
}

HRESULT DatabaseServerClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    return CDatabaseServer::create(nullptr, riid, ppvObject);
}

HRESULT DatabaseServerClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        CHMIKorvoPlcVarModule::lock();
    else
        CHMIKorvoPlcVarModule::unlock();
    return S_OK;
}
