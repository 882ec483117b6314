// The server's text comparison rules, checked directly on the comparison functions and against
// ICU's Turkish collator as the reference order.
#include "embedded/Collation.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <QRandomGenerator>
#include <QStringList>
#include <memory>

namespace {

using embedded::collation::compare;
using embedded::collation::compareUtf8;

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

struct Case {
    const char* name;
    const char16_t* a;
    const char16_t* b;
    int expected;
};

TEST(Collation, TurkishCiAsCases) {
    // clang-format off
    const Case cases[] = {
        {"i and dotted capital I are one pair",   u"istanbul", u"İSTANBUL", 0},
        {"dotless i and I are another pair",       u"ırmak",    u"IRMAK",    0},
        {"i is not I",                              u"i",        u"I",        1},
        {"ı sorts before i",                        u"ıa",       u"ia",      -1},
        {"trailing spaces do not count",            u"abc",      u"ABC   ",   0},
        {"leading spaces do count",                 u" abc",     u"abc",     -1},
        {"Ç sorts between C and D",                 u"Ç",        u"D",       -1},
        {"C sorts before Ç",                        u"CZ",       u"ÇA",      -1},
        {"accents are significant",                 u"e",        u"é",       -1},
        {"shorter sorts first when not spaces",     u"ab",       u"abc",     -1},
        {"punctuation before letters",              u"a_",       u"aZ",      -1},
        {"punctuation before digits",               u"!",        u"0",       -1},
        {"digits before letters",                   u"9",        u"a",       -1},
        {"circumflex with its base letter",         u"kâr",      u"kzz",     -1},
        {"circumflex after the plain letter",       u"kâr",      u"kar",      1},
        {"a letter outweighs a circumflex",         u"kâr",      u"kara",    -1},
        {"î beside i, not after z",                 u"înce",     u"iz",      -1},
        {"û and Û are one case pair",               u"ûmit",     u"ÛMİT",     0},
        {"hyphen weighs nothing in word sort",      u"co-op",    u"coopa",   -1},
        {"apostrophe weighs nothing in word sort",  u"Ali'nin",  u"alinio",  -1},
        {"hyphen still breaks a tie",               u"co-op",    u"coop",    -1},
        {"I with a combining dot is İ",             u"I\u0307",  u"i",        0},
        {"ASCII decides before a Turkish letter",   u"ab",       u"aç",      -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(sign(compare(a, b)), c.expected) << c.name;
        EXPECT_EQ(sign(compareUtf8(a.toUtf8().toStdString(), b.toUtf8().toStdString())), c.expected) << c.name;
        EXPECT_EQ(sign(compare(b, a)), -c.expected) << c.name;
    }
}

// The reference: ICU's Turkish collator at secondary strength (case-insensitive, accent-
// sensitive) on the text without trailing spaces; word sort drops '-' and '\'' first and
// lets the full text break what that leaves equal.
class IcuReference {
public:
    IcuReference() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(ucol_open("tr", &status));
        EXPECT_TRUE(U_SUCCESS(status));
        ucol_setStrength(collator_.get(), UCOL_SECONDARY);
    }
    int operator()(QString a, QString b) const {
        a = embedded::collation::rtrimSpaces(a);
        b = embedded::collation::rtrimSpaces(b);
        QString wa = a, wb = b;
        for (QString* w : {&wa, &wb}) w->remove(u'-').remove(u'\'');
        const int word = strcoll(wa, wb);
        return word != 0 ? word : strcoll(a, b);
    }

private:
    int strcoll(const QString& a, const QString& b) const {
        return int(ucol_strcoll(collator_.get(), reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size())));
    }
    struct Close {
        void operator()(UCollator* c) const { ucol_close(c); }
    };
    std::unique_ptr<UCollator, Close> collator_;
};

// Short texts from a small alphabet, so that many share prefixes and differ in one place: case,
// Turkish letters and their circumflex forms, punctuation, digits, spaces, a tab, an ignorable
// control character, a combining dot.
QStringList generatedTexts(int count) {
    const QStringList pieces = {
        u"a"_qs,      u"A"_qs,   u"â"_qs,   u"Â"_qs,   u"c"_qs,   u"ç"_qs,  u"Ç"_qs,     u"g"_qs, u"ğ"_qs, u"i"_qs,
        u"İ"_qs,      u"ı"_qs,   u"I"_qs,   u"î"_qs,   u"o"_qs,   u"Ö"_qs,  u"s"_qs,     u"Ş"_qs, u"u"_qs, u"ü"_qs,
        u"û"_qs,      u"z"_qs,   u"-"_qs,   u"'"_qs,   u"_"_qs,   u"."_qs,  u" "_qs,     u"1"_qs, u"0"_qs, u"é"_qs,
        u"\u0307"_qs, u"kâr"_qs, u"kar"_qs, u"ili"_qs, u"IŞI"_qs, u"\t"_qs, u"\u0001"_qs};
    QRandomGenerator random(1254);
    QStringList texts;
    for (int k = 0; k < count; ++k) {
        QString t;
        const int length = random.bounded(6);
        for (int p = 0; p < length; ++p) {
            const QString& piece = pieces.at(random.bounded(int(pieces.size())));
            // Dropping '-' or '\'' before a combining mark would make the reference combine it with
            // the letter before, which the word sort (where they weigh nothing) does not do.
            if (piece.startsWith(QChar(0x307)) && (t.endsWith(u'-') || t.endsWith(u'\''))) continue;
            t += piece;
        }
        texts << t;
    }
    return texts;
}

TEST(Collation, AgreesWithIcuTurkishOnEveryPair) {
    const IcuReference reference;
    QStringList texts = generatedTexts(700);
    for (const char16_t* extra : {u"a_", u"aZ", u"kâr", u"kzz", u"abc", u"ABC ", u"co-op", u"coop", u"O'Neil", u"oneil",
                                  u"!", u"#", u"9", u"İzmir", u"ızgara", u"Iğdır", u"ûmit", u"umut"})
        texts << QString::fromUtf16(extra);
    std::vector<std::string> utf8;
    for (const QString& t : texts) utf8.push_back(t.toUtf8().toStdString());
    int disagreements = 0;
    for (qsizetype i = 0; i < texts.size() && disagreements < 10; ++i)
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const int expected = sign(reference(texts[i], texts[j]));
            const int got16 = sign(compare(texts[i], texts[j]));
            const int got8 = sign(compareUtf8(utf8[size_t(i)], utf8[size_t(j)]));
            if (got16 != expected || got8 != expected) {
                ADD_FAILURE() << "'" << texts[i].toStdString() << "' vs '" << texts[j].toStdString() << "': ICU "
                              << expected << ", UTF-16 " << got16 << ", UTF-8 " << got8;
                if (++disagreements == 10) break;
            }
        }
}

}  // namespace
