#include "fileio/file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"
#include "fileio/exit_hook.h"

// ---------------------------------------------------------------------------
// Internal helpers

namespace {

// Logs the message and ends the process with status -1.
[[noreturn]] void Fatal(const char* message) {
  debugLog.Write(message);
  fileio::Exit(-1);
}

void Append(char* mode, const char* part) {
  std::strcat(mode, part);
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening and closing

File::File() : flags(FILE_NOTOPEN), path{}, stream(nullptr), mapping(nullptr), mappingSize(0) {}

File::File(const char* name, int32_t openFlags) : File() {
  Open(name, openFlags);
}

File::~File() {
  Close();
}

int File::Open(const char* name, int32_t openFlags) {
  // Reopening without a Close would lose the old stream.
  if (flags != FILE_NOTOPEN) Close();
  if (name == nullptr) name = "";

  char mode[8] = "";
  const bool read = (openFlags & FILE_READ) != 0;
  const bool write = (openFlags & FILE_WRITE) != 0;
  const bool autocreate = (openFlags & FILE_AUTOCREATE) != 0;

  // The access part: a+, a, w+, r+, r or w. Existence checks come before the
  // checks of the remaining bits, so a missing file is reported as such even
  // when the flags would later prove fatal.
  if (openFlags & FILE_APPEND) {
    if (read) Fatal("File::Open: Cannot open file in both APPEND and READ modes.\n");
    if (write) Fatal("File::Open: Cannot open file in both APPEND and WRITE modes.\n");
    Append(mode, "a");
    if (!autocreate && Exists(name) == FILE_NOTFOUND) {
      debugLog.Write(
          "File::Open: File does not exist for append. (Use FILE_AUTOCREATE if desired)\n");
      return FILE_NOTFOUND;
    }
    if (!(openFlags & FILE_LEAVEEOF)) Append(mode, "+");
  } else {
    if (openFlags & FILE_LEAVEEOF) {
      debugLog.Write(
          "File::Open: (Warning only) FILE_LEAVEEOF only has meaning with FILE_APPEND.\n");
    }
    if (read && write) {
      if (autocreate) {
        Append(mode, "w+");
      } else if (Exists(name) == FILE_NOTFOUND) {
        debugLog.Write(
            "File::Open: File does not exist for read/write. (Use FILE_AUTOCREATE if desired)\n");
        return FILE_NOTFOUND;
      } else {
        Append(mode, "r+");
      }
    } else if (read) {
      if (autocreate) {
        debugLog.Write(
            "File::Open: (Warning only) FILE_AUTOCREATE has no meaning when using FILE_READ "
            "without FILE_APPEND or FILE_WRITE.\n");
      }
      if (Exists(name) == FILE_NOTFOUND) {
        debugLog.Write("File::Open: File does not exist for read.\n");
        return FILE_NOTFOUND;
      }
      Append(mode, "r");
    } else if (write) {
      if (!autocreate && Exists(name) == FILE_NOTFOUND) {
        debugLog.Write(
            "File::Open: File does not exist for write (Use FILE_AUTOCREATE is desired).\n");
        return FILE_NOTFOUND;
      }
      Append(mode, "w");
    } else {
      Fatal("File::Open: Must open file using FILE_APPEND, FILE_READ, or FILE_WRITE.\n");
    }
  }

  if (openFlags & FILE_NOTOPEN)
    Fatal("File::Open: Cannot open a file using FILE_NOTOPEN command!!\n");

  // The access mode.
  const bool random = (openFlags & RANDOM) != 0;
  const bool sequential = (openFlags & SEQUENTIAL) != 0;
  if (random && sequential)
    Fatal("File::Open: Cannot open in SEQUENTIAL and RANDOM access modes.\n");
  if (random) {
    Append(mode, "b");
  } else if (sequential) {
    Append(mode, "t");  // the C library ignores 't': text and binary are alike here
  } else {
    Fatal("File::Open: Must open in SEQUENTIAL or RANDOM access mode.\n");
  }

  // The path field holds at most 99 characters; a longer name is still opened
  // in full and only its stored copy is shortened.
  std::snprintf(path, sizeof path, "%s", name);
  flags = openFlags;
  errno = 0;
  stream = std::fopen(name, mode);
  if (stream == nullptr) {
    // A game writing where the player pointed it is told so, not ended.
    const int reason = errno;
    flags = FILE_NOTOPEN;
    char line[200];
    std::snprintf(line, sizeof line, "File::Open: Unable to open file (%s)\n",
                  reason != 0 ? std::strerror(reason) : "reason unknown");
    debugLog.Write(line);
    return FILE_OPENERROR;
  }
  return FILE_OK;
}

int File::Close() {
  Unmap();
  int result = FILE_OK;
  if (flags != FILE_NOTOPEN && stream != nullptr) {
    // What is still buffered reaches the disk here; a full disk shows now.
    const bool writing = (flags & (FILE_WRITE | FILE_APPEND)) != 0;
    if ((std::fflush(stream) != 0 || std::ferror(stream) != 0) && writing) {
      result = FILE_WRITEERROR;
    }
    if (std::fclose(stream) != 0 && writing) result = FILE_WRITEERROR;
  }
  stream = nullptr;
  flags = FILE_NOTOPEN;
  return result;
}

int File::Exists(const char* name) {
  if (name == nullptr) return FILE_NOTFOUND;
  std::FILE* probe = std::fopen(name, "r");
  if (probe == nullptr) return FILE_NOTFOUND;
  std::fclose(probe);
  return FILE_FOUND;
}

// ---------------------------------------------------------------------------
// Transfers. A File that is not open has neither FILE_READ nor FILE_WRITE in
// its flags, so a transfer on it reports FILE_NOTREAD or FILE_NOTWRITE.

int File::Read(int size, void* buffer) {
  bool done = false;
  if (stream != nullptr && size > 0 && buffer != nullptr) {
    done = std::fread(buffer, static_cast<size_t>(size), 1, stream) == 1;
  } else if (stream != nullptr && size == 0) {
    done = true;  // nothing to transfer
  }
  if (!(flags & FILE_READ) || stream == nullptr) return FILE_NOTREAD;
  if (done) return FILE_OK;
  if (std::feof(stream)) return FILE_EOF;
  return FILE_READERROR;
}

int File::Write(int size, const void* buffer) {
  bool done = false;
  if (stream != nullptr && size > 0 && buffer != nullptr) {
    done = std::fwrite(buffer, static_cast<size_t>(size), 1, stream) == 1;
  } else if (stream != nullptr && size == 0) {
    done = true;
  }
  if (!(flags & (FILE_WRITE | FILE_APPEND)) || stream == nullptr) return FILE_NOTWRITE;
  if (!done) return FILE_WRITEERROR;
  return FILE_OK;
}

// The character transfers judge by the stream's indicators, so stale ones (an
// earlier refused write, say) are cleared first: the status is this call's.
int File::ReadChar(char& out) {
  if (stream != nullptr) std::clearerr(stream);
  int c = stream != nullptr ? std::fgetc(stream) : EOF;
  out = static_cast<char>(c & 0xFF);
  if (!(flags & FILE_READ) || stream == nullptr) return FILE_NOTREAD;
  if (std::feof(stream)) return FILE_EOF;
  if (std::ferror(stream)) return FILE_READERROR;
  return FILE_OK;
}

int File::WriteChar(uint8_t c) {
  if (stream != nullptr) {
    std::clearerr(stream);
    std::fputc(c, stream);
  }
  if (!(flags & (FILE_WRITE | FILE_APPEND)) || stream == nullptr) return FILE_NOTWRITE;
  if (std::ferror(stream)) return FILE_WRITEERROR;
  return FILE_OK;
}

int File::ReadShort(uint16_t& out) {
  return Read(2, &out);
}

int File::ReadLong(uint32_t& out) {
  return Read(4, &out);
}

int File::WriteShort(int value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return Write(2, bytes);
}

int File::WriteLong(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return Write(4, bytes);
}

int File::ReadLine(char* buffer) {
  if (buffer == nullptr) return 1;
  if (stream == nullptr) {
    buffer[0] = '\0';
    return 1;
  }
  if (std::fgets(buffer, FILE_LINE_LIMIT, stream) == nullptr) buffer[0] = '\0';
  return std::feof(stream) ? 1 : 0;
}

int File::WriteString(const char* text) {
  if (stream != nullptr && text != nullptr) std::fputs(text, stream);
  return 0;
}

int File::Seek(int32_t position) {
  if (stream == nullptr) return -1;
  if (position == -1) return std::fseek(stream, 0, SEEK_SET);
  if (position == -2) return std::fseek(stream, 0, SEEK_END);
  return std::fseek(stream, position, SEEK_SET);
}

int32_t File::Tell() {
  if (stream == nullptr) return -1;
  long position = std::ftell(stream);
  if (position < 0 || position > INT32_MAX) return -1;
  return static_cast<int32_t>(position);
}

// ---------------------------------------------------------------------------
// Mapping

const uint8_t* File::Map(int64_t& size) {
  size = 0;
  if (mapping != nullptr) {
    size = mappingSize;
    return mapping;
  }
  if (stream == nullptr || !(flags & FILE_READ)) return nullptr;
  const int fd = fileno(stream);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    return nullptr;
  }
  void* block = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (block == MAP_FAILED) return nullptr;
  mapping = static_cast<const uint8_t*>(block);
  mappingSize = info.st_size;
  size = mappingSize;
  return mapping;
}

void File::Unmap() {
  if (mapping != nullptr) munmap(const_cast<uint8_t*>(mapping), static_cast<size_t>(mappingSize));
  mapping = nullptr;
  mappingSize = 0;
}
