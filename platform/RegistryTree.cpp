/*
 * Keeps a hive as a tree of nodes and converts it to and from line-based text. Paths go through
 * split, then find walks existing nodes while make adds the missing ones; the public methods build
 * on these two. Serializing writes a header line, then each key's bracketed full path followed by
 * its quoted values, depth first. Parsing rebuilds the nodes through make, so both directions must
 * agree on the header, the escapes and the characters allowed in names.
 */
#include "platform/RegistryTree.h"

#include <cctype>
#include <sstream>
#include <strings.h>

namespace {
void quote(const std::string& text, std::string& out)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // A newline is written as a backslash and n, because parse works line by line and a raw
        // one would split the value.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

// Reads a quoted text starting at pos; pos ends after the closing quote.
bool unquote(const std::string& line, size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= line.size())
                return false;
            // Only n has a special meaning after a backslash; another character stands for itself,
            // which undoes the escaped quotes and backslashes.
            c = line[pos] == 'n' ? '\n' : line[pos];
        }
        text += c;
    }
    return false;
}
} // namespace

// Both maps order and match by this, so "Software" and "SOFTWARE" are one entry.
bool RegistryTree::Less::operator()(const std::string& a, const std::string& b) const
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

const char* RegistryTree::header()
{
    return "HMIKorvo registry hive 1";
}

bool RegistryTree::split(const std::string& key, std::vector<std::string>& parts)
{
    parts.clear();
    std::string part;
    std::istringstream in(key);
    while (std::getline(in, part, '\\')) {
        // A leading or doubled backslash gives an empty part and refuses the path.
        if (part.empty())
            return false;
        // Control characters and the closing bracket are refused because key paths are written
        // unescaped between brackets on one line.
        for (const char c : part)
            if (std::iscntrl(static_cast<unsigned char>(c)) || c == ']')
                return false;
        parts.push_back(part);
    }
    // An empty key succeeds with no parts and so means the root.
    return !parts.empty() || key.empty();
}

// Null means either a malformed path or a missing key; nothing is created.
const RegistryTree::Node* RegistryTree::find(const std::string& key) const
{
    std::vector<std::string> parts;
    if (!split(key, parts))
        return nullptr;
    const Node* node = &root_;
    for (const auto& part : parts) {
        const auto it = node->children.find(part);
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

RegistryTree::Node* RegistryTree::make(const std::string& key)
{
    std::vector<std::string> parts;
    // The whole path is checked before the walk, so a malformed one leaves no half-built branch.
    if (!split(key, parts))
        return nullptr;
    Node* node = &root_;
    for (const auto& part : parts) {
        // Indexing inserts a null pointer for a new name, which is filled at once. An existing
        // node keeps the spelling it was created with.
        auto& child = node->children[part];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = part;
        }
        node = child.get();
    }
    return node;
}

bool RegistryTree::setValue(const std::string& key, const std::string& name, const std::string& value)
{
    Node* node = make(key);
    if (node == nullptr)
        return false;
    node->values[name] = value;
    return true;
}

std::optional<std::string> RegistryTree::value(const std::string& key, const std::string& name) const
{
    const Node* node = find(key);
    if (node == nullptr)
        return std::nullopt;
    // A stored empty string is returned as a value; only a missing key or name gives nullopt.
    const auto it = node->values.find(name);
    if (it == node->values.end())
        return std::nullopt;
    return it->second;
}

bool RegistryTree::createKey(const std::string& key)
{
    return make(key) != nullptr;
}

bool RegistryTree::keyExists(const std::string& key) const
{
    return find(key) != nullptr;
}

// Works on the parent, whose map owns the node: for "A\B" it finds "A" and erases "B", which frees
// the whole subtree. An empty key is refused, so the root cannot be deleted.
bool RegistryTree::deleteKey(const std::string& key)
{
    const auto cut = key.rfind('\\');
    Node* parent = cut == std::string::npos ? &root_ : const_cast<Node*>(find(key.substr(0, cut)));
    if (parent == nullptr || key.empty())
        return false;
    return parent->children.erase(cut == std::string::npos ? key : key.substr(cut + 1)) > 0;
}

bool RegistryTree::deleteValue(const std::string& key, const std::string& name)
{
    Node* node = const_cast<Node*>(find(key));
    return node != nullptr && node->values.erase(name) > 0;
}

// Lists direct children only, in map order. An unknown key gives the same empty list as one
// without subkeys.
std::vector<std::string> RegistryTree::subkeys(const std::string& key) const
{
    std::vector<std::string> names;
    if (const Node* node = find(key))
        for (const auto& [name, child] : node->children)
            names.push_back(child->name);
    return names;
}

void RegistryTree::write(const Node& node, const std::string& path, std::string& out)
{
    // The root has an empty path and gets no bracket line. Other keys are written even without
    // values, so that they survive a reload.
    if (!path.empty()) {
        out += '[' + path + "]\n";
        for (const auto& [name, value] : node.values) {
            quote(name, out);
            out += '=';
            quote(value, out);
            out += '\n';
        }
    }
    for (const auto& [name, child] : node.children)
        write(*child, path.empty() ? child->name : path + '\\' + child->name, out);
}

std::string RegistryTree::serialize() const
{
    std::string out = std::string(header()) + '\n';
    write(root_, "", out);
    return out;
}

bool RegistryTree::parse(const std::string& text, std::string& error)
{
    // Lines are collected in a separate tree that replaces root_ only at the end, so a failure
    // midway changes nothing. Empty text skips the loop and gives an empty tree.
    RegistryTree parsed;
    std::istringstream in(text);
    std::string line;
    Node* current = nullptr;
    int number = 0;
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != header())
                return fail("not a registry hive");
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // The brackets are cut off and the path becomes current for the value lines after it.
            // A repeated key line returns to the same node.
            if (line.back() != ']' || (current = parsed.make(line.substr(1, line.size() - 2))) == nullptr)
                return fail("malformed key");
            continue;
        }
        size_t pos = 0;
        std::string name;
        std::string value;
        // For "a"="b" pos goes from 0 to 3 after the name, 4 after the equals sign and 7 at the
        // end. Text after the closing quote, or a value before the first key, is an error.
        if (current == nullptr || !unquote(line, pos, name) || pos >= line.size() || line[pos++] != '='
            || !unquote(line, pos, value) || pos != line.size())
            return fail("malformed value");
        current->values[name] = value;
    }
    if (number == 0 && !text.empty())
        return fail("not a registry hive");
    root_ = std::move(parsed.root_);
    return true;
}
