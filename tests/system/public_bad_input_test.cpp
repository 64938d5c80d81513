// Every public operation given what a careless or hostile caller gives it, under Wine: invalid,
// deleted and wrong-type handles, null pointers, negative and huge sizes, before InitLibrary and
// after EndLibrary. Each must return its documented failure, never crash, and leave no block of
// memory behind. tests/system/check_bad_input_table.py checks that every operation the public
// header declares has a row here (or is named among those without input to get wrong).
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "LmLib.h"

using namespace LmLib;

namespace {

// ---- Operations on one handle ---------------------------------------------------------------

struct HandleRow {
  const char* name;
  int (*call)(int handle);
  int failure;  // what the operation returns for a handle it cannot use
};

char text[64];
int number, other;

const HandleRow kGraphicRows[] = {
    {"DeleteGraphic", [](int h) { return DeleteGraphic(h); }, -1},
    {"GetGraphicSize", [](int h) { return GetGraphicSize(h, &number, &other); }, -1},
    {"DrawGraphic", [](int h) { return DrawGraphic(0, 0, h, 1); }, -1},
    {"DrawGraphicRect", [](int h) { return DrawGraphicRect(0, 0, 0, 0, 4, 4, h, 1, 0); }, -1},
    {"DrawGraphicMirrored", [](int h) { return DrawGraphicMirrored(0, 0, h, 1); }, -1},
    {"DrawGraphicExtend", [](int h) { return DrawGraphicExtend(0, 0, 8, 8, h, 1); }, -1},
    {"DrawGraphicExtendF", [](int h) { return DrawGraphicExtendF(0, 0, 8, 8, h, 1); }, -1},
    {"DrawGraphicRectExtendF",
     [](int h) { return DrawGraphicRectExtendF(0, 0, 8, 8, 0, 0, 4, 4, h, 1); }, -1},
    {"DrawGraphicQuadF", [](int h) { return DrawGraphicQuadF(0, 0, 8, 0, 8, 8, 0, 8, h, 1); }, -1},
    {"DrawGraphicRotated", [](int h) { return DrawGraphicRotated(8, 8, 1, 0.5f, h, 1); }, -1},
    {"DeriveGraphicHandle", [](int h) { return DeriveGraphicHandle(0, 0, 2, 2, h); }, -1},
    {"GraphicFilterBlt", [](int h) { return GraphicFilterBlt(h, h, kGraphicFilterInvert); }, -1},
    {"GraphicBlendBlt", [](int h) { return GraphicBlendBlt(h, h, h, 255, kGraphicBlendAdd); }, -1},
    // -1 is SetBlendGraphic's "stop blending", not a bad handle.
    {"SetBlendGraphic", [](int h) { return h == -1 ? -1 : SetBlendGraphic(h, 0, 0, 0); }, -1},
    {"SetDrawTarget", [](int h) { return SetDrawTarget(h); }, -1},
    {"PlayMovieGraphic", [](int h) { return PlayMovieGraphic(h, 0); }, -1},
    {"PauseMovieGraphic", [](int h) { return PauseMovieGraphic(h); }, -1},
    {"SeekMovieGraphic", [](int h) { return SeekMovieGraphic(h, 10); }, -1},
    {"MovieGraphicTime", [](int h) { return MovieGraphicTime(h); }, -1},
    {"MovieGraphicLength", [](int h) { return MovieGraphicLength(h); }, -1},
    {"IsMovieGraphicPlaying", [](int h) { return IsMovieGraphicPlaying(h); }, -1},
    {"SetMovieVolume", [](int h) { return SetMovieVolume(h, -100); }, -1},
    {"SetMovieGraphicFrameCallback",
     [](int h) { return SetMovieGraphicFrameCallback(h, nullptr, nullptr); }, -1},
    {"UpdateMovieGraphic", [](int h) { return UpdateMovieGraphic(h); }, -1},
};

const HandleRow kFontRows[] = {
    {"DeleteFont", [](int h) { return DeleteFont(h); }, -1},
    {"WatchFontDeletion", [](int h) { return WatchFontDeletion(h, &number); }, -1},
    {"SetCharacterSpacing", [](int h) { return SetCharacterSpacing(1, h); }, -1},
    {"FontPixelSize", [](int h) { return FontPixelSize(h); }, -1},
    {"QueryFontSettings", [](int h) { return QueryFontSettings(h, nullptr, &number, &other); }, -1},
    {"FontHandleValid", [](int h) { return FontHandleValid(h); }, 0},
    {"DrawTextWithFont", [](int h) { return DrawTextWithFont(0, 0, "abc", 0xFFFFFF, h); }, -1},
    {"TextWidthWithFont", [](int h) { return TextWidthWithFont("abc", -1, h); }, -1},
    {"FontLineHeight", [](int h) { return FontLineHeight(h); }, -1},
    // -1 is CreateFontToHandle's "a new font"; another value must be a font the program holds.
    {"CreateFontToHandle",
     [](int h) { return h == -1 ? -1 : CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, h); },
     -1},
};

