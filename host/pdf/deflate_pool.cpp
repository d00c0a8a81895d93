// The deflate pool: workers take the oldest stream that no thread has begun; the owner
// takes the streams back from the front, deflating one itself when no worker has begun it
// (so that a pool whose workers could not start, or are busy, still goes on).
#include "host/pdf/deflate_pool.h"

#include <libdeflate.h>

namespace {

// Streams that wait before an idle worker is woken for them.
constexpr size_t kWakeBatch = 4;

DeflateJob* untakenJob(DeflatePool& pool)
{
    for (DeflateJob& job : pool.jobs)
        if (!job.taken)
            return &job;
    return nullptr;
}

void runWorker(void* context)
{
    DeflatePool& pool = *static_cast<DeflatePool*>(context);
    libdeflate_compressor* const compressor = libdeflate_alloc_compressor(pool.level);
    if (compressor == nullptr)
        return;  // the owner deflates what this worker would have
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        DeflateJob* const job = untakenJob(pool);
        if (job == nullptr) {
            if (pool.stopping)
                break;
            ++pool.idle;
            pool.work.wait(lock);
            --pool.idle;
            continue;
        }
        job->taken = true;
        --pool.untaken;
        lock.unlock();
        const bool ok = pdfDeflate(compressor, job->data, job->packed);
        lock.lock();
        job->ok = ok;
        job->done = true;
        pool.finished.notify_all();
    }
    lock.unlock();
    libdeflate_free_compressor(compressor);
}

void startWorkers(DeflatePool& pool)
{
    // Reserved whole: a worker's record stays where it is while its thread runs.
    pool.workers.reserve(static_cast<size_t>(pool.threads));
    for (int i = 1; i < pool.threads; ++i) {
        pool.workers.emplace_back();
        if (!startWorkerThread(pool.workers.back(), runWorker, &pool)) {
            pool.workers.pop_back();
            break;  // fewer workers: the owner deflates the rest
        }
    }
}

}  // namespace

bool pdfDeflate(libdeflate_compressor* compressor, std::string_view data, std::string& packed)
{
    packed.resize(libdeflate_zlib_compress_bound(compressor, data.size()));
    const size_t size = libdeflate_zlib_compress(compressor, data.data(), data.size(),
                                                 packed.data(), packed.size());
    packed.resize(size);
    return size > 0;
}

DeflatePool::~DeflatePool() { stopDeflatePool(*this); }

bool startDeflatePool(DeflatePool& pool, int threads, int level)
{
    stopDeflatePool(pool);
    pool.threads = threads < 1 ? 1 : threads > kMostDeflateThreads ? kMostDeflateThreads : threads;
    pool.level = level;
    pool.stopping = false;
    pool.own = libdeflate_alloc_compressor(level);
    return pool.own != nullptr;
}

void giveDeflate(DeflatePool& pool, std::string& data)
{
    bool start = false;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.jobs.emplace_back();
        pool.jobs.back().data.swap(data);
        ++pool.untaken;
        start = pool.threads > 1 && pool.workers.empty() && pool.jobs.size() >= 2;
        wake = pool.idle > 0 && pool.untaken >= kWakeBatch;
    }
    if (start)
        startWorkers(pool);
    else if (wake)
        pool.work.notify_one();
}

size_t deflatesWaiting(const DeflatePool& pool) { return pool.jobs.size(); }

bool takeDeflated(DeflatePool& pool, std::string& packed, std::string& spare)
{
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (pool.jobs.empty())
        return false;
    DeflateJob& job = pool.jobs.front();
    if (!job.taken) {
        job.taken = true;
        --pool.untaken;
        lock.unlock();
        job.ok = pdfDeflate(pool.own, job.data, job.packed);
        lock.lock();
        job.done = true;
    }
    pool.finished.wait(lock, [&job] { return job.done; });
    const bool ok = job.ok;
    packed.swap(job.packed);
    spare.swap(job.data);
    spare.clear();
    pool.jobs.pop_front();
    return ok;
}

void stopDeflatePool(DeflatePool& pool)
{
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.stopping = true;
    }
    pool.work.notify_all();
    for (WorkerThread& worker : pool.workers)
        joinWorkerThread(worker);
    pool.workers.clear();
    pool.jobs.clear();
    pool.untaken = 0;
    pool.idle = 0;
    if (pool.own != nullptr)
        libdeflate_free_compressor(pool.own);
    pool.own = nullptr;
}
