/*
 * Builds and inspects the sources of network streams for the graph. MakeNetworkSource returns
 * either the bare element for the address or, for http and https, a bin that holds that element
 * and a buffering queue, and NetworkReader finds the inner element again through object data set
 * on the bin. ShareHttpSession keeps one HTTP session context for the whole process and hands it
 * to later sources that ask for one. NetworkErrorResult and DiagnoseConnection turn a failure into
 * a result code; the latter uses GIO functions reached through a library table that may be absent,
 * and the cancellable helpers then do nothing.
 */
#include "playback/engine/gst_net_source.h"

#include "core/shared_library.h"
#include "core/stream_address.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace eng {

namespace {
// clang-format off
#define ZV_GIO_FUNCTIONS(X)                                                                                            \
  X(g_cancellable_new) X(g_cancellable_cancel) X(g_io_error_quark) X(g_io_stream_close) X(g_resolver_error_quark)      \
  X(g_socket_client_new) X(g_socket_client_set_timeout) X(g_socket_client_connect_to_uri)
// clang-format on
ZV_LIBRARY_TABLE(TGioApi, Gio, "libgio-2.0.so.0", ZV_GIO_FUNCTIONS)
} // namespace

// Null when GIO could not be loaded; CancelConnection and DiagnoseConnection both accept that
// null.
GCancellable* NewConnectionCancellable() {
  const TGioApi* gio = Gio();
  return gio ? gio->g_cancellable_new() : nullptr;
}

void CancelConnection(GCancellable* cancel) {
  if (const TGioApi* gio = Gio(); gio && cancel)
    gio->g_cancellable_cancel(cancel);
}

GstElement* MakeNetworkSource(const std::string& url, const TNetworkLimits& limits) {
  GError* err = nullptr;
  // The error is freed whether or not an element was made: only the element's presence decides the
  // result.
  GstElement* reader = gst_element_make_from_uri(GST_URI_SRC, url.c_str(), nullptr, &err);
  if (err)
    g_error_free(err);
  if (!reader)
    return nullptr;
  std::string scheme = zv::StreamScheme(url);
  if (scheme != "http" && scheme != "https")
    return reader;
  // The source's own I/O timeout stays behind the graph's watch, which tells a server that never
  // answers from a stream that stops sending.
  guint timeout = static_cast<guint>(std::max(limits.answerMs, limits.stallMs) / 1000 + 5);
  g_object_set(reader, "timeout", timeout, nullptr);
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* queue = gst_element_factory_make("queue2", nullptr);
  // Without queue2 the empty bin is dropped and the reader is returned alone, with no buffering
  // messages; the reader was not yet added to the bin, so this unref leaves it alive.
  if (!queue) {
    gst_object_unref(bin);
    return reader;
  }
  // Two seconds of the stream, or 512 KiB: the fill level is the prebuffering progress.
  g_object_set(queue, "use-buffering", TRUE, "max-size-bytes", 512u * 1024u, "max-size-time",
               static_cast<guint64>(2 * GST_SECOND), "max-size-buffers", 0u, nullptr);
  gst_bin_add_many(GST_BIN(bin), reader, queue, nullptr);
  gst_element_link(reader, queue);
  // The bin's only output is a ghost of the queue's src pad; the local pad reference is dropped
  // once the ghost pad holds the pad.
  GstPad* src = gst_element_get_static_pad(queue, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
  gst_object_unref(src);
  // A plain pointer with no reference of its own: the bin owns the reader, and NetworkReader reads
  // this key to reach it.
  g_object_set_data(G_OBJECT(bin), "zv-reader", reader);
  return bin;
}

GstElement* NetworkReader(GstElement* source) {
  auto* reader = source ? static_cast<GstElement*>(g_object_get_data(G_OBJECT(source), "zv-reader")) : nullptr;
  // A bare source carries no such key and is its own reader.
  return reader ? reader : source;
}

void ShareHttpSession(GstMessage* message) {
  static std::mutex lock;
  static GstContext* shared = nullptr; // kept for the life of the process
  const char* type = nullptr;
  // The first session context seen on the bus is kept with a reference of its own and never
  // replaced; the reference the parse gave is released in every case.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_HAVE_CONTEXT) {
    GstContext* context = nullptr;
    gst_message_parse_have_context(message, &context);
    if (context && std::strcmp(gst_context_get_context_type(context), "gst.soup.session") == 0) {
      std::lock_guard<std::mutex> guard(lock);
      if (!shared)
        shared = gst_context_ref(context);
    }
    if (context)
      gst_context_unref(context);
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_NEED_CONTEXT && gst_message_parse_context_type(message, &type) &&
             std::strcmp(type, "gst.soup.session") == 0 && GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
    // A later source that asks gets the kept session; before one is kept, the request gets no
    // answer here.
    std::lock_guard<std::mutex> guard(lock);
    if (shared)
      gst_element_set_context(GST_ELEMENT(GST_MESSAGE_SRC(message)), shared);
  }
}

