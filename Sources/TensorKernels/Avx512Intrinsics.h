#pragma once

// The AVX-512 intrinsics, for the files of kernels that use them. GCC 12's pass a
// deliberately undefined register as the unused operand of their unmasked forms, which its
// uninitialised-use warnings then report; those warnings are off in these files.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