const HandleRow kSoundRows[] = {
    {"PlaySoundHandle", [](int h) { return PlaySoundHandle(h, PlayBackground); }, -1},
    {"StopSoundHandle", [](int h) { return StopSoundHandle(h); }, -1},
    {"CheckSoundPlaying", [](int h) { return CheckSoundPlaying(h); }, -1},
    {"GetSoundPlayTime", [](int h) { return GetSoundPlayTime(h); }, -1},
    {"GetSoundLength", [](int h) { return GetSoundLength(h); }, -1},
    {"SetSoundPlayTime", [](int h) { return SetSoundPlayTime(h, 10); }, -1},
    {"DeleteSound", [](int h) { return DeleteSound(h); }, -1},
    {"SetSoundVolume", [](int h) { return SetSoundVolume(h, -100); }, -1},
    {"SetSoundPan", [](int h) { return SetSoundPan(h, 100); }, -1},
    {"SetSoundFrequency", [](int h) { return SetSoundFrequency(h, 22050); }, -1},
    {"SetNextPlayVolume", [](int h) { return SetNextPlayVolume(h, -100); }, -1},
    {"SetNextPlayPan", [](int h) { return SetNextPlayPan(h, 100); }, -1},
    {"SetNextPlayFrequency", [](int h) { return SetNextPlayFrequency(h, 22050); }, -1},
    {"DuplicateSoundHandle", [](int h) { return DuplicateSoundHandle(h); }, -1},
    {"AddStreamSoundFile", [](int h) { return AddStreamSoundFile("none.wav", 0, h); }, -1},
    {"AddStreamSoundMemory", [](int h) { return AddStreamSoundMemory(text, 16, 0, h); }, -1},
};

const HandleRow kSoftSoundRows[] = {
    {"GetSoftSoundSampleCount", [](int h) { return GetSoftSoundSampleCount(h); }, -1},
    {"GetSoftSoundFormat", [](int h) { return GetSoftSoundFormat(h, &number, &other, &number); },
     -1},
    {"WriteSoftSoundData", [](int h) { return WriteSoftSoundData(h, 0, text, 4); }, -1},
    {"ReadSoftSoundData", [](int h) { return ReadSoftSoundData(h, 0, text, 4); }, -1},
    {"AddSoftSoundPlayerData", [](int h) { return AddSoftSoundPlayerData(h, text, 4); }, -1},
    {"AddSoftSoundToPlayer", [](int h) { return AddSoftSoundToPlayer(h, h); }, -1},
    {"StartSoftSoundPlayer", [](int h) { return StartSoftSoundPlayer(h); }, -1},
    {"StopSoftSoundPlayer", [](int h) { return StopSoftSoundPlayer(h); }, -1},
    {"CheckSoftSoundPlayerPlaying", [](int h) { return CheckSoftSoundPlayerPlaying(h); }, -1},
    {"DeleteSoftSound", [](int h) { return DeleteSoftSound(h); }, -1},
};

const HandleRow kMusicRows[] = {
    {"PlayMusicHandle", [](int h) { return PlayMusicHandle(h, PlayBackground); }, -1},
    {"StopMusicHandle", [](int h) { return StopMusicHandle(h); }, -1},
    {"CheckMusicHandlePlaying", [](int h) { return CheckMusicHandlePlaying(h); }, -1},
    {"DeleteMusic", [](int h) { return DeleteMusic(h); }, -1},
    {"SetMusicVolume", [](int h) { return SetMusicVolume(h, 50); }, -1},
    {"GetMusicVolume", [](int h) { return GetMusicVolume(h); }, -1},
};

