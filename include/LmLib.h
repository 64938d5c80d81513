#pragma once
// LmLib: the operations a game calls, and nothing else. Every declaration here is the one and
// only copy of its signature: the library's own headers include this file rather than repeat it.
//
// Conventions: functions return 0 on success and -1 on failure unless the line says otherwise;
// graphics, sounds, fonts and other resources are int handles, -1 meaning "none"; colours are
// 0xRRGGBB; coordinates are pixels of the drawing screen, (0, 0) at the top left.
//
// Adding an operation: put its declaration in its subsystem's section below, with a one-line
// contract, plain types only (no records of the library, no windows.h types).
#include <cstdint>

#define LMLIB_VERSION_MAJOR 1
#define LMLIB_VERSION_MINOR 0
#define LMLIB_VERSION_PATCH 0
// One number that grows with every release: 10000 * major + 100 * minor + patch.
#define LMLIB_VERSION \
  (LMLIB_VERSION_MAJOR * 10000 + LMLIB_VERSION_MINOR * 100 + LMLIB_VERSION_PATCH)

namespace LmLib {

// ==== Start, end and screen mode ==============================================================

// Starts every subsystem and opens the main window; -1 when start-up failed (see Log.txt).
int InitLibrary();
// Shuts every subsystem down and closes the window; -1 when the library was not started.
int EndLibrary();
// Processes the window's messages; call once per frame. -1 once the program should end.
int PumpMessages();
// Waits for a key, pad button or click that was not already down; returns what ended the wait.
int WaitForKey();
// Sets the drawing screen; before InitLibrary it chooses the start-up mode (default 640 x 480,
// 16 bits). refreshRate 0 leaves the rate to the system.
int SetScreenMode(int width, int height, int colorBits, int refreshRate);
// The screen's size and colour depth; any pointer may be null.
int GetScreenSizeAndDepth(int* width, int* height, int* colorBits);
// The screen's colour depth in bits (16 until a mode is set).
int GetScreenColourBits();
// 1 window mode, 0 full screen; may be called before or after InitLibrary.
int ChangeWindowMode(int flag);
// Draws without Direct3D (1) or with it (0); refused (-1) once the library is started.
int SetSoftwareRendering(int flag);
// Shows (1) or hides (0) the mouse cursor over the window; -1 only reapplies the current choice.
int SetMouseVisible(int flag);

// ==== Graphics and drawing ====================================================================

// Where drawing goes: these two, or the handle of a graphic made by MakeDrawableGraphic.
constexpr int kFrontScreen = -4;
constexpr int kBackScreen = -2;

// Loads a picture file (BMP, PNG, JPEG, TGA, DDS), also from an archive; a handle or -1.
int LoadGraphic(const char* fileName, int flag = 0);
// Loads a picture from memory, optionally with a second picture as its alpha; a handle or -1.
int LoadGraphicFromMemory(const void* memory, int size, const void* alphaMemory = nullptr,
                          int alphaSize = 0);
// A graphic that can be a draw target; withAlpha keeps an alpha channel. A handle or -1.
int MakeDrawableGraphic(int width, int height, int withAlpha);
// A graphic that shows part (x, y, width, height) of another; a handle or -1.
int DeriveGraphicHandle(int x, int y, int width, int height, int sourceHandle);
// Deletes a graphic; its handle becomes invalid.
int DeleteGraphic(int handle);
// The graphic's size in pixels.
int GetGraphicSize(int handle, int* width, int* height);

// Draws a graphic at (x, y); transparent != 0 honours its alpha or colour key.
int DrawGraphic(int x, int y, int handle, int transparent);
// Draws the part (srcX, srcY, width, height) of a graphic at (x, y), mirrored when asked.
int DrawGraphicRect(int x, int y, int srcX, int srcY, int width, int height, int handle,
                    int transparent, int mirrored);
// Draws a graphic at (x, y) mirrored left to right.
int DrawGraphicMirrored(int x, int y, int handle, int transparent);
// Draws a graphic stretched to the rectangle (x1, y1)-(x2, y2).
int DrawGraphicExtend(int x1, int y1, int x2, int y2, int handle, int transparent);
// DrawGraphicExtend with sub-pixel corners.
int DrawGraphicExtendF(float x1, float y1, float x2, float y2, int handle, int transparent);
// Draws the part (srcX, srcY, width, height) stretched to (x1, y1)-(x2, y2).
int DrawGraphicRectExtendF(float x1, float y1, float x2, float y2, int srcX, int srcY, int width,
                           int height, int handle, int transparent);
// Draws a graphic on four corners: top-left, top-right, bottom-right, bottom-left.
int DrawGraphicQuadF(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     int handle, int transparent);
// Fills the rectangle (left, top)-(right, bottom), right and bottom excluded, with a colour.
int DrawFilledBox(int left, int top, int right, int bottom, int color);
// Filters of GraphicFilterBlt.
constexpr int kGraphicFilterMono = 0;       // luminance in red, green and blue
constexpr int kGraphicFilterInvert = 1;     // red, green and blue complemented
constexpr int kGraphicFilterDownScale = 2;  // half size; param1 = 2
constexpr int kGraphicFilterGauss = 3;      // blur; param1 = 8 pixels, param2 = strength x 100
// Applies a filter to graphic source and writes the result at the top-left of dest, a drawable
// graphic large enough for it (dest may be source). 0 or -1; without programmable shaders only
// the invert filter runs.
int GraphicFilterBlt(int source, int dest, int filter, int param1 = 0, int param2 = 0);
// Blends the next drawings with a graphic (-1 stops blending).
int SetBlendGraphic(int handle, int type, int param1, int param2);
// The blend mode (0 none ... 16) and its parameter 0...255 for the next drawings.
int SetBlendMode(int mode, int param);
// Multiplies the next drawings' colours by red, green, blue (each 0...255; 255 leaves them).
int SetBrightness(int red, int green, int blue);
// Texture filtering of the next drawings: 0 nearest, 1 bilinear, 2 anisotropic.
int SetFilterMode(int mode);
// Clips the next drawings to (left, top)-(right, bottom) of the draw target.
int SetDrawingArea(int left, int top, int right, int bottom);
// Makes kFrontScreen, kBackScreen or a drawable graphic the target of the next drawings.
int SetDrawTarget(int target);
// Shows the back screen: waits for the vertical blank unless that wait is switched off.
int FlipScreen();

// ==== Text and fonts ==========================================================================

// Texts are CP932 (the font's character set); a double-byte character is drawn whole even when
// its second byte is a backslash.
// A font handle, or -1. face null or "" uses the default face; -1 for size, thickness, fontType,
// charSet or edgeSize takes the default (16, 6, 0, the library's character set, 1). fontType:
// 0 plain, 1 edged, 2 anti-aliased, 3 anti-aliased and edged (an edge above 1 edges type 0).
// handle -1 makes a new handle, another value makes that font again. asynchronous 1 creates it
// on the loading threads (the handle is usable once PendingLoadCount allows).
int CreateFontToHandle(const char* face, int size, int thickness, int fontType = -1,
                       int charSet = -1, int edgeSize = -1, int italic = 0, int handle = -1,
                       int asynchronous = 0);
// Deletes a font; its handle becomes invalid.
int DeleteFont(int handle);
// Sets *flag to 0 now and to 1 when the font is deleted.
int WatchFontDeletion(int handle, int* flag);
// Extra pixels after every character of the font (0 at creation).
int SetCharacterSpacing(int spacing, int handle);
// The size the font was created with, or -1.
int FontPixelSize(int handle);
// The font's face (room for 256 bytes; "" for the default face), thickness and size; any
// pointer may be null.
int QueryFontSettings(int handle, char* name, int* thickness, int* size);
// 1 for a usable font handle, else 0.
int FontHandleValid(int handle);
// Makes the default font again with this face, size and thickness (-1: 16 and 6).
int ChangeDefaultFont(const char* face, int size, int thickness);
// The default font's handle, or -1.
int DefaultFontHandle();
// Draws text with its top-left at (x, y) in colour 0xRRGGBB (times the brightness); edged
// fonts draw their edge in edgeColor. vertical 1 turns each glyph a quarter clockwise and runs
// the text down from (x, y).
int DrawTextWithFont(int x, int y, const char* text, int color, int handle, int edgeColor = 0,
                     int vertical = 0);
// DrawTextWithFont with the default font.
int DrawTextWithDefaultFont(int x, int y, const char* text, int color, int edgeColor = 0);
// The width in pixels of the first length bytes of text (-1: all of it) drawn with the font:
// each character's advance plus the spacing. -1 for an invalid handle.
int TextWidthWithFont(const char* text, int length, int handle);
// TextWidthWithFont with the default font.
int TextWidth(const char* text, int length = -1);
// Pixels from one line of the font to the next; -1 for an invalid handle.
int FontLineHeight(int handle);

// ==== Sound ===================================================================================

// Loads a sound file (WAV: PCM, 32-bit float, ADPCM; Ogg Vorbis; MP3) into a sound handle, or -1.
// bufferCount (1...10): how many plays may overlap. Long sounds (over 180 s) are streamed.
int LoadSoundFile(const char* fileName, int bufferCount = 1);
// Plays a sound: type 0 plays and waits for the end, 1 plays in the background, 3 loops.
// fromTop 0 carries on where the previous play is (or does nothing when every buffer plays).
int PlaySoundHandle(int handle, int type, int fromTop = 1);
// Stops a sound (a stream carries on from here at its next play with fromTop 0).
int StopSoundHandle(int handle);
// 1 while the sound plays, 0 when not, -1 for an invalid handle.
int CheckSoundPlaying(int handle);
// Milliseconds of the sound played so far; -1 for an invalid handle.
int GetSoundPlayTime(int handle);
// The sound's length in milliseconds (a stream: all its pieces once), or -1.
int GetSoundLength(int handle);
// Moves the play position to a time (past the end: the end); a playing sound carries on from
// there. 0, or -1 for an invalid handle or a negative time.
int SetSoundPlayTime(int handle, int milliseconds);
// Deletes a sound handle and everything it holds.
int DeleteSound(int handle);
// Deletes every sound handle.
int DeleteAllSounds();
// Volume in hundredths of a decibel (-10000 silent ... 0 full), also for a sound that plays.
int SetSoundVolume(int handle, int hundredthsDb);
// Pan -10000 (left) ... 10000 (right), also for a sound that plays.
int SetSoundPan(int handle, int pan);
// Playback rate in Hz (0: the data's own rate), also for a sound that plays.
int SetSoundFrequency(int handle, int hertz);
// Volume for the next play only (hundredths of a decibel).
int SetNextPlayVolume(int handle, int hundredthsDb);
// Pan for the next play only.
int SetNextPlayPan(int handle, int pan);
// Rate for the next play only (Hz; 0: the handle's own).
int SetNextPlayFrequency(int handle, int hertz);
// Before InitLibrary: 0 DirectSound (the only mode of this build; 1, DirectMusic, is refused).
int SetSoundMode(int mode);
// Before InitLibrary: 1 asks for buffers mixed in software.
int SetSoftwareMixing(int flag);
// Before InitLibrary: 1 keeps sound buffers as plain memory (nothing is heard; for tools).
int SetSoftwareSoundBuffers(int flag);
// How later loads keep their data: 0 decoded whole, 2 streamed from the file image in memory,
// 3 streamed straight from the file. Start-up resets it to 0.
int SetSoundLoadType(int type);
// Formats later loads do not try: 1 WAV, 2 compressed WAV, 4 Ogg Vorbis, 8 MP3.
int SetSoundExcludedFormats(int bits);
// Bytes per sample of decoded Ogg Vorbis (2, or 1 for 8-bit).
int SetSoundBytesPerSample(int bytes);

// Soft sounds: PCM in memory that a game reads and writes, and players that play PCM as it is
// added. Shapes: 1 or 2 channels, 8-bit (unsigned) or 16-bit (signed) samples, 100...192000 Hz.
// Loads a sound file decoded whole into a soft sound, or -1.
int LoadSoftSound(const char* fileName);
// A soft sound of sampleCount silent samples, or -1.
int MakeSoftSound(int channels, int bitsPerSample, int samplesPerSec, int sampleCount);
// Samples in a soft sound, or samples still queued in a player; -1 for an invalid handle.
int GetSoftSoundSampleCount(int handle);
// The PCM shape of a soft sound or player (null pointers are skipped); 0 or -1.
int GetSoftSoundFormat(int handle, int* channels, int* bitsPerSample, int* samplesPerSec);
// Copies sampleCount samples of the soft sound's format into it at firstSample; -1 when the
// range does not lie inside it.
int WriteSoftSoundData(int handle, int firstSample, const void* pcm, int sampleCount);
// Copies sampleCount samples out of a soft sound from firstSample; -1 outside it.
int ReadSoftSoundData(int handle, int firstSample, void* pcm, int sampleCount);
// A player for PCM of the given shape, or -1.
int MakeSoftSoundPlayer(int channels, int bitsPerSample, int samplesPerSec);
// Queues sampleCount samples of the player's format (the queue grows; nothing is dropped).
int AddSoftSoundPlayerData(int player, const void* pcm, int sampleCount);
// Queues all of a soft sound's samples; -1 when its shape differs from the player's.
int AddSoftSoundToPlayer(int player, int softSound);
// Plays the queue and whatever is added while it plays; the player stops by itself once all
// that was added has been heard (started empty, it waits for data).
int StartSoftSoundPlayer(int player);
// Stops a player; the rest of its queue stays for the next start.
int StopSoftSoundPlayer(int player);
// 1 while a player plays, 0 when not, -1 for an invalid handle.
int CheckSoftSoundPlayerPlaying(int player);
// Deletes a soft sound or a player and everything it holds.
int DeleteSoftSound(int handle);
// Deletes every soft sound and player.
int DeleteAllSoftSounds();

// Capture: with software sound buffers (SetSoftwareSoundBuffers(1) before InitLibrary) the
// library mixes what plays itself into a WAV file (44100 Hz, 2 channels, 16 bits) instead of
// the device; -1 otherwise, or when a capture is already open.
int StartSoundCapture(const char* fileName);
// Ends the capture and completes the file's header (shut-down does it for an open capture).
int EndSoundCapture();

// Music: standard MIDI files, played one at a time through the system's MIDI sequencer.
// Loads a MIDI file into a music handle, or -1 (also for a file that is not MIDI).
int LoadMusic(const char* fileName);
// Plays a music handle (stopping the music that plays): type 0 plays and waits for the end,
// 1 plays in the background, 3 loops. -1 when there is no MIDI sequencer.
int PlayMusicHandle(int handle, int type);
// Stops a music handle if it is the one playing.
int StopMusicHandle(int handle);
// 1 while the music handle plays, 0 when not, -1 for an invalid handle.
int CheckMusicHandlePlaying(int handle);
// Deletes a music handle (stopping it first).
int DeleteMusic(int handle);

// ==== Movies ==================================================================================

// LoadGraphic opens a file that no image reader takes as a movie (Ogg Theora, or on Windows any
// file the system's media framework plays) and gives a graphic of its frame size that shows the
// movie's current frame each time it is drawn. Times are in milliseconds.

// For later movie loads: 1 = the right half of each frame is the alpha of the left half.
int SetMovieAlphaBeside(int flag);
// Plays the movie graphic from where it stands; loop 1 starts again at the end. 0 or -1.
int PlayMovieGraphic(int graphic, int loop);
// Pauses the movie graphic on its current frame. 0 or -1.
int PauseMovieGraphic(int graphic);
// Moves the movie (and its sound) to a time. 0 or -1.
int SeekMovieGraphic(int graphic, int milliseconds);
// The time of the frame the movie graphic shows, or -1.
int MovieGraphicTime(int graphic);
// The movie's length, or -1.
int MovieGraphicLength(int graphic);
// 1 while the movie graphic plays, 0 when paused or ended, -1 when it shows no movie.
int IsMovieGraphicPlaying(int graphic);

// ==== Input and typed text ====================================================================

// Input kinds of CheckAnyKey.
enum : int { InputKindKeyboard = 1, InputKindPad = 2, InputKindMouse = 4, InputKindAll = 7 };
// Pad ids of ReadPadState: 1...16 select a pad; adding PadUseKeyMapping also applies the key
// mapping (PadUseKeyMapping alone: the key mapping of pad 1 only).
enum : int { PadUseKeyMapping = 0x1000, MaxPads = 16, PadInputs = 32, PadKeysPerInput = 4 };

// 1 while the key (a DirectInput scan code 0...255) is down, else 0.
int IsKeyDown(int code);
// The first key code down among the kinds asked, -1 for a pad button or click, 0 for none.
int CheckAnyKey(int kinds);
// The pad's inputs as bits (bit n = input n); 0 for no pad.
int ReadPadState(int padId);
// The mouse buttons down: 1 left, 2 right, 4 middle.
int ReadMouseButtons();
// The mouse position in drawing coordinates.
int QueryMousePosition(int* x, int* y);
// The number of pads found at start-up.
int GetPadCount();
// Replaces the keys of one input (0...31) of one pad (1...16); a code <= 0 means none.
int SetPadKeyMapping(int padId, int input, int key1, int key2, int key3, int key4);
// Vibrates a force-feedback pad: power 0...10000 (0 stops), length in ms or -1 until stopped.
int StartPadVibration(int padId, int power, int lengthMs);
// Stops the pad's vibration.
int StopPadVibration(int padId);

// Key-input fields: a one-line text field the library fills from the keyboard, the clipboard
// and the input method once per frame (PumpMessages), for the active field only. Texts are in
// the library's character set (CP932 on a Japanese system); lengths and positions are bytes,
// always on whole characters. Enter ends a field, Escape cancels it where allowed.

// A new field of at most maxLength bytes (1 or more), not yet active; the restrictions are
// 0 or 1. Makes the input method usable in the window. A handle or -1.
int MakeKeyInput(int maxLength, int escapeAllowed, int singleByteOnly, int numbersOnly,
                 int doubleByteOnly = 0);
// Deletes a field; deleting the last one switches the input method off again.
int DeleteKeyInput(int handle);
// Makes the field receive what is typed from now on (-1: none); an ended field becomes
// editable again. Keys typed while no field listened are dropped.
int SetActiveKeyInput(int handle);
// The active field, or -1.
int GetActiveKeyInput();
// 0 while typing goes on, 1 ended with Enter, 2 cancelled with Escape, -1 invalid handle.
int CheckKeyInput(int handle);
// Copies the text, zero-terminated and cut at a whole character to fit bufferSize; its length.
int GetKeyInputText(int handle, char* buffer, int bufferSize);
// Replaces the text (cut to whole characters within the maximum length); cursor to the end.
int SetKeyInputText(int handle, const char* text);
// The cursor's byte position.
int GetKeyInputCursor(int handle);
// Moves the cursor (kept on the text and on whole characters) and clears the selection.
int SetKeyInputCursor(int handle, int position);
// The selection as start <= end; both -1 when nothing is selected. Either pointer may be null.
int GetKeyInputSelection(int handle, int* start, int* end);
// Selects [start, end) and puts the cursor at end; equal positions or -1 clear the selection.
int SetKeyInputSelection(int handle, int start, int end);
// Draws the field's text with its top-left at (x, y) in a font (-1: the default font), like a
// one-line text field: the selection highlighted and, for the active field, the cursor
// blinking every 500 ms and the input method's composition at the cursor with its clauses.
int DrawKeyInputText(int x, int y, int handle, int fontHandle);
// Switches the input method for the window on (1) or off (0); off drops the composition.
int SetImeUse(int flag);
// While a field is active, keeps the input method's composition within the room left in the
// field (limitToRoom 1) and within maxLength bytes (> 0); 0, 0 (the default) sets no limit.
int SetImeCompositionLimit(int limitToRoom, int maxLength);

// ==== Files and archives ======================================================================

// The number of loads queued on the loading threads and not finished.
int PendingLoadCount();
// Waits until every queued load has finished (main thread only).
void WaitForPendingLoads();

// ==== Clocks ==================================================================================

// A calendar date and time (local time).
struct DateTimeRecord {
  int year;
  int month;  // 1-12
  int day;
  int hour;
  int minute;
  int second;
};

// Milliseconds of the system timer, masked to 31 bits; -1 when there is no timer.
int ClockMilliseconds();
// Microseconds of the best clock; useTimeStampCounter 1 allows the processor's counter.
int64_t ClockMicroseconds(int useTimeStampCounter);
// The local date and time now.
int ReadLocalDateTime(DateTimeRecord* out);

// ==== Log and memory report ===================================================================

// Appends text to Log.txt as it is (CP932; "\n" ends a line).
int LogAdd(const char* text);
// Appends one printf-style line to Log.txt (the line end is added).
int LogAddFormat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Writes every live allocation of the library to the log.
void DumpAllocations();
// Checks every live allocation's guard bytes and logs the damaged ones; returns 0.
int CheckAllocations();
// Writes the number and total size of the live allocations to the log.
void LogAllocationTotals();
// The total size in bytes of the live allocations.
uint32_t AllocTotalSize();
// The number of live allocations.
int32_t AllocCount();

}  // namespace LmLib
