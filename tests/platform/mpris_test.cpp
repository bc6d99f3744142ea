// The player on a session bus of the test's own, driven and read by playerctl.
#include "commands/command_codes.h"
#include "platform/mpris.h"
#include "qt_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>

using namespace zv;
using namespace std::chrono_literals;

namespace {
// dbus-daemon with a session bus of its own, stopped with the object.
struct SessionBus {
  // The daemon runs without forking, so QProcess owns the bus process itself and terminate in the
  // destructor stops the bus.
  QProcess daemon;
  QString address;
  SessionBus() {
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000))
      return;
    // --print-address=1 writes the bus address to stdout followed by a newline; it is read in
    // pieces for up to about 5 s (50 waits of 100 ms) until the newline appears.
    for (int i = 0; i < 50 && !address.contains('\n'); ++i)
      if (daemon.waitForReadyRead(100))
        address += QString::fromUtf8(daemon.readAllStandardOutput());
    // Trimming drops the newline; if the daemon did not start or printed nothing, address stays
    // empty, which each test checks before use.
    address = address.trimmed();
  }
  ~SessionBus() {
    daemon.terminate();
    daemon.waitForFinished(3000);
  }
  // playerctl's answer, while this process keeps answering the bus.
  std::string Playerctl(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // playerctl is pointed at this private bus through DBUS_SESSION_BUS_ADDRESS, and at the player
    // named zelvar through -p.
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    p.setProcessEnvironment(env);
    p.start("playerctl", QStringList{"-p", "zelvar"} + args);
    // The loop is pumped instead of calling waitForFinished, because a blocking wait would stop
    // this process from answering playerctl's calls, and both sides would stall until the 10 s
    // limit.
    zvtest::PumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10s);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
  }
};
} // namespace

TEST(Mpris, PlayerctlDrivesAndReadsThePlayer) {
  SessionBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  // A named connection to the test bus; the same name is used to disconnect it at the end.
  QDBusConnection connection = QDBusConnection::connectToBus(bus.address, "zv-mpris-test");
  ASSERT_TRUE(connection.isConnected());
  std::vector<int> commands;
  std::string status = "Playing";
  // Positions are in 100 ns units: 12 × 10,000,000 is 12 s, which playerctl shows as about 12.0.
  int64_t position = 12 * 10'000'000LL, seekedTo = -1;
  TMprisHost host;
  host.appCommand = [&](int c) { commands.push_back(c); };
  host.status = [&] { return status; };
  host.position = [&] { return position; };
  // 100 s in 100 ns units; MPRIS reports length in microseconds, so playerctl reads 100,000,000.
  host.duration = [] { return int64_t{100} * 10'000'000; };
  host.seekTo = [&](int64_t p) { seekedTo = p; };
  host.file = [] { return std::string("/media/Film.mkv"); };
  host.title = [] { return std::string("Film Title"); };
  host.volume = [] { return 0.85; };
  {
    // Scoped so that the player is destroyed before the connection is dropped at the end of the
    // test.
    TMpris mpris(host, connection, "org.mpris.MediaPlayer2.zelvar");
    ASSERT_TRUE(mpris.Registered());
    EXPECT_EQ(bus.Playerctl({"status"}), "Playing");
    EXPECT_EQ(bus.Playerctl({"metadata", "title"}), "Film Title");
    EXPECT_EQ(bus.Playerctl({"metadata", "mpris:length"}), "100000000") << "microseconds";
    EXPECT_NEAR(std::stod(bus.Playerctl({"position"})), 12.0, 0.5);
    EXPECT_EQ(bus.Playerctl({"volume"}), "0.850000");
    // Each playerctl call runs to completion before the next one starts, so the commands are
    // recorded in this order.
    bus.Playerctl({"pause"});
    bus.Playerctl({"play"});
    bus.Playerctl({"play-pause"});
    bus.Playerctl({"stop"});
    bus.Playerctl({"next"});
    bus.Playerctl({"previous"});
    EXPECT_EQ(commands, (std::vector<int>{appPause, appPlay, appPlayPause, appPause, appNextTrack, appPreviousTrack}))
        << "as the multimedia keys: stop pauses";
    // An absolute position of 30 s arrives at the host as 30 × 10,000,000.
    bus.Playerctl({"position", "30"});
    EXPECT_EQ(seekedTo, 30 * 10'000'000LL);
    // "5-" seeks 5 s back from the host's reported 12 s, giving 7 s; seekTo does not move the
    // host's position, so the base is still 12.
    bus.Playerctl({"position", "5-"});
    EXPECT_EQ(seekedTo, 7 * 10'000'000LL);
    status = "Paused";
    // The pump lets the player's event loop run after the change before playerctl asks again.
    zvtest::PumpFor(400ms);
    EXPECT_EQ(bus.Playerctl({"status"}), "Paused");
  }
  // Releases the named connection from Qt's registry of connections.
  QDBusConnection::disconnectFromBus("zv-mpris-test");
}

