/*
 * Publishes the player on the session bus under the MPRIS interfaces. TMpris registers itself as a
 * virtual object at the MPRIS path and answers each call in handleMessage, reading the player's
 * state through the TMprisHost callbacks, any of which may be absent. A 250 ms timer polls those
 * callbacks, compares the player's properties with the last ones sent, and signals only the ones
 * that changed. Times from the host are in 100 ns units and become microseconds on the bus,
 * divided or multiplied by ten.
 */
#include "platform/mpris.h"

#include "commands/command_codes.h"
#include "core/session_log.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace zv {

namespace {
// These are the object path and interface names that the MPRIS and D-Bus properties standards fix.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Microseconds as 100 ns units, and a sum of two times, held to what 64 bits can count.
int64_t Units(qlonglong us) {
  int64_t out;
  // Saturates instead of wrapping: any value beyond a tenth of the int64 range gives the limit of
  // its sign.
  if (__builtin_mul_overflow(us, int64_t{10}, &out))
    return us < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return out;
}
int64_t Sum(int64_t a, int64_t b) {
  int64_t out;
  // An overflow can only go the way b points, so the sign of b picks the limit.
  if (__builtin_add_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return out;
}

// Why an address given to OpenUri is not opened; empty when it is. Only the schemes the player
// announces, and local files or folders that are there.
QString UriRefusal(const QString& uri, const QStringList& schemes) {
  // Strict parsing rejects malformed input. A plain path such as "/tmp/a.mkv" has no scheme, so it
  // is refused.
  const QUrl url(uri, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty())
    return QStringLiteral("Not an address: ") + uri;
  if (!schemes.contains(url.scheme().toLower()))
    return QStringLiteral("Addresses of this scheme are not opened: ") + url.scheme();
  if (url.isLocalFile()) {
    std::error_code ec;
    const auto status = std::filesystem::status(url.toLocalFile().toStdString(), ec);
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
      return QStringLiteral("No such file: ") + url.toLocalFile();
  }
  return {};
}
} // namespace

TMpris::TMpris(TMprisHost host, QDBusConnection bus, const QString& serviceName)
    : host_(std::move(host)), bus_(std::move(bus)), service_(serviceName) {
  // Each step runs only if the previous one succeeded. A missing bus leaves the object
  // unregistered, the timer stopped, and nothing for the destructor to undo.
  registered_ = bus_.isConnected() && bus_.registerVirtualObject(kPath, this) && bus_.registerService(service_);
  Log(std::string("MPRIS: ") + (registered_ ? "registered as " : "could not register ") + service_.toStdString());
  timer_ = new QTimer(this);
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, [this] { Follow(); });
  if (registered_) {
    // Seeding the last-sent values keeps the first tick from signalling every property.
    last_ = PlayerProperties(false);
    timer_->start();
  }
}

TMpris::~TMpris() {
  if (registered_) {
    bus_.unregisterService(service_);
    bus_.unregisterObject(kPath);
  }
}

QVariantMap TMpris::RootProperties() const {
  return {{"Identity", "Zelvar"},
          {"DesktopEntry", "zelvar"},
          {"CanQuit", true},
          {"CanRaise", true},
          {"CanSetFullscreen", false},
          {"Fullscreen", false},
          {"HasTrackList", false},
          {"SupportedUriSchemes", QStringList{"file", "http", "https", "mms", "rtsp", "rtmp", "udp"}},
          {"SupportedMimeTypes", QStringList{"video/x-msvideo", "video/x-matroska", "video/mp4", "video/mpeg",
                                             "video/quicktime", "video/webm", "video/ogg", "audio/mpeg", "audio/ogg",
                                             "audio/flac", "audio/x-wav", "audio/mp4", "audio/x-ms-wma"}}};
}

QVariantMap TMpris::Metadata() const {
  QVariantMap m;
  const std::string file = host_.file ? host_.file() : std::string();
  if (file.empty())
    return {{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(TrackId()))}};
  m["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(TrackId()));
  const std::string title = host_.title ? host_.title() : std::string();
  m["xesam:title"] = Q(title.empty() ? file : title);
  // A name without "://" is taken as a local path and becomes a file URL; a network address is
  // sent as given.
  m["xesam:url"] = file.find("://") == std::string::npos ? QUrl::fromLocalFile(Q(file)).toString() : Q(file);
  if (const int64_t d = host_.duration ? host_.duration() : 0; d > 0)
    m["mpris:length"] = static_cast<qlonglong>(d / 10);
  // The cover is looked for once per file, not at every look at the player.
  if (file != artFile_) {
    // artFile_ and artUrl_ are changed from this const method and act as a cache keyed by the
    // file.
    artFile_ = file;
    artUrl_ = host_.artUrl ? host_.artUrl() : std::string();
  }
  if (!artUrl_.empty())
    m["mpris:artUrl"] = Q(artUrl_);
  return m;
}

