/*
 * Checks how GetField cuts one field at a time off the front of a line. Each call copies the field
 * out and shortens the caller's line in place, so a loop on the same buffer walks through the
 * whole line until the call returns 0. The tests record the line left after each call as well as
 * the field.
 */
#include "fileio/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs GetField until it returns 0; returns the fields and the line left
// after each call.
std::vector<std::pair<std::string, std::string>> Split(const char* text, char separator) {
  // GetField edits its line, so the constant text is copied into a writable buffer first; text
  // beyond 127 characters would be cut.
  char line[128];
  char field[128];
  std::snprintf(line, sizeof line, "%s", text);
  std::vector<std::pair<std::string, std::string>> steps;
  // The limit ends the loop even if GetField never returned 0.
  for (int guard = 0; guard < 20; ++guard) {
    std::snprintf(field, sizeof field, "junk");
    int got = GetField(line, field, separator);
    steps.emplace_back(got ? std::string(field) : "<none:" + std::string(field) + ">",
                       std::string(line));
    if (!got) break;
  }
  return steps;
}

using Steps = std::vector<std::pair<std::string, std::string>>;

// Leading blanks are skipped, but a leading comma gives an empty field. For ",a,,b" the fields are
// "", "a", "" and "b", and only the fifth call returns 0, so an empty field is not the end.
TEST(FieldsTest, SplitsLinesOneFieldPerCall) {
  const struct {
    const char* line;
    char separator;
    Steps steps;
  } cases[] = {
      {"  move 10 20\n", ' ', {{"move", "10 20"}, {"10", "20"}, {"20", ""}, {"<none:>", ""}}},
      {",a,,b", ',', {{"", "a,,b"}, {"a", ",b"}, {"", "b"}, {"b", ""}, {"<none:>", ""}}},
      {"x\ty", ',', {{"x", "y"}, {"y", ""}, {"<none:>", ""}}},  // a tab always ends a field
      {" \t \n", ' ', {{"<none:>", " \t \n"}}},                 // blanks only: unchanged
      {"abc\n", ' ', {{"abc", ""}, {"<none:>", ""}}},
      {"abc ", ' ', {{"abc", ""}, {"<none:>", ""}}},
      {"a b\nc d", ' ', {{"a", "b"}, {"b", ""}, {"<none:>", ""}}},  // after the newline: dropped
      {"", ',', {{"<none:>", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line, c.separator), c.steps) << c.line;
}

TEST(FieldsTest, GetWordUsesTheSpace) {
  char line[] = "one,two three";
  char field[sizeof line];
  // The comma stays in the word because only the space separates here.
  EXPECT_EQ(GetWord(line, field), 1);
  EXPECT_STREQ(field, "one,two");
  EXPECT_STREQ(line, "three");
}

}  // namespace
