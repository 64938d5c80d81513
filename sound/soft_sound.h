#pragma once
// Soft sounds: PCM data in memory (kind 0) and players (kind 1) that feed a streaming platform
// buffer from a ring of PCM the game adds to. Players are fed by ServiceSoftPlayers from the
// stream thread (or the message pass) under the player lock.
#include <cstdint>

#include "core/handle.h"
#include "sound/sound_buffer.h"

namespace LmLib {

constexpr int kSoftSoundData = 0;
constexpr int kSoftSoundPlayer = 1;

struct SoftSoundRecord {
  HandleHeader header;
  int kind;
  PcmFormat format;
  // Data: the PCM.
  unsigned char* pcm;
  uint32_t pcmBytes;
  // Player: the platform buffer, fed from the ring.
  SoundBuffer buffer;
  uint32_t bufferBytes;
  unsigned char* ring;
  uint32_t ringCapacity, ringRead, ringFill;
  uint32_t writePosition;  // where the next data goes in the platform buffer
  uint32_t lastPlay;       // play position seen by the previous feed
  uint32_t dataAhead;      // data written to the platform buffer and not yet played (end detection)
  int hadData;             // data was added since the start (a player started empty waits for data)
  int playing;
  int paused;
  HandleListNode playerNode;
};

extern HandleTable SoftSoundTable;

int SoftSoundTableStart();
// Shut-down: players first (they hold platform buffers), then the data.
void DeleteAllSoftSoundsForEnd();
// Feeds every playing player once (the caller holds the player lock).
void ServiceSoftPlayers();

}  // namespace LmLib
