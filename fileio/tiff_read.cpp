// The TIFF reader: header, the first image file directory, and strips of 8,
// 16, 32 or 64-bit samples (1, 2 or 4-bit grey) into an Image, stored
// uncompressed, PackBits, LZW or Deflate compressed.
//
// Nothing in the file is trusted. The directory is read whole before anything
// is decided, so entries may come in any order. Before the image is created,
// the directory, the value arrays and every strip are checked to lie inside
// the file and the row length against the row buffer, and compressed strips
// are decoded in full. A file that fails a check, or that uses a part of the
// format the reader does not take, is refused with one line on standard
// output; the image is then left as it was and `loaded` stays 0.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "fileio/byte_order.h"
#include "fileio/file.h"
#include "fileio/packbits.h"
#include "fileio/tiff.h"
#include "fileio/tiff_convert_internal.h"
#include "fileio/tiff_decode_internal.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Types

// One directory entry as stored: `value` as the entry's single value is read
// (a SHORT of count 1 from its first 2 bytes, else all 4 bytes), and `field`
// the 4 bytes of the value field in file order.
struct TiffFile::DirectoryEntry {
  bool present = false;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  uint8_t field[4] = {0, 0, 0, 0};
};

// The state of one LoadTiff: the open file, its byte order, its size, the
// entries the reader looks at, the layout decided from them, and the row
// buffers (raw bytes, and the expanded bits of a bilevel row).
struct TiffFile::Reader {
  Reader(File& f, ByteOrder& o) : file(f), order(o) {}
  ~Reader() { delete[] raw; }

  File& file;
  ByteOrder& order;
  int64_t fileSize = 0;
  uint32_t directoryOffset = 0;
  uint32_t entryCount = 0;

  DirectoryEntry bitsPerSample, compression, photometric, fillOrder, stripOffsets, samplesPerPixel,
      rowsPerStrip, stripByteCounts, planar, predictor, extraSamples, sampleFormat, colorMap;
  bool tiled = false;

  // The layout, decided once the directory is read.
  uint32_t codec = tiff_decode::kNone;
  bool reverseBits = false;  // FillOrder 2
  bool differences = false;  // Predictor 2
  int samples = 0;           // samples of one pixel
  int colours = 0;           // 1 (grey) or 3 (red, green, blue), the first samples
  int sampleBits = 0;        // width of every sample
  bool withAlpha = false;    // the first extra sample goes to the alpha plane
  bool associated = false;   // the colours were multiplied by alpha
  bool palette = false;      // samples are indices into `colours`
  uint8_t colourMap[256][3] = {};
  bool invert = false;            // WhiteIsZero: 0 is white
  std::vector<uint32_t> offsets;  // of each strip
  std::vector<uint32_t> counts;   // stored bytes of each strip (compressed)

  int64_t position = -1;         // the file position when known, else -1
  const uint8_t* map = nullptr;  // the whole file, when large strips are read in place
  uint8_t* raw = nullptr;        // every decoded row, for strips that are not stored raw
  uint8_t rowBuffer[TIFF_ROW_BUFFER];
  uint8_t bitsBuffer[TIFF_ROW_BUFFER];
};

// ---------------------------------------------------------------------------
// Internal helpers

namespace {

constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagFillOrder = 266;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagPlanarConfiguration = 284;
constexpr uint16_t kTagPredictor = 317;
constexpr uint16_t kTagColorMap = 320;
constexpr uint16_t kTagTileWidth = 322;
constexpr uint16_t kTagTileByteCounts = 325;
constexpr uint16_t kTagExtraSamples = 338;
constexpr uint16_t kTagSampleFormat = 339;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

constexpr const char* kCaption = "Zorvo Error";

void Say(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
}

// True when `bytes` bytes from `offset` lie inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t bytes, int64_t size) {
  return size >= 0 && offset <= static_cast<uint64_t>(size) &&
         bytes <= static_cast<uint64_t>(size) - offset;
}

size_t TypeSize(uint16_t type) {
  return type == kTypeShort ? 2 : 4;
}

// Row conversions, straight from the row buffer into the planes.

// Samples of `size` bytes, `samples` to a pixel: each channel is the sample's
// most significant byte, at `msb` within the sample (last for "II" files,
// first for "MM"). The first extra sample after the colours is alpha.
void ConvertDeep(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width, int size, int msb,
                 int colours, int samples, bool invert) {
  const size_t step = static_cast<size_t>(size) * samples;
  const uint8_t flip = invert ? 0xFF : 0;
  in += msb;
  for (int32_t x = 0; x < width; ++x) {
    if (colours == 3) {
      rgb[0] = in[0];
      rgb[1] = in[size];
      rgb[2] = in[2 * size];
    } else {
      rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(in[0] ^ flip);
    }
    if (alpha != nullptr) alpha[x] = in[colours * size];
    rgb += 3;
    in += step;
  }
}

