#pragma once

#include "filters/picture_draw.h"

#include <gst/gst.h>

namespace zv {

// What the video processor leaves for the video sink to do to a picture where it is drawn (level
// tables and flip, at the size shown), carried by the picture's buffer instead of done to a copy of
// it on the way. The buffer must be writable; its pixels are left as they are.
void AttachPictureLevels(GstBuffer* buffer, const TPictureLevels& levels);
// The levels a buffer carries; none when it carries none.
const TPictureLevels* PictureLevelsOf(GstBuffer* buffer);

} // namespace zv
