// The PDF module's file: found along the program's library search, and refused when it
// is cut short anywhere in what loading would map, or is no regular file.
#include "host/printer/module_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ModuleFile, TheProgramsRunPathFindsTheModule)
{
    EXPECT_EQ(fs::canonical(findModuleFile("tarnel_pdf.so")), fs::canonical(PDF_MODULE));
    EXPECT_EQ(findModuleFile("no_such_module_here.so"), "");
}

TEST(ModuleFile, AWholeModulePassesAndACutOneAtAnyPlaceDoesNot)
{
    const std::string whole = testsupport::readBytes(PDF_MODULE);
    ASSERT_GT(whole.size(), 4096u);
    std::string problem;
    EXPECT_TRUE(moduleFileIsWhole(PDF_MODULE, problem)) << problem;

    testsupport::WorkingFolder work("module_file");  // its own: test runs go side by side
    const fs::path cut = work.path() / "cut_module.so";
    const struct {
        size_t keep;
        const char* says;
    } cases[] = {
        {whole.size() - 1, "the file is cut short"},  // the section headers end the file
        {whole.size() / 2, "the file is cut short"},  // inside the loaded part
        {100, "the file is cut short"},               // inside the program headers
        {10, "not a shared library"},                 // not even a whole ELF header
        {0, "not a shared library"},
    };
    for (const auto& c : cases) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, c.keep);
        problem.clear();
        EXPECT_FALSE(moduleFileIsWhole(cut.string(), problem)) << c.keep;
        EXPECT_EQ(problem, cut.string() + ": " + c.says) << c.keep;
    }
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << "#!/bin/sh\necho not a library\n";
    EXPECT_FALSE(moduleFileIsWhole(cut.string(), problem));
    EXPECT_FALSE(moduleFileIsWhole((work.path() / "absent.so").string(), problem));
    EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
}

// A pipe or a device in the module's place is refused at once, not waited on.
TEST(ModuleFile, APipeOrADeviceIsNoModule)
{
    testsupport::WorkingFolder work("module_file");
    const fs::path pipe = work.path() / "pipe_module.so";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe.string(), std::string("/dev/zero")}) {
        std::string problem;
        EXPECT_FALSE(moduleFileIsWhole(path, problem));
        EXPECT_EQ(problem, path + ": not a regular file");
    }
}

}  // namespace
