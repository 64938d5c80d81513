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

// The release: grows when an operation's contract changes.
#define LMLIB_VERSION_MAJOR 1
// The release: grows when operations are added.
#define LMLIB_VERSION_MINOR 1
// The release: grows with fixes.
#define LMLIB_VERSION_PATCH 0
// One number that grows with every release: 10000 * major + 100 * minor + patch.
#define LMLIB_VERSION \
  (LMLIB_VERSION_MAJOR * 10000 + LMLIB_VERSION_MINOR * 100 + LMLIB_VERSION_PATCH)

namespace LmLib {

// ==== Start, end and screen mode ==============================================================

// Starts every subsystem and opens the main window; -1 when start-up failed (see Log.txt).
int InitLibrary();
// Shuts every subsystem down and closes the window; 0, also when the library was not started.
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
// Before InitLibrary: 1 runs without Direct3D, the screen kept in main memory and shown through
// GDI; in that mode text and shapes are drawn (graphics and filters need Direct3D). 0 (default)
// uses Direct3D when the machine has it.
int SetSoftwareRendering(int flag);
// Before InitLibrary: 1 keeps the processor's full floating-point precision while Direct3D runs
// (by default Direct3D sets it to single precision, which double arithmetic then also gets).
int SetPreserveFpu(int flag);
// Before InitLibrary: the display adapter to use (0 the primary, -1 the default choice).
int SetGraphicsAdapter(int index);
// Before InitLibrary: multisampled screen with samples 2...16 (0: off) at a quality level.
int SetMultiSample(int samples, int quality);
// The number of full-screen display modes the adapter offers.
int GetDisplayModeCount();
// The display mode at index (0...count - 1); null pointers are skipped. -1 outside the list.
int GetDisplayMode(int index, int* width, int* height, int* colorBits, int* refreshRate);
// Shows (1) or hides (0) the mouse cursor over the window; -1 only reapplies the current choice.
int SetMouseVisible(int flag);

// Start-up switches: set them before InitLibrary (-1 while the library runs); 0 by default.
// 1: no main window at all; PumpMessages only runs its per-frame services.
int SetWindowlessMode(int flag);
// 1: input starts at the first input query instead of in InitLibrary.
int SetLateInputStart(int flag);
// 1: no sound system (sound operations fail).
int SetNoSoundMode(int flag);
// 1: no graphics system (drawing operations fail); start-up succeeds without it.
int SetNoGraphicsMode(int flag);

// ==== Window ==================================================================================

// Settings marked "before InitLibrary" return -1 while the library runs: they shape the window
// when it is made. The others apply at once.
// The main window's title (CP932, under 256 bytes), also while the window is open. The window
// class name follows the title unless SetWindowClassName chose one.
int SetWindowTitle(const char* title);
// Before InitLibrary: the window class name, which the double-start check looks for (default:
// the title, or a name made from the program's file name when no title was set).
int SetWindowClassName(const char* name);
// Before InitLibrary: 1 lets a second copy of the program run (default 0: it is refused).
int SetAllowDoubleStart(int flag);
// 1: the program keeps running while its window is inactive or minimised (default 0: it waits).
int SetRunWhenInactive(int flag);
// Before InitLibrary: the window-mode frame, 0 (default: caption and close box) ... 9.
int SetWindowStyle(int style);
// Before InitLibrary: 1 gives the window a sizing border.
int SetWindowResizable(int flag);
// Before InitLibrary: 1 lets the player switch window/full screen (maximise box, Alt+Enter).
int SetModeSwitchByUser(int flag);
// Called with userData after the player switched window/full screen; null removes it.
int SetModeSwitchCallback(void (*callback)(int userData), int userData);
// Called with 1 or 0 and userData when the window becomes active or inactive; null removes it.
int SetActivationCallback(void (*callback)(int active, int userData), int userData);
// Before InitLibrary: the program's icon resource id 0...65535 for the window (0: the default).
int SetWindowIconId(int resourceId);
// Before InitLibrary: the window's top-left on the desktop (default: centred).
int SetWindowPosition(int x, int y);
// Before InitLibrary: the client area's size in window mode; the drawing is scaled to it.
int SetWindowSize(int width, int height);
// Before InitLibrary: the client area as a multiple of the drawing size in window mode (> 0).
int SetWindowScale(double scaleX, double scaleY);
// 1: the mouse cursor stays inside the client area once it has entered it.
int SetClipCursorToWindow(int flag);
// Before InitLibrary: 1 swallows Alt and F10 (the system menu) and the task-switch keys.
int SetSystemKeyMenuOff(int flag);
// Before InitLibrary: 1 makes the window hidden and transparent to the mouse.
int SetWindowHidden(int flag);

// ==== Graphics and drawing ====================================================================

// Where drawing goes (SetDrawTarget): these, or the handle of a graphic made by
// MakeDrawableGraphic. The front screen is shown as it is drawn (the default after start-up).
constexpr int kFrontScreen = -4;
// The back screen: shown by FlipScreen.
constexpr int kBackScreen = -2;
// kFrontScreen by its other name.
constexpr int DrawTargetFront = kFrontScreen;
// kBackScreen by its other name.
constexpr int DrawTargetBack = kBackScreen;

// Loads a picture file (BMP, PNG, JPEG, TGA, DDS), also from an archive; a handle or -1.
int LoadGraphic(const char* fileName, int flag = 0);
// Loads a picture from memory, optionally with a second picture as its alpha; a handle or -1.
int LoadGraphicFromMemory(const void* memory, int size, const void* alphaMemory = nullptr,
                          int alphaSize = 0);
// A graphic that can be a draw target; withAlpha keeps an alpha channel. A handle or -1.
int MakeDrawableGraphic(int width, int height, int withAlpha);
// The colour that becomes transparent in later loads of pictures without alpha (each 0...255;
// black by default).
int SetTransparentColor(int red, int green, int blue);
// 1 (default): later loads make the transparent colour transparent; 0: they keep it opaque.
int SetUseTransparentColor(int flag);
// Colour depth of later graphics' textures: 16, 32, or 0 (default) for the screen's.
int SetGraphicColorBits(int bits);
// Mipmap levels of later graphics: 1...16, 0 (default) for one, -1 for a full chain.
int SetMipLevels(int levels);
// A graphic that shows part (x, y, width, height) of another (cut to the source's edges); a
// handle, or -1 when (x, y) lies outside the source or the size is not positive.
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
// Filters of GraphicFilterBlt (alpha stays unless said). Luminance is (77 R + 150 G + 29 B) / 256.
constexpr int kGraphicFilterMono = 0;    // luminance in red, green and blue
constexpr int kGraphicFilterInvert = 1;  // red, green and blue complemented
// Reduction, each pixel the mean of the n x n it covers; param1 = n: 2, 4 or 8.
constexpr int kGraphicFilterDownScale = 2;
// Gaussian blur; param1 = 8, 16 or 32 pixels of reach, param2 = strength (sigma) x 100.
constexpr int kGraphicFilterGauss = 3;
// Levels: param1/param2 input black/white (0...255, black < white), param3 gamma x 100 (> 0, 100
// linear, more brightens), param4/param5 output black/white (0...255): out = ob + (ow - ob) x
// clamp((v - ib) / (iw - ib))^(100 / param3).
constexpr int kGraphicFilterLevel = 4;
// Two colours: luminance below param1 (0...255) takes param2, the others param3 (0xRRGGBB).
constexpr int kGraphicFilterTwoColor = 5;
// Gradient map: param1 = a graphic whose first row is the gradient; a pixel of luminance K
// (0...65280 as 77 R + 150 G + 29 B) takes its pixel x = K x width / 65536 (dark = left).
constexpr int kGraphicFilterGradientMap = 6;
constexpr int kGraphicFilterGradientMapRev = 7;  // as GradientMap read from the right
// HSB: param1 = 0 turn the hue by param2 degrees, 1 set every hue to param2 degrees, 2 write hue
// (0...255 for 0...360 degrees), saturation and brightness as R, G, B; param3/param4 add to
// saturation/brightness (-255...255, clamped; not with 2).
constexpr int kGraphicFilterHsb = 8;
// Brightness clip: param1 = 0 pixels brighter than border param2 (0...255), 1 darker ones;
// param3 = 0 they become transparent (alpha 0), 1 they take colour param4 (0xRRGGBB).
constexpr int kGraphicFilterBrightClip = 9;
constexpr int kGraphicFilterPremultipliedAlpha = 10;  // red, green and blue times alpha
// Channel mix: param1...param4 = what the output R, G, B, A take: a kGraphicMix* source.
constexpr int kGraphicFilterRgbaMix = 11;
constexpr int kGraphicMixRed = 0;    // the source's red
constexpr int kGraphicMixGreen = 1;  // the source's green
constexpr int kGraphicMixBlue = 2;   // the source's blue
constexpr int kGraphicMixAlpha = 3;  // the source's alpha
constexpr int kGraphicMixZero = 4;   // the channel becomes 0
constexpr int kGraphicMixFull = 5;   // the channel becomes 255
// Applies a filter to graphic source and writes the result at the top-left of dest, a drawable
// graphic large enough for it (dest may be source). 0 or -1; without programmable shaders the
// same pixels (within 1) are computed in software.
int GraphicFilterBlt(int source, int dest, int filter, int param1 = 0, int param2 = 0,
                     int param3 = 0, int param4 = 0, int param5 = 0);
// Modes of GraphicBlendBlt: F(s, b) mixes source s with blend graphic b per channel (0...1);
// the result is s + (F - s) x blend alpha x ratio and keeps the source alpha, unless said.
constexpr int kGraphicBlendNormal = 0;         // F = b
constexpr int kGraphicBlendNormalAlphaCh = 1;  // b over s with both alphas (a = b.a x ratio)
constexpr int kGraphicBlendAdd = 2;            // F = min(s + b, 1)
constexpr int kGraphicBlendAddAlphaCh = 3;     // min(s + b a, 1), alpha min(s.a + a, 1)
constexpr int kGraphicBlendMultiple = 4;       // F = s x b
constexpr int kGraphicBlendMultipleAOnly = 5;  // alpha s.a x (1 + ratio (b.a - 1)), colour kept
constexpr int kGraphicBlendDifference = 6;     // F = |s - b|
constexpr int kGraphicBlendDarken = 7;         // F = min(s, b)
constexpr int kGraphicBlendLighten = 8;        // F = max(s, b)
constexpr int kGraphicBlendScreen = 9;         // F = 1 - (1 - s)(1 - b)
constexpr int kGraphicBlendOverlay = 10;       // HardLight with s and b swapped
constexpr int kGraphicBlendDodge = 11;         // F = min(s / (1 - b), 1); 0 where s = 0
constexpr int kGraphicBlendBurn = 12;          // F = 1 - min((1 - s) / b, 1); 1 where s = 1
constexpr int kGraphicBlendSoftLight = 13;     // the W3C soft light (sqrt above s = 1/4)
constexpr int kGraphicBlendHardLight = 14;     // F = 2sb where b < 1/2, else 1 - 2(1 - s)(1 - b)
constexpr int kGraphicBlendExclusion = 15;     // F = s + b - 2sb
// Blends graphic blend (at least source's size) into source and writes the result at the top-left
// of dest, a drawable graphic large enough (dest may be source or blend); blendRatio 0...255 weighs
// the blend graphic, mode is a kGraphicBlend*. 0 or -1; without shaders the same in software.
int GraphicBlendBlt(int source, int blend, int dest, int blendRatio, int mode);
// Blends the next drawings with a graphic (-1 stops blending).
int SetBlendGraphic(int handle, int type, int param1, int param2);
// Blend modes of SetBlendMode: how the next drawings mix with the draw target, weighted by the
// blend parameter (0...255) where the mode uses alpha. Plain numbers 0...16 still work.
enum BlendMode : int {
  BlendNone = 0,             // drawn as it is (transparent pixels still skipped)
  BlendAlpha = 1,            // mixed: source x parameter/255 over the target
  BlendAdd = 2,              // target + source x parameter/255
  BlendSubtract = 3,         // target - source x parameter/255
  BlendMultiply = 4,         // target x source
  BlendAddAlt = 5,           // as BlendAdd
  BlendNoneAlt1 = 6,         // as BlendNone
  BlendNoneAlt2 = 7,         // as BlendNone
  BlendKeepTarget = 8,       // the target stays as it is (only alpha-tested pixels count)
  BlendInvert = 9,           // the target inverted where the source is drawn
  BlendAlphaAlt = 10,        // as BlendAlpha
  BlendMultiplyAlt = 11,     // as BlendMultiply
  BlendAlphaAlt2 = 12,       // as BlendAlpha
  BlendAddAlt2 = 13,         // as BlendAdd
  BlendCopy = 14,            // source colour and alpha replace the target
  BlendPremultiplied = 15,   // source with premultiplied alpha over the target
  BlendSubtractDirect = 16,  // target - source x parameter/255 in one step on every device
};
// The blend mode (a BlendMode) and its parameter 0...255 for the next drawings.
int SetBlendMode(int mode, int param);
// Multiplies the next drawings' colours by red, green, blue (each 0...255; 255 leaves them).
int SetBrightness(int red, int green, int blue);
// Texture filtering of SetFilterMode.
enum FilterMode : int { FilterNearest = 0, FilterBilinear = 1, FilterAnisotropic = 2 };
// Texture filtering of the next drawings: a FilterMode.
int SetFilterMode(int mode);
// Clips the next drawings to (left, top)-(right, bottom) of the draw target.
int SetDrawingArea(int left, int top, int right, int bottom);
// Makes kFrontScreen, kBackScreen or a drawable graphic the target of the next drawings.
int SetDrawTarget(int target);
// Shows the back screen: waits for the vertical blank unless that wait is switched off.
int FlipScreen();
// 1 (the default): FlipScreen waits for the vertical blank (where the display cannot tell when
// that is, it holds the refresh rate by the clock); 0: it does not. Changing it while the library
// runs rebuilds the device (drawable graphics lose what was drawn on them).
int SetWaitVSync(int flag);

// Shapes, drawn through the same batch, blend mode, brightness and drawing area as graphics, on
// any draw target. Pixels follow Direct3D 9's rules (top-left fill convention): a filled box
// covers exactly (left, top)-(right, bottom) with right and bottom excluded; outlines are one
// pixel wide. Colours are 0xRRGGBB.
// Draws a graphic turned by angle radians (clockwise on screen) and scaled about its centre,
// which lands on (centerX, centerY); mirrored != 0 mirrors it left to right before turning.
int DrawGraphicRotated(float centerX, float centerY, float scale, float angle, int handle,
                       int transparent, int mirrored = 0);
// A line from (x1, y1) to (x2, y2), the end point excluded; thickness 1...65536 pixels.
// Coordinates and radii of the shapes lie within +-2^28; -1 beyond.
int DrawLine(int x1, int y1, int x2, int y2, int color, int thickness = 1);
// A box (left, top)-(right, bottom), right and bottom excluded; filled != 0 fills it, else its
// one-pixel outline inside those bounds.
int DrawBox(int left, int top, int right, int bottom, int color, int filled);
// A circle of radius 0 or more about (centerX, centerY): the pixels whose centres lie within
// radius + 1/2 of the centre pixel's centre; filled or its outline.
int DrawCircle(int centerX, int centerY, int radius, int color, int filled);
// A triangle through three points; filled or its outline.
int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int color, int filled);
// One pixel.
int DrawPixel(int x, int y, int color);
// The colour ClearScreen fills with (each 0...255; black at start-up).
int SetBackgroundColor(int red, int green, int blue);
// Fills the current draw target (inside the drawing area) with the background colour.
int ClearScreen();
// Writes the current draw target to a PNG file (fileName in CP932); 0 or -1.
int SaveScreenPng(const char* fileName);

