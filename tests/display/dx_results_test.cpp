#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "display/windx.h"
#include "tests/support/test_support.h"

using namespace platform;
using testing_support::ReadFile;
using testing_support::ScopedWorkDir;

namespace {

std::string Described(HRESULT code) {
  debugLog.Open("debug.txt");
  Zorvo.ReportDirectXResult(code);
  return ReadFile("debug.txt");
}

}  // namespace

TEST(ReportDirectXResultTest, WritesTheDescriptionOfAKnownCode) {
  ScopedWorkDir dir;
  struct Case {
    HRESULT code;
    const char* entry;
  };
  const Case cases[] = {
      {DDERR_SURFACELOST,
       "DirectX: Access to this surface is being refused because the surface memory is gone. "
       "The DirectDrawSurface object representing this surface should have Restore called on "
       "it.\n  "},
      {DDERR_UNSUPPORTED, "DirectX: Action not supported.\n  "},
      {E_FAIL, "DirectX: Generic failure.\n  "},
      {DDERR_OUTOFMEMORY,
       "DirectX: DirectDraw does not have enough memory to perform the operation.\n  "},
      {DDERR_OUTOFVIDEOMEMORY,
       "DirectX: DirectDraw does not have enough memory to perform the operation.\n  "},
      {DDERR_TOOBIGSIZE,
       "DirectX: Size requested by DirectDraw is too large --\tthe individual height and width "
       "are OK.\n  "},
      {DDERR_NOTAOVERLAYSURFACE,
       "DirctX: Returned when an overlay member is called for a non-overlay surface.\n  "},
      {DDERR_NOTLOCKED,
       "DirectX: Surface was not locked.  An attempt to unlock a surface that was not locked at "
       "all, or by this process, has been attempted.\n  "},
      {DDERR_NOTPALETTIZED, "DirectX: The surface being used is not a palette-based surface.\n  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Described(c.code), c.entry);
  }
}

TEST(ReportDirectXResultTest, CodesWithoutADescriptionWriteNothing) {
  ScopedWorkDir dir;
  for (HRESULT code :
       {DDERR_NODIRECTDRAWSUPPORT, DDERR_CANTLOCKSURFACE, DDERR_XALIGN, DD_OK, Code(0x12345678u)}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Described(code), "");
  }
}
