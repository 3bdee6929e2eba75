/*
 * Cuts the first field off a text line and shifts the rest to the front of the same buffer.
 */
#include "fileio/fields.h"

#include <cstring>

int GetField(char* line, char* field, char separator) {
  if (line == nullptr || field == nullptr) return 0;
  char* start = line;
  while (*start == ' ' || *start == '\t') ++start;
  if (*start == '\n' || *start == '\0') {
    field[0] = '\0';
    return 0;
  }
  char* stop = start;
  while (*stop != separator && *stop != '\t' && *stop != '\n' && *stop != '\0') ++stop;
  const size_t fieldLength = static_cast<size_t>(stop - start);
  const char ender = *stop;
  std::memmove(field, start, fieldLength);
  field[fieldLength] = '\0';
  if (ender == '\n' || ender == '\0') {
    line[0] = '\0';
    return 1;
  }
  // Just one separator is skipped: with ',' the line "a,,b" yields "a", then an empty field that
  // still returns 1, then "b".
  const char* rest = stop + 1;
  const size_t restLength = std::strcspn(rest, "\n");
  std::memmove(line, rest, restLength);
  line[restLength] = '\0';
  return 1;
}

int GetWord(char* line, char* field) {
  return GetField(line, field, ' ');
}
