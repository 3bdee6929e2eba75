// Splitting a line of text into fields, one field per call: each call takes
// the first field off the line and rewrites the line in place to hold what
// follows, so a caller loops until nothing is left:
//
//   char word[500];
//   while (GetWord(line, word)) { ... }
//
// Both work on caller-owned NUL-terminated buffers; the field buffer must be
// able to hold the whole line.
#pragma once

// Takes the first field of `line` into `field` and returns 1; returns 0 with
// an empty field and the line unchanged when the line holds only blanks (up
// to a newline or its end). Leading spaces and tabs are skipped; a field ends
// at `separator`, a tab, a newline or the end. After the last field the line
// is empty; otherwise it holds what follows the field's end, up to the next
// newline.
int GetField(char* line, char* field, char separator);

// GetField with the space as separator.
int GetWord(char* line, char* field);
