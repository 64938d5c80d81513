#pragma once
// Writes that must reach the device before the collected triangles do. Fonts render the glyphs
// a frame misses into memory and write them to their cache textures in one go, just before the
// batch that draws them is sent, instead of locking the texture once per text. The font system
// fills the slot when it starts and empties it when it ends; an empty slot means nobody holds
// writes back.
namespace LmLib {

struct BatchHooksRecord {
  // On the main thread, when a batch holding triangles is about to be drawn.
  void (*beforeFlush)();
};
extern BatchHooksRecord BatchHooks;

}  // namespace LmLib