QVariantMap TMpris::PlayerProperties(bool withPosition) const {
  // Seeking is offered only while a file is open.
  const bool open = host_.file && !host_.file().empty();
  QVariantMap m{{"PlaybackStatus", Q(host_.status ? host_.status() : std::string("Stopped"))},
                {"LoopStatus", "None"},
                {"Rate", 1.0},
                {"Shuffle", false},
                {"Metadata", Metadata()},
                {"Volume", host_.volume ? host_.volume() : 1.0},
                {"MinimumRate", 1.0},
                {"MaximumRate", 1.0},
                {"CanGoNext", true},
                {"CanGoPrevious", true},
                {"CanPlay", true},
                {"CanPause", true},
                {"CanSeek", open},
                {"CanControl", true}};
  // Follow leaves the position out, since it changes on every tick and comparing it would send a
  // signal each time.
  if (withPosition)
    m["Position"] = static_cast<qlonglong>((host_.position ? host_.position() : 0) / 10);
  return m;
}

void TMpris::Follow() {
  // A new file gets a new track number, so the track id changes and SetPosition calls aimed at the
  // old file no longer match.
  if (const std::string file = host_.file ? host_.file() : std::string(); file != lastFile_) {
    lastFile_ = file;
    ++track_;
  }
  QVariantMap now = PlayerProperties(false);
  QVariantMap changed;
  // Only entries that differ from the last sent values go into the signal. The nested Metadata map
  // is compared as a whole, so any change inside it resends all of it.
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (last_.value(it.key()) != it.value())
      changed[it.key()] = it.value();
  last_ = now;
  if (changed.isEmpty())
    return;
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kProps, QStringLiteral("PropertiesChanged"));
  // PropertiesChanged takes the interface, the changed values, and an empty list of invalidated
  // names.
  signal << kPlayer << changed << QStringList();
  bus_.send(signal);
}

QString TMpris::TrackId() const {
  const std::string file = host_.file ? host_.file() : std::string();
  // The number follows track_, so each change of file gives a different path.
  return file.empty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                      : QStringLiteral("/org/zelvar/track/%1").arg(track_);
}

// Every argument of a call from the bus is checked before anything is done with it: a call with
// the wrong arguments, or a value no player could take, is answered with an error and changes
// nothing; a stale call (a position for a track no longer playing) is ignored.
bool TMpris::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // Returning true means the message was answered here; false means it was not handled.
  const QString iface = message.interface(), member = message.member();
  const QList<QVariant> args = message.arguments();
  const auto reply = [&](const QList<QVariant>& out = {}) {
    connection.send(message.createReply(out));
    return true;
  };
  const auto error = [&](QDBusError::ErrorType type, const QString& text) {
    connection.send(message.createErrorReply(type, text));
    return true;
  };
  // When the signature differs, this sends an InvalidArgs error and yields true, so callers return
  // at once. It yields false when the signature matches.
  const auto wrongArguments = [&](const char* signature) {
    return message.signature() != QLatin1String(signature)
               ? error(QDBusError::InvalidArgs, member + QStringLiteral(" takes (") + signature + ")")
               : false;
  };
  if (iface == kProps) {
    if (member != "Get" && member != "GetAll" && member != "Set")
      return false;
    // Get takes (interface, name), GetAll takes (interface), and Set takes (interface, name,
    // variant).
    if (wrongArguments(member == "Get" ? "ss" : member == "GetAll" ? "s" : "ssv"))
      return true;
    const QString target = args.value(0).toString();
    // An unknown interface gives an empty map: GetAll answers with it, and Get and Set answer
    // UnknownProperty.
    const QVariantMap props = target == kRoot     ? RootProperties()
                              : target == kPlayer ? PlayerProperties()
                                                  : QVariantMap();
    if (member == "GetAll")
      return reply({props});
    const QString name = args.value(1).toString();
    if (!props.contains(name))
      return error(QDBusError::UnknownProperty, "No such property " + name);
    if (member == "Get")
      return reply({QVariant::fromValue(QDBusVariant(props.value(name)))});
    // Volume on the player interface is the only property that can be set.
    if (target != kPlayer || name != "Volume")
      return error(QDBusError::PropertyReadOnly, name + " cannot be set");
    const QVariant value = args.value(2).value<QDBusVariant>().variant();
    // The value must be a double, so an integer 1 is refused. A finite value out of range is
    // clamped, so 1.5 sets 1.0.
    if (value.metaType().id() != QMetaType::Double || !std::isfinite(value.toDouble()))
      return error(QDBusError::InvalidArgs, QStringLiteral("Volume is a finite number"));
    if (host_.setVolume)
      host_.setVolume(std::clamp(value.toDouble(), 0.0, 1.0));
    return reply();
  }
  const auto app = [&](int command) {
    if (host_.appCommand)
      host_.appCommand(command);
    return reply();
  };
  // A call with no interface name is matched against the methods of both interfaces.
  if (iface == kRoot || iface.isEmpty()) {
    if (member == "Raise") {
      if (host_.raise)
        host_.raise();
      return reply();
    }
    if (member == "Quit") {
      if (host_.quit)
        QTimer::singleShot(0, this, [this] { host_.quit(); });
      return reply();
    }
  }
  if (iface == kPlayer || iface.isEmpty()) {
    // The desktop's controls act as the multimedia keys do: Stop pauses.
    if (member == "Play")
      return app(appPlay);
    if (member == "Pause" || member == "Stop")
      return app(appPause);
    if (member == "PlayPause")
      return app(appPlayPause);
    if (member == "Next")
      return app(appNextTrack);
    if (member == "Previous")
      return app(appPreviousTrack);
    const int64_t duration = host_.duration ? host_.duration() : 0;
    if (member == "Seek") {
      if (wrongArguments("x"))
        return true;
      // Before the start goes to the start; past the end does nothing.
      const int64_t target = Sum(host_.position ? host_.position() : 0, Units(args.value(0).toLongLong()));
      // With no known duration, any forward target is passed on.
      if (host_.seekTo && (duration <= 0 || target <= duration))
        host_.seekTo(std::max<int64_t>(target, 0));
      return reply();
    }
    if (member == "SetPosition") {
      if (wrongArguments("ox"))
        return true;
      const qlonglong us = args.value(1).toLongLong();
      const int64_t target = Units(us);
      // The track id must match the current one and the position must not be negative. Otherwise
      // the call is answered and ignored.
      if (host_.seekTo && args.value(0).value<QDBusObjectPath>().path() == TrackId() && us >= 0 &&
          (duration <= 0 || target <= duration))
        host_.seekTo(target);
      return reply();
    }
    if (member == "OpenUri") {
      if (wrongArguments("s"))
        return true;
      const QString uri = args.value(0).toString();
      // The URI is checked against the same schemes RootProperties announces, so what is offered
      // and what is accepted stay the same.
      if (const QString why = UriRefusal(uri, RootProperties().value("SupportedUriSchemes").toStringList());
          !why.isEmpty()) {
        Log("MPRIS: OpenUri refused: " + why.toStdString());
        return error(QDBusError::InvalidArgs, why);
      }
      if (host_.openUri)
        host_.openUri(uri.toStdString());
      return reply();
    }
  }
  return false;
}

