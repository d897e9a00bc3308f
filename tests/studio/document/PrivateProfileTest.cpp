/*
 * Checks the profile functions against small ini files, covering lookup, defaults, listing and
 * editing in place. Each test runs in its own fresh directory, puts exact text into the fixture's
 * file, calls the functions on that path, and compares either the returned values or the whole
 * file byte for byte.
 */
#include "platform/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests from sharing a directory, even when they
        // run in parallel.
        dir = std::filesystem::temp_directory_path() /
              ("profile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so leftovers of an earlier run are cleared first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = (dir / "test.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Binary mode keeps line endings exactly as given. The temporary stream closes at the end of
    // the statement, so the text is in the file before the next call reads it.
    void put(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string content() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string get(const char* section, const char* key, const char* def = "none")
    {
        char buf[64];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
        return buf;
    }

    std::filesystem::path dir;
    std::string file;
};

TEST_F(PrivateProfile, IntegersWithDefaultsSignsAndJunk)
{
    put("[Grid]\r\nX = 24\r\nNeg=-7\r\nJunk=abc\r\nTail=12px\r\nEmpty=\r\n[Other]\r\nX=99\r\n");
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    // The default of 5 applies only when the section or key is absent. A key that exists but has
    // no leading number gives 0, and "12px" gives 12. Names match regardless of case. The cast is
    // needed because the function returns an unsigned value, which would not equal -7.
    for (const Case c : {Case{"Grid", "X", 24}, Case{"grid", "x", 24}, Case{"Grid", "Neg", -7},
                         Case{"Grid", "Junk", 0}, Case{"Grid", "Tail", 12}, Case{"Grid", "Empty", 0},
                         Case{"Grid", "Missing", 5}, Case{"Nowhere", "X", 5}, Case{"Other", "X", 99}})
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileInt(c.section, c.key, 5, file.c_str())), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileInt("Grid", "X", 3, (dir / "no.ini").c_str())), 3);
}

TEST_F(PrivateProfile, StringsAreTrimmedUnquotedAndCut)
{
    // Blanks around a bare value are dropped, but those inside quotes are kept while the quotes
    // themselves go.
    put("[S]\nplain=  some text  \nquoted=\" padded \"\nlong=0123456789\n");
    EXPECT_EQ(get("s", "PLAIN"), "some text");
    EXPECT_EQ(get("S", "quoted"), " padded ");
    EXPECT_EQ(get("S", "absent", "fallback"), "fallback");
    char small[5];
    // A buffer of five holds four characters plus the terminator, and the returned length leaves
    // the terminator out.
    EXPECT_EQ(GetPrivateProfileString("S", "long", "", small, sizeof small, file.c_str()), 4u);
    EXPECT_STREQ(small, "0123");
}

TEST_F(PrivateProfile, ListsSectionsAndKeys)
{
    put("[A]\nk1=1\nk2=2\n[B]\n");
    char buf[64];
    // A null section lists section names, and a null key lists the keys of one section. Each name
    // ends in a zero that is counted, so "A" and "B" give 4. The strings are built with explicit
    // lengths because of those embedded zeros.
    const DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n), std::string("A\0B\0", 4));
    const DWORD k = GetPrivateProfileString("a", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, k), std::string("k1\0k2\0", 6));
}

TEST_F(PrivateProfile, WritingReplacesAddsAndKeepsEverythingElse)
{
    put("; settings\n[Grid]\nX=16\nY=16\n\n[Other]\nA=1\n");
    ASSERT_TRUE(WritePrivateProfileString("grid", "x", "8", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Grid", "Snap", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("New", "K", "v", file.c_str()));
    // A replaced key takes the caller's spelling, so X becomes x, while the header stays [Grid].
    // Snap goes before the blank line that ends its section, and an unknown section is appended at
    // the end.
    EXPECT_EQ(content(), "; settings\n[Grid]\nx=8\nY=16\nSnap=1\n\n[Other]\nA=1\n[New]\nK=v\n");

    // A null value deletes the key, and a null key deletes the whole section with its header. The
    // blank line before [Other] belongs to [Grid] and stays.
    ASSERT_TRUE(WritePrivateProfileString("Grid", "Y", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(content(), "; settings\n[Grid]\nx=8\nSnap=1\n\n[New]\nK=v\n");
}

TEST_F(PrivateProfile, WritingCreatesTheFileButNotItsFolder)
{
    const std::string fresh = (dir / "fresh.ini").string();
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "1", fresh.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, fresh.c_str()), 1u);

    const std::string nowhere = (dir / "missing" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "1", nowhere.c_str()));
    // The cause of the failed write is reported through errno, here the missing folder.
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
