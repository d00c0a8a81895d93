// The DOS printer device on the host: one job on the system's print spooler, sent to the
// queue that lp would choose (LPDEST, then PRINTER, else the default), either as raw
// bytes or as a PDF document for the spooler to convert. The spooler library is loaded
// when the first job opens, not at start-up. No exchange with the spooler may stall for
// longer than kSpoolerStallSeconds, so that no server can hold a run; a stop signal
// withdraws an open job (through the stop signals' owner).
// Operations: wantedSpoolQueue, shownQueueName, shownWantedQueue, connectSpooler,
// chooseSpoolQueue, openSpoolJob (prepareSpoolJob, startSpoolJob), spoolWrite,
// finishSpoolJob, cancelSpoolJob.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

struct SpoolerLink;

// The longest that an exchange with the spooler may go without a byte taken or given,
// in seconds.
constexpr double kSpoolerStallSeconds = 60.0;

enum class SpoolFormat { Raw, Pdf };

// A connection to the spooler that the format question and the job can share, so that
// both reach the same queue (the default one is asked once) over one connection.
struct SpoolerConnection {
    std::shared_ptr<SpoolerLink> link;  // null until connected
    std::string defaultQueue;           // the default queue, once asked
};

// The job's number while its creation is being asked for: the spooler may hold the job
// already, and a stop signal's withdrawal waits for the answer.
constexpr int kJobBeingCreated = -1;

// A job on the spooler. It stays where it is (neither copied nor moved): a stop signal's
// withdrawal reads it, its number on the stop signals' thread while the run's thread may
// be setting it.
struct SpoolJob {
    std::shared_ptr<SpoolerLink> link;  // the spooler connection, while the job is open
    std::atomic<int> jobId{0};          // 0 without a job, else kJobBeingCreated or its number
    bool open = false;
    std::string queue;   // the queue chosen (or tried), as it may be shown
    std::string target;  // its name as the spooler knows it
    std::string error;   // why the job could not be opened or finished
};

// The queue named by LPDEST, else by PRINTER, as it is given; empty for the spooler's
// default queue.
std::string wantedSpoolQueue();

// A queue's name (or another text from the spooler) for the terminal: control bytes
// (0-31, 127) shown as '?'.
std::string shownQueueName(const std::string& name);

// The queue wanted as the console shows it: shownQueueName of it, or "(default)" for the
// spooler's default queue (an empty wanted).
std::string shownWantedQueue(const std::string& wanted);

// Loads the spooler library and connects. False (error set) when the library cannot be
// loaded or the spooler cannot be reached. stallSeconds: the stall limit of each exchange.
bool connectSpooler(SpoolerConnection& spooler, std::string& error,
                    double stallSeconds = kSpoolerStallSeconds);

// The queue a job for wanted goes to: its name without an "/instance", or for an empty
// wanted the default queue (the user's lpoptions default, else the server's), asked once
// per connection. False (error set) when there is none or the spooler cannot tell.
bool chooseSpoolQueue(SpoolerConnection& spooler, const std::string& wanted, std::string& queue,
                      std::string& error);

// Chooses the queue and opens a job of format on it, over a connection of its own. False
// (queue and error set) when the spooler library cannot be loaded or no spooler or queue
// can be reached.
bool openSpoolJob(SpoolJob& job, const char* title, SpoolFormat format = SpoolFormat::Raw,
                  double stallSeconds = kSpoolerStallSeconds);

// The same on a connection already made, for the queue wanted (empty: the default). Its
// two steps, for a caller that creates the job later (a PDF job when its first page is
// done): prepareSpoolJob, then startSpoolJob.
bool openSpoolJob(SpoolerConnection& spooler, SpoolJob& job, const std::string& wanted,
                  const char* title, SpoolFormat format);

// Chooses the queue for wanted and readies job for it on the connection; nothing is made
// on the spooler yet. False (queue and error set) when no queue can be chosen.
bool prepareSpoolJob(SpoolerConnection& spooler, SpoolJob& job, const std::string& wanted);

// Creates the readied job and starts its one document of format. False (error set) when
// the spooler refuses either; the job is then given up. From the moment its creation is
// asked for until it is finished or cancelled, a stop signal withdraws the job (job must
// stay where it is).
bool startSpoolJob(SpoolJob& job, const char* title, SpoolFormat format);

// StreamSinkFn for an open job: passes bytes to the spooler.
bool spoolWrite(void* job, const char* bytes, size_t count);

// Completes the job. False (error set) when the spooler did not accept it.
bool finishSpoolJob(SpoolJob& job);

// Abandons an open job without printing it.
void cancelSpoolJob(SpoolJob& job);