const HandleRow kKeyInputRows[] = {
    {"DeleteKeyInput", [](int h) { return DeleteKeyInput(h); }, -1},
    {"CheckKeyInput", [](int h) { return CheckKeyInput(h); }, -1},
    {"GetKeyInputText", [](int h) { return GetKeyInputText(h, text, sizeof text); }, -1},
    {"SetKeyInputText", [](int h) { return SetKeyInputText(h, "abc"); }, -1},
    {"GetKeyInputCursor", [](int h) { return GetKeyInputCursor(h); }, -1},
    {"SetKeyInputCursor", [](int h) { return SetKeyInputCursor(h, 1); }, -1},
    {"GetKeyInputSelection", [](int h) { return GetKeyInputSelection(h, &number, &other); }, -1},
    {"SetKeyInputSelection", [](int h) { return SetKeyInputSelection(h, 0, 1); }, -1},
    {"DrawKeyInputText", [](int h) { return DrawKeyInputText(0, 0, h, -1); }, -1},
};

const HandleRow kFileRows[] = {
    {"FileRead", [](int h) { return FileRead(text, 4, h); }, -1},
    {"FileSeek", [](int h) { return FileSeek(h, 0, FileSeekStart); }, -1},
    {"FileTell", [](int h) { return static_cast<int>(FileTell(h)); }, -1},
    {"FileSize", [](int h) { return static_cast<int>(FileSize(h)); }, -1},
    {"FileClose", [](int h) { return FileClose(h); }, -1},
};

const HandleRow kMaskRows[] = {
    {"DeleteMask", [](int h) { return DeleteMask(h); }, -1},
    {"DrawMask", [](int h) { return DrawMask(0, 0, h, MaskCover); }, -1},
    {"SetMaskData",
     [](int h) { return SetMaskData(h, reinterpret_cast<const unsigned char*>(text), 8); }, -1},
};

struct Kind {
  const char* name;
  const HandleRow* rows;
  size_t count;
};
#define LM_KIND(name, rows) \
  { name, rows, sizeof(rows) / sizeof(rows[0]) }
const Kind kKinds[] = {LM_KIND("graphic", kGraphicRows), LM_KIND("font", kFontRows),
                       LM_KIND("sound", kSoundRows),     LM_KIND("soft sound", kSoftSoundRows),
                       LM_KIND("music", kMusicRows),     LM_KIND("key input", kKeyInputRows),
                       LM_KIND("file", kFileRows),       LM_KIND("mask", kMaskRows)};
#undef LM_KIND

// Handles no table ever gave out, whatever the library's state.
const int kNeverIssued[] = {-1, 0, 1, 0x7FFFFFFF, INT_MIN, 0x12345678};

void ExpectEveryRowFails(const Kind& kind, int handle, const std::string& what) {
  for (size_t i = 0; i < kind.count; ++i) {
    const HandleRow& row = kind.rows[i];
    const int32_t blocks = AllocCount();
    EXPECT_EQ(row.call(handle), row.failure)
        << row.name << " with " << what << " handle " << handle;
    EXPECT_EQ(AllocCount(), blocks) << row.name << " with " << what << " handle kept memory";
  }
}

void ExpectNeverIssuedHandlesFail(const char* when) {
  for (const Kind& kind : kKinds)
    for (int handle : kNeverIssued)
      ExpectEveryRowFails(kind, handle, std::string(when) + " never issued");
}