// Mask screens. The mask screen is a layer the size of the screen, open everywhere at first;
// while it is in use, drawing on any target (graphics, shapes, text) reaches only the pixels it
// leaves open, counted from the target's top-left (pixels beyond it stay open). A mask is a
// picture of set (non-zero) and clear (0) pixels that DrawMask stamps into the mask screen.
// How DrawMask stamps a mask into the mask screen.
enum MaskMode : int {
  MaskCover = 0,   // the mask's set pixels close the mask screen, its clear ones leave it as it was
  MaskReveal = 1,  // the mask's set pixels open the mask screen, its clear ones leave it as it was
  MaskCopy = 2,    // the mask replaces the mask screen under it: set pixels close, clear ones open
};
// A mask of width x height pixels (each 1...8192), all clear; a handle or -1.
int MakeMask(int width, int height);
// A mask from a picture file (as LoadGraphic finds and reads them): a pixel is set where the
// picture is light and opaque (mean of red, green and blue 128 or more, alpha 128 or more).
int LoadMask(const char* fileName);
// Fills a mask from its width x height bytes, rows pitch (>= its width) bytes apart; non-zero
// bytes are set pixels. 0 or -1.
int SetMaskData(int mask, const unsigned char* data, int pitch);
// Deletes a mask; its handle becomes invalid (what it stamped stays in the mask screen).
int DeleteMask(int mask);
// Stamps a mask into the mask screen with its top-left at (x, y), cut to the mask screen's
// edges; mode is a MaskMode. Drawing made before keeps the mask it was made under. 0 or -1.
int DrawMask(int x, int y, int mask, int mode);
// Opens (flag 0) or closes (flag 1) the whole mask screen. 0 or -1.
int FillMaskScreen(int flag);
// 1: later drawing reaches only the pixels the mask screen leaves open; 0 (the default): every
// pixel. ClearScreen clears the whole target either way. 0 or -1.
int SetUseMaskScreen(int flag);

