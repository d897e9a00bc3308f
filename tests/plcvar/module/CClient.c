/*
 * Loads the module, obtains a class factory from DllGetClassObject, creates one server and calls
 * it from plain C through function tables declared here. Calls go by slot position alone, so the
 * tables must match the order of the interface's virtual functions. The answers land in the
 * caller's result, and the return value names the failed step.
 */
#include "CClient.h"

#include <dlfcn.h>
#include <string.h>

typedef int32_t HRESULT_C;
typedef struct DatabaseServer DatabaseServer;

/* The function table in slot order; slots this client does not call are kept as plain pointers. */
typedef struct {
    HRESULT_C (*QueryInterface)(DatabaseServer*, const void*, void**);
    uint32_t (*AddRef)(DatabaseServer*);
    uint32_t (*Release)(DatabaseServer*);
    HRESULT_C (*createDB)(DatabaseServer*);
    void* setupComm;
    HRESULT_C (*finalShutDown)(DatabaseServer*);
    void* readBoolean;
    HRESULT_C (*readRegister)(DatabaseServer*, int32_t, int32_t, int32_t, int32_t, int32_t*);
    /* Ten unused slots keep writeInt16 at slot 18. A wrong length here or in the later arrays
       would shift the slots behind it, and calls would reach other functions. */
    void* slots8to17[10];
    HRESULT_C (*writeInt16)(DatabaseServer*, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*);
    void* slots19to27[9];
    HRESULT_C (*isSwitchingPLC)(DatabaseServer*, uint8_t*);
    void* slots29to43[15];
    HRESULT_C (*requestFinalShutdownComm)(DatabaseServer*);
    HRESULT_C (*completeFinalShutdownComm)(DatabaseServer*);
    void* slots46to47[2];
    HRESULT_C (*getLastErrorForWrite)(DatabaseServer*, char*, int32_t);
} DatabaseServerTable;

struct DatabaseServer {
    const DatabaseServerTable* table;
};

typedef struct ClassFactory ClassFactory;
typedef struct {
    HRESULT_C (*QueryInterface)(ClassFactory*, const void*, void**);
    uint32_t (*AddRef)(ClassFactory*);
    uint32_t (*Release)(ClassFactory*);
    HRESULT_C (*CreateInstance)(ClassFactory*, void*, const void*, void**);
    HRESULT_C (*LockServer)(ClassFactory*, int32_t);
} ClassFactoryTable;

struct ClassFactory {
    const ClassFactoryTable* table;
};

enum { areaRegister = 5, areaLocal = 7 };

/* {00000001-0000-0000-C000-000000000046} */
static const unsigned char classFactoryIid[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

int cClientRun(const char* modulePath, const void* clsid, const void* iid, struct CClientResult* result)
{
    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL)
        return 1;
    /* Assigned through a void** below because ISO C defines no conversion from an object pointer
       to a function pointer. */
    HRESULT_C (*getClassObject)(const void*, const void*, void**) = NULL;
    *(void**)&getClassObject = dlsym(module, "DllGetClassObject");
    ClassFactory* factory = NULL;
    DatabaseServer* server = NULL;
    int step = 0;
    if (getClassObject == NULL || getClassObject(clsid, classFactoryIid, (void**)&factory) < 0)
        step = 2;
    else if (factory->table->CreateInstance(factory, NULL, iid, (void**)&server) < 0)
        step = 3;
    /* Needed after step 3 too: the factory was obtained even though creating the object failed. A
       server already created keeps its own reference. */
    if (factory != NULL)
        factory->table->Release(factory);
    if (step == 0) {
        uint8_t written = 0;
        server->table->isSwitchingPLC(server, &result->switchingBeforeCreate);
        /* A failure is only recorded, so the shutdown calls and Release still run. */
        if (server->table->createDB(server) != 0)
            step = 4;
        /* The arguments are area, 0, address, value and device. written is not examined; reading
           the register back shows whether the value arrived. */
        server->table->writeInt16(server, areaLocal, 0, 7, 1234, 0, &written);
        server->table->readRegister(server, areaLocal, 0, 7, 0, &result->localValue);
        server->table->writeInt16(server, areaRegister, 0, 100, 1, 0, &result->remoteWriteResult);
        memset(result->writeError, 0, sizeof result->writeError);
        server->table->getLastErrorForWrite(server, result->writeError, (int32_t)sizeof result->writeError);
        server->table->requestFinalShutdownComm(server);
        server->table->completeFinalShutdownComm(server);
        server->table->finalShutDown(server);
        result->referencesLeft = server->table->Release(server);
    }
    /* Only after the last Release, whose code lives in the module. */
    dlclose(module);
    return step;
}
