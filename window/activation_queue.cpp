#include "window/activation_queue.h"

namespace LmLib {

int ActivationQueuePush(ActivationQueue* queue, uintptr_t wParam, int fromActivateApp) {
  if (queue->count >= kActivationQueueSize) return -1;
  ActivationEntry& entry = queue->entries[queue->writeIndex];
  entry.wParam = wParam;
  entry.fromActivateApp = fromActivateApp;
  queue->writeIndex = (queue->writeIndex + 1) % kActivationQueueSize;
  queue->count++;
  return 0;
}

int ActivationQueuePop(ActivationQueue* queue, ActivationEntry* entry) {
  if (queue->count <= 0) return 0;
  *entry = queue->entries[queue->readIndex];
  queue->readIndex = (queue->readIndex + 1) % kActivationQueueSize;
  queue->count--;
  return 1;
}

}  // namespace LmLib
