#pragma once
// Points both registry hives at a folder of their own for one test and removes it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TemporaryRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("HMIKORVO_REGISTRY_DIR");
        std::string pattern = (base != nullptr && *base != '\0' ? std::string(base) : std::string("/tmp")) + "/";
        // Nested runs keep the folder the test runner gave, so remember it.
        saved_ = base != nullptr ? base : "";
        std::filesystem::create_directories(pattern);
        pattern += "hives-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("HMIKORVO_REGISTRY_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        saved_.empty() ? unsetenv("HMIKORVO_REGISTRY_DIR") : setenv("HMIKORVO_REGISTRY_DIR", saved_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string saved_;
    std::string folder_;
};