HRESULT NetworkErrorResult(const GError* error, const char* debug) {
  if (!error)
    return 0;
  // The HTTP source names a refused request's status in its details: "Not Found (404), URL: ...".
  if (debug) {
    // Walks back from the mark to the nearest '(' so that atoi reads the number: "Not Found (404),
    // URL: x" gives 404. With no '(' before the mark, atoi reads from the start of the text, and
    // any status outside 300 to 599 falls through to the error's domain.
    const char* mark = std::strstr(debug, "), URL:");
    if (mark) {
      const char* open = mark;
      while (open > debug && open[-1] != '(')
        --open;
      int status = std::atoi(open);
      if (status >= 300 && status < 400)
        return ZV_E_REDIRECT_FAILED;
      if (status >= 400 && status < 600)
        return HttpStatusResult(status);
    }
  }
  // Without a usable status in the details, a not-found resource error still counts as 404.
  if (error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_NOT_FOUND)
    return HttpStatusResult(404);
  return 0;
}

HRESULT DiagnoseConnection(const std::string& url, int timeoutMs, GCancellable* cancel) {
  const TGioApi* gio = Gio();
  if (!gio)
    return ZV_E_NO_ANSWER;
  GSocketClient* client = gio->g_socket_client_new();
  // Whole seconds, rounded up and at least one: 2500 ms gives 3 s, and 0 or a negative value gives
  // 1.
  gio->g_socket_client_set_timeout(client, static_cast<guint>(std::max(1, (timeoutMs + 999) / 1000)));
  // The default port, used when the address names none itself.
  guint16 port = zv::StreamScheme(url) == "https" ? 443 : 80;
  GError* err = nullptr;
  GSocketConnection* connection = gio->g_socket_client_connect_to_uri(client, url.c_str(), port, cancel, &err);
  // A connection that succeeds means something answers there, but not in HTTP, so it is closed at
  // once and the result stays ZV_E_NOT_HTTP.
  HRESULT hr = ZV_E_NOT_HTTP;
  if (connection) {
    // A socket connection is a GIO stream.
    gio->g_io_stream_close(reinterpret_cast<GIOStream*>(connection), nullptr, nullptr);
    g_object_unref(connection);
  } else if (err && g_error_matches(err, gio->g_io_error_quark(), G_IO_ERROR_CONNECTION_REFUSED)) {
    hr = ZV_E_CONNECTION_REFUSED;
  } else if (err && err->domain == gio->g_resolver_error_quark()) {
    hr = ZV_E_HOST_NOT_FOUND;
  } else {
    // Any other failure, a cancel or a timeout included, counts as no answer.
    hr = ZV_E_NO_ANSWER;
  }
  if (err)
    g_error_free(err);
  g_object_unref(client);
  return hr;
}

} // namespace eng
