// Screenshots: the back buffer saved as a 24-bit TIFF file.
//
//   if (Zorvo.LockScreen()) { ...draw...; Zorvo.UnlockScreen(); }
//   SaveScreenshot("shot.tif");   // what the next ViewUpdate shows
//   Zorvo.ViewUpdate();
#pragma once

/// Saves Zorvo's back buffer as an uncompressed 24-bit RGB TIFF file (8 bits
/// a channel, written by TiffFile::SaveTiff).
///
/// Each 16-bit pixel is expanded to 8-bit channels with the pixel layout
/// (RedMask, RedShift, RedBits and the others) by bit replication, so that
/// full intensity stays 255 and black stays 0. The picture is as wide as the
/// back buffer's surface, rows padded by the pitch excluded.
///
/// Call it outside LockScreen / UnlockScreen: it locks and unlocks the back
/// buffer itself. In full screen call it before ViewUpdate, since the flip
/// exchanges the buffers.
///
/// @param path  name of the file to write; an existing file is replaced.
/// @return true when the whole file was written and closed. False, with
///         nothing written and nothing reported, when the display is not
///         started, the back buffer cannot be locked (for example because it
///         is still locked), the picture is too large for the file layout
///         (more than 65535 pixels a side) or memory is short. False with the
///         TIFF writer's line on standard output when the file cannot be
///         created or a write or the close fails (a full disk); a file cut
///         short is removed.
bool SaveScreenshot(const char* path);
