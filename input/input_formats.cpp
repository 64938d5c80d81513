// The standard keyboard, mouse (8 buttons) and joystick data formats, written out here so that
// nothing of DirectInput has to be linked.
#include "input/input_state.h"

namespace LmLib {
namespace {

// Type masks matching any instance of an axis, a button or a POV.
constexpr DWORD kAnyAxis = DIDFT_AXIS | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyButton = DIDFT_BUTTON | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyPov = DIDFT_POV | DIDFT_ANYINSTANCE;
constexpr DWORD kOptional = DIDFT_OPTIONAL;

// Key i reads into byte i of the 256-byte state from instance i. It is optional, so a keyboard
// lacking that key still accepts the format.
#define LM_KEY(i) \
  { &GUID_Key, (i), kOptional | DIDFT_BUTTON | DIDFT_MAKEINSTANCE(i), 0 }
// LM_KEY8 expands to 8 consecutive keys and LM_KEY64 to eight of those; four LM_KEY64 give entries
// 0 to 255.
#define LM_KEY8(i)                                                                                \
  LM_KEY(i), LM_KEY((i) + 1), LM_KEY((i) + 2), LM_KEY((i) + 3), LM_KEY((i) + 4), LM_KEY((i) + 5), \
      LM_KEY((i) + 6), LM_KEY((i) + 7)
#define LM_KEY64(i)                                                                      \
  LM_KEY8(i), LM_KEY8((i) + 8), LM_KEY8((i) + 16), LM_KEY8((i) + 24), LM_KEY8((i) + 32), \
      LM_KEY8((i) + 40), LM_KEY8((i) + 48), LM_KEY8((i) + 56)

DIOBJECTDATAFORMAT KeyboardObjects[256] = {LM_KEY64(0), LM_KEY64(64), LM_KEY64(128), LM_KEY64(192)};

#undef LM_KEY64
#undef LM_KEY8
#undef LM_KEY

// Offsets follow DIMOUSESTATE2: three LONG axes at 0, 4 and 8, then eight button bytes at 12 to
// 19. X, Y and the first two buttons are required; the rest are optional.
DIOBJECTDATAFORMAT MouseObjects[11] = {
    {&GUID_XAxis, 0, kAnyAxis, 0},
    {&GUID_YAxis, 4, kAnyAxis, 0},
    {&GUID_ZAxis, 8, kOptional | kAnyAxis, 0},
    {nullptr, 12, kAnyButton, 0},
    {nullptr, 13, kAnyButton, 0},
    {nullptr, 14, kOptional | kAnyButton, 0},
    {nullptr, 15, kOptional | kAnyButton, 0},
    {nullptr, 16, kOptional | kAnyButton, 0},
    {nullptr, 17, kOptional | kAnyButton, 0},
    {nullptr, 18, kOptional | kAnyButton, 0},
    {nullptr, 19, kOptional | kAnyButton, 0},
};

// Joystick buttons start at byte 48, after eight axes (32 bytes) and four POV DWORDs (16 bytes);
// 32 buttons end at 80, matching the size checked below.
#define LM_BUTTON(i) \
  { nullptr, 48 + (i), kOptional | kAnyButton, 0 }
#define LM_BUTTON8(i)                                                                           \
  LM_BUTTON(i), LM_BUTTON((i) + 1), LM_BUTTON((i) + 2), LM_BUTTON((i) + 3), LM_BUTTON((i) + 4), \
      LM_BUTTON((i) + 5), LM_BUTTON((i) + 6), LM_BUTTON((i) + 7)

// 12 axis and POV entries plus 32 buttons make the 44 entries counted in JoystickDataFormat.
DIOBJECTDATAFORMAT JoystickObjects[44] = {
    {&GUID_XAxis, 0, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_YAxis, 4, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_ZAxis, 8, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_RxAxis, 12, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_RyAxis, 16, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_RzAxis, 20, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_Slider, 24, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_Slider, 28, kOptional | kAnyAxis, DIDOI_ASPECTPOSITION},
    {&GUID_POV, 32, kOptional | kAnyPov, 0},
    {&GUID_POV, 36, kOptional | kAnyPov, 0},
    {&GUID_POV, 40, kOptional | kAnyPov, 0},
    {&GUID_POV, 44, kOptional | kAnyPov, 0},
    LM_BUTTON8(0),
    LM_BUTTON8(8),
    LM_BUTTON8(16),
    LM_BUTTON8(24),
};

#undef LM_BUTTON8
#undef LM_BUTTON

// The offsets above only line up with the state structures if these sizes hold.
static_assert(sizeof(DIJOYSTATE) == 80, "joystick state is the standard 80 bytes");
static_assert(sizeof(DIMOUSESTATE2) == 20, "mouse state is 20 bytes");

}  // namespace

// Keyboard: 256 objects into a 256-byte state. Mouse axes are relative; joystick axes are
// absolute.
const DIDATAFORMAT KeyboardDataFormat = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256, 256, KeyboardObjects};
const DIDATAFORMAT MouseDataFormat = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE2), 11,
    MouseObjects};
const DIDATAFORMAT JoystickDataFormat = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE), 44,
    JoystickObjects};

}  // namespace LmLib
