// The stop signals' owner: a handler that only notes the signal and wakes the owner's
// thread (through a semaphore, which holds no descriptor), and that thread, which does the cleaning
// up in ordinary code (no limits of a signal handler), under the owner's lock, so that a held
// section finishes first. Once a stop signal has come, the program's own end (exit) waits for the
// thread to end it instead.
#include "host/dos/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

struct Owner {
    pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    bool watching = false;
    bool handled[kSignalCount] = {};  // the signals whose handler is the owner's
    std::vector<std::string> files;
    std::vector<std::pair<StopActionFn, void*>> actions;
};

// Never destroyed: the owner's thread may use it while the program ends.
Owner& owner()
{
    static Owner* const instance = new Owner;
    return *instance;
}

volatile std::sig_atomic_t gStopping = 0;  // the first stop signal, once one came
sem_t gWake;                               // posted by the handler

struct Locked {
    Locked() { pthread_mutex_lock(&owner().lock); }
    ~Locked() { pthread_mutex_unlock(&owner().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

extern "C" void noteStopSignal(int signal)
{
    const int saved = errno;
    if (gStopping == 0) {
        gStopping = signal;
        sem_post(&gWake);
    }
    errno = saved;
}

void setDisposition(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the rest of the program goes on until it is ended
    sigaction(signal, &action, nullptr);
}

// Removes the files, runs the actions and ends the process by signal.
[[noreturn]] void stopNow(int signal)
{
    Owner& state = owner();
    pthread_mutex_lock(&state.lock);  // held sections end first; the lock is kept to the end
    for (const std::string& file : state.files)
        ::unlink(file.c_str());
    for (const auto& [action, context] : state.actions)
        action(context);
    setDisposition(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void* watchForStop(void*)
{
    while (sem_wait(&gWake) != 0 || gStopping == 0)
        ;
    stopNow(gStopping);
}

// At the program's end (exit): after a stop signal, the owner's thread ends the process.
void waitForStop()
{
    while (gStopping)
        ::pause();
}

// A child made by fork has no owner's thread: it starts without registrations, the
// signals at their default until it registers anew.
void lockForFork() { pthread_mutex_lock(&owner().lock); }
void unlockAfterFork() { pthread_mutex_unlock(&owner().lock); }
void resetInChild()
{
    Owner& state = owner();
    for (size_t i = 0; i < kSignalCount; ++i)
        if (state.handled[i])
            setDisposition(kStopSignals[i], SIG_DFL);
    state = Owner{};  // a lock of its own too: the parent's was held across the fork
    gStopping = 0;
}

// Starts the owner's thread and installs the handler, once. Called under the lock.
bool watch()
{
    Owner& state = owner();
    if (state.watching)
        return true;
    static const bool hooked = ::atexit(waitForStop) == 0 &&
                               pthread_atfork(lockForFork, unlockAfterFork, resetInChild) == 0;
    if (!hooked || sem_init(&gWake, 0, 0) != 0)
        return false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, watchForStop, nullptr);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        sem_destroy(&gWake);
        errno = failed;
        return false;
    }
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (sigaction(kStopSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        setDisposition(kStopSignals[i], noteStopSignal);
        state.handled[i] = true;
    }
    state.watching = true;
    return true;
}

}  // namespace

bool addStopFile(const std::string& path)
{
    Locked locked;
    if (!watch())
        return false;
    owner().files.push_back(path);
    return true;
}

void dropStopFile(const std::string& path)
{
    Locked locked;
    std::vector<std::string>& files = owner().files;
    auto found = std::find(files.begin(), files.end(), path);
    if (found != files.end())
        files.erase(found);
}

bool addStopAction(StopActionFn action, void* context)
{
    Locked locked;
    if (!watch())
        return false;
    owner().actions.emplace_back(action, context);
    return true;
}

void dropStopAction(StopActionFn action, void* context)
{
    Locked locked;
    auto& actions = owner().actions;
    auto found = std::find(actions.begin(), actions.end(), std::make_pair(action, context));
    if (found != actions.end())
        actions.erase(found);
}

StopSignalsHeld::StopSignalsHeld()
{
    pthread_mutex_lock(&owner().lock);
    watch();  // so that a signal now waits for the section rather than ending it
}

StopSignalsHeld::~StopSignalsHeld() { pthread_mutex_unlock(&owner().lock); }
