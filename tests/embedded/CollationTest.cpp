// The server's text comparison rules, checked directly on the comparison functions.
#include "embedded/Collation.h"

#include <gtest/gtest.h>

namespace {

using embedded::collation::compare;
using embedded::collation::compareUtf8;

struct Case {
    const char* name;
    const char16_t* a;
    const char16_t* b;
    int expected;
};

TEST(Collation, TurkishCaseAndTrailingSpaces) {
    // clang-format off
    const Case cases[] = {
        {"i and dotted capital I are one pair",   u"istanbul", u"İSTANBUL", 0},
        {"dotless i and I are another pair",       u"ırmak",    u"IRMAK",    0},
        {"i is not I",                              u"i",        u"I",        1},
        {"trailing spaces do not count",            u"abc",      u"ABC   ",   0},
        {"leading spaces do count",                 u" abc",     u"abc",     -1},
        {"Ç sorts between C and D",                 u"Ç",        u"D",       -1},
        {"C sorts before Ç",                        u"CZ",       u"ÇA",      -1},
        {"accents are significant",                 u"e",        u"é",       -1},
        {"shorter sorts first when not spaces",     u"ab",       u"abc",     -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
        EXPECT_EQ(sign(compare(a, b)), c.expected) << c.name;
        EXPECT_EQ(sign(compareUtf8(a.toUtf8().toStdString(), b.toUtf8().toStdString())), c.expected) << c.name;
        EXPECT_EQ(sign(compare(b, a)), -c.expected) << c.name;
    }
}

}  // namespace
