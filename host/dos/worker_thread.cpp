#include "host/dos/worker_thread.h"

#include <pthread.h>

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
    pthread_t thread{};
    worker.running = ::pthread_create(&thread, nullptr, runWorker, &worker) == 0;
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