// ==== Text and fonts ==========================================================================

// Font types of CreateFontToHandle.
enum FontType : int {
  FontTypeDefault = -1,
  FontTypeNormal = 0,
  FontTypeEdge = 1,
  FontTypeAntialiased = 2,
  FontTypeAntialiasedEdge = 3,
};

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
// the text down from (x, y). Null or empty text draws nothing (0); -1 for a handle that is no font.
int DrawTextWithFont(int x, int y, const char* text, int color, int handle, int edgeColor = 0,
                     int vertical = 0);
// DrawTextWithFont with the default font.
int DrawTextWithDefaultFont(int x, int y, const char* text, int color, int edgeColor = 0);
// The width in pixels of the first length bytes of text (-1: all of it) drawn with the font:
// each character's advance plus the spacing; 0 for null text, -1 for an invalid handle.
int TextWidthWithFont(const char* text, int length, int handle);
// TextWidthWithFont with the default font.
int TextWidth(const char* text, int length = -1);
// Pixels from one line of the font to the next; -1 for an invalid handle.
int FontLineHeight(int handle);

// ==== Sound ===================================================================================

// Loads a sound file (WAV: PCM, 32-bit float, ADPCM; Ogg Vorbis; MP3) into a sound handle, or -1.
// bufferCount (1...10): how many plays may overlap. Long sounds (over 180 s) are streamed.
int LoadSoundFile(const char* fileName, int bufferCount = 1);
// Play types of PlaySoundHandle and PlayMusicHandle.
enum PlayType : int { PlayWait = 0, PlayBackground = 1, PlayLoop = 3 };
// How LoadSoundFile keeps a sound's data (SetSoundLoadType).
enum SoundLoadType : int {
  SoundLoadDecoded = 0,
  SoundLoadStreamMemory = 2,
  SoundLoadStreamFile = 3
};
// Plays a sound: PlayWait plays and waits for the end, PlayBackground plays in the background,
// PlayLoop loops.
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
// The music handle's volume, 0 (silent) ... 255 (full, the default), also while it plays. The
// MIDI output's volume is the system's: it is given back when the music stops. -1 for an
// invalid handle or volume, or when the system has no MIDI output.
int SetMusicVolume(int handle, int volume);
// The music handle's volume 0...255, or -1 for an invalid handle.
int GetMusicVolume(int handle);

