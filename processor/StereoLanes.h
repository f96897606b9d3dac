#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KIV_HAS_SSE_LANES 1
#else
 #define KIV_HAS_SSE_LANES 0
#endif

// A pair of floats, left and right, so that the phaser's two independent chains can be stepped
// by the same instructions. Each lane operation is exactly the plain float operation, so every
// implementation gives the same bits; only the instruction count differs.
namespace kiv::dsp
{
    // Two plain floats: the portable implementation.
    struct ScalarLanes
    {
        float l, r;

        static ScalarLanes of (float left, float right) noexcept { return { left, right }; }
        static ScalarLanes broadcast (float value) noexcept      { return { value, value }; }

        float left() const noexcept  { return l; }
        float right() const noexcept { return r; }

        friend ScalarLanes operator+ (ScalarLanes a, ScalarLanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
        friend ScalarLanes operator- (ScalarLanes a, ScalarLanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
        friend ScalarLanes operator* (ScalarLanes a, ScalarLanes b) noexcept { return { a.l * b.l, a.r * b.r }; }

        // Bit 0 set when the left lane is infinite or NaN, bit 1 for the right lane.
        int nonFiniteLanes() const noexcept { return (std::isfinite (l) ? 0 : 1) | (std::isfinite (r) ? 0 : 2); }

        // This pair with the lanes named by a nonFiniteLanes() mask set to 0.
        ScalarLanes zeroed (int lanes) const noexcept { return { (lanes & 1) != 0 ? 0.0f : l, (lanes & 2) != 0 ? 0.0f : r }; }
    };

#if KIV_HAS_SSE_LANES
    // Both lanes in the low half of one SSE register (the upper half carries zeros or copies).
    struct SseLanes
    {
        __m128 v;

        static SseLanes of (float left, float right) noexcept { return { _mm_setr_ps (left, right, 0.0f, 0.0f) }; }
        static SseLanes broadcast (float value) noexcept      { return { _mm_set1_ps (value) }; }

        float left() const noexcept  { return _mm_cvtss_f32 (v); }
        float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

        friend SseLanes operator+ (SseLanes a, SseLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
        friend SseLanes operator- (SseLanes a, SseLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
        friend SseLanes operator* (SseLanes a, SseLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

        int nonFiniteLanes() const noexcept
        {
            // x * 0 is 0 for every finite x and NaN for an infinity or a NaN.
            const auto zero = _mm_setzero_ps();
            return _mm_movemask_ps (_mm_cmpunord_ps (_mm_mul_ps (v, zero), zero)) & 3;
        }

        SseLanes zeroed (int lanes) const noexcept
        {
            const auto keep = _mm_castsi128_ps (_mm_setr_epi32 ((lanes & 1) != 0 ? 0 : -1, (lanes & 2) != 0 ? 0 : -1, -1, -1));
            return { _mm_and_ps (v, keep) };
        }
    };

    using DefaultLanes = SseLanes;
#else
    using DefaultLanes = ScalarLanes;
#endif
}
