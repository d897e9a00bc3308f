/*
 * Tests the registry on two levels: the in-memory tree with its text form, and the hive files that
 * hold it. The tree tests need no files; the file tests use the fixture, which points both hives
 * at a fresh folder. Changes go through an update call that loads a hive, lets a callback edit the
 * tree and saves it only if the callback returns true. The last test sets environment variables
 * itself to check where the hives are looked for.
 */
#include "platform/Registry.h"
#include "tests/platform/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {
std::string slurp(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using RegistryFiles = TemporaryRegistry;
} // namespace

TEST(RegistryTree, KeysAndValuesIgnoreCaseAndDeleteWholeSubtrees)
{
    RegistryTree tree;
    ASSERT_TRUE(tree.setValue("Software\\Classes\\CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment"));
    EXPECT_EQ(tree.value("software\\CLASSES\\clsid\\{a}\\inprocserver32", "threadingmodel"), "Apartment");
    // Lookups ignore case, but the listing keeps the spelling used when the key was made.
    EXPECT_EQ(tree.subkeys("Software\\Classes\\CLSID"), std::vector<std::string>{"{A}"});
    // Setting a named value does not bring the key's default value, the one with the empty name,
    // into being.
    EXPECT_FALSE(tree.value("Software\\Classes\\CLSID\\{A}", "").has_value());

    EXPECT_TRUE(tree.deleteKey("SOFTWARE\\Classes\\CLSID\\{a}"));
    EXPECT_FALSE(tree.keyExists("Software\\Classes\\CLSID\\{A}\\InprocServer32"));
    EXPECT_TRUE(tree.keyExists("Software\\Classes\\CLSID"));
    // Deleting a key that is already gone reports false.
    EXPECT_FALSE(tree.deleteKey("Software\\Classes\\CLSID\\{A}"));
}

TEST(RegistryTree, RefusesMalformedKeyNames)
{
    RegistryTree tree;
    // An empty part in the middle, an empty first part, a closing bracket and a line break. The
    // last two would also break the "[key]" lines of the text form.
    for (const char* key : {"A\\\\B", "\\A", "A\\B]", "A\nB"})
        EXPECT_FALSE(tree.setValue(key, "", "x")) << key;
}

TEST(RegistryTree, SerializedTextReadsBackExactly)
{
    RegistryTree tree;
    // The names and values contain the characters that the text form itself uses: backslash,
    // quote, equals sign and line break.
    tree.setValue("Root\\Sub", "", "C:\\path with \"quotes\"");
    tree.setValue("Root\\Sub", "name = with \\ and \"", "two\nlines");
    // A key without values has nothing but its own line to keep it alive through the round trip.
    tree.createKey("Root\\Empty");
    RegistryTree copy;
    std::string error;
    ASSERT_TRUE(copy.parse(tree.serialize(), error)) << error;
    EXPECT_EQ(copy.value("Root\\Sub", ""), "C:\\path with \"quotes\"");
    EXPECT_EQ(copy.value("Root\\Sub", "name = with \\ and \""), "two\nlines");
    EXPECT_TRUE(copy.keyExists("Root\\Empty"));
    EXPECT_EQ(copy.serialize(), tree.serialize());
}

TEST(RegistryTree, MalformedTextLeavesTreeUnchanged)
{
    RegistryTree tree;
    tree.setValue("Keep", "", "me");
    const std::string header = std::string(RegistryTree::header()) + "\n";
    // In order: no header, a value before any key, a value name whose quote is not closed in time,
    // and a key line without its closing bracket.
    for (const std::string& text : {std::string("garbage\n"), header + "\"v\"=\"before any key\"\n",
                                    header + "[A]\n\"unterminated=\"x\"\n", header + "[A\n"}) {
        std::string error;
        EXPECT_FALSE(tree.parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
        // The third text has a good header and key before its bad line, so this holds only if
        // nothing parsed reaches the tree until the whole text is accepted.
        EXPECT_EQ(tree.value("Keep", ""), "me");
    }
}

TEST_F(RegistryFiles, UpdateWritesTheHiveAndARefusedChangeKeepsIt)
{
    std::string error;
    ASSERT_TRUE(Registry::update(RegistryHive::user, [](RegistryTree& t) { return t.setValue("A", "v", "1"); }, error))
        << error;
    // The callback edits the tree and then refuses, so the 2 must never reach the file and the
    // read below still finds 1.
    EXPECT_FALSE(Registry::update(RegistryHive::user, [](RegistryTree& t) {
        t.setValue("A", "v", "2");
        return false;
    }, error));
    RegistryTree tree;
    ASSERT_TRUE(Registry::read(RegistryHive::user, tree, error));
    EXPECT_EQ(tree.value("A", "v"), "1");
    // The machine hive is a separate file.
    ASSERT_TRUE(Registry::read(RegistryHive::machine, tree, error));
    // The same tree object held "A" from the user hive a moment ago, so this also shows that a
    // read replaces the old contents.
    EXPECT_FALSE(tree.keyExists("A"));
}

TEST_F(RegistryFiles, CorruptHiveIsReportedAndNotOverwritten)
{
    const std::string file = Registry::hiveFile(RegistryHive::user);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the update opens it.
    std::ofstream(file) << "not a hive\n[A]\n";
    std::string error;
    EXPECT_FALSE(Registry::update(RegistryHive::user, [](RegistryTree& t) { return t.setValue("B", "", "x"); }, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    // The second line alone would be a good key, yet the file must stay byte for byte as it was.
    EXPECT_EQ(slurp(file), "not a hive\n[A]\n");
}

TEST_F(RegistryFiles, ConcurrentWritersLoseNoChange)
{
    constexpr int writers = 4;
    constexpr int changesEach = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < changesEach; ++i) {
                std::string error;
                const std::string key = "W" + std::to_string(w) + "\\K" + std::to_string(i);
                // Each update rewrites the hive from what it has read. If two of them overlapped,
                // the later save would drop the other's key, so loading, editing and saving must
                // happen under one lock.
                ASSERT_TRUE(Registry::update(RegistryHive::machine,
                                             [&](RegistryTree& t) { return t.setValue(key, "", "x"); }, error))
                    << error;
            }
        });
    for (auto& thread : threads)
        thread.join();
    RegistryTree tree;
    std::string error;
    ASSERT_TRUE(Registry::read(RegistryHive::machine, tree, error));
    // Every key is unique, so 4 writers with 25 changes each must leave 25 subkeys under each of
    // W0 to W3.
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(tree.subkeys("W" + std::to_string(w)).size(), static_cast<size_t>(changesEach));
}