// A second handle for a sound loaded whole, sharing its decoded data (freed with the last of
// them), with bufferCount (1...10) buffers and a volume, pan and rate of its own; plays of the
// two never stop each other. -1 for an invalid handle or a stream sound.
int DuplicateSoundHandle(int handle, int bufferCount = 1);

// Stream sounds made of pieces: up to three sound files of one format (channels, bits and
// rate alike), played in turn, each loopCount more times after its first play (0...127; -1
// repeats it for ever, so later pieces never come). Pieces cannot be added while it plays.
// An empty stream sound for AddStreamSoundFile and AddStreamSoundMemory, or -1.
int MakeStreamSoundHandle();
// Adds a sound file as the next piece: loadType SoundLoadStreamFile decodes it from the file as
// it plays, SoundLoadStreamMemory keeps the file in memory, SoundLoadDecoded decodes it now.
int AddStreamSoundFile(const char* fileName, int loopCount, int handle,
                       int loadType = SoundLoadStreamFile);
// Adds a sound file's image in memory (size bytes, copied: the caller's block is free again)
// as the next piece.
int AddStreamSoundMemory(const void* fileImage, int size, int loopCount, int handle);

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
// The volume of the movie's sound in hundredths of a decibel (-10000 silent ... 0 full).
int SetMovieVolume(int graphic, int hundredthsDb);
// A movie graphic's frame callback: width x height pixels of 32 bits (bytes blue, green, red,
// unused), rows pitch bytes apart, top row first, valid during the call only. It runs on the
// thread that draws, once per new frame, and must not delete the graphic.
using MovieGraphicFrameFunction = void (*)(int graphic, int width, int height, const void* pixels,
                                           int pitch, void* user);
