// Every buffer that held a password is wiped before it is freed: this test
// program replaces the global allocation functions and looks into each block
// as it is freed, while a user types passwords into the window's edits, the
// pages change, a password is set and the drive is unlocked.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "client/testing/security_fixture.h"

namespace {

// What the freed blocks are searched for. The lock keeps a worker's search
// and the test's change of the password apart (it allocates nothing).
std::mutex g_lock;
char g_narrow[32];
char16_t g_wide[32];
std::atomic<bool> g_searching{false};
std::atomic<int> g_found{0};

bool Holds(const void* block, std::size_t size, const void* needle, std::size_t length) {
  return length > 0 && memmem(block, size, needle, length) != nullptr;
}

void Inspect(void* block) {
  if (!block || !g_searching.load()) return;
  std::lock_guard<std::mutex> hold(g_lock);
  const std::size_t size = malloc_usable_size(block);
  if (Holds(block, size, g_narrow, std::strlen(g_narrow)) ||
      Holds(block, size, g_wide, std::char_traits<char16_t>::length(g_wide) * 2)) {
    g_found.fetch_add(1);
  }
}

void* Allocate(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

}  // namespace

// Plain malloc and free underneath, so that every block can be looked into.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete[](void* block) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Inspect(block);
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Inspect(block);
  std::free(block);
}

namespace security::testing {
namespace {

class PasswordWipeTest : public SecurityFlowTest {
 protected:
  // Searches freed blocks for all of `password` but its last character: the
  // whole of it, and the copy left by its last keystroke, contain that.
  void SearchFor(const char16_t* password) {
    const std::size_t length = std::char_traits<char16_t>::length(password) - 1;
    std::lock_guard<std::mutex> hold(g_lock);
    std::memset(g_narrow, 0, sizeof g_narrow);
    std::memset(g_wide, 0, sizeof g_wide);
    for (std::size_t i = 0; i < length; ++i) {
      g_narrow[i] = static_cast<char>(password[i]);
      g_wide[i] = password[i];
    }
    g_found.store(0);
    g_searching.store(true);
  }
  // Types one key at a time, as a keyboard does: the test itself then holds
  // no copy of the password for the search to find.
  void TypeKeys(const char16_t* edit, const char16_t* password) {
    ASSERT_TRUE(ui().Click(edit));
    for (const char16_t* key = password; *key; ++key) ui().Type(ui::CDuiString(key, 1));
  }
  int Found() {
    g_searching.store(false);
    return g_found.load();
  }
  void TearDown() override {
    g_searching.store(false);
    EXPECT_TRUE(RunUntil([&] { return bridge().formatBusy.load() == 0; }));
    SecurityFlowTest::TearDown();
  }
};

TEST_F(PasswordWipeTest, TypedPasswordsLeaveNoCopyInFreedMemory) {
  const int id = sim().Attach("--letter E --no-sensor");
  Open();
  ASSERT_TRUE(ui().Click(u"Btn_Encrypt"));
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  ASSERT_EQ(window().CurrentPage(), PAGE_SET_PWD);

  // Typed, then left by a page change, which empties the edits.
  SearchFor(u"Qv8#Wm2$Zr5!");
  TypeKeys(u"add_first_edit", u"Qv8#Wm2$Zr5!");
  TypeKeys(u"add_sec_edit", u"Qv8#Wm2$Zr5!");
  ASSERT_TRUE(ui().Click(u"add_cancel_btn"));
  ASSERT_NE(window().CurrentPage(), PAGE_SET_PWD);
  EXPECT_EQ(Found(), 0) << "typed and left";

  // Typed, confirmed and set on the drive by the worker.
  ASSERT_TRUE(ui().Click(u"Btn_manage_setPwd"));
  SearchFor(u"Hk3%Lp9&Tx6?");
  TypeKeys(u"add_first_edit", u"Hk3%Lp9&Tx6?");
  TypeKeys(u"add_sec_edit", u"Hk3%Lp9&Tx6?");
  ASSERT_TRUE(ui().Click(u"add_confirm_btn"));
  ASSERT_TRUE(RunUntil([&] { return ui().Find(u"add_confirm_btn")->IsEnabled(); }));
  EXPECT_EQ(Found(), 0) << "set";
  EXPECT_TRUE(sim().Drive(id)["password_set"].asBool());

  // Back locked: a wrong password, then the right one, on the unlock page.
  ASSERT_TRUE(WaitForDriveState(id, kSecurityLocked));
  Arrival();
  ASSERT_EQ(window().CurrentPage(), PAGE_UNLOCK_PWD);
  SearchFor(u"Yb4*Nc7^Df1~");
  TypeKeys(u"login_edit", u"Yb4*Nc7^Df1~");
  ui().Key(platform::VK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return ui().IsEnabled(u"lost_passwd_btn"); }));
  EXPECT_EQ(Found(), 0) << "refused";
  SearchFor(u"Hk3%Lp9&Tx6?");
  TypeKeys(u"login_edit", u"Hk3%Lp9&Tx6?");
  ui().Key(platform::VK_RETURN);
  ASSERT_TRUE(WaitForDriveState(id, kSecurityUnlocked));
  EXPECT_EQ(Found(), 0) << "unlocked";
}

}  // namespace
}  // namespace security::testing
