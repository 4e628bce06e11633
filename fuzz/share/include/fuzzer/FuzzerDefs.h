// The two declarations of LLVM's compiler-rt/lib/fuzzer/FuzzerDefs.h that Jazzer.js's addon
// uses; that header ships only in LLVM's source, while the library it declares is Debian's
// libclang_rt.fuzzer_no_main (libclang-rt-14-dev).
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzzer {
typedef int (*UserCallback)(const uint8_t* Data, size_t Size);
int FuzzerDriver(int* argc, char*** argv, UserCallback Callback);
}  // namespace fuzzer
