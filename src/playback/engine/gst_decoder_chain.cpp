#include "playback/engine/gst_decoder_chain.h"

#include "playback/engine/gst_pads.h"

namespace eng {

namespace {

// Factories of a kind that take the caps, best rank first.
GList* FactoriesFor(GstElementFactoryListType type, GstCaps* caps) {
  GList* all = gst_element_factory_list_get_elements(type, GST_RANK_MARGINAL);
  GList* fit = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
  gst_plugin_feature_list_free(all);
  fit = g_list_sort(fit, gst_plugin_feature_rank_compare_func);
  return fit;
}

GstCaps* SrcTemplateCaps(GstElementFactory* f) {
  for (const GList* l = gst_element_factory_get_static_pad_templates(f); l; l = l->next) {
    auto* t = static_cast<GstStaticPadTemplate*>(l->data);
    if (t->direction == GST_PAD_SRC)
      return gst_static_caps_get(&t->static_caps);
  }
  return nullptr;
}

bool ProducesRaw(GstElementFactory* f) {
  const TCapsRef src(SrcTemplateCaps(f));
  if (!src)
    return false;
  const TCapsRef raw(gst_caps_from_string("video/x-raw(ANY); audio/x-raw(ANY); text/x-raw(ANY)"));
  return gst_caps_can_intersect(src.get(), raw.get());
}

std::vector<std::string> DirectDecoder(GstCaps* caps) {
  std::vector<std::string> chain;
  GList* decoders = FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DECODER, caps);
  for (GList* l = decoders; l && chain.empty(); l = l->next)
    if (ProducesRaw(GST_ELEMENT_FACTORY(l->data)))
      chain.push_back(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data)));
  gst_plugin_feature_list_free(decoders);
  return chain;
}

std::vector<std::string> ParserThenDecoder(GstCaps* caps, int depth) {
  std::vector<std::string> chain;
  GList* parsers = FactoriesFor(GST_ELEMENT_FACTORY_TYPE_PARSER, caps);
  for (GList* l = parsers; l && chain.empty(); l = l->next) {
    const TCapsRef src(SrcTemplateCaps(GST_ELEMENT_FACTORY(l->data)));
    if (!src)
      continue;
    // Follow what the parser gives for these caps: the same stream, parsed.
    const TCapsRef parsed(gst_caps_copy(caps));
    for (guint i = 0; i < gst_caps_get_size(parsed.get()); ++i)
      gst_structure_set(gst_caps_get_structure(parsed.get(), i), "parsed", G_TYPE_BOOLEAN, TRUE, "framed",
                        G_TYPE_BOOLEAN, TRUE, nullptr);
    TCapsRef next(gst_caps_intersect(src.get(), parsed.get()));
    if (gst_caps_is_empty(next.get()))
      next.reset(gst_caps_ref(src.get()));
    std::vector<std::string> rest = DecoderChainFor(next.get(), depth - 1);
    if (!rest.empty()) {
      chain.push_back(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data)));
      chain.insert(chain.end(), rest.begin(), rest.end());
    }
  }
  gst_plugin_feature_list_free(parsers);
  return chain;
}

bool IsParsed(GstCaps* caps) {
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  gboolean flag = FALSE;
  return (gst_structure_get_boolean(s, "parsed", &flag) && flag) ||
         (gst_structure_get_boolean(s, "framed", &flag) && flag);
}
} // namespace

// The factories that take the caps to raw data. A stream that is not known to be parsed goes
// through a parser first where there is one (a decoder needs the picture size and whole frames
// that the parser finds in the stream); a parsed stream goes straight to a decoder.
std::vector<std::string> DecoderChainFor(GstCaps* caps, int depth) {
  if (depth <= 0 || !caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
    return {};
  if (IsParsed(caps)) {
    std::vector<std::string> chain = DirectDecoder(caps);
    return chain.empty() ? ParserThenDecoder(caps, depth) : chain;
  }
  std::vector<std::string> chain = ParserThenDecoder(caps, depth);
  return chain.empty() ? DirectDecoder(caps) : chain;
}

} // namespace eng
