// The spooler client against a print spooler of the tests' own (fake_spooler.py) that
// answers well or badly as the queue asked says: every exchange that stalls ends at its
// limit, with the real reason, whatever the server does, and one that keeps moving goes
// on; an answer is read with or without "100 Continue"; a stop signal withdraws the job; a class
// takes PCL when its members all do; the default queue is the user's lpoptions one, else the
// server's; the queue's default medium gives the paper; and queue names reach the console with
// control bytes shown as '?'.
#include "host/dos/staged_file.h"
#include "host/printer/printer_formats.h"
#include "host/printer/printer_spool.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::eventually;
using testsupport::ScopedVariable;

// A short stall limit for each exchange, so that the slow servers' cases stay quick.
constexpr double kDeadline = 1.5;
// What a run may take beyond the deadline (start-up, a sanitizer's pace) and still show
// that the deadline held: far less than any misbehaving server takes to finish.
constexpr double kSlack = 10.0;
const std::string kOverrun = "the spooler made no progress for 1.5 seconds";

class FakeSpooler : public ::testing::Test {
protected:
    // One server for the whole program: the spooler library keeps the first server name
    // it reads.
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/fake_spooler.XXXXXX";
        folder = mkdtemp(pattern);
        const fs::path socket = folder / "cups.sock";
        std::string script = FAKE_SPOOLER, python = "python3", path = socket.string(),
                    where = folder.string();
        char* argv[] = {python.data(), script.data(), path.data(), where.data(), nullptr};
        ASSERT_EQ(posix_spawnp(&server, "python3", nullptr, nullptr, argv, environ), 0);
        for (int i = 0; i < 200 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(socket)) << "the fake spooler did not start";
        setenv("CUPS_SERVER", path.c_str(), 1);
        // No lpoptions file of this machine's or user's takes part.
        fs::create_directories(folder / "home" / ".cups");
        setenv("HOME", (folder / "home").c_str(), 1);
        setenv("CUPS_SERVERROOT", (folder / "root").c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
    }
    static void TearDownTestSuite()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void SetUp() override
    {
        for (const char* name :
             {"requests", "paths", "default", "hang-up", "plain", "go", "home/.cups/lpoptions"})
            fs::remove(folder / name);
    }

    static void put(const fs::path& name, const std::string& text)
    {
        std::ofstream(folder / name) << text;
    }
    // How many requests of operation (hexadecimal, as logged) named queue.
    static int requests(const std::string& operation, const std::string& queue)
    {
        std::ifstream log(folder / "requests");
        std::string logged, name;
        int count = 0;
        while (log >> logged >> name)
            count += logged == operation && name == queue;
        return count;
    }

    static fs::path folder;
    static pid_t server;
};

fs::path FakeSpooler::folder;
pid_t FakeSpooler::server = 0;

// Seconds that call takes.
template <typename Call> double secondsOf(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether signal is still waiting to be taken by process (its status line ShdPnd, or
// SigPnd, has its bit); false once it has been taken, or the process has ended (a zombie
// keeps the signal that ended it among its pending ones).
bool signalPending(pid_t process, int signal)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    bool pending = false;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name, state;
        if (fields >> name >> state && name == "State:" && (state == "Z" || state == "X"))
            return false;
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
            pending = pending || ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1);
    }
    return pending;
}

constexpr const char* kGetPrinterAttributes = "000b";
constexpr const char* kCreateJob = "0005";
constexpr const char* kCancelJob = "0008";
constexpr const char* kGetDefault = "4001";

TEST_F(FakeSpooler, AnHttpAnswerWithoutBodyEndsTheQuestionWithItsStatus)
{
    const struct {
        const char* queue;
        const char* reason;
    } cases[] = {
        {"status-201", "the spooler answered HTTP 201 Created"},
        {"status-204", "the spooler answered HTTP 204 No Content"},
        {"status-301", "the spooler answered HTTP 301 Moved Permanently"},
        {"status-302", "the spooler answered HTTP 302 Found"},
        {"status-303", "the spooler answered HTTP 303 See Other"},
        {"status-304", "the spooler answered HTTP 304 Not Modified"},
        {"status-307", "the spooler answered HTTP 307 Temporary Redirect"},
        {"status-308", "the spooler answered HTTP 308 Permanent Redirect"},
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        std::string error;
        EXPECT_FALSE(askQueueFormats(c.queue, formats, error, kDeadline)) << c.queue;
        EXPECT_EQ(error, c.reason);
        EXPECT_GE(requests(kGetPrinterAttributes, c.queue), 1) << c.queue;
        EXPECT_LE(requests(kGetPrinterAttributes, c.queue), 3) << c.queue << ": asked again";
    }
}

