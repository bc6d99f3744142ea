/*
 * Keeps the picture geometry: zoom per axis, aspect mode and pan, held in fields and mirrored in
 * registered models so a skin can read and set them. Setting a zoom model runs ZoomModelChanged,
 * which copies the value to the other axis unless the aspect is free. ZoomChanged then clamps both
 * axes through AdjustZoom and renews the Geometry model, and inZoomHandler_ stops the model writes
 * made along the way from re-entering. VideoBounds fits the display size into a panel, then
 * applies zoom about the centre and then the pan.
 */
#include "playback/video_props.h"

#include "commands/model.h"
#include "commands/model_manager.h"
#include "core/text_util.h"

#include <algorithm>
#include <optional>

namespace zv {

namespace {
constexpr const char* kZoomX = "App.VideoProps.ZoomX";
constexpr const char* kZoomY = "App.VideoProps.ZoomY";
constexpr const char* kGeometry = "App.VideoProps.Geometry";
} // namespace

TVideoPropsModel::TVideoPropsModel(TBasicModelManager& models, std::function<bool(int&, int&)> displaySize,
                                   std::function<void()> showDecoder)
    : models_(models), displaySize_(std::move(displaySize)) {
  models_.Register("App.VideoProps.Decoder", std::make_unique<TCommandModel>(std::move(showDecoder)));
  // Both zoom models start at 100 % and tell the handler which axis was set.
  models_.Register(kZoomX, std::make_unique<TSInt32Model>(100, [this] { ZoomModelChanged(true); }));
  models_.Register(kZoomY, std::make_unique<TSInt32Model>(100, [this] { ZoomModelChanged(false); }));
  models_.Register("App.VideoProps.ZoomReset", std::make_unique<TCommandModel>([this] {
                     models_.SetInt(kZoomX, 100);
                     models_.SetInt(kZoomY, 100);
                   }));
  models_.Register(kGeometry, std::make_unique<TModel>());
}

TVideoPropsModel::~TVideoPropsModel() {
  // Unregistered in the reverse of registration order.
  for (const char* name : {kGeometry, "App.VideoProps.ZoomReset", kZoomY, kZoomX, "App.VideoProps.Decoder"})
    models_.Unregister(name);
}

void TVideoPropsModel::AdjustZoom(int dx, int dy) {
  // Steps are added in 64 bits: a skin slider may set anything.
  zoomX_ = static_cast<int>(std::clamp<int64_t>(int64_t{zoomX_} + dx, 50, 300));
  zoomY_ = static_cast<int>(std::clamp<int64_t>(int64_t{zoomY_} + dy, 50, 300));
  models_.SetInt(kZoomX, zoomX_);
  // The first setting may have moved zoom y along.
  models_.SetInt(kZoomY, zoomY_);
}

void TVideoPropsModel::SetZoom(int x, int y) {
  // Going to the floor first makes the second step absolute: SetZoom(120, 80) goes to 50, 50 and
  // then up by 70 and 30; values outside 50 … 300 are clamped.
  AdjustZoom(-1000, -1000);
  AdjustZoom(x - 50, y - 50);
}

void TVideoPropsModel::ZoomModelChanged(bool x) {
  // The writes below, and those made by AdjustZoom, fire this handler again; only the outer call
  // acts.
  if (inZoomHandler_)
    return;
  inZoomHandler_ = true;
  const int value = models_.GetInt(x ? kZoomX : kZoomY);
  (x ? zoomX_ : zoomY_) = value;
  // Any aspect but free ties the axes, so setting x to 150 sets y to 150 too.
  if (!IsFreeAspect()) {
    (x ? zoomY_ : zoomX_) = value;
    models_.SetInt(x ? kZoomY : kZoomX, value);
  }
  ZoomChanged();
  inZoomHandler_ = false;
}

void TVideoPropsModel::ZoomChanged() {
  // A zero step only clamps both axes and writes them back to the models.
  AdjustZoom(0, 0);
  GeometryChanged();
}

void TVideoPropsModel::SetAspectRatio(int x, int y) {
  aspectX_ = x;
  aspectY_ = y;
  GeometryChanged();
}

void TVideoPropsModel::MoveOffset(int dx, int dy) {
  panX_ += dx;
  panY_ += dy;
  GeometryChanged();
}

void TVideoPropsModel::GeometryChanged() {
  models_.Unregister(kGeometry);
  models_.Register(kGeometry, std::make_unique<TModel>());
}

TVideoBounds TVideoPropsModel::VideoBounds(int W, int H) const {
  int vw = 0, vh = 0;
  // Empty bounds when the panel or picture size is unknown or not positive.
  if (W <= 0 || H <= 0 || !displaySize_ || !displaySize_(vw, vh) || vw <= 0 || vh <= 0)
    return {};
  double zx = zoomX_ / 100.0;
  const double zy = zoomY_ / 100.0;
  // Every mode but free (negative) uses the y zoom for both axes.
  if (aspectX_ >= 0 && aspectY_ >= 0)
    zx = zy;
  // A fixed ratio replaces the height from the width: 1280 wide at 4:3 gives 960.
  if (aspectX_ > 0 && aspectY_ > 0)
    vh = static_cast<int>(RoundHalfEven(static_cast<double>(int64_t{vw} * aspectY_) / aspectX_));
  if (vh <= 0)
    return {};
  const double m = static_cast<double>(vw) / W, o = static_cast<double>(vh) / H;
  const bool byHeight = aspectX_ == 0 && aspectY_ == 1, byWidth = aspectX_ == 1 && aspectY_ == 0;
  int width, height, left, top;
  // Fit to the panel by the axis that bounds it. Panel 800×600 and picture 1280×720 give m = 1.6 ≥
  // o = 1.2, so the picture is 800×450 at top 75; by-width and by-height force a side.
  if ((m >= o && !byHeight) || byWidth) {
    width = W;
    height = static_cast<int>(RoundHalfEven(vh / m));
    left = 0;
    top = (H - height) / 2;
  } else {
    width = static_cast<int>(RoundHalfEven(vw / o));
    height = H;
    top = 0;
    left = (W - width) / 2;
  }
  // Zoom grows the rectangle about its centre, then the pan shifts it: at 200 % the 800×450 box
  // becomes 1600×900 at left -400, top -150.
  const int zw = static_cast<int>(RoundHalfEven(width * zx)), zh = static_cast<int>(RoundHalfEven(height * zy));
  left += panX_ - (zw - width) / 2;
  top += panY_ - (zh - height) / 2;
  return {left, top, left + zw, top + zh};
}

std::pair<int, int> CustomAspectRatio(const std::string& text) {
  const size_t colon = text.find(':');
  const auto number = [](std::string_view part) {
    const std::optional<int32_t> v = StrToIntStrict(Trim(part));
    // A part that is no number becomes 1 and others are clamped: "x:0" gives 1:1, "16" gives 16:1.
    return v ? std::clamp(*v, 1, 10'000) : 1;
  };
  if (colon == std::string::npos)
    return {number(text), 1};
  // The part after the first colon is cut to 255 characters and must be a single number, so
  // "4:3:2" gives 4:1.
  return {number(std::string_view(text).substr(0, colon)), number(std::string_view(text).substr(colon + 1, 255))};
}

} // namespace zv
