/*
 * A fixed ring of activation messages: Push writes at writeIndex and Pop reads at readIndex, both
 * wrapping modulo kActivationQueueSize, while count alone tells full from empty. TakeNet drains
 * the whole ring through Pop.
 */
#include "window/activation_queue.h"

namespace LmLib {

int ActivationQueuePush(ActivationQueue* queue, uintptr_t wParam, int fromActivateApp) {
  // A full ring stores nothing and leaves indices and count untouched.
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

int ActivationQueueTakeNet(ActivationQueue* queue, int active, ActivationEntry* entry) {
  ActivationEntry next;
  int found = 0;
  while (ActivationQueuePop(queue, &next)) {
    const int state = ActivationIsActive(next.wParam);
    const bool sameAsLast = found && ActivationIsActive(entry->wParam) == state;
    // The kept entry is replaced unless both have the same state, the new one came from
    // WM_ACTIVATEAPP and the kept one from WM_ACTIVATE, so such a WM_ACTIVATE survives.
    if (!sameAsLast || next.fromActivateApp == 0 || entry->fromActivateApp == 1) *entry = next;
    found = 1;
  }
  // Example: active is 1 and the queue holds a deactivation then an activation; the entry ends as
  // the activation, whose state equals active, so 0.
  return found && ActivationIsActive(entry->wParam) != active ? 1 : 0;
}

}  // namespace LmLib
