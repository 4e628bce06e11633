// Jazzer.js's addon (built by scripts/fuzz.sh from its package's sources, since its prebuilt
// binary needs a newer glibc than Debian 12's) expects Jazzer's own fork of libFuzzer; these
// are the few names that fork adds, on Debian's libFuzzer 14.
#include <cstdint>

namespace libfuzzer {
extern void (*PrintCrashingInput)();
}

extern "C" {
void __sanitizer_cov_trace_const_cmp8(uint64_t arg1, uint64_t arg2);
void __sanitizer_cov_trace_pc_indir(uintptr_t callee);

// libFuzzer hands the sanitizer the callback that saves the crashing input and prints the
// statistics; the addon calls it when the JavaScript target fails.
void __sanitizer_set_death_callback(void (*callback)()) {
    libfuzzer::PrintCrashingInput = callback;
}

// The fork takes the comparison's site as an argument; here every JavaScript comparison
// counts at this one site, and only its values feed the fuzzer's table of compared values.
void __sanitizer_cov_trace_const_cmp8_with_pc(uintptr_t, uint64_t arg1, uint64_t arg2) {
    __sanitizer_cov_trace_const_cmp8(arg1, arg2);
}

void __sanitizer_cov_trace_pc_indir_with_pc(void*, uintptr_t callee) {
    __sanitizer_cov_trace_pc_indir(callee);
}
}
