/*
 * Maps each hive to one file and moves whole RegistryTree objects between that file and memory. A
 * read takes no lock, because a writer puts a finished file in place with a rename. An update
 * holds an exclusive lock on a separate lock file while it reads, lets the callback change the
 * tree, serializes it and replaces the hive. System call failures become text through errno.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The paths from hiveFile always hold a slash, so "/a/b/user.hive" gives "/a/b".
std::string folderOf(const std::string& file)
{
    return file.substr(0, file.rfind('/'));
}

bool makeFolders(const std::string& folder)
{
    // Each prefix that ends before a slash is created, then the whole path: "/a/b" makes "/a" at
    // pos 2 and "/a/b" at pos 4. Starting at 1 skips the root's own slash.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        // An existing folder counts as success, also when another process created it a moment ago.
        if (mkdir(folder.substr(0, pos).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Reads errno when called, so callers build the text before close or unlink can overwrite it.
std::string describe(const std::string& what, const std::string& file)
{
    return what + " " + file + ": " + std::strerror(errno);
}

bool readFile(const std::string& file, std::string& text, std::string& error)
{
    text.clear();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is success with empty text, which parse turns into an empty tree.
        if (errno == ENOENT)
            return true;
        error = describe("cannot open", file);
        return false;
    }
    char buffer[8192];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    if (got < 0)
        error = describe("cannot read", file);
    close(fd);
    return got == 0;
}

// One write may take only part of the text, so done advances by what was accepted and the rest is
// tried again.
bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

// Writes a sibling file and renames it over the hive, so no reader sees half a file.
bool replaceFile(const std::string& file, const std::string& text, std::string& error)
{
    // The temporary file shares the hive's folder because rename cannot cross file systems.
    // mkstemp fills in the X characters in place, so the string then holds the real name.
    std::string temporary = file + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = describe("cannot create", temporary);
        return false;
    }
    // Readable by all like any settings file; mkstemp alone would leave it private.
    const bool written = fchmod(fd, 0644) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    if (!written)
        error = describe("cannot write", temporary);
    close(fd);
    // The rename comes only after fsync succeeded, so the hive's name never points to text that
    // was not flushed.
    if (written && rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    if (written)
        error = describe("cannot replace", file);
    unlink(temporary.c_str());
    return false;
}
} // namespace

std::string Registry::hiveFile(RegistryHive hive)
{
    const char* name = hive == RegistryHive::machine ? "machine.hive" : "user.hive";
    const std::string moved = environment("HMIKORVO_REGISTRY_DIR");
    if (!moved.empty())
        return moved + '/' + name;
    if (hive == RegistryHive::user) {
        std::string config = environment("XDG_CONFIG_HOME");
        if (config.empty())
            config = environment("HOME") + "/.config";
        return config + "/hmikorvo/registry/" + name;
    }
    // Desktop sessions put folders of their own in front of the list, so the hive that an
    // installer wrote is found by looking through the whole list; a new one goes to the first.
    std::string list = environment("XDG_DATA_DIRS");
    if (list.empty())
        list = "/usr/local/share:/usr/share";
    std::string first;
    // For "/a:/b" the first pass takes "/a" and sets start to 3, the second takes "/b" and sets it
    // to 6, past the size of 5.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string file = folder + "/hmikorvo/registry/" + name;
        // An existing hive wins at once; otherwise the first absolute folder is kept for creating
        // one.
        if (access(file.c_str(), F_OK) == 0)
            return file;
        if (first.empty())
            first = file;
    }
    return first.empty() ? std::string("/usr/local/share/hmikorvo/registry/") + name : first;
}

// A failed read or parse leaves the caller's tree as it was.
bool Registry::read(RegistryHive hive, RegistryTree& tree, std::string& error)
{
    const std::string file = hiveFile(hive);
    std::string text;
    if (!readFile(file, text, error))
        return false;
    if (!tree.parse(text, error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

bool Registry::update(RegistryHive hive, const std::function<bool(RegistryTree&)>& change,
                      std::string& error)
{
    const std::string file = hiveFile(hive);
    if (!makeFolders(folderOf(file))) {
        error = describe("cannot create folder for", file);
        return false;
    }
    // The lock needs a file of its own: replacing the hive gives its name to a new file, so a lock
    // on the old one would not stop the next writer.
    const std::string lockFile = file + ".lock";
    const int lock = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) {
        error = describe("cannot open", lockFile);
        return false;
    }
    bool done = false;
    if (flock(lock, LOCK_EX) != 0) {
        error = describe("cannot lock", lockFile);
    } else {
        RegistryTree tree;
        // Reading under the lock picks up what the previous writer stored. The callback must not
        // update the same hive again, since that call would wait for this lock.
        if (read(hive, tree, error)) {
            if (!change(tree))
                error = "change refused";
            else
                done = replaceFile(file, tree.serialize(), error);
        }
    }
    // Closing the descriptor releases the lock; the lock file itself stays.
    close(lock);
    return done;
}

std::optional<std::string> Registry::classValue(const std::string& key, const std::string& name)
{
    const std::string path = std::string(classesRoot) + '\\' + key;
    for (const RegistryHive hive : {RegistryHive::user, RegistryHive::machine}) {
        RegistryTree tree;
        std::string error;
        // A hive that cannot be read is skipped and its error dropped, so the other one can still
        // answer.
        if (!read(hive, tree, error))
            continue;
        if (auto found = tree.value(path, name))
            return found;
    }
    return std::nullopt;
}
