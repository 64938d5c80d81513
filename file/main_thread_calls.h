#pragma once
// Work a loading thread hands to the main thread (everything that touches the Direct3D device).
// A caller puts a MainThreadCall first in a record of its own that carries the arguments:
//
//   struct CreateTextureCall { MainThreadCall call; int width, height; void* texture; };
//   int RunCreateTexture(MainThreadCall* call) {
//     auto* args = reinterpret_cast<CreateTextureCall*>(call); ... return 0;
//   }
//   CreateTextureCall args{{RunCreateTexture}, w, h, nullptr};
//   int result = CallOnMainThread(&args.call);
namespace LmLib {

struct MainThreadCall;
using MainThreadFunction = int (*)(MainThreadCall* call);

struct MainThreadCall {
  MainThreadFunction function;
  int worker;  // slot of the waiting worker
  int result;
};

// On a loading thread: queues the call, sleeps until the main thread has run it and returns its
// result. From any other thread the program ends through AsyncFatalHook.
int CallOnMainThread(MainThreadCall* call);
// On the main thread, once per message pass: runs the queued calls (about 2 ms' worth) and
// wakes workers for queued requests. -1 when not on the main thread (nothing is run).
int RunMainThreadCalls();
// 1 on one of the loading threads, else 0.
int OnAsyncWorker();

}  // namespace LmLib
