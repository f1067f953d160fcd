// The quoting of a user's text in the Linux programs' one-line messages: what
// could break the line or drive the terminal is escaped, and every other
// character, UTF-8 included, is shown as it was given.
#include <gtest/gtest.h>

#include "runtime/long_options.h"

TEST(QuotedText, EscapesControlsAndBrokenBytesKeepsUtf8) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "''"},
      {"plain ~text", "'plain ~text'"},
      {"12\n", "'12\\x0a'"},
      {"\x1b[2J\t\x7f", "'\\x1b[2J\\x09\\x7f'"},
      {"/nonexistent/caf\xc3\xa9.ppm", "'/nonexistent/caf\xc3\xa9.ppm'"},
      {"\xe2\x80\x94 \xf0\x9f\x8c\x88 \xef\xbf\xbf",
       "'\xe2\x80\x94 \xf0\x9f\x8c\x88 \xef\xbf\xbf'"},
      {"\xc2\x9b"
       "2J \xc2\x85 \xc2\xa0",
       "'\\xc2\\x9b2J \\xc2\\x85 \xc2\xa0'"},  // C1 controls
      {"\xff\xfe", "'\\xff\\xfe'"},
      {"caf\xc3", "'caf\\xc3'"},                       // cut short at the end
      {"\xc3(", "'\\xc3('"},                           // a lead byte without its follower
      {"\xc0\xaf", "'\\xc0\\xaf'"},                    // overlong '/'
      {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},           // a surrogate
      {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},  // above U+10FFFF
      {"\x80z", "'\\x80z'"},                           // a lone follower
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotedText(c.text), c.quoted) << c.quoted;
  }
}