TEST_F(RegistryFiles, ClassLookupPrefersTheUserHive)
{
    std::string error;
    auto set = [&](RegistryHive hive, const char* key, const char* value) {
        ASSERT_TRUE(Registry::update(hive, [&](RegistryTree& t) {
            return t.setValue(std::string(Registry::classesRoot) + "\\" + key, "", value);
        }, error)) << error;
    };
    set(RegistryHive::machine, "Both", "machine");
    set(RegistryHive::user, "Both", "user");
    set(RegistryHive::machine, "MachineOnly", "machine");
    EXPECT_EQ(Registry::classValue("Both", ""), "user");
    // Falls through to the machine hive, and ignores case on the way.
    EXPECT_EQ(Registry::classValue("machineonly", ""), "machine");
    EXPECT_FALSE(Registry::classValue("Neither", "").has_value());
}

TEST(RegistryLocations, FollowTheEnvironment)
{
    // Restores the variables the other tests rely on.
    struct Saved {
        // The optional tells an unset variable from an empty one, so the destructor can unset it
        // again. The text is copied because a later setenv may invalidate the pointer from getenv.
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        explicit Saved(std::initializer_list<const char*> names)
        {
            for (const char* name : names) {
                const char* value = std::getenv(name);
                values.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            }
        }
        // Runs also when an ASSERT leaves the test early.
        ~Saved()
        {
            for (const auto& [name, value] : values)
                value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    } saved{"HMIKORVO_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"};

    // This variable overrides the other two, so it has to go before their effect can be seen.
    unsetenv("HMIKORVO_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    setenv("XDG_DATA_DIRS", "/tmp/data1:/tmp/data2", 1);
    EXPECT_EQ(Registry::hiveFile(RegistryHive::user), "/tmp/cfg/hmikorvo/registry/user.hive");
    // With no hive file in either folder, the first entry of the list is expected.
    EXPECT_EQ(Registry::hiveFile(RegistryHive::machine), "/tmp/data1/hmikorvo/registry/machine.hive");

    // A session that puts its own folder first still finds the hive an installer wrote further on.
    char folder[] = "/tmp/hiveXXXXXX";
    // mkdtemp writes the final name over the X characters, so the array must be writable.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string installed = std::string(folder) + "/hmikorvo/registry/machine.hive";
    ASSERT_EQ(std::system(("mkdir -p " + std::string(folder) + "/hmikorvo/registry && touch " + installed).c_str()), 0);
    // The first entry holds no hive and the second is not an absolute path, so the search has to
    // reach the third.
    setenv("XDG_DATA_DIRS", ("/tmp/session-only:relative:" + std::string(folder)).c_str(), 1);
    EXPECT_EQ(Registry::hiveFile(RegistryHive::machine), installed);
    std::system(("rm -rf " + std::string(folder)).c_str());

    // Without the variable the default list applies, which ends with /usr/share.
    unsetenv("XDG_DATA_DIRS");
    const std::string standard = Registry::hiveFile(RegistryHive::machine);
    // Which one it is depends on what is installed on the machine running the test. The exact
    // answer is checked only when the hive exists in /usr/share alone.
    EXPECT_TRUE(standard == "/usr/local/share/hmikorvo/registry/machine.hive" ||
                standard == "/usr/share/hmikorvo/registry/machine.hive")
        << standard;
    if (access("/usr/share/hmikorvo/registry/machine.hive", F_OK) == 0 &&
        access("/usr/local/share/hmikorvo/registry/machine.hive", F_OK) != 0) {
        EXPECT_EQ(standard, "/usr/share/hmikorvo/registry/machine.hive");
    }

    // XDG_CONFIG_HOME is still set here, so this shows that the override wins. It names the folder
    // itself, with no subfolders added.
    setenv("HMIKORVO_REGISTRY_DIR", "/tmp/reg", 1);
    EXPECT_EQ(Registry::hiveFile(RegistryHive::user), "/tmp/reg/user.hive");
    EXPECT_EQ(Registry::hiveFile(RegistryHive::machine), "/tmp/reg/machine.hive");
}