// Operations with no handle, pointer or size a caller could get wrong: switches and settings that
// take any number (clamped or refused by range, checked where they are tested), queries without
// input, and the start and end themselves. Kept as a list for the table check:
// Nothing to get wrong: InitLibrary EndLibrary PumpMessages WaitForKey SetScreenMode
//   GetScreenColourBits ChangeWindowMode SetSoftwareRendering SetPreserveFpu SetGraphicsAdapter
//   SetMultiSample GetDisplayModeCount SetMouseVisible SetWindowlessMode SetLateInputStart
//   SetNoSoundMode SetNoGraphicsMode SetWindowClassName SetAllowDoubleStart SetRunWhenInactive
//   SetWindowStyle SetWindowResizable SetModeSwitchByUser SetModeSwitchCallback
//   SetActivationCallback SetWindowIconId SetWindowPosition SetWindowSize SetWindowScale
//   SetClipCursorToWindow SetSystemKeyMenuOff SetWindowHidden SetUseTransparentColor
//   SetBlendMode SetBrightness SetDrawingArea SetWaitVSync SetBackgroundColor ChangeDefaultFont
//   DefaultFontHandle DeleteAllSounds SetSoundMode SetSoftwareMixing SetSoftwareSoundBuffers
//   SetSoundLoadType SetSoundExcludedFormats SetSoundBytesPerSample DeleteAllSoftSounds
//   EndSoundCapture MakeStreamSoundHandle SetMovieAlphaBeside CheckAnyKey ReadMouseButtons
//   GetPadCount SetUseDirectInput SetUseForceFeedback SetUseDirectInputKeyboard
//   SetKeyboardByMessages GetMouseWheelRotation GetMouseHWheelRotation ClearMouseClickLog
//   SetAcceptDroppedFiles GetDroppedFileCount ClearDroppedFiles GetActiveKeyInput SetImeUse
//   SetImeCompositionLimit CheckImeOpen CheckImeComposing GetImeCandidateCount GetInputChar
//   ClearInputCharBuffer
//   SetLooseFilesFirst SetUseArchives SetAsyncLoad PendingLoadCount WaitForPendingLoads
//   MatrixIdentity MatrixMultiply MatrixTranspose BuildViewport BuildPerspective BuildOrtho
//   BuildLookAt VecNormalize VecFromNormalized VecDot VecTransformPoint VecTransformDirection
//   VecTransform4 PlaneFromPointNormal SeedRandom ClockMilliseconds ClockMicroseconds SetLogOff
//   SetLogDatedName SetLogTimePrefixOff GetLastErrorText SetLogCallback LogAdd LogAddFormat
//   DumpAllocations CheckAllocations LogAllocationTotals AllocTotalSize AllocCount
//   DrawFilledBox DrawBox DrawPixel ClearScreen FlipScreen SetArchiveKey

// ---- Other operations with bad input --------------------------------------------------------

struct Row {
  const char* name;
  int (*call)();
  int failure;
};

int graphic = -1;  // a live graphic, for the rows that need one beside the bad input
int field = -1;    // a live key-input field, likewise
int mask = -1;     // a live 8 x 8 mask, likewise

