#pragma once
// What the fuzz targets share: a private scratch folder (in memory when
// /dev/shm is there) into which each input is written as a publication file,
// and a check that stops the run on a broken promise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzsupport {

// The scratch folder of this process, made on first use.
const std::string& scratchFolder();
// Writes bytes to scratchFolder()/name.
void writeScratch(const std::string& name, std::string_view bytes);

// Aborts (a finding for the fuzzer) when `ok` is false.
void check(bool ok, const char* what);

} // namespace fuzzsupport
