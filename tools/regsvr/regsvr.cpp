// Registers or unregisters a component module through its own entry points.
//   regsvr MODULE           DllRegisterServer
//   regsvr -u MODULE        DllUnregisterServer
//   regsvr -i[:CMD] MODULE  DllInstall(TRUE, CMD); with -u DllInstall(FALSE, CMD)
#include "platform/WinTypes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {
// Returns the exit status as well as printing, so main can leave with "return usage(...)" wherever
// it finds a bad argument.
int usage(const std::string& problem)
{
    std::fprintf(stderr, "regsvr: %s (usage: regsvr [-u] [-i[:command]] MODULE; see regsvr --help)\n",
                 problem.c_str());
    return 2;
}

int help()
{
    std::printf(
        "Usage: regsvr [-u] [-i[:COMMAND]] MODULE\n"
        "Registers a component module (such as libHMIKorvoPlcVar.so) through its own entry points, so\n"
        "that programs find its classes by class identifier.\n"
        "\n"
        "  MODULE        register the module machine-wide (DllRegisterServer); needs write access to\n"
        "                the machine registry, usually root\n"
        "  -u MODULE     remove the registration (DllUnregisterServer)\n"
        "  -i[:COMMAND]  call only DllInstall with COMMAND; -i:user registers for the current user\n"
        "                alone, -u -i:user removes that registration\n"
        "  --help        show this help and exit\n"
        "  --version     show the version and exit\n"
        "\n"
        "The registry lives in $XDG_CONFIG_HOME/hmikorvo/registry (user) and in the first folder of\n"
        "$XDG_DATA_DIRS that holds hmikorvo/registry (machine); HMIKORVO_REGISTRY_DIR moves both.\n"
        "\n"
        "Exit status: 0 done, 1 the module refused, 2 usage error, 3 the module does not load,\n"
        "4 the module lacks the entry point.\n");
    return 0;
}

int version()
{
    std::printf("regsvr (HMI Korvo) %s\n", HMIKORVO_VERSION);
    return 0;
}

std::u16string widen(const std::string& text)
{
    // Command texts are ASCII words such as "user".
    return std::u16string(text.begin(), text.end());
}
} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool install = false;
    std::string command;
    const char* module = nullptr;
    // Options may stand before or after the module name, because the loop reads every argument
    // before anything is loaded.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return help();
        if (arg == "--version")
            return version();
        if (arg == "-u") {
            unregister = true;
        } else if (arg == "-i" || arg.rfind("-i:", 0) == 0) {
            install = true;
            // The command starts after the three characters of "-i:", so "-i:user" gives "user".
            // Both "-i" and "-i:" leave it empty, and a later -i replaces an earlier one.
            command = arg.size() > 3 ? arg.substr(3) : "";
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else if (module == nullptr) {
            module = argv[i];
        } else {
            return usage("more than one module named");
        }
    }
    if (module == nullptr)
        return usage("no module named");

    // A full path, so that the module records where it really lives.
    char full[PATH_MAX];
    // realpath fails for a name that is no file here, such as a bare library name. The text is
    // then passed on as given, so dlopen can still look along its library search path.
    const char* path = realpath(module, full) != nullptr ? full : module;
    // RTLD_NOW resolves the module's functions at once: a missing one is reported here as a load
    // failure instead of ending the program in the middle of a registration.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", module, dlerror());
        return 3;
    }
    // -i takes precedence over -u: with both, DllInstall is the entry point and -u only turns its
    // first argument to FALSE.
    const char* entry = install ? "DllInstall" : unregister ? "DllUnregisterServer" : "DllRegisterServer";
    void* symbol = dlsym(handle, entry);
    if (symbol == nullptr) {
        std::fprintf(stderr, "regsvr: %s has no entry point %s\n", module, entry);
        dlclose(handle);
        return 4;
    }
    HRESULT result;
    if (install) {
        // Held in a named variable because DllInstall gets a bare pointer into it, which must stay
        // valid through the call. An empty command is passed as a null pointer.
        const std::u16string wide = widen(command);
        result = reinterpret_cast<HRESULT (*)(BOOL, LPCWSTR)>(symbol)(unregister ? FALSE : TRUE,
                                                                      command.empty() ? nullptr : wide.c_str());
    } else {
        result = reinterpret_cast<HRESULT (*)()>(symbol)();
    }
    dlclose(handle);
    // FAILED looks at the sign only, so S_FALSE, which is 1, counts as success.
    if (FAILED(result)) {
        std::fprintf(stderr, "regsvr: %s in %s failed with 0x%08X\n", entry, module, static_cast<unsigned>(result));
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, path);
    return 0;
}
