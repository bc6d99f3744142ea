#include "playback/engine/engine_provider.h"

#include "mediainfo/gst_media_detector.h"
#include "playback/engine/gst_engine.h"

namespace eng {

const TEngineProvider& LinkedEngineProvider() {
  static const TEngineProvider provider{
      [] { return std::unique_ptr<IEngine>(std::make_unique<TGstEngine>(TGstStart::OnFirstUse)); }, StartGStreamer,
      []() -> zv::IMediaDetector* {
        // Stateless; it finds the program's own elements as playback does.
        static zv::TGstMediaDetector detector(zv::TGstMediaDetector::kDefaultTimeoutSeconds, StartGStreamer);
        return &detector;
      }};
  return provider;
}

} // namespace eng
