#pragma once
// File-backed registry with a machine hive and a user hive. Each hive is one file that is
// replaced atomically under a lock, so concurrent writers never lose each other's changes and
// readers always see a whole file. HMIKORVO_REGISTRY_DIR moves both hives into one folder.
#include "platform/RegistryTree.h"

#include <functional>
#include <optional>
#include <string>

enum class RegistryHive { machine, user };

class Registry {
public:
    // Classes live under this key in both hives; lookups read the user's first.
    static constexpr const char* classesRoot = "Software\\Classes";

    static std::string hiveFile(RegistryHive hive);
    // A hive that does not exist yet reads as empty.
    static bool read(RegistryHive hive, RegistryTree& tree, std::string& error);
    // Reads, changes and writes the hive under its lock. When change returns false, or the file
    // cannot be read or written, the hive stays as it was and the result is false.
    static bool update(RegistryHive hive, const std::function<bool(RegistryTree&)>& change,
                       std::string& error);
    // A value below the classes root, the user's hive first, then the machine's.
    static std::optional<std::string> classValue(const std::string& key, const std::string& name);
};
