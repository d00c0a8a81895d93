// The PCL interpreter's operations recorded for comparison, and jobs written by the
// tarnel program itself into a folder of the test's own.
#pragma once

#include "pcl_interpreter/pcl_interpreter.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fields.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace render_test {

struct RecordedOp {
    PclOpKind kind = PclOpKind::PageBegin;
    PclPageFormat page;
    double x = 0, y = 0, width = 0, height = 0, advance = 0;
    std::string text;
    std::u32string characters;
    PclFill fill = PclFill::Black;
    SymbolSet symbolSet = SymbolSet::Roman8;
    int strokeWeight = 0;
    int style = 0;
    int level = 0;
    int copies = 0;
};

struct Recording {
    std::vector<RecordedOp> ops;
    int64_t unknown = 0;
    int64_t pagesPrinted = 0;

    std::vector<RecordedOp> of(PclOpKind kind) const
    {
        std::vector<RecordedOp> found;
        for (const RecordedOp& op : ops)
            if (op.kind == kind)
                found.push_back(op);
        return found;
    }
    // The operations of page index (from 0), PageBegin and PageEnd excluded.
    std::vector<RecordedOp> page(size_t index) const
    {
        std::vector<RecordedOp> found;
        size_t current = 0;
        bool inside = false;
        for (const RecordedOp& op : ops) {
            if (op.kind == PclOpKind::PageBegin) {
                inside = current == index;
            } else if (op.kind == PclOpKind::PageEnd) {
                inside = false;
                ++current;
            } else if (inside) {
                found.push_back(op);
            }
        }
        return found;
    }
};

inline void record(void* context, const PclOp& op)
{
    RecordedOp copy;
    copy.kind = op.kind;
    copy.page = op.page;
    copy.x = op.x;
    copy.y = op.y;
    copy.width = op.width;
    copy.height = op.height;
    copy.advance = op.advance;
    copy.text = std::string(op.text);
    copy.characters = std::u32string(op.characters);
    copy.fill = op.fill;
    copy.symbolSet = op.symbolSet;
    copy.strokeWeight = op.strokeWeight;
    copy.style = op.style;
    copy.level = op.level;
    copy.copies = op.copies;
    static_cast<Recording*>(context)->ops.push_back(copy);
}

// Runs a whole job through the interpreter, fed in pieces of chunk bytes, with paper (a
// PCL page size) in the printer.
inline Recording interpret(std::string_view job, size_t chunk = 1 << 16, int paper = 2)
{
    Recording recording;
    PclInterpreter pcl;
    startPcl(pcl, record, &recording, paper);
    for (size_t at = 0; at < job.size(); at += chunk)
        feedPcl(pcl, job.data() + at, std::min(chunk, job.size() - at));
    finishPcl(pcl);
    recording.unknown = pcl.unknownSequences;
    recording.pagesPrinted = pcl.pagesPrinted;
    return recording;
}

// The job fed in pieces of each size gives the operations (and sheets) that it gives fed
// whole.
inline void expectSameInPieces(std::string_view job, std::initializer_list<size_t> chunks)
{
    const Recording whole = interpret(job);
    for (size_t chunk : chunks) {
        const Recording pieces = interpret(job, chunk);
        ASSERT_EQ(pieces.ops.size(), whole.ops.size()) << chunk;
        for (size_t i = 0; i < whole.ops.size(); ++i) {
            const RecordedOp& a = pieces.ops[i];
            const RecordedOp& b = whole.ops[i];
            EXPECT_EQ(a.kind, b.kind) << chunk << " " << i;
            EXPECT_EQ(a.text, b.text) << chunk << " " << i;
            EXPECT_EQ(a.characters, b.characters) << chunk << " " << i;
            EXPECT_DOUBLE_EQ(a.x, b.x) << chunk << " " << i;
            EXPECT_DOUBLE_EQ(a.y, b.y) << chunk << " " << i;
            EXPECT_DOUBLE_EQ(a.width, b.width) << chunk << " " << i;
        }
        EXPECT_EQ(pieces.pagesPrinted, whole.pagesPrinted) << chunk;
    }
}

// Every operation lies within a page that begins and ends, and within its sheet.
inline void expectWellFormed(const Recording& r)
{
    bool open = false;
    PclPageFormat page;
    for (const RecordedOp& op : r.ops) {
        if (op.kind == PclOpKind::PageBegin) {
            ASSERT_FALSE(open);
            open = true;
            page = op.page;
            continue;
        }
        ASSERT_TRUE(open);
        if (op.kind == PclOpKind::PageEnd) {
            open = false;
            EXPECT_GE(op.copies, 1);
            continue;
        }
        EXPECT_TRUE(std::isfinite(op.x) && std::isfinite(op.y));
        EXPECT_GE(op.x, 0);
        EXPECT_LE(op.x + op.width, page.width + 1e-6);
        EXPECT_GE(op.y, 0);
        EXPECT_LE(op.y, page.height + 8);
        EXPECT_LE(op.characters.size(), kPclMaxRun);
        EXPECT_LE(op.text.size(), kPclMaxRunBytes);
    }
    EXPECT_FALSE(open);
}

