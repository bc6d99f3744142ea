#pragma once

// An X server of the test process's own: Xvfb picks a free display itself and tells its number,
// so tests running side by side never share or race for one. DISPLAY and QT_QPA_PLATFORM are set
// for the process; false, with the reason on standard error, when the server did not start.
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdio>

namespace zvtest {

inline bool StartXvfb(QProcess& xvfb, const QString& screen) {
  // -noreset: by default the server starts over when its last client leaves, and a connection
  // made while it does so fails; the probe below is such a last client.
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
  if (!xvfb.waitForStarted(5000)) {
    std::fprintf(stderr, "Xvfb is not installed\n");
    return false;
  }
  QString number;
  for (int i = 0; i < 100 && !number.endsWith('\n'); ++i)
    if (xvfb.waitForReadyRead(100))
      number += QString::fromUtf8(xvfb.readAllStandardOutput());
  const QString display = ":" + number.trimmed();
  if (number.trimmed().isEmpty()) {
    std::fprintf(stderr, "Xvfb did not say which display it took\n");
    return false;
  }
  qputenv("DISPLAY", display.toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  for (int i = 0; i < 100; ++i) {
    QProcess probe;
    probe.start("xdpyinfo", {"-display", display});
    if (probe.waitForFinished(2000) && probe.exitCode() == 0)
      return true;
    QThread::msleep(50);
  }
  std::fprintf(stderr, "Xvfb did not start on %s\n", display.toUtf8().constData());
  return false;
}

} // namespace zvtest
