// Drive access through the real bridge library and the emulated drive:
// a listing with one and with two drives, one custom-data load and save, and
// one fingerprint command round trip.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/bridge/bridge_api.h"
#include "common/bridge/custom_data_block.h"
#include "common/bridge/fp_channel.h"
#include "emulator/testing/drivesim_fixture.h"

namespace {

// main owns the emulator and the benchmarks reach it through this pointer. g_attached counts the
// drives attached so far, so every benchmark shares one set of drives that only grows.
drivesim::testing::DriveSim* g_sim = nullptr;
int g_attached = 0;

// Attaches drives until the count is reached and never detaches any. Drive k gets the letter
// 'E'+k, so the first is E and the second F. A later call with a smaller count does nothing, so
// drives attached for an earlier benchmark stay attached.
void AttachUpTo(int drives) {
  while (g_attached < drives) {
    g_sim->Attach("--letter " + std::string(1, static_cast<char>('E' + g_attached)));
    ++g_attached;
  }
}

// Binds the library and lists the drives once before timing, so the first timed iteration does not
// pay for the first listing; that list is thrown away. On a bind failure the error is recorded on
// the state, but the bridge is still returned.
std::unique_ptr<BridgeApi> BoundBridge(benchmark::State& state) {
  auto bridge = std::make_unique<BridgeApi>();
  if (!bridge->BindBridgeLibrary()) state.SkipWithError("no bridge library");
  std::vector<std::unique_ptr<DriveRecord>> records;
  bridge->ListProductDrives(records);
  return bridge;
}

void BM_ListProductDrives(benchmark::State& state) {
  AttachUpTo(static_cast<int>(state.range(0)));
  auto bridge = BoundBridge(state);
  for (auto _ : state) {
    std::vector<std::unique_ptr<DriveRecord>> records;
    bridge->ListProductDrives(records);
    // A count other than the argument (1 or 2) means the attached drives and the listing disagree,
    // so the run stops instead of timing a wrong listing.
    if (records.size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("unexpected drive count");
      break;
    }
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_ListProductDrives)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CustomDataLoadAndSave(benchmark::State& state) {
  AttachUpTo(1);
  auto bridge = BoundBridge(state);
  BridgeApi::SymbolBuffer symbol;
  // The custom-data and fingerprint calls take a drive's symbol rather than an index, so the first
  // listed drive's symbol is copied once before the loop.
  bridge->CopySymbol(0, symbol);
  for (auto _ : state) {
    std::uint8_t buffer[kCustomDataSize];
    UserConfig view;
    // Each iteration reads the block into buffer and writes the view back. A null load or a
    // nonzero save stops the run.
    if (!LoadUserConfig(symbol, &view, buffer) || SaveUserConfig(symbol, &view) != 0) {
      state.SkipWithError("custom data failed");
      break;
    }
  }
}
BENCHMARK(BM_CustomDataLoadAndSave)->Unit(benchmark::kMicrosecond);

void BM_FingerprintCommand(benchmark::State& state) {
  AttachUpTo(1);
  auto bridge = BoundBridge(state);
  BridgeApi::SymbolBuffer symbol;
  bridge->CopySymbol(0, symbol);
  for (auto _ : state) {
    std::uint16_t value = 0;
    // One sensor command that returns a value. Any nonzero result counts as a failure.
    int result = FingerPrintCommand(symbol, FP_CMD_GET_AVAILABLE_ID, 0, true, &value, nullptr);
    if (result != 0) {
      state.SkipWithError("sensor command failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FingerprintCommand)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The emulator is made before any benchmark runs and ends after Shutdown, so the attached drives
  // outlive every benchmark.
  drivesim::testing::DriveSim sim;
  g_sim = &sim;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
