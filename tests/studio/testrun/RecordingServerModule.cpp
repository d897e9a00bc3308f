// The recording server as a component module, so the test run creates it through the
// component system exactly as it creates the real one.
#include "RecordingServer.h"

namespace {

// The one factory of this module. It is a static object, so AddRef and Release return fixed
// numbers and nothing is ever deleted.
class Factory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override
    {
        RecordingServer::Shared& s = RecordingServer::shared();
        HRESULT result = S_OK;
        {
            // The inner block ends the lock before the server is created, because its constructor
            // takes the same mutex.
            std::lock_guard<std::mutex> guard(s.lock);
            if (!s.createResults.empty()) {
                result = s.createResults.front();
                s.createResults.erase(s.createResults.begin());
            }
        }
        if (FAILED(result)) {
            *object = nullptr;
            return result;
        }
        auto* server = new RecordingServer;
        // The new server has one reference and QueryInterface adds the caller's, making two; the
        // Release below leaves the caller's alone. If the interface is refused, that Release
        // deletes the server.
        const HRESULT got = server->QueryInterface(riid, object);
        server->Release();
        return got;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!(clsid == CLSID_DatabaseServer))
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // Keeps the module loaded, since the factory and the shared state live in it.
    return S_FALSE;
}

// Gives a test that has loaded the module access to the state used by the servers created here.
extern "C" __attribute__((visibility("default"))) RecordingServer::Shared* recordingServerShared()
{
    return &RecordingServer::shared();
}