TEST_F(FakeSpooler, ASlowEndlessOrSilentServerEndsTheQuestionAtItsDeadline)
{
    // drip-300 sends a valid answer one byte every 0.3 s (two minutes for all of it);
    // flood sends header lines without end, continues "100 Continue" without end.
    for (const char* queue : {"drip-300", "flood", "continues", "silent", "stall"}) {
        QueueFormats formats;
        std::string error;
        bool asked = true;
        const double seconds =
            secondsOf([&] { asked = askQueueFormats(queue, formats, error, kDeadline); });
        EXPECT_FALSE(asked) << queue;
        EXPECT_EQ(error, kOverrun) << queue;
        EXPECT_LT(seconds, kDeadline + kSlack) << queue;
    }
}

TEST_F(FakeSpooler, RefusalsAndLostConnectionsGiveTheRealReason)
{
    const struct {
        const char* queue;
        const char* reason;
    } cases[] = {
        {"refuse", "The printer is stopped."},
        {"nosuchq", "The printer or class does not exist."},
        {"shout", "Stopped?[2J? now?"},  // the spooler's text cannot steer the terminal
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        std::string error;
        EXPECT_FALSE(askQueueFormats(c.queue, formats, error, kDeadline));
        EXPECT_EQ(error, c.reason);
    }
    put("hang-up", "");
    QueueFormats formats;
    std::string error;
    EXPECT_FALSE(askQueueFormats("pclq", formats, error, kDeadline));
    EXPECT_EQ(error, "the spooler closed the connection");
}

TEST_F(FakeSpooler, TheJobMeetsTheSameDeadlinesAndReasons)
{
    const struct {
        const char* queue;
        bool opens;     // Create-Job and the document's start are answered
        bool finishes;  // the document is accepted
        std::string reason;
    } cases[] = {
        {"status-204", false, false, "the spooler answered HTTP 204 No Content"},
        {"status-308", false, false, "the spooler answered HTTP 308 Permanent Redirect"},
        {"drip-300", false, false, kOverrun},
        {"refuse", false, false, "The printer is stopped."},
        {"doc-status-301", true, false,
         "the spooler did not accept the job: the spooler answered HTTP 301 Moved Permanently"},
        {"doc-silent", true, false, "the spooler did not accept the job: " + kOverrun},
        {"doc-drip-300", true, false, "the spooler did not accept the job: " + kOverrun},
        {"doc-refuse", true, false, "the spooler did not accept the job: The printer is stopped."},
        {"pclq", true, true, ""},
    };
    const std::string bytes = "\033E job bytes \f";
    for (const auto& c : cases) {
        ScopedVariable printer("PRINTER", c.queue);
        SpoolJob job;
        bool opened = false, finished = false;
        const double seconds = secondsOf([&] {
            opened = openSpoolJob(job, "a title", SpoolFormat::Raw, kDeadline);
            finished =
                opened && spoolWrite(&job, bytes.data(), bytes.size()) && finishSpoolJob(job);
        });
        EXPECT_EQ(opened, c.opens) << c.queue << ": " << job.error;
        EXPECT_EQ(finished, c.finishes) << c.queue << ": " << job.error;
        EXPECT_EQ(job.queue, c.queue);
        EXPECT_EQ(job.error, c.reason) << c.queue;
        EXPECT_LT(seconds, 2 * (kDeadline + kSlack)) << c.queue;
        // A job the spooler did not take whole is cancelled.
        if (c.opens && !c.finishes) {
            EXPECT_EQ(requests(kCancelJob, c.queue), 1) << c.queue;
        }
    }
    EXPECT_EQ(testsupport::readBytes(folder / "pclq.doc"), bytes);
}

