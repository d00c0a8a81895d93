// A thread of the program's own for work beside the main one: startWorkerThread starts it,
// or says that the system has no room for another (the caller then does the work itself);
// joinWorkerThread waits for its end.
#pragma once

struct WorkerThread {
    void (*run)(void* context) = nullptr;
    void* context = nullptr;
    unsigned long handle = 0;  // the system's thread while it runs
    bool running = false;
};

// Starts run(context) on a thread of its own. False when no thread can be made. The
// record stays where it is until joinWorkerThread.
bool startWorkerThread(WorkerThread& worker, void (*run)(void* context), void* context);

// Waits until the thread has ended; nothing for a worker that is not running.
void joinWorkerThread(WorkerThread& worker);