// Value `x` of a row of `bits`-bit values (1, 2, 4 or 8) packed from the most
// significant bit.
inline unsigned PackedValue(const uint8_t* in, int32_t x, int bits) {
  const uint64_t bit = static_cast<uint64_t>(x) * bits;
  return (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Grey samples of 2 or 4 bits, packed from the most significant bit; each
// value's bits are repeated to fill the byte (15 of 4 bits gives 255).
void ConvertPackedGrey(const uint8_t* in, uint8_t* rgb, int32_t width, int bits, bool invert) {
  const unsigned scale = 255 / ((1u << bits) - 1);
  const uint8_t flip = invert ? 0xFF : 0;
  for (int32_t x = 0; x < width; ++x) {
    const unsigned v = PackedValue(in, x, bits);
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>((v * scale) ^ flip);
    rgb += 3;
  }
}

// Divides associated (premultiplied) colours by their alpha, rounded and
// held to 255; a pixel of alpha 0 is black.
void Unassociate(uint8_t* rgb, const uint8_t* alpha, int32_t width) {
  for (int32_t x = 0; x < width; ++x, rgb += 3) {
    const unsigned a = alpha[x];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      const unsigned v = a == 0 ? 0 : (rgb[c] * 255u + a / 2) / a;
      rgb[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

// The file's status, checked before it is opened: 0 for a regular file that
// can be read, 1 for a missing one, 2 for one that exists but cannot be read
// (a folder, a device, no permission).
int Readability(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return 1;
  if (!S_ISREG(info.st_mode)) return 2;
  std::FILE* probe = std::fopen(name, "rb");
  if (probe == nullptr) return 2;
  std::fclose(probe);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TiffFile::TiffFile()
    : image(nullptr),
      path{},
      loaded(0),
      width(0),
      height(0),
      format(0),
      mode(0),
      extraSamples(0),
      samplesPerPixel(0),
      bitsOffset(0),
      redBits(0),
      greenBits(0),
      blueBits(0),
      alphaBits(0),
      greyBits(0),
      compression(0),
      photometric(0),
      stripCount(0),
      stripOffsets(0),
      stripByteCounts(0),
      rowsPerStrip(0),
      bitsPerPixel(0),
      rowLength(0),
      refusal(nullptr),
      reported(0) {}

TiffFile::TiffFile(Image& target) : TiffFile() {
  image = &target;
}

TiffFile::~TiffFile() {
  image = nullptr;
}

// ---------------------------------------------------------------------------
// Loading

void TiffFile::Load(const char* name, Image& target, int32_t purpose) {
  LoadTiff(name, target);
  if (loaded == 1) target.Prepare(purpose);
}

bool TiffFile::RefuseFile(const char* message) {
  Say(message);
  refusal = message;
  return false;
}

// Reads the first `n` values of a SHORT or LONG entry into `out`, from the
// value field when they fit there, else from the array it points at (which
// the caller has checked lies inside the file), through `buffer` of
// TIFF_ROW_BUFFER bytes. Null, or the refusal's message.
const char* TiffFile::ReadValues(File& file, const ByteOrder& order, uint8_t* buffer,
                                 const DirectoryEntry& entry, uint32_t n,
                                 std::vector<uint32_t>& out) {
  const size_t size = TypeSize(entry.type);
  out.clear();
  try {
    out.reserve(n);
  } catch (const std::bad_alloc&) {
    return "Load:Tiff: Not enough memory for the image.\n";
  }
  if (size * entry.count <= 4) {
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t s;
      std::memcpy(&s, entry.field + 2 * i, 2);
      out.push_back(size == 2 ? order.ReadUS(s) : entry.value);
    }
    return nullptr;
  }
  const uint32_t perRead = static_cast<uint32_t>(TIFF_ROW_BUFFER / size);
  file.Seek(static_cast<int32_t>(entry.value));
  for (uint32_t first = 0; first < n; first += perRead) {
    const uint32_t k = n - first < perRead ? n - first : perRead;
    if (file.Read(static_cast<int>(k * size), buffer) != FILE_OK) {
      return "Load:Tiff: File ended early; the image is incomplete.\n";
    }
    for (uint32_t i = 0; i < k; ++i) {
      if (size == 2) {
        uint16_t s;
        std::memcpy(&s, buffer + 2 * i, 2);
        out.push_back(order.ReadUS(s));
      } else {
        uint32_t l;
        std::memcpy(&l, buffer + 4 * i, 4);
        out.push_back(order.ReadUL(l));
      }
    }
  }
  return nullptr;
}

// True when the entry is SHORT or LONG, has at least `n` values, and those
// that do not fit in its value field lie inside a file of `fileSize` bytes.
bool TiffFile::ValuesFit(const DirectoryEntry& entry, uint32_t n, int64_t fileSize) {
  if (entry.type != kTypeShort && entry.type != kTypeLong) return false;
  if (entry.count < n) return false;
  const size_t size = TypeSize(entry.type);
  return size * entry.count <= 4 || Inside(entry.value, size * n, fileSize);
}

bool TiffFile::Values(Reader& reader, const DirectoryEntry& entry, uint32_t n,
                      std::vector<uint32_t>& out) {
  reader.position = -1;
  const char* failure = ReadValues(reader.file, reader.order, reader.rowBuffer, entry, n, out);
  return failure == nullptr || RefuseFile(failure);
}

bool TiffFile::ShortRead() {
  return RefuseFile("Load:Tiff: File ended early; the image is incomplete.\n");
}

void TiffFile::LoadTiff(const char* name, Image& target) {
  loaded = 0;
  refusal = nullptr;
  reported = 0;
  image = &target;
  if (name == nullptr) name = "";
  std::snprintf(path, sizeof path, "%s", name);

  // The box of a file that cannot be had: `format` takes the path.
  auto fileBox = [this](const char* format) {
    char text[400];
    std::snprintf(text, sizeof text, format, path);
    platform::MessageBoxA(nullptr, text, kCaption, platform::MB_OK);
    reported = 1;
  };
  // A name that is there but cannot be read is not reported as missing; nor
  // is it opened, since a pipe or device could block the load.
  if (Readability(name) == 2) {
    fileBox(
        ".TIF File Cannot Be Read: %s\n\nMake sure the TIF image is a file and that the game "
        "is allowed to read it.");
    return;
  }
  File file;
  if (file.Open(name, FILE_READ | RANDOM) == FILE_NOTFOUND) {
    fileBox(
        ".TIF File Not Found: %s\n\nMake sure paths and names of TIF images are correct. If "
        "you started the game outside of Visual C++, make sure the executable is in the "
        "correct location to find images.");
    return;
  }
  width = 0;
  height = 0;
  extraSamples = 0;

  ByteOrder order;
  Reader reader(file, order);
  if (file.Seek(-2) == 0) reader.fileSize = file.Tell();
  if (reader.fileSize < 0 || file.Seek(-1) != 0) {
    RefuseFile("Load:Tiff: File cannot be read.\n");
    return;
  }

  uint16_t mark = 0;
  uint16_t version = 0;
  // A file too short to hold a version is truncated, not of a wrong version.
  if (file.ReadShort(mark) != FILE_OK) {
    ShortRead();
    return;
  }
  if (std::memcmp(&mark, "II", 2) != 0) order.SetOrder(MBF);
  if (file.ReadShort(version) != FILE_OK) {
    ShortRead();
    return;
  }
  const uint16_t number = order.ReadUS(version);
  if (number == 43 && (std::memcmp(&mark, "II", 2) == 0 || std::memcmp(&mark, "MM", 2) == 0)) {
    RefuseFile("Load:Tiff: BigTIFF files are not supported.\n");
    return;
  }
  if (number != 42) {
    RefuseFile("Load:Tiff: File is corrupted, or is not a .TIFF file.\n");
    return;
  }

  uint32_t offset = 0;
  if (file.ReadLong(offset) != FILE_OK) {
    ShortRead();
    return;
  }
  reader.directoryOffset = order.ReadUL(offset);
  if (!Inside(reader.directoryOffset, 2, reader.fileSize)) {
    RefuseFile("Load:Tiff: Directory lies outside the file.\n");
    return;
  }
  file.Seek(static_cast<int32_t>(reader.directoryOffset));
  if (!ReadDirectory(reader)) return;
  file.Close();
  loaded = 1;
}

bool TiffFile::ReadDirectory(Reader& reader) {
  File& file = reader.file;
  uint16_t count = 0;
  if (file.ReadShort(count) != FILE_OK) return ShortRead();
  reader.entryCount = reader.order.ReadUS(count);
  // The entries and the next-directory offset after them.
  if (!Inside(reader.directoryOffset, 2 + 12ull * reader.entryCount + 4, reader.fileSize)) {
    return RefuseFile("Load:Tiff: Directory entries run past the end of the file.\n");
  }
  for (uint32_t i = 0; i < reader.entryCount; ++i) {
    if (!ReadEntry(reader)) return false;
  }
  if (!DecideLayout(reader) || !SetUpImage(reader) || !ReadStrips(reader)) return false;

  file.Seek(static_cast<int32_t>(reader.directoryOffset + 2 + 12 * reader.entryCount));
  uint32_t next = 0;
  if (file.ReadLong(next) != FILE_OK) return ShortRead();
  if (reader.order.ReadUL(next) != 0) {
    Say("Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n");
  }
  return true;
}

bool TiffFile::ReadEntry(Reader& reader) {
  File& file = reader.file;
  const ByteOrder& order = reader.order;
  uint16_t rawTag = 0, rawType = 0;
  uint32_t rawCount = 0, rawValue = 0;
  if (file.ReadShort(rawTag) != FILE_OK || file.ReadShort(rawType) != FILE_OK ||
      file.ReadLong(rawCount) != FILE_OK || file.ReadLong(rawValue) != FILE_OK) {
    return ShortRead();
  }
  DirectoryEntry entry;
  entry.present = true;
  entry.type = order.ReadUS(rawType);
  entry.count = order.ReadUL(rawCount);
  std::memcpy(entry.field, &rawValue, 4);
  if (entry.type == kTypeShort && entry.count == 1) {
    // The first 2 bytes of the field; the last 2 are dropped.
    uint16_t low;
    std::memcpy(&low, entry.field, 2);
    entry.value = order.ReadUS(low);
  } else {
    entry.value = order.ReadUL(rawValue);
  }
  const int32_t v = static_cast<int32_t>(entry.value);

  // Entries are only noted here: what they mean is decided once the whole
  // directory is read, whatever their order.
  const uint16_t tag = order.ReadUS(rawTag);
  switch (tag) {
    case kTagImageWidth:
      width = v;
      break;
    case kTagImageLength:
      height = v;
      break;
    case kTagBitsPerSample:
      reader.bitsPerSample = entry;
      break;
    case kTagCompression:
      reader.compression = entry;
      compression = v;
      break;
    case kTagPhotometric:
      reader.photometric = entry;
      photometric = v;
      break;
    case kTagFillOrder:
      reader.fillOrder = entry;
      break;
    case kTagStripOffsets:
      reader.stripOffsets = entry;
      stripOffsets = v;
      break;
    case kTagSamplesPerPixel:
      reader.samplesPerPixel = entry;
      break;
    case kTagRowsPerStrip:
      reader.rowsPerStrip = entry;
      break;
    case kTagStripByteCounts:
      reader.stripByteCounts = entry;
      stripByteCounts = v;
      break;
    case kTagPlanarConfiguration:
      reader.planar = entry;
      break;
    case kTagPredictor:
      reader.predictor = entry;
      break;
    case kTagExtraSamples:
      reader.extraSamples = entry;
      extraSamples = 1;
      break;
    case kTagSampleFormat:
      reader.sampleFormat = entry;
      break;
    case kTagColorMap:
      reader.colorMap = entry;
      break;
    default:
      if (tag >= kTagTileWidth && tag <= kTagTileByteCounts) {
        reader.tiled = true;
      }
      break;
  }
  return true;
}

// Decides, from the whole directory, what the file holds and whether the
// reader takes it; sets the mode and the sample fields.
bool TiffFile::DecideLayout(Reader& reader) {
  if (reader.tiled) return RefuseFile("Load:Tiff: Tiled images are not supported.\n");

  // Compression (1 when absent).
  const uint32_t codec = reader.compression.present ? reader.compression.value : 1;
  if (!tiff_decode::Supported(codec)) {
    return RefuseFile(
        "Load:Tiff: Compression is not supported (only none, PackBits, LZW and Deflate).\n");
  }
  reader.codec = codec;

  // BitsPerSample: one width for every sample, or one per sample.
  const DirectoryEntry& bits = reader.bitsPerSample;
  const uint32_t bitsCount = bits.present ? bits.count : 1;
  if (bitsCount < 1 || bitsCount > 4) return RefuseFile("Load:Tiff: Unknown TIFF mode.\n");
  samplesPerPixel = static_cast<int32_t>(bitsCount);
  bitsOffset = bitsCount == 1 ? 0 : static_cast<int32_t>(bits.value);
  const uint32_t samples =
      reader.samplesPerPixel.present ? reader.samplesPerPixel.value : bitsCount;
  if (samples < 1 || samples > 4 || (bitsCount != 1 && bitsCount != samples)) {
    return RefuseFile("Load:Tiff: BitsPerSample does not match SamplesPerPixel.\n");
  }
  std::vector<uint32_t> widths;
  if (!bits.present) {
    widths.push_back(1);
  } else {
    if (bits.type != kTypeShort && bits.type != kTypeLong) {
      return RefuseFile("Load:Tiff: Unknown TIFF mode.\n");
    }
    if (!ValuesFit(bits, bitsCount, reader.fileSize)) {
      return RefuseFile("Load:Tiff: BitsPerSample values lie outside the file.\n");
    }
    if (!Values(reader, bits, bitsCount, widths)) return false;
  }
  while (widths.size() < samples) widths.push_back(widths[0]);

  // The colour mode, from the photometric value; without one, from the
  // number of samples.
  const bool hasPhotometric = reader.photometric.present;
  const uint32_t photometricValue = reader.photometric.value;
  if (hasPhotometric && photometricValue == 3) {
    if (!ReadPalette(reader, samples, widths[0])) return false;
  } else {
    if (hasPhotometric && photometricValue > 3) {
      return RefuseFile(
          "Load:Tiff: Photometric interpretation is not supported (only grey and RGB).\n");
    }
    const int colours = hasPhotometric ? (photometricValue == 2 ? 3 : 1) : (samples >= 3 ? 3 : 1);
    if (static_cast<int>(samples) < colours) {
      return RefuseFile("Load:Tiff: Too few samples for the colour mode.\n");
    }
    const bool extra = reader.extraSamples.present;
    if (extra && static_cast<int>(samples) == colours) {
      return RefuseFile("Load:Tiff: ExtraSamples does not match SamplesPerPixel.\n");
    }
    reader.samples = static_cast<int>(samples);
    reader.colours = colours;
    reader.withAlpha = extra;
    if (extra) {
      std::vector<uint32_t> kinds;
      if (ValuesFit(reader.extraSamples, 1, reader.fileSize)) {
        if (!Values(reader, reader.extraSamples, 1, kinds)) return false;
      }
      reader.associated = !kinds.empty() && kinds[0] == 1;
    }

    if (colours == 3) {
      mode = TIFF_RGB;
      redBits = static_cast<int32_t>(widths[0]);
      greenBits = static_cast<int32_t>(widths[1]);
      blueBits = static_cast<int32_t>(widths[2]);
      alphaBits = extra ? static_cast<int32_t>(widths[3]) : 0;
    } else {
      greyBits = static_cast<int32_t>(widths[0]);
      mode = greyBits == 1 ? TIFF_BILEVEL : TIFF_GREY;
      alphaBits = extra ? static_cast<int32_t>(widths[1]) : 0;
    }
    reader.sampleBits = static_cast<int>(widths[0]);
    // WhiteIsZero grey; bilevel images without a photometric value read so too.
    reader.invert = hasPhotometric ? photometricValue == 0 : mode == TIFF_BILEVEL;
  }

  if (reader.planar.present && reader.planar.value != 1 && samples > 1) {
    return RefuseFile("Load:Tiff: Separate sample planes are not supported.\n");
  }
  if (reader.sampleFormat.present) {
    std::vector<uint32_t> formats;
    const uint32_t n = reader.sampleFormat.count < samples ? reader.sampleFormat.count : samples;
    if (!ValuesFit(reader.sampleFormat, n, reader.fileSize)) {
      return RefuseFile("Load:Tiff: SampleFormat values lie outside the file.\n");
    }
    if (!Values(reader, reader.sampleFormat, n, formats)) return false;
    for (uint32_t f : formats) {
      if (f != 1) return RefuseFile("Load:Tiff: Only unsigned integer samples are supported.\n");
    }
  }
  if (reader.fillOrder.present) {
    if (reader.fillOrder.value != 1 && reader.fillOrder.value != 2) {
      return RefuseFile("Load:Tiff: FillOrder is not valid.\n");
    }
    reader.reverseBits = reader.fillOrder.value == 2;
  }
  if (reader.predictor.present && reader.predictor.value != 1 &&
      (codec == tiff_decode::kDeflate || codec == tiff_decode::kDeflateOld ||
       codec == tiff_decode::kLzw)) {
    if (reader.predictor.value != 2 || reader.sampleBits < 8) {
      return RefuseFile("Load:Tiff: Predictor is not supported (only horizontal differences).\n");
    }
    reader.differences = true;
  }

  // Strips: one for the whole image without a RowsPerStrip entry.
  if (reader.rowsPerStrip.present) {
    const uint32_t rows = reader.rowsPerStrip.value;
    if (rows == 0) return RefuseFile("Load:Tiff: RowsPerStrip of 0 is not valid.\n");
    rowsPerStrip = static_cast<int32_t>(rows);
    // Computed on unsigned values: RowsPerStrip of height or more is one strip.
    const uint32_t h = static_cast<uint32_t>(height);
    stripCount = static_cast<int32_t>(h / rows + (h % rows != 0 ? 1 : 0));
  } else {
    rowsPerStrip = height;
    stripCount = 1;
  }
  return true;
}

// A palette image: one index of 1, 2, 4 or 8 bits a pixel into a ColorMap of
// 16-bit red, then green, then blue values, of which the most significant
// byte is taken (a map whose values all lie under 256 was written with 8-bit
// values and is taken as it is).
bool TiffFile::ReadPalette(Reader& reader, uint32_t samples, uint32_t depth) {
  mode = TIFF_PALETTE;
  if (samples != 1 || reader.extraSamples.present ||
      (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
    return RefuseFile("Load:Tiff: Palette images need one index of 1, 2, 4 or 8 bits.\n");
  }
  const uint32_t entries = 1u << depth;
  const DirectoryEntry& map = reader.colorMap;
  if (!map.present || map.type != kTypeShort || map.count != 3 * entries) {
    return RefuseFile("Load:Tiff: The palette image has no colour map of its size.\n");
  }
  if (!ValuesFit(map, 3 * entries, reader.fileSize)) {
    return RefuseFile("Load:Tiff: The colour map lies outside the file.\n");
  }
  std::vector<uint32_t> values;
  if (!Values(reader, map, 3 * entries, values)) return false;
  bool eightBit = true;
  for (uint32_t v : values) eightBit = eightBit && v < 256;
  for (uint32_t i = 0; i < entries; ++i) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = values[c * entries + i];
      reader.colourMap[i][c] = static_cast<uint8_t>(eightBit ? v : v >> 8);
    }
  }
  reader.palette = true;
  reader.samples = 1;
  reader.colours = 1;
  reader.sampleBits = static_cast<int>(depth);
  greyBits = static_cast<int32_t>(depth);
  alphaBits = 0;
  return true;
}

bool TiffFile::SetUpImage(Reader& reader) {
  uint64_t pixelBits = 0;
  if (mode == TIFF_RGB) {
    pixelBits = static_cast<uint64_t>(static_cast<uint32_t>(redBits)) +
                static_cast<uint32_t>(greenBits) + static_cast<uint32_t>(blueBits) +
                static_cast<uint32_t>(alphaBits);
  } else {
    pixelBits =
        static_cast<uint64_t>(static_cast<uint32_t>(greyBits)) + static_cast<uint32_t>(alphaBits);
  }
  // Samples beyond the colours and alpha (unused extras) count too.
  const int counted = reader.colours + (reader.withAlpha ? 1 : 0);
  pixelBits +=
      static_cast<uint64_t>(reader.samples - counted) * static_cast<uint32_t>(reader.sampleBits);
  const int sampleBits = reader.sampleBits;

  if (width <= 0 || height <= 0) return RefuseFile("Load:Tiff: Image size is not valid.\n");
  if (pixelBits == 0 || sampleBits == 0) {
    return RefuseFile("Load:Tiff: Samples of 0 bits are not valid.\n");
  }
  const uint64_t length = (static_cast<uint64_t>(width) * pixelBits + 7) / 8;
  const uint64_t limit = mode == TIFF_BILEVEL ? TIFF_ROW_BUFFER / 8 : TIFF_ROW_BUFFER;
  if (length > limit) return RefuseFile("Load:Tiff: Rows are longer than the row buffer.\n");
  bitsPerPixel = static_cast<int32_t>(pixelBits);
  rowLength = static_cast<int32_t>(length);

  // The width of the first sample selects the conversion; it must not read
  // more of a row than the row holds, and every sample has that width.
  const bool byteSamples =
      sampleBits == 8 || sampleBits == 16 || sampleBits == 32 || sampleBits == 64;
  const bool packed =
      reader.samples == 1 && (sampleBits == 1 || sampleBits == 2 || sampleBits == 4);
  if (byteSamples) {
    const uint64_t consumed =
        static_cast<uint64_t>(width) * reader.samples * static_cast<uint32_t>(sampleBits / 8);
    if (consumed > length)
      return RefuseFile("Load:Tiff: Sample widths do not fit the row length.\n");
  }
  if (pixelBits != static_cast<uint64_t>(reader.samples) * static_cast<uint32_t>(sampleBits)) {
    return RefuseFile("Load:Tiff: Samples of different widths are not supported.\n");
  }
  if (!byteSamples && !packed) {
    return RefuseFile(
        "Load:Tiff: Sample width is not supported (1, 2 or 4-bit grey, or 8, 16, 32 "
        "or 64 bits).\n");
  }
  if (!CheckStrips(reader)) return false;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > TIFF_MAX_PIXELS) {
    return RefuseFile("Load:Tiff: Image is larger than the reader takes.\n");
  }
  if (reader.codec != tiff_decode::kNone || reader.reverseBits) {
    if (!DecodeStrips(reader)) return false;
  }

  format = IMAGE_24 | (extraSamples == 1 ? IMAGE_ALPHA : 0);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // An image that already holds planes of exactly this size and format (a
  // picture loaded again) keeps them: Create would free and allocate the same
  // blocks, and every row is written anew.
  const bool samePlanes = image->width == width && image->height == height &&
                          image->flags == format && image->pixels != nullptr &&
                          image->pixelBytes == 3 * pixels && image->alpha != nullptr &&
                          image->alphaBytes == pixels;
  if (!samePlanes) image->Create(width, height, static_cast<uint8_t>(format));
  if (image->pixels == nullptr || image->pixelBytes < 3 * pixels ||
      (extraSamples == 1 && (image->alpha == nullptr || image->alphaBytes < pixels))) {
    return RefuseFile("Load:Tiff: Not enough memory for the image.\n");
  }
  return true;
}

// Every strip that ReadStrips will read lies inside the file.
bool TiffFile::CheckStrips(Reader& reader) {
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const uint32_t count = static_cast<uint32_t>(stripCount);
  const bool stored = reader.codec != tiff_decode::kNone;
  const uint64_t rawTotal = total * static_cast<uint64_t>(rowLength);
  // The raw rows together fit in the file (strips do not share their data),
  // or in what the compression can make of it: which bounds the image to
  // what the file can describe.
  if (rawTotal > tiff_decode::MaxRatio(reader.codec) * static_cast<uint64_t>(reader.fileSize)) {
    return RefuseFile("Load:Tiff: Image data is larger than the file.\n");
  }
  if (!reader.stripOffsets.present)
    return RefuseFile("Load:Tiff: The file has no strip offsets.\n");
  const DirectoryEntry& table = reader.stripOffsets;
  if (table.type != kTypeShort && table.type != kTypeLong) {
    return RefuseFile("Load:Tiff: Strip offsets are not SHORT or LONG values.\n");
  }
  if (table.count < count)
    return RefuseFile("Load:Tiff: There are fewer strip offsets than strips.\n");
  if (!ValuesFit(table, count, reader.fileSize)) {
    return RefuseFile("Load:Tiff: Strip offsets lie outside the file.\n");
  }
  if (!Values(reader, table, count, reader.offsets)) return false;
  if (stored) {
    const DirectoryEntry& sizes = reader.stripByteCounts;
    if (!sizes.present || (sizes.type != kTypeShort && sizes.type != kTypeLong) ||
        sizes.count < count) {
      return RefuseFile("Load:Tiff: Compressed strips need their byte counts.\n");
    }
    if (!ValuesFit(sizes, count, reader.fileSize)) {
      return RefuseFile("Load:Tiff: Strip byte counts lie outside the file.\n");
    }
    if (!Values(reader, sizes, count, reader.counts)) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;  // nothing is read
    const uint64_t last = first + rows < total ? first + rows : total;
    const uint64_t bytes = stored ? reader.counts[i] : (last - first) * rowLength;
    if (!Inside(reader.offsets[i], bytes, reader.fileSize)) {
      return RefuseFile("Load:Tiff: Strip lies outside the file.\n");
    }
  }
  return true;
}

// Decodes every strip into one block of raw rows before the image is
// touched, so that damaged data is refused with the picture kept.
bool TiffFile::DecodeStrips(Reader& reader) {
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const size_t length = static_cast<uint32_t>(rowLength);
  const bool stored = reader.codec != tiff_decode::kNone;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;
    const uint64_t last = first + rows < total ? first + rows : total;
    const uint64_t bytes = stored ? reader.counts[i] : (last - first) * length;
    if (bytes > largest) largest = static_cast<uint32_t>(bytes);
  }
  std::vector<uint8_t> in;
  try {
    in.resize(largest);
  } catch (const std::bad_alloc&) {
    return RefuseFile("Load:Tiff: Not enough memory for the image.\n");
  }
  reader.raw = new (std::nothrow) uint8_t[total * length];
  if (reader.raw == nullptr) return RefuseFile("Load:Tiff: Not enough memory for the image.\n");

  tiff_decode::StripDecoder decoder;
  const bool bigEndian = reader.order.variant != LBF;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;
    const uint64_t last = first + rows < total ? first + rows : total;
    const size_t bytes = stored ? reader.counts[i] : (last - first) * length;
    reader.file.Seek(static_cast<int32_t>(reader.offsets[i]));
    if (reader.file.Read(static_cast<int>(bytes), in.data()) != FILE_OK) return ShortRead();
    if (reader.reverseBits) tiff_decode::ReverseBits(in.data(), bytes);
    if (reader.codec == tiff_decode::kLzw && tiff_decode::IsOldStyleLzw(in.data(), bytes)) {
      platform::MessageBoxA(
          nullptr,
          "TIF Load Error: LZW Compression not supported.\n\nZorvo does not support LZW "
          "compressed TIF images. Save your TIF image again and be sure that the LZW "
          "compression option is turned off.\n",
          kCaption, platform::MB_OK);
      reported = 1;
      return RefuseFile("Load:Tiff: LZW compression of this old form is not supported.\n");
    }
    uint8_t* out = reader.raw + first * length;
    if (!decoder.Decode(reader.codec, in.data(), bytes, out, (last - first) * length)) {
      return RefuseFile("Load:Tiff: Compressed strip is damaged or incomplete.\n");
    }
    if (reader.differences) {
      for (uint64_t r = first; r < last; ++r, out += length) {
        tiff_decode::UndoHorizontalDifferences(out, static_cast<uint32_t>(width), reader.samples,
                                               reader.sampleBits / 8, bigEndian);
      }
    }
  }
  reader.position = -1;
  return true;
}

bool TiffFile::ReadStrips(Reader& reader) {
  File& file = reader.file;
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const size_t length = static_cast<uint32_t>(rowLength);
  if (reader.raw != nullptr) {
    for (uint64_t row = 0; row < total; ++row) ConvertRow(reader, reader.raw + row * length, row);
    return true;
  }
  // Large images are converted straight from the mapped file, which saves
  // copying every byte through the stream; CheckStrips has made sure that
  // every row lies inside it.
  if (total * length >= static_cast<uint64_t>(TIFF_ROW_BUFFER)) {
    int64_t size = 0;
    reader.map = file.Map(size);
    if (reader.map != nullptr && size != reader.fileSize) {
      file.Unmap();
      reader.map = nullptr;
    }
  }
  bool ok = true;
  for (uint32_t i = 0; ok && i < reader.offsets.size(); ++i) {
    ok = ReadStrip(reader, reader.offsets[i], i * rows);
  }
  if (reader.map != nullptr) {
    file.Unmap();
    reader.map = nullptr;
  }
  reader.position = -1;
  return ok;
}

bool TiffFile::ReadStrip(Reader& reader, uint32_t offset, uint64_t firstRow) {
  const uint64_t total = static_cast<uint32_t>(height);
  if (firstRow >= total) return true;
  uint64_t end = firstRow + static_cast<uint32_t>(rowsPerStrip);
  if (end > total) end = total;
  const uint32_t length = static_cast<uint32_t>(rowLength);

  if (reader.map != nullptr) {
    const uint8_t* in = reader.map + offset;
    for (uint64_t row = firstRow; row < end; ++row, in += length) ConvertRow(reader, in, row);
    return true;
  }

  // Strips that follow each other in the file are read without a seek, and
  // as many whole rows per read as the row buffer holds.
  if (reader.position != static_cast<int64_t>(offset)) {
    reader.file.Seek(static_cast<int32_t>(offset));
    reader.position = offset;
  }
  const uint64_t perRead = static_cast<uint64_t>(TIFF_ROW_BUFFER) / length;
  for (uint64_t row = firstRow; row < end;) {
    const uint64_t n = end - row < perRead ? end - row : perRead;
    const int bytes = static_cast<int>(n * length);
    if (reader.file.Read(bytes, reader.rowBuffer) != FILE_OK) {
      reader.position = -1;
      return ShortRead();
    }
    reader.position += bytes;
    for (uint64_t r = 0; r < n; ++r, ++row) ConvertRow(reader, reader.rowBuffer + r * length, row);
  }
  return true;
}

// Converts one raw row of the file into row `row` of the image's planes.
void TiffFile::ConvertRow(Reader& reader, const uint8_t* in, uint64_t row) {
  const size_t rgbRow = 3 * static_cast<size_t>(width);
  uint8_t* rgb = image->pixels + row * rgbRow;
  uint8_t* alpha = reader.withAlpha ? image->alpha + row * static_cast<uint64_t>(width) : nullptr;
  const int bits = reader.sampleBits;
  if (reader.palette) {
    for (int32_t x = 0; x < width; ++x, rgb += 3) {
      std::memcpy(rgb, reader.colourMap[PackedValue(in, x, bits)], 3);
    }
    return;
  }
  if (bits == 1) {
    // Bilevel: set bits are 1; WhiteIsZero turns them black.
    ExpandBits(in, reader.bitsBuffer, rowLength);
    const uint8_t flip = reader.invert ? 255 : 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t v = static_cast<uint8_t>((reader.bitsBuffer[x] * 255) ^ flip);
      rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = v;
    }
    return;
  }
  if (bits < 8) {
    ConvertPackedGrey(in, rgb, width, bits, reader.invert);
    return;
  }
  const int size = bits / 8;
  if (size == 1 && reader.colours == 3 && reader.samples == 3) {
    std::memcpy(rgb, in, rgbRow);
  } else if (size == 1 && reader.colours == 3 && reader.samples == 4 && alpha != nullptr) {
    tiff_convert::BestRgbaKernel()(in, rgb, alpha, width);
  } else {
    const int msb = reader.order.variant != LBF ? 0 : size - 1;
    ConvertDeep(in, rgb, alpha, width, size, msb, reader.colours, reader.samples,
                reader.colours == 1 && reader.invert);
  }
  if (alpha != nullptr && reader.associated) Unassociate(rgb, alpha, width);
}
