// Internal to the TIFF reader: every line it prints on standard output, each
// a refusal of the file (also left in `refusal`) unless it says it is a
// warning. One place, so that a reason is worded once and tests and callers
// see the same text.
#pragma once

namespace tiff_lines {

// RefuseFile stores the pointer it is given in `refusal`, not a copy of the text, so these strings
// need static storage to stay readable after the load returns. This one needs version 43 together
// with an II or MM mark; 43 after another mark gives kNotTiff.
inline constexpr char kBigTiff[] = "Load:Tiff: BigTIFF files are not supported.\n";
// One width serves every sample; otherwise the count must equal SamplesPerPixel, so 3 widths for 4
// samples are refused. A sample count outside 1 to 4 also ends here.
inline constexpr char kBitsCount[] = "Load:Tiff: BitsPerSample does not match SamplesPerPixel.\n";
inline constexpr char kBitsOutside[] = "Load:Tiff: BitsPerSample values lie outside the file.\n";
inline constexpr char kCannotRead[] = "Load:Tiff: File cannot be read.\n";
inline constexpr char kColourMapOutside[] = "Load:Tiff: The colour map lies outside the file.\n";
inline constexpr char kCompression[] =
    "Load:Tiff: Compression is not supported (only none, PackBits, LZW and Deflate).\n";
inline constexpr char kDamagedStrip[] = "Load:Tiff: Compressed strip is damaged or incomplete.\n";
inline constexpr char kDataLargerThanFile[] = "Load:Tiff: Image data is larger than the file.\n";
inline constexpr char kDirectoryOutside[] = "Load:Tiff: Directory lies outside the file.\n";
inline constexpr char kEndedEarly[] = "Load:Tiff: File ended early; the image is incomplete.\n";
// The check includes the 4-byte offset after the entries: 10 entries need 2 + 120 + 4 = 126 bytes
// from the directory's start.
inline constexpr char kEntriesOutside[] =
    "Load:Tiff: Directory entries run past the end of the file.\n";
inline constexpr char kExtraSamples[] = "Load:Tiff: ExtraSamples does not match SamplesPerPixel.\n";
inline constexpr char kFewerStripOffsets[] =
    "Load:Tiff: There are fewer strip offsets than strips.\n";
inline constexpr char kFillOrder[] = "Load:Tiff: FillOrder is not valid.\n";
inline constexpr char kImageSize[] = "Load:Tiff: Image size is not valid.\n";
// Reached when the widths' sum differs from the first width times the sample count: 8, 16, 16
// gives 40 against 24. A wider first sample, as in 16, 8, 8, meets kWidthsExceedRow earlier.
inline constexpr char kMixedWidths[] =
    "Load:Tiff: Samples of different widths are not supported.\n";
inline constexpr char kMultipleImages[] =
    "Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n";
inline constexpr char kNoByteCounts[] = "Load:Tiff: Compressed strips need their byte counts.\n";
// The map must be SHORT with exactly 3 * 2^depth values: 48 for 4-bit indices, 768 for 8-bit ones.
inline constexpr char kNoColourMap[] =
    "Load:Tiff: The palette image has no colour map of its size.\n";
inline constexpr char kNoMemory[] = "Load:Tiff: Not enough memory for the image.\n";
inline constexpr char kNoStripOffsets[] = "Load:Tiff: The file has no strip offsets.\n";
inline constexpr char kNotTiff[] = "Load:Tiff: File is corrupted, or is not a .TIFF file.\n";
inline constexpr char kOldLzw[] = "Load:Tiff: LZW compression of this old form is not supported.\n";
// Also given when a palette image has more than one sample or an ExtraSamples entry, whatever its
// depth.
inline constexpr char kPaletteDepth[] =
    "Load:Tiff: Palette images need one index of 1, 2, 4 or 8 bits.\n";
inline constexpr char kPhotometric[] =
    "Load:Tiff: Photometric interpretation is not supported (only grey and RGB).\n";
// Checked only under LZW and Deflate; other compressions ignore the entry. Value 2 is refused too
// when samples are narrower than 8 bits.
inline constexpr char kPredictor[] =
    "Load:Tiff: Predictor is not supported (only horizontal differences).\n";
inline constexpr char kRowTooLong[] = "Load:Tiff: Rows are longer than the row buffer.\n";
inline constexpr char kRowsPerStripZero[] = "Load:Tiff: RowsPerStrip of 0 is not valid.\n";
inline constexpr char kSampleFormat[] = "Load:Tiff: Only unsigned integer samples are supported.\n";
inline constexpr char kSampleFormatOutside[] =
    "Load:Tiff: SampleFormat values lie outside the file.\n";
// Widths 1, 2 and 4 pass only with a single sample, so 4-bit RGB is refused here.
inline constexpr char kSampleWidth[] =
    "Load:Tiff: Sample width is not supported (1, 2 or 4-bit grey, or 8, 16, 32 or 64 bits).\n";
inline constexpr char kPlanarConfiguration[] = "Load:Tiff: PlanarConfiguration is not valid.\n";
inline constexpr char kStripByteCountsOutside[] =
    "Load:Tiff: Strip byte counts lie outside the file.\n";
inline constexpr char kStripOffsetsOutside[] = "Load:Tiff: Strip offsets lie outside the file.\n";
inline constexpr char kStripOffsetsType[] =
    "Load:Tiff: Strip offsets are not SHORT or LONG values.\n";
inline constexpr char kStripOutside[] = "Load:Tiff: Strip lies outside the file.\n";
// Tiles across times tiles down times planes must fit 32 bits. A 100 x 50 image in 32 x 32 tiles
// with 3 planes has 4 * 2 * 3 = 24.
inline constexpr char kTooManyChunks[] =
    "Load:Tiff: The image has more strips or tiles than a file can hold.\n";
// A single tile entry of any kind makes the image tiled, so both sizes must then be present; they
// are divisors in the tile count.
inline constexpr char kTileSize[] = "Load:Tiff: Tiles need a width and a length above 0.\n";
inline constexpr char kTooFewSamples[] = "Load:Tiff: Too few samples for the colour mode.\n";
// Tested before compressed data is decoded and before the image is created, so an oversized image
// costs neither.
inline constexpr char kTooManyPixels[] = "Load:Tiff: Image is larger than the reader takes.\n";
// Covers a BitsPerSample count outside 1 to 4 and values that are neither SHORT nor LONG.
inline constexpr char kUnknownMode[] = "Load:Tiff: Unknown TIFF mode.\n";
inline constexpr char kWidthsExceedRow[] = "Load:Tiff: Sample widths do not fit the row length.\n";
inline constexpr char kZeroBits[] = "Load:Tiff: Samples of 0 bits are not valid.\n";

// From here to kDamagedTile, each line is the tile wording of a strip line above; keep the pairs
// in step.
inline constexpr char kNoTileOffsets[] = "Load:Tiff: The file has no tile offsets.\n";
inline constexpr char kTileOffsetsType[] =
    "Load:Tiff: Tile offsets are not SHORT or LONG values.\n";
inline constexpr char kFewerTileOffsets[] = "Load:Tiff: There are fewer tile offsets than tiles.\n";
inline constexpr char kTileOffsetsOutside[] = "Load:Tiff: Tile offsets lie outside the file.\n";
inline constexpr char kNoTileByteCounts[] = "Load:Tiff: Compressed tiles need their byte counts.\n";
inline constexpr char kTileByteCountsOutside[] =
    "Load:Tiff: Tile byte counts lie outside the file.\n";
inline constexpr char kTileOutside[] = "Load:Tiff: Tile lies outside the file.\n";
inline constexpr char kDamagedTile[] = "Load:Tiff: Compressed tile is damaged or incomplete.\n";
// Warnings: the load goes on.
inline constexpr char kComputedByteCounts[] =
    "Load:Tiff: (Warning only) TIFF directory is missing required \"StripByteCounts\" field, "
    "calculating from imagelength.\n";
inline constexpr char kComputedTileByteCounts[] =
    "Load:Tiff: (Warning only) TIFF directory is missing required \"TileByteCounts\" field, "
    "calculating from the tile size.\n";

}  // namespace tiff_lines
