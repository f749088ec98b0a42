#pragma once

// The plain backend of dsp/lanes/Lanes.h: every operation lane by lane in ordinary C++, the same
// IEEE operation as the x86 instruction it stands for, so both backends give the same bits.
// Include dsp/lanes/Lanes.h, not this file.
//
// Where an instruction has no single C++ twin its exact rule is written out:
//  - min / max return the second operand when either is NaN (a < b ? a : b), and +0 against -0
//    likewise gives the second;
//  - truncate gives INT32_MIN for a NaN or a value outside the int32 range, as cvttps2dq does;
//  - comparisons give a lane with all 32 bits set for true, and bitwise operations act on the bits;
//  - where both operands of an arithmetic operation are NaN, the instruction returns the first
//    one's sign and payload, while a compiler may swap the operands of + and *: the result is a
//    NaN either way; only its sign and payload may differ between the backends.
// The plain backend relies on the build's float arithmetic being single precision without
// contraction (-ffp-contract=off, no x87 excess precision).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mbfx::dsp::lanes
{

namespace plain
{
    inline std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof (u));
        return u;
    }

    inline float fromBits (std::uint32_t u) noexcept
    {
        float x;
        std::memcpy (&x, &u, sizeof (x));
        return x;
    }

    inline float mask (bool b) noexcept { return fromBits (b ? 0xffffffffu : 0u); }
}

template<int W>
struct Lanes
{
    float v[(std::size_t) W];

    static Lanes load (const float* p) noexcept
    {
        Lanes r;
        for (int i = 0; i < W; ++i)
            r.v[i] = p[i];
        return r;
    }
    static Lanes loadAligned (const float* p) noexcept { return load (p); }
    // A false alarm of GCC's: the crossover stores four lanes over two adjacent rows of a float[3][2]
    // (one store for two states, as the x86 backend does); the write stays inside the array, but
    // GCC takes the size of the first row (8 bytes) for the destination.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    void store (float* p) const noexcept
    {
        for (int i = 0; i < W; ++i)
            p[i] = v[i];
    }
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif
    void storeAligned (float* p) const noexcept
    {
        store (p);
    }

    static Lanes loadOne (const float* p) noexcept { return one (p[0]); }
    void storeOne (float* p) const noexcept { p[0] = v[0]; }
    static Lanes loadPair (const float* p) noexcept
    {
        Lanes r = zero();
        r.v[0] = p[0];
        r.v[1] = p[1];
        return r;
    }
    void storePair (float* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    void storeHighPair (float* p) const noexcept
    {
        p[0] = v[2];
        p[1] = v[3];
    }
    Lanes withLowPair (const float* p) const noexcept
    {
        Lanes r = *this;
        r.v[0] = p[0];
        r.v[1] = p[1];
        return r;
    }
    Lanes withHighPair (const float* p) const noexcept
    {
        Lanes r = *this;
        r.v[2] = p[0];
        r.v[3] = p[1];
        return r;
    }

    static Lanes splat (float x) noexcept
    {
        Lanes r;
        for (auto& e : r.v)
            e = x;
        return r;
    }
    static Lanes zero() noexcept { return splat (0.0f); }
    static Lanes one (float x) noexcept
    {
        Lanes r = zero();
        r.v[0] = x;
        return r;
    }
    static Lanes set (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }

    float first() const noexcept { return v[0]; }

    // Eight lanes from two fours, and back.
    static Lanes join (Lanes<W / 2> low, Lanes<W / 2> high) noexcept
    {
        Lanes r;
        for (int i = 0; i < W / 2; ++i)
            r.v[i] = low.v[i], r.v[i + W / 2] = high.v[i];
        return r;
    }
    Lanes<W / 2> low() const noexcept
    {
        Lanes<W / 2> r;
        for (int i = 0; i < W / 2; ++i)
            r.v[i] = v[i];
        return r;
    }
    Lanes<W / 2> high() const noexcept
    {
        Lanes<W / 2> r;
        for (int i = 0; i < W / 2; ++i)
            r.v[i] = v[i + W / 2];
        return r;
    }
};

template<class F, int W>
inline Lanes<W> eachLane (Lanes<W> a, Lanes<W> b, F f) noexcept
{
    Lanes<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = f (a.v[i], b.v[i]);
    return r;
}

template<class F, int W>
inline Lanes<W> eachBits (Lanes<W> a, Lanes<W> b, F f) noexcept
{
    return eachLane (a, b, [f] (float x, float y) { return plain::fromBits (f (plain::bitsOf (x), plain::bitsOf (y))); });
}

template<int W>
inline Lanes<W> operator+ (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x + y; });
}
template<int W>
inline Lanes<W> operator- (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x - y; });
}
template<int W>
inline Lanes<W> operator* (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x * y; });
}
template<int W>
inline Lanes<W> operator/ (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x / y; });
}
template<int W>
inline Lanes<W> operator& (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachBits (a, b, [] (std::uint32_t x, std::uint32_t y) { return x & y; });
}
template<int W>
inline Lanes<W> operator| (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachBits (a, b, [] (std::uint32_t x, std::uint32_t y) { return x | y; });
}
template<int W>
inline Lanes<W> operator^ (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachBits (a, b, [] (std::uint32_t x, std::uint32_t y) { return x ^ y; });
}
template<int W>
inline Lanes<W> andNot (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachBits (a, b, [] (std::uint32_t x, std::uint32_t y) { return ~x & y; });
}
template<int W>
inline Lanes<W> min (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x < y ? x : y; });
}
template<int W>
inline Lanes<W> max (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return x > y ? x : y; });
}