TEST_F(FakeSpooler, AServerThatStopsReadingTheDocumentEndsTheJobAtItsDeadline)
{
    ScopedVariable printer("PRINTER", "doc-stall");
    SpoolJob job;
    ASSERT_TRUE(openSpoolJob(job, "a title", SpoolFormat::Pdf, kDeadline)) << job.error;
    const std::string block(65536, 'x');
    bool written = true;
    const double seconds = secondsOf([&] {
        for (int i = 0; written && i < 1024; ++i)  // 64 MB, far more than the socket holds
            written = spoolWrite(&job, block.data(), block.size());
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(job.error, "the spooler stopped taking the job: " + kOverrun);
    EXPECT_LT(seconds, kDeadline + kSlack);
    cancelSpoolJob(job);
    EXPECT_EQ(requests(kCancelJob, "doc-stall"), 1);
}

TEST_F(FakeSpooler, TheDefaultQueueIsTheUsersThenTheServers)
{
    put("default", "a4q");
    QueueFormats formats;
    std::string error;
    ASSERT_TRUE(askQueueFormats("", formats, error, kDeadline)) << error;
    EXPECT_EQ(formats.queue, "a4q");
    EXPECT_EQ(formats.paper, PdfPaper::A4);

    put("home/.cups/lpoptions", "Dest pclq/draft sides=two-sided\nDefault legalq/draft\n");
    ASSERT_TRUE(askQueueFormats("", formats, error, kDeadline)) << error;
    EXPECT_EQ(formats.queue, "legalq");
    EXPECT_EQ(formats.paper, PdfPaper::Legal);
    EXPECT_EQ(requests(kGetDefault, "a4q"), 1) << "the server was asked with lpoptions";
    fs::remove(folder / "home/.cups/lpoptions");

    // A server that answers the question for its default with a redirect: at the format
    // question and at the job's queue lookup (TARNEL_FORMAT=pcl asks no format).
    put("default", "status-302");
    EXPECT_FALSE(askQueueFormats("", formats, error, kDeadline));
    EXPECT_EQ(error, "no default print queue: the spooler answered HTTP 302 Found");
    SpoolJob job;
    EXPECT_FALSE(openSpoolJob(job, "a title", SpoolFormat::Raw, kDeadline));
    EXPECT_EQ(job.queue, "(default)");
    EXPECT_EQ(job.error, "no default print queue: the spooler answered HTTP 302 Found");
    EXPECT_LE(requests(kGetDefault, "status-302"), 6) << "asked again";
}

TEST_F(FakeSpooler, AClassTakesPclWhenEveryMemberDoes)
{
    const struct {
        const char* queue;
        size_t members;
        bool pcl;
    } cases[] = {
        {"pclclass", 2, true},  // an office laser and a raw queue
        {"mixclass", 2, false},
        {"emptyclass", 0, false},
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        std::string error;
        ASSERT_TRUE(askQueueFormats(c.queue, formats, error, kDeadline)) << c.queue << error;
        EXPECT_TRUE(formats.isClass) << c.queue;
        EXPECT_EQ(formats.members.size(), c.members) << c.queue;
        EXPECT_EQ(queueTakesPcl(formats), c.pcl) << c.queue;
    }
    EXPECT_EQ(requests(kGetPrinterAttributes, "pclq"), 2);  // asked for each class
    EXPECT_EQ(requests(kGetPrinterAttributes, "pdfq"), 1);

    // A member that cannot be asked leaves the question unanswered; the members share
    // the question's deadline.
    const struct {
        const char* queue;
        std::string reason;
    } failures[] = {
        {"lostclass", "class member nosuchq: The printer or class does not exist."},
        {"slowclass", "class member drip-300: " + kOverrun},
    };
    for (const auto& c : failures) {
        QueueFormats formats;
        std::string error;
        EXPECT_FALSE(askQueueFormats(c.queue, formats, error, kDeadline));
        EXPECT_EQ(error, c.reason);
    }
}

TEST_F(FakeSpooler, ThePaperIsTheQueuesDefaultMedium)
{
    const struct {
        const char* queue;
        const char* media;
        PdfPaper paper;
    } cases[] = {
        {"a4q", "iso_a4_210x297mm", PdfPaper::A4},
        {"legalq", "na_legal_8.5x14in", PdfPaper::Legal},
        {"pclq", "na_letter_8.5x11in", PdfPaper::Letter},
        {"a5q", "iso_a5_148x210mm", PdfPaper::Letter},  // a paper the rendering does not know
        {"nomediaq", "", PdfPaper::Letter},
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        std::string error;
        ASSERT_TRUE(askQueueFormats(c.queue, formats, error, kDeadline)) << c.queue << error;
        EXPECT_EQ(formats.mediaDefault, c.media);
        EXPECT_EQ(formats.paper, c.paper) << c.queue;
    }
    // The medium comes with the formats, in the same request.
    EXPECT_EQ(requests(kGetPrinterAttributes, "a4q"), 1);
}

// The margins come with the medium (media-col-default); a class's are the largest of its
// own and its members'.
TEST_F(FakeSpooler, TheMarginsAreTheDefaultMediumsOwn)
{
    const struct {
        const char* queue;
        PaperMargins margins;
    } cases[] = {
        {"marginq", {1270, 1016, 635, 0}},
        {"pdfq", {}},
        {"marginclass", {1270, 1016, 635, 0}},
    };
    for (const auto& c : cases) {
        QueueFormats formats;
        std::string error;
        ASSERT_TRUE(askQueueFormats(c.queue, formats, error, kDeadline)) << c.queue << error;
        EXPECT_TRUE(queueMargins(formats) == c.margins) << c.queue;
    }
    EXPECT_EQ(requests(kGetPrinterAttributes, "marginq"), 2);  // itself, and as a member
}

// tarnel: a job that reached a queue is named as lp names it, after the count line and
// before the banner; a PDF on a queue whose medium is none of Letter, Legal and A4 says
// that it is on Letter.
TEST_F(FakeSpooler, TarnelSaysWhereTheJobWent)
{
    testsupport::WorkingFolder work("spooler_run");
    std::ofstream("MAIN.C") << "int main(void) { return 0; }\n";
    const std::string count = "\n1 files occupying 29 bytes\n";
    const std::string banner = "\ntarnel version C\n";
    const struct {
        const char* printer;
        std::string tail;
    } cases[] = {
        {"pclq", count + "request id is pclq-7 (PCL)\n" + banner},
        {"pdfq", count + "request id is pdfq-7 (PDF)\n" + banner},
        {"a5q", "\nthe PDF is on Letter paper: tarnel prints on Letter, Legal or A4, not "
                "iso_a5_148x210mm\n" +
                    count + "request id is a5q-7 (PDF)\n" + banner},
    };
    for (const auto& c : cases) {
        ScopedVariable printer("PRINTER", std::string(c.printer));
        const testsupport::ProgramResult result =
            testsupport::runProgram({TARNEL_BINARY, "MAIN.C"});
        EXPECT_EQ(result.status, 0) << c.printer << result.errors;
        ASSERT_GE(result.errors.size(), c.tail.size()) << result.errors;
        EXPECT_EQ(result.errors.substr(result.errors.size() - c.tail.size()), c.tail);
    }
}

TEST_F(FakeSpooler, OneConnectionServesTheQuestionAndTheJob)
{
    put("default", "pclq");
    SpoolerConnection spooler;
    std::string error;
    ASSERT_TRUE(connectSpooler(spooler, error, kDeadline)) << error;
    QueueFormats formats;
    ASSERT_TRUE(askQueueFormats(spooler, "", formats, error)) << error;
    EXPECT_TRUE(queueTakesPcl(formats));
    put("default", "pdfq");  // the job goes to the queue asked about
    SpoolJob job;
    ASSERT_TRUE(openSpoolJob(spooler, job, "", "a title", SpoolFormat::Raw)) << job.error;
    EXPECT_EQ(job.queue, "pclq");
    ASSERT_TRUE(spoolWrite(&job, "abc", 3));
    ASSERT_TRUE(finishSpoolJob(job)) << job.error;
    EXPECT_EQ(testsupport::readBytes(folder / "pclq.doc"), "abc");
    EXPECT_EQ(requests(kGetDefault, "pclq"), 1);
}

// The stall limit bounds a stall, not the whole exchange: a spooler that takes the job
// slowly but steadily, for longer than the limit in all, gets all of it.
TEST_F(FakeSpooler, ASlowSpoolerThatKeepsTakingTheJobGetsAllOfIt)
{
    ScopedVariable printer("PRINTER", "throttle-2048");
    SpoolJob job;
    const std::string block(65536, 'x');
    constexpr int kBlocks = 64;  // 4 MiB at 2 MiB a second
    bool finished = false;
    const double seconds = secondsOf([&] {
        bool written = openSpoolJob(job, "a title", SpoolFormat::Pdf, kDeadline);
        for (int i = 0; written && i < kBlocks; ++i)
            written = spoolWrite(&job, block.data(), block.size());
        finished = written && finishSpoolJob(job);
    });
    EXPECT_TRUE(finished) << job.error;
    EXPECT_GT(seconds, kDeadline);
    EXPECT_EQ(fs::file_size(folder / "throttle-2048.doc"), block.size() * kBlocks);
}

// A spooler that answers without "100 Continue" first: the answer is read whole, for a
// question as for a job.
TEST_F(FakeSpooler, AnAnswerWithoutContinueIsReadWhole)
{
    put("plain", "");
    QueueFormats formats;
    std::string error;
    ASSERT_TRUE(askQueueFormats("pdfq", formats, error, kDeadline)) << error;
    EXPECT_EQ(formats.makeAndModel, "Generic PDF Printer");
    EXPECT_FALSE(queueTakesPcl(formats));
    ScopedVariable printer("PRINTER", "pclq");
    SpoolJob job;
    ASSERT_TRUE(openSpoolJob(job, "a title", SpoolFormat::Raw, kDeadline)) << job.error;
    ASSERT_TRUE(spoolWrite(&job, "plain", 5));
    ASSERT_TRUE(finishSpoolJob(job)) << job.error;
    EXPECT_EQ(testsupport::readBytes(folder / "pclq.doc"), "plain");
}

// The queue's name reaches the spooler as it was given, percent-encoded once in the
// request's path; only the console shows its control bytes as '?'.
TEST_F(FakeSpooler, TheQueueNameReachesTheSpoolerAsGiven)
{
    const struct {
        std::string given;
        std::string path;
        std::string shown;
    } cases[] = {
        {"x+y z%", "/printers/x+y%20z%25", "x+y z%"},
        {"q\033[31mX", "/printers/q%1B[31mX", "q?[31mX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove(folder / "paths");
        fs::remove(folder / "requests");
        ScopedVariable printer("PRINTER", c.given);
        SpoolJob job;
        EXPECT_FALSE(openSpoolJob(job, "a title", SpoolFormat::Raw, kDeadline));
        EXPECT_EQ(job.queue, c.shown);
        EXPECT_EQ(job.error, "The printer or class does not exist.");
        EXPECT_EQ(testsupport::readBytes(folder / "paths"), c.path + "\n");
        // The printer-uri names it as given.
        EXPECT_EQ(testsupport::readBytes(folder / "requests"), "0005 " + c.given + "\n");
    }
}

// SIGINT, SIGTERM and SIGHUP while a job is being sent to a spooler that has stopped
// reading it, and a file is staged: the process ends by the signal within about a second,
// the job is withdrawn and the staged file leaves nothing, with unnamed stagings and
// without.
TEST_F(FakeSpooler, AStopSignalWithdrawsTheJobAndRemovesTheStagedFile)
{
    ScopedVariable printer("PRINTER", "doc-stall");
    for (const bool unnamed : {true, false}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::to_string(signal) + (unnamed ? " unnamed" : " named"));
            fs::remove(folder / "requests");
            const fs::path staging = folder / "staging";
            fs::create_directory(staging);
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                allowUnnamedStaging(unnamed);
                StagedFile staged;
                SpoolJob job;
                const std::string block(65536, 'x');
                if (openStagedFile(staged, (staging / "out.pcl").string()) < 0 ||
                    !openSpoolJob(job, "a title", SpoolFormat::Raw) ||
                    !spoolWrite(&job, block.data(), 4096) || ::write(ready[1], "r", 1) != 1)
                    ::_exit(3);
                while (spoolWrite(&job, block.data(), block.size()))
                    ;
                ::_exit(4);
            }
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ::close(ready[0]);
            ::close(ready[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            const double seconds = secondsOf([&] {
                ::kill(child, signal);
                ::waitpid(child, &status, 0);
            });
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_LT(seconds, 1.0 + kSlack / 4);
            EXPECT_EQ(requests(kCancelJob, "doc-stall"), 1);
            EXPECT_TRUE(fs::is_empty(staging));
            fs::remove_all(staging);
        }
    }
}

// A stop signal that comes while the spooler has the job's creation and its answer is still
// to come (the spooler lists the job already) withdraws the job once the answer comes.
TEST_F(FakeSpooler, AStopSignalDuringTheJobsCreationWithdrawsTheJob)
{
    ScopedVariable printer("PRINTER", "late-pclq");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(folder / "requests");
        fs::remove(folder / "go");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SpoolJob job;
            openSpoolJob(job, "a title", SpoolFormat::Raw);
            for (;;)
                ::pause();
        }
        if (!eventually([] { return requests(kCreateJob, "late-pclq") == 1; })) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the spooler was not asked to create the job";
        }
        ::kill(child, signal);
        // Only once the signal has been taken does the answer go out.
        EXPECT_TRUE(eventually([&] { return !signalPending(child, signal); }));
        put("go", "");
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(requests(kCancelJob, "late-pclq"), 1);
    }
}

