// lmtype: asks the player for a name in a key-input field.
//
// Enter writes the typed text to "typed.txt" beside the program (its exact CP932 bytes, no
// line end) and ends with exit code 0; Escape ends with exit code 1 and writes nothing.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "LmLib.h"

namespace {

constexpr int kFieldBytes = 32;

// "typed.txt" in the folder of the program itself, whatever the current directory is.
bool TypedTextPath(char* path, DWORD size) {
  const DWORD length = GetModuleFileNameA(nullptr, path, size);
  if (length == 0 || length >= size) return false;
  char* slash = std::strrchr(path, '\\');
  char* start = slash != nullptr ? slash + 1 : path;
  if (static_cast<size_t>(start - path) + sizeof "typed.txt" > size) return false;
  std::strcpy(start, "typed.txt");
  return true;
}

bool WriteTypedText(const char* text, int length) {
  char path[MAX_PATH];
  if (!TypedTextPath(path, sizeof path)) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written =
      std::fwrite(text, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  return std::fclose(file) == 0 && written;
}

// A prompt above a framed box that holds the field.
void DrawScreen(int field, int font, int lineHeight) {
  const int left = 80, top = 200, right = 560, bottom = top + lineHeight + 12;
  LmLib::ClearScreen();
  LmLib::DrawTextWithFont(left, top - lineHeight - 12, "名前を入力してください", 0xFFFFFF, font);
  LmLib::DrawFilledBox(left - 2, top - 2, right + 2, bottom + 2, 0xA0A0A0);
  LmLib::DrawFilledBox(left, top, right, bottom, 0x101018);
  // The field scrolls inside the box, so a long name never runs past its frame.
  LmLib::DrawKeyInputText(left + 6, top + 6, field, font, right - left - 12);
  LmLib::DrawTextWithFont(left, bottom + 16, "Enter: 決定    Esc: 取り消し", 0xA0A0A0, font);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  LmLib::ChangeWindowMode(1);
  LmLib::SetScreenMode(640, 480, 32, 60);
  if (LmLib::InitLibrary() < 0) return -1;
  LmLib::SetDrawTarget(LmLib::kBackScreen);
  LmLib::SetBackgroundColor(0x20, 0x30, 0x40);

  const int font = LmLib::CreateFontToHandle(nullptr, 24, -1);
  const int field = LmLib::MakeKeyInput(kFieldBytes, 1, 0, 0);
  LmLib::SetActiveKeyInput(field);
  const int lineHeight = LmLib::FontLineHeight(font);

  int exitCode = 1;  // closing the window counts as cancelling
  while (LmLib::PumpMessages() == 0) {
    const int state = LmLib::CheckKeyInput(field);
    if (state == LmLib::KeyInputEntered) {
      char text[kFieldBytes + 1];
      const int length = LmLib::GetKeyInputText(field, text, sizeof text);
      exitCode = length >= 0 && WriteTypedText(text, length) ? 0 : -1;
      break;
    }
    if (state == LmLib::KeyInputCancelled) break;
    DrawScreen(field, font, lineHeight);
    LmLib::FlipScreen();
  }
  LmLib::DeleteKeyInput(field);
  LmLib::DeleteFont(font);
  LmLib::EndLibrary();
  return exitCode;
}
