#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace zv {

// The program's own art, embedded under ":/art/".

// A file's bytes, unpacked.
std::string ArtResourceBytes(const char* name);
// The bytes of art that every start reads, kept uncompressed in the program: read where they lie.
// `kept` holds them when they had to be unpacked.
std::string_view ArtResourceView(const char* name, std::string& kept);

// The pictures every start shows (the window's icon, the video area's logo) are kept as plain
// pixels and shown from where they lie, with no image reader set up and nothing decoded: "ZVPX",
// the width and the height (32-bit little-endian), then the rows of 32-bit premultiplied ARGB
// pixels. A null image for anything else; the image views `bytes` (which must outlive it) when they
// start on a whole pixel, else holds a copy.
QImage PixelImage(std::string_view bytes);
// Such a picture of the program's art (a copy of its pixels when they had to be unpacked).
QImage ArtPixels(const char* name);

} // namespace zv
