#pragma once
// Activation changes that arrive while the message loop runs, or while another change is being
// handled, are queued here and handled after the loop, so that a device restore never runs in
// the middle of a dispatch or of another restore.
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
// Whether an activation message's wParam says active: WA_ACTIVE or WA_CLICKACTIVE in the low
// word and no minimised flag in the high word (a minimised window's activation is none).
inline int ActivationIsActive(uintptr_t wParam) { return wParam >= 1 && wParam <= 65535 ? 1 : 0; }
// Empties the queue and returns 1 with the one change it comes to for a window whose state is
// `active` now, or 0 when the queue ends in that state. Changes that came and went while
// they waited (a restore's burst of activations and deactivations, say) are not replayed: each
// would give the device back or rebuild it, and a stale full-screen deactivation would minimise
// a window that is active. The entry is the last one; when it came from WM_ACTIVATEAPP and a
// WM_ACTIVATE of the same state follows the last opposite one, that one, so the activation
// callback still hears of the change.
int ActivationQueueTakeNet(ActivationQueue* queue, int active, ActivationEntry* entry);

}  // namespace LmLib
