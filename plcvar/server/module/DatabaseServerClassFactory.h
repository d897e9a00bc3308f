#pragma once
// The class factory of DatabaseServer. One instance serves the module; while a client holds a
// reference to it the module counts as in use.
#include "platform/ComTypes.h"

#include <atomic>

class DatabaseServerClassFactory final : public IClassFactory {
public:
    static DatabaseServerClassFactory& instance();

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

private:
    DatabaseServerClassFactory() = default;
    std::atomic<ULONG> references_{0};
};
