/*
 * Reads the bridge library's symbol table and answers per-slot questions: which slots hold the
 * product (by product name), their drive letters, whether a mounted volume has a file system, and
 * the security state. Each library call gets a local copy of a slot's symbol, and only
 * ListProductDrives here refreshes the table.
 */
#include <cstdio>
#include <cstring>

#include "common/bridge/bridge_api.h"

namespace {

// A symbol shorter than two characters gives false; for a four-character symbol the check reads
// index 2.
bool NextToLastIsBackslash(const char* symbol) {
  std::size_t length = std::strlen(symbol);
  return length >= 2 && symbol[length - 2] == '\\';
}

}  // namespace

// Records are cleared only when the refreshed table is empty (returning 0); otherwise each product
// drive is appended to what records already holds, and 1 is returned even when no slot matches.
int BridgeApi::ListProductDrives(std::vector<std::unique_ptr<DriveRecord>>& records) {
  int count = RefreshSymbolTable();
  if (count == 0) {
    records.clear();
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    SymbolBuffer symbol;
    CopySymbol(i, symbol);

    char letters[26] = {};
    bool haveLetters = entries_.JMGetDiskLetterEx(symbol, letters) == 1;
    letters[sizeof letters - 1] = '\0';
    // The line is cut to its 90-byte buffer whatever the symbol and letters hold.
    char line[90];
    int length = haveLetters ? std::snprintf(line, sizeof line, "%s\t << %s >>\n", symbol, letters)
                             : std::snprintf(line, sizeof line, "%s\t <<  >>\n", symbol);
    // snprintf returns a negative value only on an encoding error; the line is then left empty
    // rather than unterminated.
    if (length < 0) line[0] = '\0';

    // A fresh copy of the slot, so the product query does not see anything the letter call may
    // have written into the first one.
    SymbolBuffer query;
    CopySymbol(i, query);
    char vendor[64] = {}, product[64] = {}, serial[64] = {}, revision[42] = {};
    entries_.AP_GetProductInfo(query, vendor, product, serial, revision);
    product[sizeof product - 1] = '\0';
    if (std::strcmp(product, kProductName) != 0) continue;

    auto record = std::make_unique<DriveRecord>();
    record->index = i;
    record->listingLine = line;
    record->letters = haveLetters ? letters : "";
    record->separator = NextToLastIsBackslash(symbol);
    std::memcpy(record->symbol, symbol, sizeof record->symbol);
    records.push_back(std::move(record));
  }
  return 1;
}

// Empty when unbound, for an empty symbol, or when the library call does not return 1; copying
// kSymbolSize - 1 bytes into the zeroed buffer keeps its last byte '\0'.
std::string BridgeApi::DriveLettersNamed(const SymbolBuffer& symbol) {
  if (!bound_ || symbol[0] == '\0') return {};
  SymbolBuffer copy = {};  // the library may write into what it is given
  std::memcpy(copy, symbol, kSymbolSize - 1);
  char letters[26] = {};
  if (entries_.JMGetDiskLetterEx(copy, letters) != 1) return {};
  letters[sizeof letters - 1] = '\0';
  return letters;
}

// kNoLetter also covers an index at or past SymbolCount() and a drive without letters; only then
// is the volume name asked.
BridgeApi::VolumeState BridgeApi::GetVolumeState(int index) {
  SymbolBuffer symbol;
  if (!bound_ || index >= SymbolCount() || !CopySymbol(index, symbol)) return VolumeState::kNoLetter;
  if (DriveLettersNamed(symbol).empty()) return VolumeState::kNoLetter;
  SymbolBuffer copy = {};
  std::memcpy(copy, symbol, kSymbolSize - 1);
  char name[64] = {};
  return entries_.JMGetVolumeName(copy, name, sizeof name) != 0 ? VolumeState::kFileSystem
                                                                 : VolumeState::kNoFileSystem;
}

bool BridgeApi::IsProductDrive(int index) {
  SymbolBuffer symbol;
  if (!bound_ || !CopySymbol(index, symbol)) return false;
  char vendor[64] = {}, product[64] = {}, serial[64] = {}, revision[42] = {};
  entries_.AP_GetProductInfo(symbol, vendor, product, serial, revision);
  product[sizeof product - 1] = '\0';
  return std::strcmp(product, kProductName) == 0;
}

int BridgeApi::GetDriveSecurityState(int index) {
  SymbolBuffer symbol;
  // A slot beyond the last listing holds no device: never ask the library.
  if (!bound_ || index >= SymbolCount() || !CopySymbol(index, symbol)) return kSecurityQueryFailed;
  unsigned char status[32] = {};
  return SecurityStateFromStatus(entries_.AP_GetSecurityStatus(symbol, 3, status), status);
}
