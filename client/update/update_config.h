// Where the update service, the web site, the warranty page and the support
// address are: the file "ORLUSSD.ini" beside the client, or the file named by
// the environment variable ORLUSSD_CONFIG.
//
//   [Update]
//   Host=update.example.com     ; the update service
//   Port=443
//   CaFile=                     ; PEM file to trust; empty: the system's store
//   TimeoutSeconds=30           ; each wait; a whole request: twice that
//   [Links]
//   Website=https://www.example.com/
//   Warranty=https://www.example.com/warranty
//   Support=support@example.com
//
// Missing or unusable values take defaults that reach no one (".invalid").
#pragma once

#include <string>

namespace update {

struct UpdateConfig {
  std::string host = "update.orlussd.invalid";
  int port = 443;
  std::string caFile;
  int timeoutSeconds = 30;
  std::string website = "https://www.orlussd.invalid/";
  std::string warranty = "https://www.orlussd.invalid/warranty";
  std::string support = "support@orlussd.invalid";
};

// The path of the configuration file in use.
std::string UpdateConfigPath();
// Read anew on every call (the file is small and read rarely).
UpdateConfig LoadUpdateConfig();

}  // namespace update