const Row kRunningRows[] = {
    {"LoadGraphic", [] { return LoadGraphic(nullptr); }, -1},
    {"LoadGraphicFromMemory", [] { return LoadGraphicFromMemory(nullptr, 16); }, -1},
    {"LoadGraphicFromMemory", [] { return LoadGraphicFromMemory(text, -5); }, -1},
    {"LoadGraphicFromMemory", [] { return LoadGraphicFromMemory(text, sizeof text); }, -1},
    {"MakeDrawableGraphic", [] { return MakeDrawableGraphic(-1, 10, 0); }, -1},
    {"MakeDrawableGraphic", [] { return MakeDrawableGraphic(1 << 30, 1 << 30, 1); }, -1},
    {"DeriveGraphicHandle", [] { return DeriveGraphicHandle(-4, 0, 2, 2, graphic); }, -1},
    {"GetGraphicSize", [] { return GetGraphicSize(graphic, nullptr, nullptr); }, 0},
    {"SetTransparentColor", [] { return SetTransparentColor(256, 0, -1); }, -1},
    {"SetGraphicColorBits", [] { return SetGraphicColorBits(24); }, -1},
    {"SetMipLevels", [] { return SetMipLevels(99); }, -1},
    {"SetFilterMode", [] { return SetFilterMode(77); }, -1},
    {"DrawLine", [] { return DrawLine(0, 0, 10, 10, 0xFFFFFF, 0); }, -1},
    {"DrawLine", [] { return DrawLine(0, 0, INT_MAX, 10, 0xFFFFFF); }, -1},
    {"DrawCircle", [] { return DrawCircle(10, 10, -3, 0xFFFFFF, 1); }, -1},
    {"DrawTriangle", [] { return DrawTriangle(INT_MIN, 0, 0, 0, 5, 5, 0xFFFFFF, 1); }, -1},
    {"SaveScreenPng", [] { return SaveScreenPng(nullptr); }, -1},
    {"MakeMask", [] { return MakeMask(0, 8); }, -1},
    {"MakeMask", [] { return MakeMask(8, -8); }, -1},
    {"MakeMask", [] { return MakeMask(INT_MAX, INT_MAX); }, -1},
    {"LoadMask", [] { return LoadMask(nullptr); }, -1},
    {"LoadMask", [] { return LoadMask("no_such_mask.png"); }, -1},
    {"SetMaskData", [] { return SetMaskData(mask, nullptr, 8); }, -1},
    {"SetMaskData",
     [] { return SetMaskData(mask, reinterpret_cast<const unsigned char*>(text), 7); }, -1},
    {"DrawMask", [] { return DrawMask(0, 0, mask, 3); }, -1},
    {"DrawMask", [] { return DrawMask(0, 0, mask, -1); }, -1},
    // Far off the mask screen a mask stamps nothing, wherever its corners would wrap round to.
    {"DrawMask", [] { return DrawMask(INT_MAX - 2, INT_MIN + 2, mask, MaskCover); }, 0},
    {"DrawMask", [] { return DrawMask(INT_MIN, 0, mask, MaskCopy); }, 0},
    {"FillMaskScreen", [] { return FillMaskScreen(2); }, -1},
    {"SetUseMaskScreen", [] { return SetUseMaskScreen(-1); }, -1},
    {"SaveScreenPng", [] { return SaveScreenPng("no_such_folder\\x.png"); }, -1},
    {"GetScreenSizeAndDepth", [] { return GetScreenSizeAndDepth(nullptr, nullptr, nullptr); }, 0},
    {"GetDisplayMode", [] { return GetDisplayMode(-1, &number, nullptr, nullptr, nullptr); }, -1},
    {"GetDisplayMode", [] { return GetDisplayMode(1 << 20, nullptr, nullptr, nullptr, nullptr); },
     -1},
    {"SetWindowTitle", [] { return SetWindowTitle(nullptr); }, -1},
    {"SetWindowTitle", [] { return SetWindowTitle(std::string(300, 'x').c_str()); }, -1},
    // No text is empty text: nothing to draw, no width.
    {"TextWidth", [] { return TextWidth(nullptr); }, 0},
    {"DrawTextWithDefaultFont", [] { return DrawTextWithDefaultFont(0, 0, nullptr, 0); }, 0},
    {"LoadSoundFile", [] { return LoadSoundFile(nullptr); }, -1},
    {"LoadSoundFile", [] { return LoadSoundFile("no_such_sound.wav", 99); }, -1},
    {"LoadSoftSound", [] { return LoadSoftSound(nullptr); }, -1},
    {"MakeSoftSound", [] { return MakeSoftSound(3, 16, 44100, 10); }, -1},
    {"MakeSoftSound", [] { return MakeSoftSound(2, 16, 44100, -10); }, -1},
    {"MakeSoftSound", [] { return MakeSoftSound(2, 16, 44100, INT_MAX); }, -1},
    {"MakeSoftSoundPlayer", [] { return MakeSoftSoundPlayer(2, 12, 44100); }, -1},
    {"LoadMusic", [] { return LoadMusic(nullptr); }, -1},
    {"StartSoundCapture", [] { return StartSoundCapture(nullptr); }, -1},
    {"AddStreamSoundFile", [] { return AddStreamSoundFile(nullptr, 0, -1); }, -1},
    {"MakeKeyInput", [] { return MakeKeyInput(0, 0, 0, 0); }, -1},
    {"MakeKeyInput", [] { return MakeKeyInput(-8, 0, 0, 0); }, -1},
    {"SetActiveKeyInput", [] { return SetActiveKeyInput(0x12345678); }, -1},
    {"DrawKeyInputText", [] { return DrawKeyInputText(0, 0, field, -1, -5); }, -1},
    // No input method offers candidates here: every index is out of the list.
    {"GetImeCandidate", [] { return GetImeCandidate(-1, text, sizeof text); }, -1},
    {"GetImeCandidate", [] { return GetImeCandidate(0, text, sizeof text); }, -1},
    {"GetImeCandidate", [] { return GetImeCandidate(0, nullptr, 0); }, -1},
    {"GetImeCandidate", [] { return GetImeCandidate(INT_MAX, nullptr, -4); }, -1},
    {"FileOpen", [] { return FileOpen(nullptr); }, -1},
    {"FileOpen", [] { return FileOpen("no_such_file.bin"); }, -1},
    {"SetArchiveExtension", [] { return SetArchiveExtension(nullptr); }, -1},
    {"ReadPadState", [] { return ReadPadState(999); }, 0},
    {"SetPadKeyMapping", [] { return SetPadKeyMapping(99, 0, 1, 2, 3, 4); }, -1},
    {"SetPadKeyMapping", [] { return SetPadKeyMapping(1, 32, 1, 2, 3, 4); }, -1},
    {"StartPadVibration", [] { return StartPadVibration(99, 100, 10); }, -1},
    {"StopPadVibration", [] { return StopPadVibration(-3); }, -1},
    {"GetPadAnalogInput", [] { return GetPadAnalogInput(nullptr, nullptr, 99); }, -1},
    {"GetPadAnalogInputRight", [] { return GetPadAnalogInputRight(nullptr, nullptr, 99); }, -1},
    {"GetPadAxes",
     [] { return GetPadAxes(99, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, -1},
    {"GetPadPov", [] { return GetPadPov(99, 0); }, -1},
    {"SetPadDeadZone", [] { return SetPadDeadZone(99, 10); }, -1},
    {"GetPadDeadZone", [] { return GetPadDeadZone(99); }, -1},
    {"IsKeyDown", [] { return IsKeyDown(999); }, 0},
    {"IsKeyDown", [] { return IsKeyDown(-1); }, 0},
    {"QueryMousePosition", [] { return QueryMousePosition(nullptr, nullptr); }, 0},
    {"GetMouseClickLog", [] { return GetMouseClickLog(nullptr, nullptr, nullptr); }, -1},
    {"GetDroppedFileName", [] { return GetDroppedFileName(-1, text, sizeof text); }, -1},
    {"GetDroppedFileName", [] { return GetDroppedFileName(0, nullptr, -4); }, -1},
    {"GetRandom", [] { return GetRandom(-5); }, -1},
    {"ReadLocalDateTime", [] { return ReadLocalDateTime(nullptr); }, -1},
    {"SetLogFolder", [] { return SetLogFolder("."); }, -1},
    {"MatrixInverse", [] { return MatrixInverse(nullptr, nullptr); }, -1},
    {"ClipRectangle", [] { return ClipRectangle(nullptr, nullptr); }, -1},
};

// Operations that refuse to run before the library starts and after it ends: creating things.
const Row kStoppedRows[] = {
    {"LoadGraphic", [] { return LoadGraphic("face.bmp"); }, -1},
    {"MakeDrawableGraphic", [] { return MakeDrawableGraphic(8, 8, 0); }, -1},
    {"CreateFontToHandle", [] { return CreateFontToHandle(nullptr, 16, -1); }, -1},
    {"LoadSoundFile", [] { return LoadSoundFile("face.wav"); }, -1},
    {"MakeSoftSound", [] { return MakeSoftSound(1, 16, 22050, 100); }, -1},
    {"MakeKeyInput", [] { return MakeKeyInput(8, 0, 0, 0); }, -1},
    {"FileOpen", [] { return FileOpen("face.bmp"); }, -1},
    {"DrawFilledBox", [] { return DrawFilledBox(0, 0, 4, 4, 0); }, -1},
    {"DrawBox", [] { return DrawBox(0, 0, 4, 4, 0, 1); }, -1},
    {"DrawPixel", [] { return DrawPixel(0, 0, 0); }, -1},
    {"ClearScreen", [] { return ClearScreen(); }, -1},
    {"FlipScreen", [] { return FlipScreen(); }, -1},
    {"SaveScreenPng", [] { return SaveScreenPng("stopped.png"); }, -1},
    {"MakeMask", [] { return MakeMask(8, 8); }, -1},
    {"LoadMask", [] { return LoadMask("face.bmp"); }, -1},
    {"FillMaskScreen", [] { return FillMaskScreen(1); }, -1},
    {"SetUseMaskScreen", [] { return SetUseMaskScreen(1); }, -1},
};

void ExpectRowsFail(const Row* rows, size_t count, const char* when) {
  for (size_t i = 0; i < count; ++i) {
    const int32_t blocks = AllocCount();
    EXPECT_EQ(rows[i].call(), rows[i].failure) << rows[i].name << " (" << when << ")";
    EXPECT_EQ(AllocCount(), blocks) << rows[i].name << " (" << when << ") kept memory";
  }
}

// A short 16-bit mono WAV file, for a sound handle.
bool WriteWav(const char* path) {
  std::string wav = "RIFF";
  auto put32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&wav](uint16_t v) {
    wav.push_back(static_cast<char>(v));
    wav.push_back(static_cast<char>(v >> 8));
  };
  const uint32_t samples = 2205, bytes = samples * 2;
  put32(36 + bytes);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(44100);
  put16(2);
  put16(16);
  wav += "data";
  put32(bytes);
  wav.append(bytes, '\0');
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, wav.data(), static_cast<DWORD>(wav.size()), &written, nullptr);
  CloseHandle(file);
  return written == wav.size();
}

