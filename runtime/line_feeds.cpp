/*
 * Counts LF bytes in wide steps and leaves the tail to std::count. CountLineFeeds tries the AVX2
 * loop first when the processor has it, then passes the position reached to CountRest, which goes
 * on with SSE2 where compiled in and ends byte by byte. The shared position i ensures that no byte
 * is counted twice or missed. The baseline entry starts CountRest at 0, so the AVX2 loop is left
 * out.
 */
#include "runtime/line_feeds.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#define STREVANE_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// AVX2 where the processor has it, chosen as the program runs.
#define STREVANE_AVX2 1
#include <immintrin.h>
#endif

namespace {

// Each step compares 64 bytes with LF and subtracts the result (-1 for an
// LF) from 8-bit counters, which are summed every 255 steps, before any of
// them can wrap. Both versions count data[i, size) in whole steps and leave
// i after the last one.

#ifdef STREVANE_SSE2
std::size_t CountSse2(const char* data, std::size_t size, std::size_t& i)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto matches = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return _mm_cmpeq_epi8(bytes, lf);
    };
    std::size_t count = 0;
    while (size - i >= 64) {
        // At most 255 steps, or 16320 bytes, a round. For 20000 bytes the rounds take 255 and 57
        // steps, and 32 bytes are left for the caller.
        const std::size_t steps = std::min<std::size_t>((size - i) / 64, 255);
        __m128i a = zero;
        __m128i b = zero;
        __m128i c = zero;
        __m128i d = zero;
        for (std::size_t step = 0; step < steps; ++step, i += 64) {
            a = _mm_sub_epi8(a, matches(i));
            b = _mm_sub_epi8(b, matches(i + 16));
            c = _mm_sub_epi8(c, matches(i + 32));
            d = _mm_sub_epi8(d, matches(i + 48));
        }
        // Against zero, the sum of absolute differences adds up each group of eight counters into
        // a 64-bit half. Four registers give at most 4 * 8 * 255 = 8160 a half, so reading only
        // its low 32 bits loses nothing.
        const __m128i sums
            = _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero)));
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums))
            + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return count;
}
#endif

#ifdef STREVANE_AVX2
// The attribute allows AVX2 instructions in this function alone, so it may be called only after
// the processor check.
__attribute__((target("avx2"))) std::size_t CountAvx2(
    const char* data, std::size_t size, std::size_t& i)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    // The lambda is a function of its own and needs the attribute too.
    const auto matches = [&](std::size_t at) __attribute__((target("avx2")))
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        return _mm256_cmpeq_epi8(bytes, lf);
    };
    std::size_t count = 0;
    while (size - i >= 64) {
        const std::size_t steps = std::min<std::size_t>((size - i) / 64, 255);
        __m256i a = zero;
        __m256i b = zero;
        for (std::size_t step = 0; step < steps; ++step, i += 64) {
            a = _mm256_sub_epi8(a, matches(i));
            b = _mm256_sub_epi8(b, matches(i + 32));
        }
        const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero));
        // Folds the upper 128 bits onto the lower, leaving two 64-bit sums to add as in the SSE2
        // version.
        const __m128i half
            = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(half))
            + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(half, 8)));
    }
    return count;
}
#endif

// data[i, size) with the steps every processor of its kind has.
std::size_t CountRest(const char* data, std::size_t size, std::size_t i)
{
    std::size_t count = 0;
#ifdef STREVANE_SSE2
    // Moves i past the whole steps, so std::count below gets at most 63 bytes; without SSE2, i
    // stays put and it counts everything.
    count += CountSse2(data, size, i);
#endif
    return count + static_cast<std::size_t>(std::count(data + i, data + size, '\n'));
}

} // namespace

std::size_t CountLineFeeds(const char* data, std::size_t size)
{
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef STREVANE_AVX2
    // After this fewer than 64 bytes remain, so the SSE2 loop in CountRest finds no whole step to
    // do.
    if (__builtin_cpu_supports("avx2"))
        count += CountAvx2(data, size, i);
#endif
    return count + CountRest(data, size, i);
}

std::size_t CountLineFeedsBaseline(const char* data, std::size_t size)
{
    return CountRest(data, size, 0);
}
