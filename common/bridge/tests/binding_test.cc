/*
 * Tests how BridgeApi binds to the bridge library. A missing library leaves the object unbound,
 * and each kind of user (client or service) requires its own set of entries. The process-wide
 * shared entries are published by a client binding and withdrawn only by the object that published
 * them. The file also checks the diagnostic sink's line limit and hex formatting, and that binding
 * keeps a sink installed before it. The tests use FakeLibrary and a GetSDKVer replacement that
 * counts its calls.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/bridge/bridge_api.h"
#include "common/bridge/diagnostic_sink.h"
#include "common/bridge/shared_entries.h"
#include "common/bridge/testing/fake_library.h"

namespace {

int g_sdkCalls = 0;
// Checks that the binding hands the library a version buffer whose first 16 bytes are zero.
int CountingGetSdkVer(char* version) {
  ++g_sdkCalls;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(version[i], 0);
  return 1;
}

TEST(BindingTest, MissingLibraryLeavesTheObjectUnboundAndCallsNothing) {
  BridgeApi bridge;
  EXPECT_FALSE(bridge.BindBridgeLibrary("libNoSuchBridgeLibrary.so"));
  EXPECT_FALSE(bridge.IsBound());
  // The error text is compared exactly, spelling included.
  EXPECT_EQ(bridge.errorText(), "Initalize the API entries fail!");

  std::vector<std::unique_ptr<DriveRecord>> records;
  EXPECT_EQ(bridge.ListProductDrives(records), 0);
  EXPECT_EQ(bridge.GetDriveSecurityState(0), kSecurityQueryFailed);
}

TEST(BindingTest, EachUserNeedsItsEntriesAndNoMore) {
  FakeLibrary fake;
  const BridgeEntries full = fake.Entries();
  struct Case {
    const char* name;
    void (*clear)(BridgeEntries&);
    bool clientBinds;
    bool serviceBinds;
  };
  // Each row clears one entry and states whether a client and a service still bind. AP_Login and
  // GetUsbIdList are needed by both. AP_GetFwVersion is needed by both even though it is never
  // called. The custom-data, volume-name and vendor fingerprint-status entries are needed by the
  // client only. GetSDKVer and AP_EraseDisk are needed by neither.
  const Case cases[] = {
      {"AP_Login", [](BridgeEntries& e) { e.AP_Login = nullptr; }, false, false},
      {"GetUsbIdList", [](BridgeEntries& e) { e.GetUsbIdList = nullptr; }, false, false},
      {"AP_GetFwVersion (bound, never called)",
       [](BridgeEntries& e) { e.AP_GetFwVersion = nullptr; }, false, false},
      {"AP_ReadCustomData_New", [](BridgeEntries& e) { e.AP_ReadCustomData_New = nullptr; }, false,
       true},
      {"AP_WriteCustomData_New", [](BridgeEntries& e) { e.AP_WriteCustomData_New = nullptr; },
       false, true},
      {"JMGetVolumeName", [](BridgeEntries& e) { e.JMGetVolumeName = nullptr; }, false, true},
      {"AP_GetFingerprintStatus_VendorEx",
       [](BridgeEntries& e) { e.AP_GetFingerprintStatus_VendorEx = nullptr; }, false, true},
      {"GetSDKVer", [](BridgeEntries& e) { e.GetSDKVer = nullptr; }, true, true},
      {"AP_EraseDisk", [](BridgeEntries& e) { e.AP_EraseDisk = nullptr; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeEntries entries = full;
    c.clear(entries);
    BridgeApi client;
    EXPECT_EQ(client.BindEntries(entries, BridgeUser::kClient), c.clientBinds);
    // An empty error text goes with success, and a non-empty one with failure.
    EXPECT_EQ(client.errorText().empty(), c.clientBinds);
    BridgeApi service;
    EXPECT_EQ(service.BindEntries(entries, BridgeUser::kService), c.serviceBinds);
    EXPECT_EQ(service.errorText().empty(), c.serviceBinds);
  }
  // Nothing was called by a failed binding.
  EXPECT_TRUE(fake.Calls().empty());
}

TEST(BindingTest, AServiceBindingPublishesNothingProcessWide) {
  FakeLibrary fake;
  bridge::SetDiagnosticSink(nullptr);
  BridgeEntries entries = fake.Entries();
  entries.GetSDKVer = &CountingGetSdkVer;
  g_sdkCalls = 0;
  {
    BridgeApi client;
    ASSERT_TRUE(client.BindEntries(fake.Entries()));
    const bridge::SharedEntries published = bridge::GetSharedEntries();
    BridgeApi service;
    // The service binding calls GetSDKVer once but does not replace the client's published
    // entries.
    ASSERT_TRUE(service.BindEntries(entries, BridgeUser::kService));
    EXPECT_EQ(g_sdkCalls, 1);
    // The client's entries stay in place, before and after the service's end.
    EXPECT_EQ(bridge::GetSharedEntries().readCustomData, published.readCustomData);
  }
  // Both objects are gone by now; the client withdrew the entries it had published.
  EXPECT_EQ(bridge::GetSharedEntries().sendFingerprint, nullptr);
  {
    // A service binding on its own publishes no entries and installs no diagnostic sink.
    bridge::SetDiagnosticSink(nullptr);
    BridgeApi service;
    ASSERT_TRUE(service.BindEntries(fake.Entries(), BridgeUser::kService));
    EXPECT_EQ(bridge::GetSharedEntries().sendFingerprint, nullptr);
    EXPECT_EQ(bridge::GetDiagnosticSink(), nullptr);
  }
}

TEST(BindingTest, AskesForTheSdkVersionOnceAndPublishesTheSharedEntries) {
  FakeLibrary fake;
  BridgeEntries entries = fake.Entries();
  entries.GetSDKVer = &CountingGetSdkVer;
  g_sdkCalls = 0;
  {
    BridgeApi bridge;
    ASSERT_TRUE(bridge.BindEntries(entries));
    EXPECT_EQ(g_sdkCalls, 1);
    bridge::SharedEntries shared = bridge::GetSharedEntries();
    EXPECT_EQ(shared.sendFingerprint, entries.AP_SendFingerprint);
    EXPECT_EQ(shared.receiveFingerprint, entries.AP_ReceiveFingerprint);
    EXPECT_EQ(shared.readCustomData, entries.AP_ReadCustomData_New);
    EXPECT_EQ(shared.writeCustomData, entries.AP_WriteCustomData_New);
  }
  // Released with the object.
  EXPECT_EQ(bridge::GetSharedEntries().sendFingerprint, nullptr);
}

TEST(BindingTest, AFailedRebindingWithdrawsTheSharedEntries) {
  FakeLibrary fake;
  BridgeApi bridge;
  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  BridgeEntries incomplete = fake.Entries();
  incomplete.AP_Login = nullptr;
  EXPECT_FALSE(bridge.BindEntries(incomplete));
  // The previous library may be unloaded by now: nothing may still lead into it.
  EXPECT_EQ(bridge::GetSharedEntries().sendFingerprint, nullptr);
  EXPECT_EQ(bridge::GetSharedEntries().readCustomData, nullptr);

  ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
  // Trying to load a missing library also unbinds an object that was bound, and withdraws its
  // shared entries.
  EXPECT_FALSE(bridge.BindBridgeLibrary("libNoSuchBridgeLibrary.so"));
  EXPECT_FALSE(bridge.IsBound());
  EXPECT_EQ(bridge::GetSharedEntries().writeCustomData, nullptr);
}

TEST(BindingTest, OnlyTheObjectThatPublishedTheSharedEntriesWithdrawsThem) {
  FakeLibrary fake;
  auto first = std::make_unique<BridgeApi>();
  auto second = std::make_unique<BridgeApi>();
  ASSERT_TRUE(first->BindEntries(fake.Entries()));
  ASSERT_TRUE(second->BindEntries(fake.Entries()));

  // The first object's failed rebinding and its end leave the second's entries.
  BridgeEntries incomplete = fake.Entries();
  incomplete.AP_Login = nullptr;
  EXPECT_FALSE(first->BindEntries(incomplete));
  EXPECT_NE(bridge::GetSharedEntries().sendFingerprint, nullptr);
  // A failed rebind and the destruction of the first object both leave the entries the second
  // object published later.
  first.reset();
  EXPECT_NE(bridge::GetSharedEntries().readCustomData, nullptr);
  // An object that never bound withdraws nothing either.
  { BridgeApi unbound; }
  EXPECT_NE(bridge::GetSharedEntries().writeCustomData, nullptr);

  second.reset();
  EXPECT_EQ(bridge::GetSharedEntries().sendFingerprint, nullptr);
}

std::string g_lastLine;
void Capture(const char* line) { g_lastLine = line; }

// Trace cuts a line to 8191 characters. FormatHexBytes writes " xx" per byte and stops before the
// buffer is full: 1024 bytes hold at most 341 whole groups, so the length stays a multiple of 3.
TEST(DiagnosticSinkTest, DiscardsByDefaultAndCutsLongLines) {
  bridge::SetDiagnosticSink(nullptr);
  bridge::Trace("nobody hears %d", 1);  // must not crash

  bridge::SetDiagnosticSink(&Capture);
  std::string huge(10000, 'x');
  bridge::Trace("%s", huge.c_str());
  EXPECT_EQ(g_lastLine.size(), 8191u);

  unsigned char bytes[600];
  for (int i = 0; i < 600; ++i) bytes[i] = static_cast<unsigned char>(i);
  char text[1024];
  bridge::FormatHexBytes(bytes, 600, text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, 9), " 00 01 02");
  EXPECT_LT(std::strlen(text), sizeof text);
  EXPECT_EQ(std::strlen(text) % 3, 0u);
  bridge::SetDiagnosticSink(nullptr);
}

// A binding must not install or replace a sink: the one set before it is still in place
// afterwards.
TEST(DiagnosticSinkTest, BindingKeepsASinkInstalledBefore) {
  FakeLibrary fake;
  bridge::SetDiagnosticSink(&Capture);
  {
    BridgeApi bridge;
    ASSERT_TRUE(bridge.BindEntries(fake.Entries()));
    EXPECT_EQ(bridge::GetDiagnosticSink(), &Capture);
  }
  bridge::SetDiagnosticSink(nullptr);
}

}  // namespace
