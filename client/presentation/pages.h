// The pages of the client's window: the children of "TabMain" in the main
// layout, by index.
#pragma once

enum Page : int {
  PAGE_DISCONNECTED = 0,
  PAGE_HOME = 1,
  PAGE_SECURITY_ON = 2,
  PAGE_FP_MANAGE = 3,
  PAGE_WARNING = 4,
  PAGE_UNLOCK_PWD = 5,
  PAGE_FORGOT = 6,
  PAGE_CHECK_PWD = 7,
  PAGE_ABOUT = 8,
  PAGE_WARRANTY = 9,
  PAGE_VERSION = 10,
  PAGE_WAIT = 11,
  PAGE_MORE_INFO = 12,
  PAGE_SECURITY_OFF = 13,
  PAGE_FP_SETUP = 14,
  PAGE_FP_ENROL = 15,
  PAGE_FP_FAILED = 16,
  PAGE_FP_FAQ = 17,
  PAGE_UNLOCK_FP = 18,
  PAGE_FP_ADDED = 19,
  PAGE_SET_PWD = 20,
  PAGE_CHANGE_PWD = 21,
  PAGE_REMOVE_PWD = 22,
};
inline constexpr int kPageCount = 23;
