#pragma once
// One hive in memory: keys with case-insensitive names, each with string values ("" is the
// default value) and subkeys. Paths use backslashes, as in "Software\Classes\CLSID".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RegistryTree {
public:
    // Fails for an empty path segment or a name with control characters.
    bool setValue(const std::string& key, const std::string& name, const std::string& value);
    std::optional<std::string> value(const std::string& key, const std::string& name) const;
    bool createKey(const std::string& key);
    bool keyExists(const std::string& key) const;
    // Removes the key with everything below it; false when it was not there.
    bool deleteKey(const std::string& key);
    bool deleteValue(const std::string& key, const std::string& name);
    std::vector<std::string> subkeys(const std::string& key) const;

    std::string serialize() const;
    // Replaces the tree; on malformed text it stays unchanged and error names the line.
    bool parse(const std::string& text, std::string& error);

    static const char* header();

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Node {
        std::string name;
        std::map<std::string, std::string, Less> values;
        std::map<std::string, std::unique_ptr<Node>, Less> children;
    };

    static bool split(const std::string& key, std::vector<std::string>& parts);
    const Node* find(const std::string& key) const;
    Node* make(const std::string& key);
    static void write(const Node& node, const std::string& path, std::string& out);

    Node root_;
};
