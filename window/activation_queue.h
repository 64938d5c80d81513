#pragma once
// Activation changes that arrive while the message loop runs are queued here and handled after
// the loop, so that a device restore never runs in the middle of a dispatch.
#include <cstdint>

namespace LmLib {

constexpr int kActivationQueueSize = 512;

struct ActivationEntry {
  uintptr_t wParam;
  int fromActivateApp;  // 1 for WM_ACTIVATEAPP, 0 for WM_ACTIVATE
};

struct ActivationQueue {
  ActivationEntry entries[kActivationQueueSize];
  int readIndex;
  int writeIndex;
  int count;
};

// Returns 0, or −1 when the queue is full (the caller then handles the change at once).
int ActivationQueuePush(ActivationQueue* queue, uintptr_t wParam, int fromActivateApp);
// Returns 1 and the oldest entry, or 0 when the queue is empty.
int ActivationQueuePop(ActivationQueue* queue, ActivationEntry* entry);

}  // namespace LmLib