// tarnel itself (its deadline is the full one): a redirect or an empty answer ends the
// run at once with status 255, and the queue's name is shown with its control bytes as
// '?', at the format question and at the job's lookup.
TEST_F(FakeSpooler, TarnelSaysWhyAQueueCannotBeReached)
{
    testsupport::WorkingFolder work("spooler_run");
    std::ofstream("MAIN.C") << "int main(void) { return 0; }\n";
    const struct {
        const char* printer;
        const char* format;
        const char* line;
    } cases[] = {
        {"status-301", nullptr,
         "\ncannot print: queue status-301 cannot be reached (the spooler answered HTTP 301 "
         "Moved Permanently)\n"},
        {"status-204", "pcl",
         "\ncannot print: queue status-204 cannot be reached (the spooler answered HTTP 204 No "
         "Content)\n"},
        {"no\033[2J\x7fq\n", nullptr,
         "\ncannot print: queue no?[2J?q? cannot be reached (The printer or class does not "
         "exist.)\n"},
        {"no\033[2J\x7fq\n", "pcl",
         "\ncannot print: queue no?[2J?q? cannot be reached (The printer or class does not "
         "exist.)\n"},
    };
    for (const auto& c : cases) {
        ScopedVariable printer("PRINTER", std::string(c.printer));
        ScopedVariable format("TARNEL_FORMAT",
                              c.format ? std::optional<std::string>(c.format) : std::nullopt);
        const testsupport::ProgramResult result =
            testsupport::runProgram({TARNEL_BINARY, "MAIN.C"});
        EXPECT_EQ(result.status, 255) << c.printer;
        EXPECT_EQ(result.errors, c.line);
    }
}