template<int W>
inline Lanes<W> lessThan (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return plain::mask (x < y); });
}
template<int W>
inline Lanes<W> lessOrEqual (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return plain::mask (x <= y); });
}
template<int W>
inline Lanes<W> greaterThan (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return plain::mask (x > y); });
}
template<int W>
inline Lanes<W> greaterOrEqual (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return plain::mask (x >= y); });
}
template<int W>
inline Lanes<W> unordered (Lanes<W> a, Lanes<W> b) noexcept
{
    return eachLane (a, b, [] (float x, float y) { return plain::mask (x != x || y != y); });
}

template<int W>
inline int signMask (Lanes<W> a) noexcept
{
    int m = 0;
    for (int i = 0; i < W; ++i)
        m |= (int) (plain::bitsOf (a.v[i]) >> 31) << i;
    return m;
}

template<int i, int j, int k, int l>
inline Lanes<4> shuffle (Lanes<4> a, Lanes<4> b) noexcept { return { { a.v[i], a.v[j], b.v[k], b.v[l] } }; }
template<int i>
inline float lane (Lanes<4> a) noexcept { return a.v[i]; }
inline Lanes<4> interleaveLow (Lanes<4> a, Lanes<4> b) noexcept { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
inline Lanes<4> interleaveHigh (Lanes<4> a, Lanes<4> b) noexcept { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }
inline Lanes<4> lowHalves (Lanes<4> a, Lanes<4> b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
inline Lanes<4> highHalves (Lanes<4> a, Lanes<4> b) noexcept { return { { b.v[2], b.v[3], a.v[2], a.v[3] } }; }

template<int W>
struct Ints
{
    std::int32_t v[(std::size_t) W];

    static Ints splat (std::int32_t x) noexcept
    {
        Ints r;
        for (auto& e : r.v)
            e = x;
        return r;
    }
    static Ints set (std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept { return { { a, b, c, d } }; }
    static Ints loadAligned (const std::int32_t* p) noexcept
    {
        Ints r;
        for (int i = 0; i < W; ++i)
            r.v[i] = p[i];
        return r;
    }
    static Ints loadAligned (const std::uint32_t* p) noexcept
    {
        Ints r;
        std::memcpy (r.v, p, sizeof (r.v));
        return r;
    }
    void storeAligned (std::int32_t* p) const noexcept
    {
        for (int i = 0; i < W; ++i)
            p[i] = v[i];
    }
    std::int32_t first() const noexcept { return v[0]; }
};

// Integer lanes wrap on overflow, as the instructions do.
template<int W>
inline Ints<W> operator+ (Ints<W> a, Ints<W> b) noexcept
{
    Ints<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = (std::int32_t) ((std::uint32_t) a.v[i] + (std::uint32_t) b.v[i]);
    return r;
}

template<int W>
inline Ints<W> operator- (Ints<W> a, Ints<W> b) noexcept
{
    Ints<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = (std::int32_t) ((std::uint32_t) a.v[i] - (std::uint32_t) b.v[i]);
    return r;
}

template<int bits, int W>
inline Ints<W> shiftLeft (Ints<W> a) noexcept
{
    Ints<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = (std::int32_t) ((std::uint32_t) a.v[i] << bits);
    return r;
}

template<int W>
inline Ints<W> greaterThan (Ints<W> a, Ints<W> b) noexcept
{
    Ints<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = a.v[i] > b.v[i] ? -1 : 0;
    return r;
}

template<int i, int W>
inline std::int32_t lane (Ints<W> a) noexcept { return a.v[i]; }

template<int W>
inline Ints<W> truncate (Lanes<W> a) noexcept
{
    Ints<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = (a.v[i] > -2147483904.0f && a.v[i] < 2147483648.0f) ? (std::int32_t) a.v[i] : INT32_MIN;
    return r;
}

template<int W>
inline Lanes<W> toFloat (Ints<W> a) noexcept
{
    Lanes<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = (float) a.v[i];
    return r;
}

template<int W>
inline Ints<W> bitsOf (Lanes<W> a) noexcept
{
    Ints<W> r;
    std::memcpy (r.v, a.v, sizeof (r.v));
    return r;
}

template<int W>
inline Lanes<W> fromBits (Ints<W> a) noexcept
{
    Lanes<W> r;
    std::memcpy (r.v, a.v, sizeof (r.v));
    return r;
}

template<int W>
struct Doubles
{
    double v[(std::size_t) W];
    static Doubles splat (double x) noexcept
    {
        Doubles r;
        for (auto& e : r.v)
            e = x;
        return r;
    }
};

template<class F, int W>
inline Doubles<W> eachLane (Doubles<W> a, Doubles<W> b, F f) noexcept
{
    Doubles<W> r;
    for (int i = 0; i < W; ++i)
        r.v[i] = f (a.v[i], b.v[i]);
    return r;
}

template<int W>
inline Doubles<W> operator+ (Doubles<W> a, Doubles<W> b) noexcept
{
    return eachLane (a, b, [] (double x, double y) { return x + y; });
}
template<int W>
inline Doubles<W> operator- (Doubles<W> a, Doubles<W> b) noexcept
{
    return eachLane (a, b, [] (double x, double y) { return x - y; });
}
template<int W>
inline Doubles<W> operator* (Doubles<W> a, Doubles<W> b) noexcept
{
    return eachLane (a, b, [] (double x, double y) { return x * y; });
}
// Only used with a = -0.0 (the magnitude): the sign bit cleared.
template<int W>
inline Doubles<W> andNot (Doubles<W> a, Doubles<W> b) noexcept
{
    return eachLane (a, b, [] (double x, double y) {
        std::uint64_t u, w;
        std::memcpy (&u, &x, sizeof (u));
        std::memcpy (&w, &y, sizeof (w));
        w &= ~u;
        std::memcpy (&y, &w, sizeof (y));
        return y;
    });
}

using Doubles2 = Doubles<2>;
using Doubles4 = Doubles<4>;

inline Doubles2 widenLow (Lanes<4> a) noexcept { return { { (double) a.v[0], (double) a.v[1] } }; }
inline Lanes<4> narrow (Doubles2 a) noexcept { return { { (float) a.v[0], (float) a.v[1], 0.0f, 0.0f } }; }
inline Doubles4 widen (Lanes<4> a) noexcept { return { { (double) a.v[0], (double) a.v[1], (double) a.v[2], (double) a.v[3] } }; }
inline Lanes<4> narrow (Doubles4 a) noexcept { return { { (float) a.v[0], (float) a.v[1], (float) a.v[2], (float) a.v[3] } }; }

} // namespace mbfx::dsp::lanes
