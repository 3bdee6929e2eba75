// File: a thin wrapper around one stdio stream. The open flags are checked and
// turned into a stdio mode string before the disk is touched, and every
// transfer returns a small status value instead of stdio's counts. File knows
// nothing of byte order: multi-byte values are read and written raw, in host
// order, and converted with ByteOrder (fileio/byte_order.h).
#pragma once

#include <cstdint>
#include <cstdio>

// Open flags, combined with bitwise or.
constexpr int32_t FILE_NOTOPEN = 1;      // the "not open" state; refused as an open command
constexpr int32_t RANDOM = 2;            // binary access ("b")
constexpr int32_t SEQUENTIAL = 4;        // text access ("t")
constexpr int32_t FILE_READ = 8;         // open for reading
constexpr int32_t FILE_WRITE = 16;       // open for writing
constexpr int32_t FILE_APPEND = 32;      // open for appending
constexpr int32_t FILE_AUTOCREATE = 64;  // a missing file may be created
constexpr int32_t FILE_LEAVEEOF = 128;   // with FILE_APPEND: "a" instead of "a+"

// Status values.
constexpr int FILE_OK = 0;
constexpr int FILE_EOF = 1;         // end-of-file indicator set after the transfer
constexpr int FILE_READERROR = 2;   // read failed, not at end of file
constexpr int FILE_WRITEERROR = 3;  // write failed
constexpr int FILE_NOTREAD = 4;     // not opened with FILE_READ
constexpr int FILE_NOTWRITE = 5;    // opened with neither FILE_WRITE nor FILE_APPEND
constexpr int FILE_NOTFOUND = 6;    // the named file does not exist
constexpr int FILE_FOUND = 7;       // the named file exists
constexpr int FILE_OPENERROR = 8;  // the stream could not be opened (missing folder, no permission)

// Longest line ReadLine takes in one call, terminator included.
constexpr int FILE_LINE_LIMIT = 500;

class File {
 public:
  // Not open.
  File();
  // Not open, then Open(name, flags); a missing file leaves it not open.
  File(const char* name, int32_t flags);
  // Close().
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Builds the mode from `flags` and opens `name`. Returns FILE_OK, FILE_NOTFOUND
  // (logged) when the flags need an existing file and there is none, or
  // FILE_OPENERROR (logged with the reason) when the stream cannot be opened
  // for any other reason: a missing folder, no permission, a full disk.
  // Contradictory or incomplete flags and FILE_NOTOPEN are fatal: logged,
  // then the process ends with status -1 (fileio::Exit). A File that is
  // already open is closed first.
  int Open(const char* name, int32_t flags);
  // Flushes and closes the stream, if open; the File is then not open.
  // FILE_WRITEERROR when data written could not all be stored (the flush or
  // the close failed, or an earlier write did), else FILE_OK.
  int Close();
  // FILE_FOUND when `name` can be opened for reading, else FILE_NOTFOUND.
  // Does not touch this File's own state.
  int Exists(const char* name);

  // One stdio transfer of one item of `size` bytes. Read: FILE_NOTREAD without
  // FILE_READ (the transfer is attempted anyway), FILE_OK, FILE_EOF (a short
  // read at end of file; the buffer may hold a partial block) or
  // FILE_READERROR. Write: FILE_NOTWRITE, FILE_WRITEERROR or FILE_OK.
  int Read(int size, void* buffer);
  int Write(int size, const void* buffer);
  // One character; `out` gets its low 8 bits (0xFF at end of file).
  int ReadChar(char& out);
  int WriteChar(uint8_t c);
  // Raw 2 or 4 bytes in file order, not converted.
  int ReadShort(uint16_t& out);
  int ReadLong(uint32_t& out);
  // The low 2 bytes, or all 4, least significant byte first (host order).
  int WriteShort(int value);
  int WriteLong(int32_t value);
  // Reads one line into `buffer`, which holds FILE_LINE_LIMIT bytes: at most
  // 499 characters and the terminator, the newline kept when it fits. Returns
  // 1 when the end-of-file indicator is set afterwards, else 0.
  int ReadLine(char* buffer);
  // Writes the text as it is (no newline added); returns 0.
  int WriteString(const char* text);
  // -1: to the start; -2: to the end; else an absolute offset from the start.
  // Returns 0 on success (the stdio seek result).
  int Seek(int32_t position);
  // The stdio position, -1 on failure.
  int32_t Tell();
  // Maps the whole file, as it is now, read-only into memory and returns its
  // first byte, with its length in `size`; null (size 0) when the File is not
  // open for reading, the file is empty or cannot be mapped. The mapping
  // stays valid until Unmap or Close; a second call returns the same one.
  // Readers of large files use it to convert data in place instead of
  // copying it through the stream. The file must not shrink while mapped.
  const uint8_t* Map(int64_t& size);
  void Unmap();

  int32_t flags;           // the flags of the last Open
  char path[100];          // name of the open file, cut to 99 characters
  std::FILE* stream;       // the stdio stream; null when not open
  const uint8_t* mapping;  // Map's block, or null
  int64_t mappingSize;     // bytes of the mapping, 0 without one
};
