// Music handles under Wine: MIDI files made by the test, loading and its refusals, and the
// sequencer's open / play / notify / loop / close sequence with the temporary files removed.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <fstream>
#include <string>
#include <vector>

#include "LmLib.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "sound/sound_hooks.h"
#include "sound/sound_state.h"
#include "tests/support/log_capture.h"

using namespace LmLib;

namespace {

// A format-0 MIDI file: `notes` eighth notes at 120 beats a minute (0.25 s each).
std::vector<unsigned char> SmallMidi(int notes) {
  std::vector<unsigned char> track;
  auto event = [&track](std::initializer_list<unsigned char> bytes) {
    track.insert(track.end(), bytes);
  };
  event({0x00, 0xC0, 0x00});  // piano
  for (int i = 0; i < notes; ++i) {
    const unsigned char key = static_cast<unsigned char>(60 + 2 * i);
    event({0x00, 0x90, key, 0x60});
    event({0x81, 0x70, 0x80, key, 0x40});  // 240 ticks later
  }
  event({0x00, 0xFF, 0x2F, 0x00});
  std::vector<unsigned char> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                     0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const uint32_t size = static_cast<uint32_t>(track.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    file.push_back(static_cast<unsigned char>(size >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

void Write(const char* path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Pumps messages (the sequencer's notification arrives through them) for `ms`.
void Pump(int ms) {
  const DWORD start = GetTickCount();
  while (static_cast<int>(GetTickCount() - start) < ms) {
    PumpMessages();
    Sleep(5);
  }
}

TEST(SoundMusic, LoadsMidiAndRunsTheSequencerSequence) {
  ChangeWindowMode(1);
  ASSERT_EQ(InitLibrary(), 0);
  ASSERT_EQ(SoundState.started, 1) << "no sound device: is the PulseAudio null sink running?";
  Write("notes.mid", SmallMidi(4));
  std::vector<unsigned char> cut = SmallMidi(4);
  cut.resize(20);
  Write("cut.mid", cut);
  Write("text.mid", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '.',
                     '.', '.', '.', '.', '.', '.', '.', '.', '.', '.', '.'});
  for (const char* bad : {"cut.mid", "text.mid", "missing.mid"})
    EXPECT_EQ(LoadMusic(bad), -1) << bad;
  const int music = LoadMusic("notes.mid");
  ASSERT_GE(music, 0);
  EXPECT_EQ(CheckMusicHandlePlaying(music), 0);

  // Wine's sequencer opens and "plays" without a MIDI output but never moves on (its position
  // stays 0 and no notification comes), so the test sends the sequencer's notifications to the
  // window itself, as the sequencer would at the end of the piece.
  const HWND window = static_cast<HWND>(SoundMainWindow());
  ASSERT_NE(window, nullptr);
  auto notify = [window](WPARAM flags, LPARAM device) {
    SendMessageA(window, MM_MCINOTIFY, flags, device);
  };
  ASSERT_EQ(PlayMusicHandle(music, 1), 0);
  EXPECT_EQ(CheckMusicHandlePlaying(music), 1);
  const unsigned device = MidiState.deviceId;
  ASSERT_NE(device, 0u);
  const std::string temp = MidiState.tempFileName;
  EXPECT_NE(temp.find("tmp"), std::string::npos);
  EXPECT_TRUE(Exists(temp.c_str()));
  notify(MCI_NOTIFY_SUPERSEDED, device);      // not the end of the piece
  notify(MCI_NOTIFY_SUCCESSFUL, device + 1);  // another device's
  EXPECT_EQ(CheckMusicHandlePlaying(music), 1);
  notify(MCI_NOTIFY_SUCCESSFUL, device);  // the end: the device is closed
  EXPECT_EQ(CheckMusicHandlePlaying(music), 0);
  EXPECT_EQ(MidiState.deviceId, 0u);

  // Looping: the end starts the piece again on the same device.
  ASSERT_EQ(PlayMusicHandle(music, 3), 0);
  const unsigned loopDevice = MidiState.deviceId;
  notify(MCI_NOTIFY_SUCCESSFUL, loopDevice);
  notify(MCI_NOTIFY_SUCCESSFUL, loopDevice);
  Pump(100);
  EXPECT_EQ(CheckMusicHandlePlaying(music), 1);
  EXPECT_EQ(MidiState.deviceId, loopDevice);
  const std::string loopTemp = MidiState.tempFileName;
  EXPECT_EQ(StopMusicHandle(music), 0);
  EXPECT_EQ(CheckMusicHandlePlaying(music), 0);
  EXPECT_FALSE(Exists(loopTemp.c_str()));
  EXPECT_EQ(MidiState.deviceId, 0u);

  // Deleting the playing music stops it; shut-down removes the last temporary file.
  EXPECT_EQ(PlayMusicHandle(music, 2), -1);
  ASSERT_EQ(PlayMusicHandle(music, 1), 0);
  const std::string deletedTemp = MidiState.tempFileName;
  EXPECT_EQ(DeleteMusic(music), 0);
  EXPECT_EQ(MidiState.deviceId, 0u);
  EXPECT_FALSE(Exists(deletedTemp.c_str()));
  EXPECT_EQ(CheckMusicHandlePlaying(music), -1);
  const int last = LoadMusic("notes.mid");
  ASSERT_EQ(PlayMusicHandle(last, 1), 0);
  const std::string lastTemp = MidiState.tempFileName;
  EXPECT_TRUE(Exists(lastTemp.c_str()));

  ASSERT_EQ(EndLibrary(), 0);
  EXPECT_FALSE(Exists(lastTemp.c_str()));
  EXPECT_NE(lmtest::ReadCapturedLog().find("Total size:0(0.000kb)  Alloc num:0"),
            std::string::npos);
}

}  // namespace
