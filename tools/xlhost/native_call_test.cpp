#include <gtest/gtest.h>

#include "tools/xlhost/native_call.h"

namespace xlhost {
namespace {

// Procedures with interleaved doubles and integers, and more integers than there are registers.
double Mixed(double d1, int j1, double d2, int j2, double d3) { return d1 + 10 * j1 + 100 * d2 + 1000 * j2 + 10000 * d3; }

int ManyInts(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

double EightDoublesAndInts(double a, int x, double b, double c, int y, double d, double e, double f, int z, double g,
                           double h) {
    return a + b + c + d + e + f + g + h + x * 100 + y * 1000 + z * 10000;
}

short Negate(short a) { return static_cast<short>(-a); }

TEST(NativeCall, LaysOutMixedArguments) {
    NativeArgs args;
    args.PushDouble(1);
    args.PushWord(2);
    args.PushDouble(3);
    args.PushWord(4);
    args.PushDouble(5);
    auto r = CallNative(reinterpret_cast<void*>(&Mixed), NativeReturn::Double, args);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.number, 54321);

    NativeArgs ints;
    for (int i = 1; i <= 10; ++i) ints.PushWord(static_cast<std::uintptr_t>(i));
    r = CallNative(reinterpret_cast<void*>(&ManyInts), NativeReturn::Word, ints);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(static_cast<int>(r.word), 385);

    NativeArgs eight;
    for (int k = 0; k < 11; ++k) {
        if (k == 1 || k == 4 || k == 8) {
            eight.PushWord(static_cast<std::uintptr_t>(k));
        } else {
            eight.PushDouble(0.5);
        }
    }
    r = CallNative(reinterpret_cast<void*>(&EightDoublesAndInts), NativeReturn::Double, eight);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.number, 4 + 100 + 4000 + 80000);

    NativeArgs one;
    one.PushWord(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(-7)));
    r = CallNative(reinterpret_cast<void*>(&Negate), NativeReturn::Word, one);
    EXPECT_EQ(static_cast<short>(r.word), 7);
}

TEST(NativeCall, RefusesShapesItCannotMake) {
    NativeArgs nine;
    for (int k = 0; k < 9; ++k) nine.PushDouble(1);
    EXPECT_FALSE(CallNative(reinterpret_cast<void*>(&Mixed), NativeReturn::Double, nine).ok);
}

}  // namespace
}  // namespace xlhost
