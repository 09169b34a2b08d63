// What the password workers' WM_PASSWORD_WORKER (client/shell/window_messages.h)
// says in its wParam. The workers never touch the window otherwise.
#pragma once

// wParam of WM_PASSWORD_WORKER.
enum PasswordWorkerEvent : int {
  // The password (and hint) are on the drive; the chip reset follows.
  kPasswordSetResetting = 1,
  // The password is gone from the drive; the chip reset follows.
  kPasswordRemovedResetting = 2,
  // The drive refused the new password; nothing changed.
  kPasswordSetRefused = 3,
  // The drive refused to drop its password; nothing changed.
  kPasswordRemoveRefused = 4,
  // The worker is done (after its chip reset).
  kPasswordSetEnded = 5,
  kPasswordRemoveEnded = 6,
};