// A live handle of each kind (-1 where this machine cannot make one: sounds without a device,
// music without a sequencer), in the order of kKinds.
std::vector<int> MakeLiveHandles() {
  std::vector<int> live(sizeof kKinds / sizeof kKinds[0], -1);
  live[0] = MakeDrawableGraphic(8, 8, 0);
  live[1] = CreateFontToHandle(nullptr, 12, -1);
  live[2] = WriteWav("bad_input.wav") ? LoadSoundFile("bad_input.wav") : -1;
  live[3] = MakeSoftSound(1, 16, 22050, 100);
  live[5] = MakeKeyInput(8, 0, 0, 0);
  live[6] = FileOpen("bad_input.wav");
  live[7] = MakeMask(8, 8);
  return live;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ChangeWindowMode(1);
    SetRunWhenInactive(1);
  }
};

TEST_F(BadInput, BeforeStartAndAfterEndEveryOperationFailsCleanly) {
  ExpectNeverIssuedHandlesFail("before InitLibrary");
  ExpectRowsFail(kStoppedRows, sizeof kStoppedRows / sizeof kStoppedRows[0], "before InitLibrary");

  ASSERT_EQ(InitLibrary(), 0);
  const std::vector<int> live = MakeLiveHandles();
  EXPECT_EQ(EndLibrary(), 0);
  // Handles that were good while the library ran are no good once it has ended.
  for (size_t k = 0; k < live.size(); ++k)
    if (live[k] >= 0) ExpectEveryRowFails(kKinds[k], live[k], "after EndLibrary, once live");
  ExpectNeverIssuedHandlesFail("after EndLibrary");
  ExpectRowsFail(kStoppedRows, sizeof kStoppedRows / sizeof kStoppedRows[0], "after EndLibrary");
  DeleteFileA("bad_input.wav");
}