// The size of a binary PGM image (P5, gray levels up to 255; comments skipped, as
// Ghostscript writes them) and where in file its pixels begin; false when file holds no
// such image whole.
inline bool readPgmHeader(const std::string& file, int& width, int& height, size_t& pixels)
{
    size_t at = 0;
    std::vector<long> fields;
    while (fields.size() < 4 && at < file.size()) {
        if (std::isspace(static_cast<unsigned char>(file[at]))) {
            ++at;
        } else if (file[at] == '#') {
            at = file.find('\n', at);
        } else {
            const size_t end = file.find_first_of(" \t\r\n", at);
            const std::string field = file.substr(at, end - at);
            fields.push_back(fields.empty() ? (field == "P5" ? 5 : 0) : std::stol(field));
            at = end;
        }
    }
    if (fields.size() < 4 || fields[0] != 5 || fields[3] != 255)
        return false;
    width = static_cast<int>(fields[1]);
    height = static_cast<int>(fields[2]);
    pixels = at + 1;
    return pixels + static_cast<size_t>(width) * static_cast<size_t>(height) <= file.size();
}

// A fontconfig configuration of the test's own, fonts.conf in folder, that FONTCONFIG_FILE
// names until the end of the scope: with no font folder it finds no font at all, with one
// that folder's fonts alone (their cache in folder too).
class ScopedFontConfig {
public:
    explicit ScopedFontConfig(const std::filesystem::path& folder,
                              const std::string& fontFolder = {})
        : variable_{"FONTCONFIG_FILE", written(folder, fontFolder)}
    {
    }

private:
    static std::string written(const std::filesystem::path& folder, const std::string& fontFolder)
    {
        const std::filesystem::path file = folder / "fonts.conf";
        std::ofstream out(file);
        if (fontFolder.empty())
            out << "<?xml version=\"1.0\"?>\n<fontconfig/>\n";
        else
            out << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << fontFolder << "</dir><cachedir>"
                << (folder / "cache").string() << "</cachedir></fontconfig>\n";
        return file.string();
    }
    testsupport::ScopedVariable variable_;
};

using testsupport::ljust;
using testsupport::rjust;

// 1700000000 is 2023-11-14 22:13:20 UTC: the job time and every file's time.
constexpr long long kMoment = 1700000000;

// A working folder of the test's own (drive C), files in it, and tarnel run there.
class TarnelJob : public ::testing::Test {
protected:
    // Runs one of poppler's tools (Debian: poppler-utils); returns its standard output.
    std::string tool(std::vector<std::string> command)
    {
        command[0] = "/usr/bin/" + command[0];
        const testsupport::ProgramResult result = testsupport::runProgram(command);
        EXPECT_EQ(result.status, 0) << command[0] << ": " << result.errors;
        return result.out;
    }
    // qpdf (Debian: qpdf) finds the structure and the streams of the PDF at path sound.
    void expectValid(const std::string& path)
    {
        const std::string check = tool({"qpdf", "--check", path});
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        const auto moment = std::chrono::sys_seconds(std::chrono::seconds(kMoment));
        std::filesystem::last_write_time(folder / name, std::chrono::file_clock::from_sys(moment));
    }

    // The printer bytes of tarnel with these arguments and OUTPUT=output.
    std::string job(const std::vector<std::string>& arguments,
                    const std::string& output = "out.pcl")
    {
        std::vector<std::string> command = {TARNEL_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back("OUTPUT=" + output);
        const testsupport::ProgramResult result = testsupport::runProgram(command);
        status = result.status;
        console = result.errors;
        return testsupport::readBytes(folder / output);
    }

    testsupport::WorkingFolder work{"render_job"};
    testsupport::ScopedVariable zone{"TZ", "UTC"};
    testsupport::ScopedVariable epoch{"SOURCE_DATE_EPOCH", std::to_string(kMoment)};
    // The PDF's paper, whatever the machine's /etc/papersize says.
    testsupport::ScopedVariable paper{"PAPERSIZE", "letter"};
    const std::filesystem::path folder = work.path();
    int status = -1;
    std::string console;
};

}  // namespace render_test
