#pragma once

// An X server of the test process's own: Xvfb picks a free display itself and tells its number,
// so tests running side by side never share or race for one. DISPLAY and QT_QPA_PLATFORM are set
// for the process; false, with the reason on standard error, when the server did not start.
#include <QApplication>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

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

// The main of a test binary whose tests need an X server and nothing more (no window manager): the
// server is started for the process and stopped when the tests are done.
inline int RunTestsOnXvfb(int argc, char** argv, const QString& screen) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests))
    return RUN_ALL_TESTS();
  QProcess xvfb;
  if (!StartXvfb(xvfb, screen))
    return 1;
  int rc;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  xvfb.terminate();
  xvfb.waitForFinished(3000);
  return rc;
}

} // namespace zvtest
