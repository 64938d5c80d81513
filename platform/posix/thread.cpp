/*
 * Maps threads and events onto pthreads. A started thread is a heap pthread_t that Join waits on
 * and frees; its procedure and argument reach the new thread in a heap record that thread frees.
 * An event is a mutex, a condition variable on the monotonic clock and a set flag: Set wakes every
 * waiter, and a wait on an auto-reset event clears the flag for the one waiter that sees it set.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace LmLib {

namespace {

struct ThreadStart {
  PlatformThreadProc proc;
  void* argument;
};

void* RunThread(void* raw) {
  // The record is copied and freed before the procedure runs, so nothing is left behind however
  // long it runs; its return value is dropped.
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  std::free(raw);
  start.proc(start.argument);
  return nullptr;
}

struct Event {
  pthread_mutex_t mutex;
  pthread_cond_t signal;
  bool manualReset;
  bool set;
};

}  // namespace

bool PlatformThreadLowestPriority(PlatformThread thread) {
  if (!thread) return false;
#if defined(SCHED_IDLE)
  // The idle class is the lowest scheduling class an unprivileged thread may enter.
  sched_param param = {};
  param.sched_priority = 0;
  // SCHED_IDLE accepts only priority 0.
  return pthread_setschedparam(*static_cast<pthread_t*>(thread), SCHED_IDLE, &param) == 0;
#else
  return false;
#endif
}

PlatformThread PlatformThreadStart(PlatformThreadProc proc, void* argument) {
  auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
  if (!start) return nullptr;
  start->proc = proc;
  start->argument = argument;
  auto* thread = static_cast<pthread_t*>(std::malloc(sizeof(pthread_t)));
  // On either failure both blocks are freed; freeing a null one does nothing.
  if (!thread || pthread_create(thread, nullptr, RunThread, start) != 0) {
    std::free(start);
    std::free(thread);
    return nullptr;
  }
  return thread;
}

void PlatformThreadJoin(PlatformThread thread) {
  if (!thread) return;
  pthread_join(*static_cast<pthread_t*>(thread), nullptr);
  std::free(thread);
}

uint32_t PlatformCurrentThreadId() {
  // A small stable number per thread, like a Windows thread id.
  static thread_local uint32_t id = 0;
  static uint32_t next = 1;
  static pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
  if (id == 0) {
    pthread_mutex_lock(&guard);
    id = next++;
    pthread_mutex_unlock(&guard);
  }
  return id;
}

void PlatformSleep(uint32_t milliseconds) {
  // Zero only gives up the rest of the time slice.
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec delay{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time left into delay, so an interrupted sleep resumes for the rest only.
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {}
}

PlatformEvent PlatformEventCreate(bool manualReset, bool initiallySet) {
  auto* event = static_cast<Event*>(std::malloc(sizeof(Event)));
  if (!event) return nullptr;
  pthread_mutex_init(&event->mutex, nullptr);
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  // The monotonic clock keeps time-outs from moving when the wall clock is changed.
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&event->signal, &attributes);
  pthread_condattr_destroy(&attributes);
  event->manualReset = manualReset;
  event->set = initiallySet;
  return event;
}

void PlatformEventClose(PlatformEvent raw) {
  if (!raw) return;
  auto* event = static_cast<Event*>(raw);
  pthread_cond_destroy(&event->signal);
  pthread_mutex_destroy(&event->mutex);
  std::free(event);
}

void PlatformEventSet(PlatformEvent raw) {
  auto* event = static_cast<Event*>(raw);
  pthread_mutex_lock(&event->mutex);
  event->set = true;
  // Every waiter wakes; on an auto-reset event the first to retake the mutex clears the flag and
  // the rest wait again.
  pthread_cond_broadcast(&event->signal);
  pthread_mutex_unlock(&event->mutex);
}

void PlatformEventReset(PlatformEvent raw) {
  auto* event = static_cast<Event*>(raw);
  pthread_mutex_lock(&event->mutex);
  event->set = false;
  pthread_mutex_unlock(&event->mutex);
}

bool PlatformEventWait(PlatformEvent raw, uint32_t timeoutMilliseconds) {
  auto* event = static_cast<Event*>(raw);
  timespec deadline{};
  // Example: 1500 ms with the clock at 2.7 s gives 3 s plus 1.2 billion ns, carried to 4.2 s.
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMilliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&event->mutex);
  // The loop re-checks the flag after each wake-up, since a wake-up alone does not mean the event
  // was set.
  while (!event->set) {
    int result = timeoutMilliseconds == kPlatformWaitForever
                     ? pthread_cond_wait(&event->signal, &event->mutex)
                     : pthread_cond_timedwait(&event->signal, &event->mutex, &deadline);
    // After a time-out the flag is still read, so a Set that lands at the same moment counts as
    // set.
    if (result == ETIMEDOUT) break;
  }
  bool wasSet = event->set;
  if (wasSet && !event->manualReset) event->set = false;
  pthread_mutex_unlock(&event->mutex);
  return wasSet;
}

}  // namespace LmLib
