// Deflates the PDF's page streams on worker threads while the next pages are drawn, and
// hands them back in the order they were given, so that the file is the same whoever
// deflated what. The pool owns its threads: they start with the second stream given (a
// one-page PDF starts none), and stopDeflatePool (also run by the destructor) joins them.
// A pool of one thread starts none: the owner deflates each stream when it takes it back.
// An idle worker is woken when a few streams wait, not at each one.
// Operations: startDeflatePool, giveDeflate, takeDeflated, stopDeflatePool; pdfDeflate.
#pragma once

#include "host/dos/worker_thread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct libdeflate_compressor;

// Raw deflate of data at level into packed (replaced). False when the compressor fails.
bool pdfDeflate(libdeflate_compressor* compressor, std::string_view data, std::string& packed);

// The most threads a pool runs (its owner's among them).
constexpr int kMostDeflateThreads = 64;

struct DeflateJob {
    std::string data;    // the stream as given
    std::string packed;  // deflated, once done
    bool taken = false;  // a thread is deflating it (or has)
    bool done = false;
    bool ok = false;
};

struct DeflatePool {
    int threads = 1;  // the owner's thread and threads - 1 workers
    int level = 1;
    libdeflate_compressor* own = nullptr;  // the owner's, for the streams it deflates itself
    std::mutex mutex;
    std::condition_variable work;      // a job was given, or the pool stops
    std::condition_variable finished;  // a job is done
    std::deque<DeflateJob> jobs;       // in the order given; taken back from the front
    size_t untaken = 0;                // jobs that no thread has begun
    int idle = 0;                      // workers waiting for jobs
    std::vector<WorkerThread> workers;
    bool stopping = false;
    ~DeflatePool();
};

// Sets the pool up for threads (1 to kMostDeflateThreads) at a deflate level. False when
// the owner's compressor cannot be made.
bool startDeflatePool(DeflatePool& pool, int threads, int level);
// Gives a stream to deflate (data is moved from: it is left empty or as spare room).
void giveDeflate(DeflatePool& pool, std::string& data);
// The streams given and not yet taken back.
size_t deflatesWaiting(const DeflatePool& pool);
// The oldest stream given, deflated into packed (waiting for it, or deflating it here when
// no worker has begun it); its data's room comes back in spare. False when it could not be
// deflated.
bool takeDeflated(DeflatePool& pool, std::string& packed, std::string& spare);
// Joins the workers and releases the compressors; streams not taken back are dropped.
void stopDeflatePool(DeflatePool& pool);