TEST_F(BadInput, WhileRunningBadHandlesAndArgumentsFailAndLeakNothing) {
  ASSERT_EQ(InitLibrary(), 0);
  graphic = MakeDrawableGraphic(16, 16, 0);
  ASSERT_GE(graphic, 0);
  mask = MakeMask(8, 8);
  ASSERT_GE(mask, 0);
  std::vector<int> live = MakeLiveHandles();
  ASSERT_GE(live[0], 0);
  ASSERT_GE(live[1], 0);
  ASSERT_GE(live[3], 0);
  ASSERT_GE(live[5], 0);
  ASSERT_GE(live[6], 0);
  ASSERT_GE(live[7], 0);
  field = live[5];
  GetDisplayModeCount();  // the list of display modes is read once and kept until EndLibrary
  const int32_t blocksBefore = AllocCount();

  ExpectNeverIssuedHandlesFail("while running");
  // Each kind's operations given every other kind's live handle. (A graphic handle and a movie
  // graphic are one kind; soft sounds and players share a table.)
  for (size_t k = 0; k < live.size(); ++k)
    for (size_t other = 0; other < live.size(); ++other)
      if (other != k && live[other] >= 0 && !(k == 2 && other == 3) && !(k == 3 && other == 2))
        ExpectEveryRowFails(kKinds[k], live[other],
                            std::string(kKinds[other].name) + " as " + kKinds[k].name);
  ExpectRowsFail(kRunningRows, sizeof kRunningRows / sizeof kRunningRows[0], "while running");
  EXPECT_EQ(AllocCount(), blocksBefore) << "a refused call left memory behind";

  // Deleted handles: each kind's handle deleted, then used.
  EXPECT_EQ(DeleteGraphic(live[0]), 0);
  EXPECT_EQ(DeleteFont(live[1]), 0);
  if (live[2] >= 0) EXPECT_EQ(DeleteSound(live[2]), 0);
  EXPECT_EQ(DeleteSoftSound(live[3]), 0);
  EXPECT_EQ(DeleteKeyInput(live[5]), 0);
  EXPECT_EQ(FileClose(live[6]), 0);
  EXPECT_EQ(DeleteMask(live[7]), 0);
  for (size_t k = 0; k < live.size(); ++k)
    if (live[k] >= 0) ExpectEveryRowFails(kKinds[k], live[k], "deleted");

  DeleteGraphic(graphic);
  DeleteMask(mask);
  EXPECT_EQ(EndLibrary(), 0);
  DeleteFileA("bad_input.wav");
}

}  // namespace