// Calls made as anyone on the bus could make them: wrong arguments, values no player takes, a
// position for a track that is no longer playing, addresses the player does not open.
TEST(Mpris, HostileCallsAreRefusedWithAnErrorAndChangeNothing) {
  SessionBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  // Separate server and client connections make each call cross the bus as a foreign peer's would.
  QDBusConnection server = QDBusConnection::connectToBus(bus.address, "zv-mpris-server");
  QDBusConnection client = QDBusConnection::connectToBus(bus.address, "zv-mpris-client");
  ASSERT_TRUE(server.isConnected() && client.isConnected());
  zvtest::TempDir dir;
  const std::string film = dir.file("film.mkv");
  zvtest::WriteFile(film, "x");
  int64_t seekedTo = -1;
  double volume = -1;
  std::string opened;
  TMprisHost host;
  // The host sits at 50 s of a 100 s track; this is the base for the Seek cases.
  host.position = [] { return int64_t{50} * 10'000'000; };
  host.duration = [] { return int64_t{100} * 10'000'000; };
  host.seekTo = [&](int64_t p) { seekedTo = p; };
  host.file = [] { return std::string("/media/Film.mkv"); };
  host.setVolume = [&](double v) { volume = v; };
  host.openUri = [&](const std::string& uri) { opened = uri; };
  TMpris mpris(host, server, "org.mpris.MediaPlayer2.zelvar");
  ASSERT_TRUE(mpris.Registered());
  zvtest::PumpFor(300ms); // the first track number is given out
  const QString path = "/org/mpris/MediaPlayer2", player = "org.mpris.MediaPlayer2.Player";
  // playerctl prints the object path in quotes.
  const QString track = QString::fromStdString(bus.Playerctl({"metadata", "mpris:trackid"})).remove('\'');
  // The current track id is needed because SetPosition moves the host only for the current track;
  // the other-track case expects no seek.
  ASSERT_TRUE(track.startsWith("/org/zelvar/track/")) << track.toStdString();
  // Wraps a value as a D-Bus variant, the type Properties.Set expects; it is used for Rate and
  // Speed as well as Volume.
  const auto volumeOf = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
  const qlonglong kHuge = 922337203685477581LL;
  // Each case names the call and what it must leave behind: the error name, and the values that
  // seekTo, setVolume and openUri received, where -1 and an empty string mean no call.
  const struct TCase {
    const char* name;
    QString iface, member;
    QVariantList args;
    const char* error; // the D-Bus error's name, empty for a plain answer
    int64_t seekedTo;  // -1: no seek
    double volume;     // -1: not set
    std::string opened;
  } cases[] = {
      {"seek far forward", player, "Seek", {kHuge}, "", -1, -1, ""},
      {"seek far back", player, "Seek", {-kHuge}, "", 0, -1, ""},
      {"seek as text", player, "Seek", {QString("10")}, "org.freedesktop.DBus.Error.InvalidArgs", -1, -1, ""},
      {"position of another track", player, "SetPosition",
       QVariantList{QVariant::fromValue(QDBusObjectPath("/org/zelvar/track/999")), qlonglong{1'000'000}}, "", -1, -1,
       ""},
      {"position before the start", player, "SetPosition",
       QVariantList{QVariant::fromValue(QDBusObjectPath(track)), std::numeric_limits<qlonglong>::min()}, "", -1, -1,
       ""},
      {"position", player, "SetPosition",
       QVariantList{QVariant::fromValue(QDBusObjectPath(track)), qlonglong{1'000'000}}, "", 10'000'000, -1, ""},
      {"volume NaN",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Volume"), volumeOf(std::nan(""))},
       "org.freedesktop.DBus.Error.InvalidArgs",
       -1,
       -1,
       ""},
      {"volume as text",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Volume"), volumeOf(QString("0.5"))},
       "org.freedesktop.DBus.Error.InvalidArgs",
       -1,
       -1,
       ""},
      {"volume without a variant",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Volume"), 0.5},
       "org.freedesktop.DBus.Error.InvalidArgs",
       -1,
       -1,
       ""},
      {"volume",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Volume"), volumeOf(0.25)},
       "",
       -1,
       0.25,
       ""},
      {"rate",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Rate"), volumeOf(-1.0)},
       "org.freedesktop.DBus.Error.PropertyReadOnly",
       -1,
       -1,
       ""},
      {"no such property",
       "org.freedesktop.DBus.Properties",
       "Set",
       {player, QString("Speed"), volumeOf(1.0)},
       "org.freedesktop.DBus.Error.UnknownProperty",
       -1,
       -1,
       ""},
      {"unknown scheme",
       player,
       "OpenUri",
       {QString("javascript:alert(1)")},
       "org.freedesktop.DBus.Error.InvalidArgs",
       -1,
       -1,
       ""},
      {"missing file",
       player,
       "OpenUri",
       {QString::fromStdString("file://" + dir.file("none.mkv"))},
       "org.freedesktop.DBus.Error.InvalidArgs",
       -1,
       -1,
       ""},
      {"no address", player, "OpenUri", {QString("film.mkv")}, "org.freedesktop.DBus.Error.InvalidArgs", -1, -1, ""},
      {"a file", player, "OpenUri", {QString::fromStdString("file://" + film)}, "", -1, -1, "file://" + film},
      {"a stream", player, "OpenUri", {QString("http://radio.example/live")}, "", -1, -1, "http://radio.example/live"},
  };
  // Traced: SetPosition with 1,000,000 µs on the current track reaches the host as 10,000,000 (µs
  // × 10). A huge backward Seek from 50 s lands at 0. A huge forward Seek past the 100 s end seeks
  // nothing.
  for (const TCase& c : cases) {
    // Reset before every case, so a value left by an earlier case cannot satisfy a later case's
    // check.
    seekedTo = -1;
    volume = -1;
    opened.clear();
    QDBusMessage call = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.zelvar", path, c.iface, c.member);
    call.setArguments(c.args);
    // The call is made asynchronously and the loop pumped, because the server side answering it
    // runs on this same thread's event loop.
    QDBusPendingCall pending = client.asyncCall(call);
    ASSERT_TRUE(zvtest::PumpUntil([&] { return pending.isFinished(); }, 5s)) << c.name;
    // A reply without an error maps to an empty name, which matches the empty error of the
    // accepted cases.
    EXPECT_EQ(pending.isError() ? pending.error().name().toStdString() : std::string(), c.error) << c.name;
    EXPECT_EQ(seekedTo, c.seekedTo) << c.name;
    // -1 and 0.25 are both exact in binary, so comparing the doubles with == is meaningful.
    EXPECT_EQ(volume, c.volume) << c.name;
    EXPECT_EQ(opened, c.opened) << c.name;
  }
  // Both named connections are released before the bus daemon is stopped by SessionBus's
  // destructor.
  QDBusConnection::disconnectFromBus("zv-mpris-client");
  QDBusConnection::disconnectFromBus("zv-mpris-server");
}
