// PackBits run-length coding (TIFF compression 32773) and the expansion of
// 1-bit pixels to one byte each. All three work on caller-owned buffers and
// allocate nothing.
//
// A PackBits stream is a sequence of packets, each a header byte h (signed):
//   0 to 127     literal: the next h + 1 bytes are copied
//   -1 to -127   run: the next byte is repeated 1 - h times
//   -128         no operation
#pragma once

#include <cstdint>

// Encodes `length` bytes of `source` into `destination` and returns the bytes
// written (0 for a length of 0 or less). The destination must hold the
// encoded size, at most length + ceil(length / 127) bytes. Packets carry at
// most 127 bytes, and two equal bytes go into a literal, never a run.
int PackBitsEncode(const uint8_t* source, uint8_t* destination, int length);

// The largest size PackBitsEncode may produce for `length` source bytes.
int PackBitsEncodeBound(int length);

// Decodes `length` source bytes (headers and data) into `destination` and
// returns the number of bytes produced. At most `capacity` bytes are written:
// output beyond it is dropped. A last packet that promises more data than
// remains gives only what is there.
int PackBitsDecode(const uint8_t* source, uint8_t* destination, int length, int capacity);

// The same for a destination known to hold the whole decoded output.
int PackBitsDecode(const uint8_t* source, uint8_t* destination, int length);

// Writes 8 bytes (1 for a set bit, 0 for a clear one, most significant bit
// first) for each of the `length` source bytes; returns length * 8.
int ExpandBits(const uint8_t* source, uint8_t* destination, int length);
