#include "app/application.h"
#include "app/core.h"
#include "app/deferred_engine.h"
#include "app/info_report.h"
#include "core/app_paths.h"
#include "core/cmd_params.h"
#include "core/session_log.h"
#include "platform/display.h"
#include "platform/unix_signals.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zv {

namespace {
constexpr int kEngineWarmUpDelayMs = 500;

// Once the program has written all it keeps (preferences, lists, the log), the rest of an ordinary
// exit only tears down the toolkit and the libraries and frees memory the system takes back at
// once: a tenth of a start that shows the window and leaves. That is skipped, except where the
// teardown still does something: the sanitizer builds check for leaks at exit, and the toolkit
// hands a clipboard the program owns over to the desktop's clipboard manager.
bool TeardownNeeded() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard->ownsClipboard() || clipboard->ownsSelection();
#endif
}
} // namespace

int RunApplication(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (int rc = 0; AnswerWithoutStarting(args, rc))
    return rc;

  ChooseQtPlatform();
  // The engine module loads and GStreamer starts beside the window when the command line has
  // something to open; a start with nothing to open shows its window first and starts them a little
  // later, while the user chooses.
  TEngineWarmUp engine;
  if (args.size() > 1)
    engine.Start();
  TApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  // Every face the system has is listed beside the start (fontconfig's caches read, 5 ms): the
  // window's first text would wait for that on this thread. Joined before the toolkit goes.
  std::jthread fonts([] { QFontDatabase::families(); });

  TSessionLog::Options logOptions;
  logOptions.path = ExeDir() + "ZV.log";
  logOptions.machine = [] { return GatherMachineFacts(QtScreenFacts()); };
  SessionLog().Start(std::move(logOptions));

  int rc = 0;
  {
    // Watched from the first moment: a signal that comes while the program starts (its socket may
    // already tell later starts that it runs) ends it through the orderly exit once the loop runs.
    TCore* target = nullptr;
    TUnixSignalWatcher signalWatcher([&target](int sig) {
      Log("Core: signal " + std::to_string(sig));
      if (target)
        target->RequestExit();
    });
    TCore core(args);
    target = &core;
    if (core.Create() == TCore::TStart::Run) {
      core.CreateMainWindow();
      if (!core.CheckInfoSwitch()) {
        core.ShowGUI();
        Log("=== Application has been shown");
        core.LoadModules();
        if (!core.ExitRequested())
          core.ProcessCmdLine(args);
        Log("=== Application is responsible");
        QTimer::singleShot(kEngineWarmUpDelayMs, &core, [&engine, &core] {
          if (!core.ExitRequested())
            engine.Start();
        });
        if (const char* quit = std::getenv("ZELVAR_QUIT_AFTER_START"); quit && *quit)
          QTimer::singleShot(0, &core, [&core] { core.RequestExit(); });
        // An exit asked for during the start-up was seen by no loop yet: leave at once.
        if (!core.ExitRequested())
          rc = app.exec();
        core.Proxy().SetActive(false);
        core.HideGUI();
        core.FreeModules();
      }
    } else {
      rc = core.ExitCode();
    }
  }
  SessionLog().End();
  if (!TeardownNeeded()) {
    engine.Wait(); // GStreamer may be writing its plug-in registry
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}

} // namespace zv
