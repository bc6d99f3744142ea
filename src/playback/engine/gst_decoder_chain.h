#pragma once

#include <gst/gst.h>
#include <string>
#include <vector>

namespace eng {

// The factories, in order, that take a stream of these caps to raw data, chosen from the plug-in
// registry by rank: a parser first where the stream is not known to be parsed, then a decoder;
// empty when none does. `depth` bounds the parsers followed in a row.
std::vector<std::string> DecoderChainFor(GstCaps* caps, int depth = 3);

} // namespace eng