QString TMpris::introspect(const QString&) const {
  // The XML is the same whatever path is asked for.
  return QStringLiteral(
      "<interface name=\"org.mpris.MediaPlayer2\">"
      "<method name=\"Raise\"/><method name=\"Quit\"/>"
      "<property name=\"CanQuit\" type=\"b\" access=\"read\"/><property name=\"CanRaise\" type=\"b\" access=\"read\"/>"
      "<property name=\"Fullscreen\" type=\"b\" access=\"read\"/>"
      "<property name=\"CanSetFullscreen\" type=\"b\" access=\"read\"/>"
      "<property name=\"HasTrackList\" type=\"b\" access=\"read\"/>"
      "<property name=\"Identity\" type=\"s\" access=\"read\"/>"
      "<property name=\"DesktopEntry\" type=\"s\" access=\"read\"/>"
      "<property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>"
      "<property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>"
      "</interface>"
      "<interface name=\"org.mpris.MediaPlayer2.Player\">"
      "<method name=\"Next\"/><method name=\"Previous\"/><method name=\"Pause\"/><method name=\"PlayPause\"/>"
      "<method name=\"Stop\"/><method name=\"Play\"/>"
      "<method name=\"Seek\"><arg direction=\"in\" type=\"x\" name=\"Offset\"/></method>"
      "<method name=\"SetPosition\"><arg direction=\"in\" type=\"o\" name=\"TrackId\"/>"
      "<arg direction=\"in\" type=\"x\" name=\"Position\"/></method>"
      "<method name=\"OpenUri\"><arg direction=\"in\" type=\"s\" name=\"Uri\"/></method>"
      "<signal name=\"Seeked\"><arg type=\"x\" name=\"Position\"/></signal>"
      "<property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>"
      "<property name=\"LoopStatus\" type=\"s\" access=\"read\"/>"
      "<property name=\"Rate\" type=\"d\" access=\"read\"/><property name=\"Shuffle\" type=\"b\" access=\"read\"/>"
      "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>"
      "<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>"
      "<property name=\"Position\" type=\"x\" access=\"read\"/>"
      "<property name=\"MinimumRate\" type=\"d\" access=\"read\"/>"
      "<property name=\"MaximumRate\" type=\"d\" access=\"read\"/>"
      "<property name=\"CanGoNext\" type=\"b\" access=\"read\"/>"
      "<property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>"
      "<property name=\"CanPlay\" type=\"b\" access=\"read\"/><property name=\"CanPause\" type=\"b\" access=\"read\"/>"
      "<property name=\"CanSeek\" type=\"b\" access=\"read\"/>"
      "<property name=\"CanControl\" type=\"b\" access=\"read\"/>"
      "</interface>");
}

} // namespace zv
