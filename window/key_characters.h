#pragma once
// Which keyboard messages of the window become characters of the character input buffer.

namespace LmLib {

// WM_CHAR: the character to stock, or −1 when it is dropped (a line feed is stocked as a
// carriage return).
int CharacterToStock(int character);
// WM_KEYDOWN: the control character a navigation key stands for, or 0 when it has none.
int NavigationKeyCharacter(int virtualKey);

}  // namespace LmLib
