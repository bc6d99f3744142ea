/*
 * Checks two things about the application object. An exception thrown from a handler run by the
 * event loop must be logged while the loop keeps running. IsWebAddress must accept the http and
 * https addresses listed, whatever their case, and refuse the rest.
 */
#include "app/application.h"
#include "app/core_parts.h"
#include "core/session_log.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

using namespace zv;

TEST(Application, AnExceptionReachingTheLoopIsLoggedAndTheLoopGoesOn) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("ZV.log"), "");
  TSessionLog::Options o;
  o.path = dir.file("ZV.log");
  SessionLog().Start(std::move(o));
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  TApplication app(argc, argv);
  bool after = false;
  // The 0 ms timer throws first. The 10 ms one runs only if the loop survived, and its exit code 7
  // proves exec returned through it.
  QTimer::singleShot(0, [] { throw std::runtime_error("broken handler"); });
  QTimer::singleShot(10, [&after] {
    after = true;
    QCoreApplication::exit(7);
  });
  EXPECT_EQ(app.exec(), 7);
  EXPECT_TRUE(after);
  // Ending the log first means the file is complete before it is searched.
  SessionLog().End();
  EXPECT_NE(zvtest::ReadFile(dir.file("ZV.log")).find("!Exception: broken handler"), std::string::npos);
}

TEST(Application, OnlyWebAddressesLeaveTheProgramFromASkinsLink) {
  for (auto [url, web] : {std::pair{"https://zelvar.org/", true},
                          {"http://example.com/a?b=c", true},
                          {"HTTPS://EXAMPLE.COM", true},
                          {"file:///etc/passwd", false},
                          {"/usr/bin/xterm", false},
                          {"javascript:alert(1)", false},
                          {"http://", false},
                          {"", false},
                          {"ftp://example.com/", false},
                          {"smb://host/share", false}})
    EXPECT_EQ(IsWebAddress(url), web) << url;
}
