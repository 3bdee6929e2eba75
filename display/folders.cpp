// The program's own folders: where it is, and where it may keep data.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/backend.h"

namespace {

// A name that stays one folder below its parent: not empty (unless allowed),
// no separator or control character, not "." or "..", at most 255 bytes.
bool SafeFolderName(const char* name, bool emptyAllowed) {
  if (name == nullptr) return emptyAllowed;
  const size_t length = std::strlen(name);
  if (length == 0) return emptyAllowed;
  if (length > 255 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Makes `path` (absolute, ending in '/') and every folder above it that is
// missing; true when it is a folder at the end.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string WinDX::BasePath() const {
  return platform::CurrentBackend().ProgramFolder();
}

std::string WinDX::PrefPath(const char* organisation, const char* application) const {
  if (!SafeFolderName(organisation, true) || !SafeFolderName(application, false)) {
    debugLog.Write("PrefPath: refused a name that is not one folder's.\n", "");
    return "";
  }
  std::string path = platform::CurrentBackend().UserDataFolder();
  if (path.empty()) {
    debugLog.Write("PrefPath: no folder for user data (neither XDG_DATA_HOME nor HOME).\n", "");
    return "";
  }
  if (organisation != nullptr && *organisation != '\0') path += std::string(organisation) + '/';
  path += std::string(application) + '/';
  if (!MakeFolders(path)) {
    debugLog.Write("PrefPath: cannot make the folder ", (path + ": " + std::strerror(errno) + "\n").c_str());
    return "";
  }
  return path;
}
