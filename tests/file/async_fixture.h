#pragma once
// Shared pieces of the loading-thread tests: a fixture that starts and ends the loader and
// checks that every block came back, gates that hold a request inside its callback, and a
// request builder that packs a context pointer and an integer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "core/memory.h"
#include "file/async_loader.h"
#include "file/async_state.h"
#include "file/main_thread_calls.h"
#include "platform/thread.h"

namespace asynctest {

// A latch a callback can wait on and a test can open (or the reverse).
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool WaitOpen(int milliseconds = 10000) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return open_; });
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> hold(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Packs { context pointer, value } into a new request with the given callback.
inline LmLib::AsyncRequest* MakeRequest(LmLib::AsyncCallback callback, void* context, int value) {
  int size = 0;
  LmLib::PackBlock(nullptr, &size, &context, sizeof context);
  LmLib::PackInt(nullptr, &size, value);
  LmLib::AsyncRequest* request = LmLib::AsyncRequestAlloc(size);
  if (request == nullptr) return nullptr;
  request->callback = callback;
  int offset = 0;
  LmLib::PackBlock(request, &offset, &context, sizeof context);
  LmLib::PackInt(request, &offset, value);
  return request;
}

template <typename Context>
Context* UnpackContext(LmLib::AsyncRequest* request, int* offset) {
  Context* context = nullptr;
  LmLib::UnpackBlockInto(request, offset, &context, sizeof context);
  return context;
}

// Runs the main thread's side until done() holds (or ten seconds pass).
template <typename Done>
bool PumpUntil(Done done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    LmLib::RunMainThreadCalls();
    LmLib::PlatformSleep(1);
  }
  return true;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { baseline_ = LmLib::AllocCount(); }
  void TearDown() override {
    LmLib::AsyncLoaderEnd();
    LmLib::AsyncFatalHook = savedHook_;
    EXPECT_EQ(baseline_, LmLib::AllocCount()) << "blocks left behind";
  }
  void StartLoader(int processors) {
    ASSERT_EQ(0, LmLib::AsyncLoaderInit(LmLib::PlatformCurrentThreadId()));
    ASSERT_EQ(0, LmLib::AsyncLoaderStart(processors));
  }

 private:
  int32_t baseline_ = 0;
  void (*savedHook_)(const char*) = LmLib::AsyncFatalHook;
};

}  // namespace asynctest