// Calls callback (null: none) with each new frame the graphic brings in: when it is drawn or
// updated, and the frame it shows now at the next of these.
int SetMovieGraphicFrameCallback(int graphic, MovieGraphicFrameFunction callback, void* user);
// Brings the movie's current frame into its graphic as drawing it would, without drawing.
int UpdateMovieGraphic(int graphic);

// ==== Input and typed text ====================================================================

// Input kinds of CheckAnyKey.
enum : int { InputKindKeyboard = 1, InputKindPad = 2, InputKindMouse = 4, InputKindAll = 7 };
// Pad ids of ReadPadState: 1...16 select a pad; adding PadUseKeyMapping also applies the key
// mapping (PadUseKeyMapping alone: the key mapping of pad 1 only).
enum : int { PadUseKeyMapping = 0x1000, MaxPads = 16, PadInputs = 32, PadKeysPerInput = 4 };
// Pad ids for ReadPadState and the pad operations.
enum PadId : int { Pad1 = 1, Pad2, Pad3, Pad4, Pad5, Pad6, Pad7, Pad8 };
// Bits of ReadPadState: the four directions, then buttons 1...28 (input n is bit n).
enum PadInput : int {
  PadInputDown = 1 << 0,
  PadInputLeft = 1 << 1,
  PadInputRight = 1 << 2,
  PadInputUp = 1 << 3,
  PadInputButton1 = 1 << 4,
  PadInputButton2 = 1 << 5,
  PadInputButton3 = 1 << 6,
  PadInputButton4 = 1 << 7,
  PadInputButton5 = 1 << 8,
  PadInputButton6 = 1 << 9,
  PadInputButton7 = 1 << 10,
  PadInputButton8 = 1 << 11,
  PadInputButton9 = 1 << 12,
  PadInputButton10 = 1 << 13,
  PadInputButton11 = 1 << 14,
  PadInputButton12 = 1 << 15,
  PadInputButton13 = 1 << 16,
  PadInputButton14 = 1 << 17,
  PadInputButton15 = 1 << 18,
  PadInputButton16 = 1 << 19,
  PadInputButton17 = 1 << 20,
  PadInputButton18 = 1 << 21,
  PadInputButton19 = 1 << 22,
  PadInputButton20 = 1 << 23,
  PadInputButton21 = 1 << 24,
  PadInputButton22 = 1 << 25,
  PadInputButton23 = 1 << 26,
  PadInputButton24 = 1 << 27,
  PadInputButton25 = 1 << 28,
  PadInputButton26 = 1 << 29,
  PadInputButton27 = 1 << 30,
};
// Button 28 is the sign bit.
constexpr int PadInputButton28 = static_cast<int>(0x80000000u);
// Mouse buttons of ReadMouseButtons.
enum MouseButton : int { MouseLeft = 1, MouseRight = 2, MouseMiddle = 4 };