TEST(SpoolQueueNames, TheQueueIsTakenAsGivenAndShownWithControlBytesAsQuestionMarks)
{
    ScopedVariable lpdest("LPDEST", std::nullopt);
    const std::string given("a\x01\x1f b\x7f\xc3\xa9", 8);
    ScopedVariable printer("PRINTER", given);
    EXPECT_EQ(wantedSpoolQueue(), given);
    EXPECT_EQ(shownQueueName(given), "a?? b?\xc3\xa9");
    EXPECT_EQ(shownQueueName(std::string("\0x\t", 3)), "?x?");
}

TEST(PaperNames, TheRenderingsPapersByTheirIppAndCommonNames)
{
    const struct {
        const char* name;
        PdfPaper paper;
    } cases[] = {
        {"iso_a4_210x297mm", PdfPaper::A4},
        {"ISO_A4_210X297MM", PdfPaper::A4},
        {"A4", PdfPaper::A4},
        {"a4", PdfPaper::A4},
        {"na_legal_8.5x14in", PdfPaper::Legal},
        {"Legal", PdfPaper::Legal},
        {"na_letter_8.5x11in", PdfPaper::Letter},
        {"letter", PdfPaper::Letter},
        {"iso_a3_297x420mm", PdfPaper::Letter},
        {"a4x", PdfPaper::Letter},
        {"iso_a4", PdfPaper::A4},  // the paper's part of the name is enough
        {"", PdfPaper::Letter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paperNamed(c.name), c.paper) << c.name;
}

}  // namespace
