// Sim pictures in the browser build, which has no PNG encoder: both calls
// refuse and say why.
#include <cstdio>
#include <string>

#include "platform/sim/sim.h"

namespace platform::sim {

bool SavePicture(const std::string& path) {
  std::fprintf(stderr, "SavePicture: the browser build writes no PNG; %s not written\n",
               path.c_str());
  return false;
}

PictureMatch MatchesPicture(const std::string& path, Tolerance) {
  PictureMatch m;
  m.message = path + ": the browser build compares no PNG pictures";
  std::fprintf(stderr, "%s\n", m.message.c_str());
  return m;
}

}  // namespace platform::sim