// Key codes of IsKeyDown, CheckAnyKey and SetPadKeyMapping: the keyboard's scan codes (a plain
// number 0...255 still works). KeyReturn is also spelled KeyEnter.
enum KeyCode : int {
  KeyEscape = 0x01,
  Key1 = 0x02,
  Key2 = 0x03,
  Key3 = 0x04,
  Key4 = 0x05,
  Key5 = 0x06,
  Key6 = 0x07,
  Key7 = 0x08,
  Key8 = 0x09,
  Key9 = 0x0A,
  Key0 = 0x0B,
  KeyMinus = 0x0C,
  KeyEquals = 0x0D,
  KeyBack = 0x0E,
  KeyTab = 0x0F,
  KeyQ = 0x10,
  KeyW = 0x11,
  KeyE = 0x12,
  KeyR = 0x13,
  KeyT = 0x14,
  KeyY = 0x15,
  KeyU = 0x16,
  KeyI = 0x17,
  KeyO = 0x18,
  KeyP = 0x19,
  KeyLBracket = 0x1A,
  KeyRBracket = 0x1B,
  KeyReturn = 0x1C,
  KeyLControl = 0x1D,
  KeyA = 0x1E,
  KeyS = 0x1F,
  KeyD = 0x20,
  KeyF = 0x21,
  KeyG = 0x22,
  KeyH = 0x23,
  KeyJ = 0x24,
  KeyK = 0x25,
  KeyL = 0x26,
  KeySemicolon = 0x27,
  KeyApostrophe = 0x28,
  KeyGrave = 0x29,
  KeyLShift = 0x2A,
  KeyBackslash = 0x2B,
  KeyZ = 0x2C,
  KeyX = 0x2D,
  KeyC = 0x2E,
  KeyV = 0x2F,
  KeyB = 0x30,
  KeyN = 0x31,
  KeyM = 0x32,
  KeyComma = 0x33,
  KeyPeriod = 0x34,
  KeySlash = 0x35,
  KeyRShift = 0x36,
  KeyMultiply = 0x37,
  KeyLAlt = 0x38,
  KeySpace = 0x39,
  KeyCapsLock = 0x3A,
  KeyF1 = 0x3B,
  KeyF2 = 0x3C,
  KeyF3 = 0x3D,
  KeyF4 = 0x3E,
  KeyF5 = 0x3F,
  KeyF6 = 0x40,
  KeyF7 = 0x41,
  KeyF8 = 0x42,
  KeyF9 = 0x43,
  KeyF10 = 0x44,
  KeyNumLock = 0x45,
  KeyScrollLock = 0x46,
  KeyNumpad7 = 0x47,
  KeyNumpad8 = 0x48,
  KeyNumpad9 = 0x49,
  KeySubtract = 0x4A,
  KeyNumpad4 = 0x4B,
  KeyNumpad5 = 0x4C,
  KeyNumpad6 = 0x4D,
  KeyAdd = 0x4E,
  KeyNumpad1 = 0x4F,
  KeyNumpad2 = 0x50,
  KeyNumpad3 = 0x51,
  KeyNumpad0 = 0x52,
  KeyDecimal = 0x53,
  KeyOem102 = 0x56,
  KeyF11 = 0x57,
  KeyF12 = 0x58,
  KeyKana = 0x70,
  KeyConvert = 0x79,
  KeyNoConvert = 0x7B,
  KeyYen = 0x7D,
  KeyCircumflex = 0x90,
  KeyAt = 0x91,
  KeyColon = 0x92,
  KeyUnderline = 0x93,
  KeyKanji = 0x94,
  KeyNumpadEnter = 0x9C,
  KeyRControl = 0x9D,
  KeyNumpadComma = 0xB3,
  KeyDivide = 0xB5,
  KeySysRq = 0xB7,
  KeyRAlt = 0xB8,
  KeyPause = 0xC5,
  KeyHome = 0xC7,
  KeyUp = 0xC8,
  KeyPageUp = 0xC9,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyEnd = 0xCF,
  KeyDown = 0xD0,
  KeyPageDown = 0xD1,
  KeyInsert = 0xD2,
  KeyDelete = 0xD3,
  KeyLWin = 0xDB,
  KeyRWin = 0xDC,
  KeyApps = 0xDD,
  KeyEnter = KeyReturn,
};

// 1 while the key (a KeyCode, or any scan code 0...255) is down, else 0.
int IsKeyDown(int code);
// The first key code down among the kinds asked, -1 for a pad button or click, 0 for none.
int CheckAnyKey(int kinds);
// The pad's inputs as bits (bit n = input n); 0 for no pad.
int ReadPadState(int padId);
// The mouse buttons down: 1 left, 2 right, 4 middle.
int ReadMouseButtons();
// The mouse position in drawing coordinates.
int QueryMousePosition(int* x, int* y);
// The number of pads found when input started (0 without any, and before InitLibrary).
int GetPadCount();
// Replaces the keys of one input (0...31) of one pad (1...16); a code <= 0 means none.
int SetPadKeyMapping(int padId, int input, int key1, int key2, int key3, int key4);
// Vibrates a force-feedback pad: power 0...10000 (0 stops), length in ms or -1 until stopped.
int StartPadVibration(int padId, int power, int lengthMs);
// Stops the pad's vibration.
int StopPadVibration(int padId);
// Hats of GetPadPov: 0...PadHats - 1.
enum : int { PadHats = 4 };
// The pad's X and Y axes, -1000 (left, up) ... 1000, 0 inside the dead zone; 0, or -1 (both
// 0) when the pad was not found. Null pointers are skipped.
int GetPadAnalogInput(int* x, int* y, int padId);
// The pad's Z and Rz axes (the second stick of most pads), as GetPadAnalogInput.
int GetPadAnalogInputRight(int* x, int* y, int padId);
// All six axes (X, Y, Z, Rx, Ry, Rz), each -1000...1000, as GetPadAnalogInput.
int GetPadAxes(int padId, int* x, int* y, int* z, int* rx, int* ry, int* rz);
// A hat of the pad: hundredths of a degree clockwise from up (0...35999); -1 when it is
// centred, or for a pad that was not found or a hat outside 0...PadHats - 1.
int GetPadPov(int padId, int hat);
// The pad's dead zone in 1/10000 of each axis' travel (0...10000, default 3500): the axes read 0
// inside it. A pad found already takes it at once, others when they are found.
int SetPadDeadZone(int padId, int zone);
// The pad's dead zone setting, or -1 for a pad id outside 1...16.
int GetPadDeadZone(int padId);
// Input settings, read when input starts: before InitLibrary only (-1 afterwards).
// 1 (default): pads, keyboard and mouse through DirectInput; 0: through window messages and
// the multimedia joystick functions.
int SetUseDirectInput(int flag);
// 1 (default): force-feedback effects for StartPadVibration; 0: none are made.
int SetUseForceFeedback(int flag);
// 1: keyboard and mouse buttons through DirectInput also on the newer systems that read them
// through window messages by default (0).
int SetUseDirectInputKeyboard(int flag);
// 1: no DirectInput keyboard at all; the keyboard is read through window messages (default 0).
int SetKeyboardByMessages(int flag);

