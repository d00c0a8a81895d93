#include "host/dos/worker_thread.h"

#include <pthread.h>

#include <csignal>
#include <type_traits>

static_assert(std::is_same_v<pthread_t, unsigned long>, "the thread's handle fits the record");

namespace {

void* runWorker(void* worker)
{
    auto& w = *static_cast<WorkerThread*>(worker);
    w.run(w.context);
    return nullptr;
}

}  // namespace

bool startWorkerThread(WorkerThread& worker, void (*run)(void* context), void* context)
{
    worker.run = run;
    worker.context = context;
    // The thread starts with every signal blocked: the stop signals' owner handles them.
    sigset_t all;
    sigset_t former;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &former);
    pthread_t thread{};
    worker.running = ::pthread_create(&thread, nullptr, runWorker, &worker) == 0;
    ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
    worker.handle = thread;
    return worker.running;
}

void joinWorkerThread(WorkerThread& worker)
{
    if (!worker.running)
        return;
    ::pthread_join(worker.handle, nullptr);
    worker.running = false;
}
