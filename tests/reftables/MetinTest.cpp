// The text routines of the import: field cutting at every edge of a line, Turkish upper
// case, and the ordering key compared the way a code page 1254 column compares it.
#include "common/Cp1254.h"
#include "reftables/Metin.h"

#include <gtest/gtest.h>

using namespace reftables;

namespace {

struct KesimDurumu {
    const char* ad;
    int bas;
    int boy;
    const char16_t* satir;
    const char16_t* beklenen;
};

// clang-format off
const KesimDurumu kKesimler[] = {
    {"inside",                 3, 4,      u"ABCDEFGH",        u"CDEF"},
    {"trimmedBothEnds",        1, 8,      u"  AB C \t",       u"AB C"},
    {"controlCharsTrimmed",    1, 5,      u"\x01" u"AB\x1f ", u"AB"},
    {"toEndOfLine",            4, 99999,  u"123 istanbul  ",  u"istanbul"},
    {"sixNinesToEnd",          4, 999999, u"123 istanbul",    u"istanbul"},
    {"runsPastTheEnd",         5, 20,     u"1234ABC",         u"ABC"},
    {"startsBeyondTheEnd",     9, 3,      u"1234ABC",         u""},
    {"toEndFromBeyondTheEnd",  9, 99999,  u"1234ABC",         u""},
    {"lastCharacter",          7, 1,      u"1234ABC",         u"C"},
    {"turkishLettersCounted",  2, 3,      u"çğıöşü",          u"ğıö"},
    {"zeroLength",             2, 0,      u"ABC",             u""},
};
// clang-format on

}  // namespace

TEST(Bilgi, CutsFieldsAtEveryEdgeOfTheLine) {
    for (const KesimDurumu& d : kKesimler)
        EXPECT_EQ(Bilgi(d.bas, d.boy, QString::fromUtf16(d.satir)), QString::fromUtf16(d.beklenen)) << d.ad;
}

TEST(BuyuKHarf, MapsTurkishLettersAndLeavesTheRest) {
    EXPECT_EQ(BuyuKHarf(QStringLiteral("istanbul ılıca")), QStringLiteral("İSTANBUL ILICA"));
    EXPECT_EQ(BuyuKHarf(QStringLiteral("çğöşü ÇĞÖŞÜ iİıI")), QStringLiteral("ÇĞÖŞÜ ÇĞÖŞÜ İİII"));
    EXPECT_EQ(BuyuKHarf(QStringLiteral("a-z 0,9 éà")), QStringLiteral("A-Z 0,9 éà"));
    const QString uzun = QString(300, u'i');
    EXPECT_EQ(BuyuKHarf(uzun), QString(300, QChar(u'İ')));
}

TEST(TurkceSiraAnahtari, StoredKeysCompareInTurkishAlphabetOrder) {
    const auto bayt = [](const QString& s) { return common::toCp1254(TurkceSiraAnahtari(s)); };
    EXPECT_LT(bayt(QStringLiteral("Cz")), bayt(QStringLiteral("Çay")));
    EXPECT_LT(bayt(QStringLiteral("Ilık")), bayt(QStringLiteral("İlik")));
    EXPECT_LT(bayt(QStringLiteral("'A")), bayt(QStringLiteral("A")));
    EXPECT_LT(bayt(QStringLiteral("Sz")), bayt(QStringLiteral("şa")));
    EXPECT_LT(bayt(QStringLiteral("Şz")), bayt(QStringLiteral("Ta")));
    EXPECT_EQ(bayt(QStringLiteral("cay")), bayt(QStringLiteral("CAY")));
    EXPECT_EQ(bayt(QStringLiteral("ılık")), bayt(QStringLiteral("ILIK")));
    EXPECT_NE(bayt(QStringLiteral("ılık")), bayt(QStringLiteral("İLİK")));
    // Every letter key is one byte of 0x7C..0x9E, each letter of the alphabet one step apart.
    const QString alfabe = QStringLiteral("ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZ");
    const QByteArray anahtarlar = bayt(alfabe);
    ASSERT_EQ(anahtarlar.size(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(quint8(anahtarlar[i]), 0x7F + i) << alfabe.mid(i, 1).toStdString();
    EXPECT_EQ(bayt(QStringLiteral("',.")), QByteArray("~}|"));
    EXPECT_EQ(TurkceSiraAnahtari(QStringLiteral("1-é")), QStringLiteral("1-é"));
}