// Whole notches the mouse wheel turned since the last call, positive away from the user; the
// rest of a notch waits for the next call.
int GetMouseWheelRotation();
// The same for a horizontal wheel, positive to the right.
int GetMouseHWheelRotation();
// The oldest click not yet read (up to 32 are kept; later ones are dropped): its MouseButton
// and position in drawing coordinates. 0, or -1 when there is none; remove 0 leaves it there.
// Null pointers are skipped.
int GetMouseClickLog(int* button, int* x, int* y, int remove = 1);
// Forgets every click not yet read.
int ClearMouseClickLog();

// Files dropped on the window from the system's file manager: kept, up to 1000 names, until
// cleared. 1: the window accepts them (default 0); before or after InitLibrary.
int SetAcceptDroppedFiles(int flag);
// The number of dropped files kept.
int GetDroppedFileCount();
// Copies the full path of dropped file index (0 = the first dropped), zero-terminated; its
// length, or -1 for a bad index or a buffer of fewer than length + 1 bytes (nothing copied:
// a path cut short would name another file). A null buffer with bufferSize 0 asks the length.
int GetDroppedFileName(int index, char* buffer, int bufferSize);
// Forgets the dropped files.
int ClearDroppedFiles();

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
// States of a key-input field (CheckKeyInput).
enum KeyInputState : int { KeyInputTyping = 0, KeyInputEntered = 1, KeyInputCancelled = 2 };
// A KeyInputState: typing goes on, ended with Enter or cancelled with Escape; -1 invalid handle.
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
// blinking every 500 ms, the input method's composition at the cursor with its clauses and,
// under it, the input method's candidates (a page of up to 9, numbered 1-9, the selected one
// highlighted). width > 0 makes the field that many pixels wide: the text scrolls sideways so
// the cursor stays inside and nothing of the text is drawn outside it; 0 (the default) sets no
// limit, a negative width gives -1.
int DrawKeyInputText(int x, int y, int handle, int fontHandle, int width = 0);
// Switches the input method for the window on (1) or off (0); off drops the composition.
int SetImeUse(int flag);
// While a field is active, keeps the input method's composition within the room left in the
// field (limitToRoom 1) and within maxLength bytes (> 0); 0, 0 (the default) sets no limit.
int SetImeCompositionLimit(int limitToRoom, int maxLength);
// 1 while the input method is open (switched on) for the window, else 0.
int CheckImeOpen();
// 1 while the input method's composition is open (typed, not yet confirmed), else 0.
int CheckImeComposing();
// The number of conversion candidates (such as the kanji for a typed reading) the input method
// offers for the composition now; 0 when it offers none.
int GetImeCandidateCount();
// Copies candidate index (0 = the first) zero-terminated, in the library's character set; its
// length, or -1 for a bad index or a buffer of fewer than length + 1 bytes (nothing copied: a
// candidate cut short would be another word). A null buffer with size 0 asks the length.
int GetImeCandidate(int index, char* buffer, int size);

// The typed characters in the order they came, as the active key-input field would take
// them (it takes them once per frame; without one they wait, up to 1024 bytes).
// Editing codes among them, for keys that have no character.
enum InputCharCode : int {
  InputCharPageDown = 0x15,
  InputCharPageUp = 0x17,
  InputCharEnd = 0x19,
  InputCharHome = 0x1A,
  InputCharRight = 0x1C,
  InputCharLeft = 0x1D,
  InputCharUp = 0x1E,
  InputCharDown = 0x1F,
  InputCharDelete = 0x10,
};
// The next typed character: a byte 1...255 (characters, control codes such as 8 Backspace and
// 13 Enter, and the editing codes) or a double-byte character as lead * 256 + trail; 0 when
// none. remove 0 leaves it to be read again.
int GetInputChar(int remove = 1);
// Forgets every typed character not yet taken.
int ClearInputCharBuffer();

// ==== Files and archives ======================================================================

// Files are read as LoadGraphic finds them: a loose file, or the file inside the LMA archive
// named after one of its folders. Handles are ints; every call is safe from any thread, and
// EndLibrary closes the files still open.
// Opens a file (path in CP932) for reading, after InitLibrary; a file handle, or -1 when it is
// found nowhere.
int FileOpen(const char* path);
// Reads up to size bytes into buffer; the bytes read (0 at the end), or -1 for a bad handle, a
// null buffer or a negative size.
int FileRead(void* buffer, int size, int handle);
// Origins of FileSeek.
enum FileSeekOrigin : int { FileSeekStart = 0, FileSeekCurrent = 1, FileSeekEnd = 2 };
// Moves the read position to offset from origin (a FileSeekOrigin); 0, or -1 (the position
// stays) for a place before the start or past the end, or another origin.
int FileSeek(int handle, long long offset, int origin);
// The read position, or -1.
long long FileTell(int handle);
// The file's size in bytes, or -1.
long long FileSize(int handle);
// Closes a file handle; 0, or -1 for a handle that is not an open file.
int FileClose(int handle);
// The key archives are opened with from now on (what lmarc --key was given); null or "" means
// no key. An archive with files still open keeps its key until they are closed.
int SetArchiveKey(const char* key);
// The extension, without the dot, that turns a folder into its archive's name ("data" is read
// from "data.LMA" by default); 0, or -1 for null, "", 16 bytes or more, or a path character.
int SetArchiveExtension(const char* extension);
// 1: a file on disk is used before the archive that stands for its folder; 0 (the default): a
// folder that has an archive is read from the archive only.
int SetLooseFilesFirst(int flag);
// 0: files come from the disk only and no archive is looked for; 1 (the default) reads archives
// too. Takes effect at InitLibrary: -1 once the library is started.
int SetUseArchives(int flag);
// 1: LoadGraphic, LoadSoundFile and CreateFontToHandle return a handle at once and load on the
// loading threads; 0 (the default): they load at once. A handle still loading draws nothing and
// a sound still loading does not play (both return -1); it may be deleted at any time.
int SetAsyncLoad(int flag);

