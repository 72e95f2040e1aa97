// How ZRL and ZRT carry their installation record. The 2172 bytes live in
// the program's initialised data, stored in the executable file byte for
// byte and beginning with the 9-byte marker; the installer finds the marker
// from the end of the file and patches the record in place. The program
// reads the block at run time through a volatile access, so a patched file
// changes what the program does. The marker is built from the program
// letter at compile time, so its 9 bytes occur once in the executable.
//
// Usage, in the program's main.cpp (exactly once per executable, at global
// scope):
//   #include "common/embedded_record.h"
//   ZR_EMBED_INSTALL_RECORD(zr::RecordOwner::kZrl)
//   int main(int argc, char** argv) {
//     return zr::door::Run(Args(argc, argv), zr::EmbeddedInstallRecord());
//   }
// The library code takes the record as a parameter (tests hand it their
// own); only main.cpp touches the embedded block.
//
// Never write the marker text as a literal anywhere in ZRL or ZRT (a message,
// a comparison): that would be a second occurrence. Use MarkerFor() or
// InstallRecord::HasMarkerOf(), which build it byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/install_record.h"

namespace zr {

// The record as it stands in the program's own initialised data now. Defined
// by ZR_EMBED_INSTALL_RECORD; only the program that embeds a record has it.
InstallRecord EmbeddedInstallRecord();

// Copies a volatile block byte by byte (the reads cannot be folded).
InstallRecord ReadVolatileRecord(const volatile InstallRecordBytes& block);

}  // namespace zr

// Places the factory record of owner in the initialised data of the program
// and defines zr::EmbeddedInstallRecord() to read it.
#define ZR_EMBED_INSTALL_RECORD(owner)                                                         \
  namespace zr::embedded_detail {                                                              \
  [[gnu::used]] volatile ::zr::InstallRecordBytes g_install_record = ::zr::FactoryRecordBytes(owner); \
  }                                                                                            \
  ::zr::InstallRecord zr::EmbeddedInstallRecord() {                                            \
    return ::zr::ReadVolatileRecord(::zr::embedded_detail::g_install_record);                  \
  }
