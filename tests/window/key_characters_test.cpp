/*
 * Tests how character messages and navigation keys map to the codes the library stores.
 */
#include <gtest/gtest.h>

#include "window/key_characters.h"

using namespace LmLib;

TEST(KeyCharacters, CharMessagesKeepPrintablesAndTheListedControls) {
  // A line feed is stored as a carriage return; any other control below 32 gives -1 unless it is
  // in kept.
  EXPECT_EQ(CharacterToStock(10), 13);
  EXPECT_EQ(CharacterToStock(13), 13);
  EXPECT_EQ(CharacterToStock(' '), ' ');
  EXPECT_EQ(CharacterToStock('a'), 'a');
  EXPECT_EQ(CharacterToStock(0x82), 0x82);  // lead byte of a double-byte character
  const int kept[] = {1, 3, 8, 9, 13, 16, 22, 24, 27};
  for (int c = 0; c < 32; ++c) {
    bool listed = c == 10;
    for (int k : kept) listed = listed || k == c;
    EXPECT_EQ(CharacterToStock(c) != -1, listed) << c;
  }
}

TEST(KeyCharacters, NavigationKeys) {
  // VK_DELETE (0x2E), the arrows (0x25–0x28), Home, End, Page Up and Page Down map to control
  // codes; other keys give 0.
  const int table[][2] = {{0x2E, 0x10}, {0x25, 0x1D}, {0x27, 0x1C}, {0x26, 0x1E}, {0x28, 0x1F},
                          {0x24, 0x1A}, {0x23, 0x19}, {0x21, 0x17}, {0x22, 0x15}};
  for (const auto& entry : table) EXPECT_EQ(NavigationKeyCharacter(entry[0]), entry[1]);
  EXPECT_EQ(NavigationKeyCharacter('A'), 0);
  EXPECT_EQ(NavigationKeyCharacter(0x0D), 0);
}