// The number of loads queued on the loading threads and not finished.
int PendingLoadCount();
// Waits until every queued load has finished (main thread only).
void WaitForPendingLoads();

// ==== Vector and matrix maths =================================================================

// Row vectors multiplied from the left (v' = v x M), translation in row 3, left-handed (z grows
// into the screen). Outputs come first and may be an input; -1 for a null pointer.
// A point or a direction.
struct Vector3 {
  float x;  // across
  float y;  // up
  float z;  // into the screen
};
// A 4 x 4 matrix, row-major.
struct Matrix4 {
  float m[4][4];  // m[row][column]
};
// The plane a x + b y + c z + d = 0.
struct Plane {
  float a;  // x coefficient
  float b;  // y coefficient
  float c;  // z coefficient
  float d;  // constant
};
// A rectangle of pixels, right and bottom excluded.
struct IntRect {
  int left;    // first column
  int top;     // first row
  int right;   // column after the last
  int bottom;  // row after the last
};

// The identity matrix.
int MatrixIdentity(Matrix4* out);
// a x b.
int MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
// The transpose.
int MatrixTranspose(Matrix4* out, const Matrix4* m);
// The inverse; -1 (out untouched) when |determinant| < 1e-7.
int MatrixInverse(Matrix4* out, const Matrix4* m);
// Maps clip space to pixels: centre and size of the viewport.
int BuildViewport(Matrix4* out, float centreX, float centreY, float width, float height);
// Perspective projection; aspect is height / width (negative: the screen's). -1 when near = far
// or the field of view (radians) is 0.
int BuildPerspective(Matrix4* out, float fieldOfView, float nearZ, float farZ, float aspect);
// Orthographic projection of a view size units high; -1 when near = far.
int BuildOrtho(Matrix4* out, float size, float nearZ, float farZ, float aspect);
// A view matrix from eye towards target with up as up.
int BuildLookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up);
// v / |v| (a zero vector stays zero).
int VecNormalize(Vector3* out, const Vector3* v);
// (x, y, z) / its length.
Vector3 VecFromNormalized(float x, float y, float z);
// a . b (0 for a null pointer).
float VecDot(const Vector3* a, const Vector3* b);
// v x m with w = 1 (a point: translation applies).
int VecTransformPoint(Vector3* out, const Vector3* v, const Matrix4* m);
// v x m with w = 0 (a direction: no translation).
int VecTransformDirection(Vector3* out, const Vector3* v, const Matrix4* m);
// (v, w) x m: x, y, z in out and w in *wOut.
int VecTransform4(Vector3* out, float* wOut, const Vector3* v, float w, const Matrix4* m);
// The plane through point with that normal (normalised).
int PlaneFromPointNormal(Plane* out, const Vector3* point, const Vector3* normal);
// Puts right >= left and bottom >= top, then clamps the rectangle into clip.
int ClipRectangle(IntRect* rect, const IntRect* clip);

// ==== Random numbers ==========================================================================

// A random number 0...max (both included, each equally likely); -1 for a negative max.
int GetRandom(int max);
// Starts the random sequence again from a seed: the same seed gives the same numbers. InitLibrary
// seeds from the clock, so seed after it for a repeatable sequence.
int SeedRandom(int seed);

// ==== Clocks ==================================================================================

// A calendar date and time (local time).
struct DateTimeRecord {
  int year;    // four digits
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59
};

// Milliseconds of the system timer, masked to 31 bits; -1 when there is no timer.
int ClockMilliseconds();
// Microseconds of the best clock; useTimeStampCounter 1 allows the processor's counter.
int64_t ClockMicroseconds(int useTimeStampCounter);
// The local date and time now.
int ReadLocalDateTime(DateTimeRecord* out);

// ==== Log and memory report ===================================================================

// Log settings. The folder of Log.txt (before InitLibrary; "" or null: the current directory
// at start-up). -1 for a folder name over 259 bytes or while the library runs.
int SetLogFolder(const char* folder);
// 1: no Log.txt is written (GetLastErrorText and the log callback still work). Before InitLibrary.
int SetLogOff(int flag);
// 1: the log is named Log<year>_<month>_<day>_<hour>_<minute>_<second>.txt. Before InitLibrary.
int SetLogDatedName(int flag);
// 1: lines are written without their millisecond prefix.
int SetLogTimePrefixOff(int flag);
// The log line of the last failure, in UTF-8; "" when the last call succeeded or nothing failed.
const char* GetLastErrorText();
// Calls callback with every log line as it is written (in UTF-8, without the line end); null
// removes it. The callback runs on the thread that logs and must not call the library.
int SetLogCallback(void (*callback)(const char* utf8Line, void* user), void* user);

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
