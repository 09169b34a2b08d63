// ORLUSSD: the client's entry point. One client per session; the window runs
// modally on this thread, the UI thread.
#include <cstdio>

#include "client/presentation/accessible_names.h"
#include "client/presentation/language_choice.h"
#include "client/resources/fonts/font_registration.h"
#include "client/resources/skin/skin_archive.h"
#include "client/shell/main_window.h"
#include "client/shell/single_client.h"
#include "platform/message_loop.h"
#include "toolkit/fonts.h"
#include "toolkit/ui.h"

int main() {
  presentation::ChooseLanguageFile();
  // Before any thread starts: a second start's request to come forward, and
  // the end of the session, are taken by a thread of their own.
  shell::PrepareForSessionSignals();

  std::string refusal;
  auto instance = shell::SingleClient::Acquire(&refusal);
  if (!instance && !refusal.empty()) {
    // Someone else's lock file: neither start nor signal the pid it names.
    std::fprintf(stderr, "ORLUSSD: cannot make sure that only one client runs: %s\n",
                 refusal.c_str());
    return 1;
  }
  if (!instance) {
    // Another client runs in this session: bring it forward and leave it as it is.
    shell::AskRunningClientToShow();
    return 0;
  }

  if (!ui::CPaintManagerUI::SetResourceZip(SkinZipData(), SkinZipSize())) {
    std::fprintf(stderr, "ORLUSSD: the built-in skin archive cannot be read.\n");
    return 0;
  }
  // The loop first: the warning of a font that cannot be registered is a
  // window, and a window needs this thread's loop.
  platform::MessageLoop loop;
  RegisterFontsOrWarn(BundledFonts());

  presentation::InstallAccessibleNames();
  int exitCode = 0;
  {
    auto* window = new CMainWnd();
    const platform::HWND hwnd =
        window->Create(0, CMainWnd::Text("AppName_pwd"), 0x96C80000, 0, 0, 0, 900, 600);
    if (hwnd != 0) {
      window->CenterWindow();
      window->SetIcon(116);
      window->SetIcon(115);
      instance->ListenForSignals(hwnd);
      window->ShowModal();
      // A quit asked for while the window ran (the refusal of more than two
      // drives) ends the program with its code; the window then goes too.
      exitCode = loop.PendingQuit().value_or(0);
      if (platform::IsWindow(hwnd)) platform::SendMessage(hwnd, platform::WM_CLOSE, 0, 0);
    } else {
      delete window;
    }
  }
  toolkit::RemovePrivateFonts();
  return exitCode;
}
