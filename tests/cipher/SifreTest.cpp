// The text cipher: vectors computed by a separate reference written from the algorithm
// (subtraction-loop Mod95, no shared code), the inverse property and the prefix rules.
#include "cipher/Anahtarlar.h"
#include "cipher/Sifre.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "common/TextFile.h"

#include <gtest/gtest.h>

using cipher::MetinDonustur;
using cipher::MetinSifrele;

namespace {

struct Vector {
    const char16_t* text;
    const char16_t* key;
    const char16_t* expected;
};

// clang-format off
const Vector kVectors[] = {
    {u"",                          u"93071",        u""},
    {u"abc",                       u"",             u">>?"},
    {u"Hello, World!",             u"MELVI",        u"aN])|O8y47Igy"},
    {u"123456789sa",               u"93071",        u",J'Bx(F%CFt"},
    {u"000000000GÜMRÜK İdaresi",   u"MELVI",        u"y%:f^N/O0:Üw9Ü-3İb-kYkN"},
    {u"  x 'y' \"z\" \\ ~",        u"QNUM47",       u"6M${qx^N{#zz<rg"},
    {u"tab\there",                 u"QNUM81",       u"Bl;\t57)3"},
    {u"ABC",                       u"M\tEçLVI",     u"hq'"},  // key characters outside 32..126 skipped
};
// clang-format on

}  // namespace

TEST(MetinDonustur, MatchesIndependentlyComputedVectors) {
    for (const Vector& v : kVectors) {
        const QString text = QString::fromUtf16(v.text);
        EXPECT_EQ(MetinDonustur(text, QString::fromUtf16(v.key)), QString::fromUtf16(v.expected)) << text.toStdString();
    }
}

TEST(MetinDonustur, IsItsOwnInverseAcrossTheStepCounterWrap) {
    // 25 000 steps run the counter past 20 856 back to 0.
    const QString text(25000, u'x');
    const QString scrambled = MetinDonustur(text, QStringLiteral("MELVI"));
    EXPECT_EQ(scrambled.mid(20840, 40), QStringLiteral("[F{'>mjlpx*KiLjOpZ/15=U$zoQ}t\\3@S!u\\4B_9"));
    EXPECT_EQ(MetinDonustur(scrambled, QStringLiteral("MELVI")), text);

    const QString mixed = QStringLiteral("İstanbul ılıca \t 'çay' \"şeker\" ~\\ ÜĞÖ");
    for (const QString& key : {QString(), QStringLiteral("93071"), QStringLiteral("\x01\x02")})
        EXPECT_EQ(MetinDonustur(MetinDonustur(mixed, key), key), mixed);
}

TEST(MetinDonustur, KeepsNonAsciiInPlaceWithoutAdvancingTheState) {
    const QString with = MetinDonustur(QStringLiteral("aşb"), QStringLiteral("K"));
    const QString without = MetinDonustur(QStringLiteral("ab"), QStringLiteral("K"));
    EXPECT_EQ(with[1], QChar(u'ş'));
    EXPECT_EQ(QString(with).remove(1, 1), without);
    // A key of only unprintable characters is the empty key.
    EXPECT_EQ(MetinDonustur(QStringLiteral("abc"), QStringLiteral("\tç")), QStringLiteral(">>?"));
}

TEST(MetinSifrele, EncryptsWithAFreshPrefixAndDecryptsBack) {
    const QString key = QStringLiteral("93071");
    const QString a = MetinSifrele(QStringLiteral(" gizli 'şifre' "), key, true);
    const QString b = MetinSifrele(QStringLiteral(" gizli 'şifre' "), key, true);
    EXPECT_EQ(a.size(), 15 + 9);
    EXPECT_NE(a, b);
    EXPECT_EQ(MetinSifrele(a, key, false), QStringLiteral(" gizli 'şifre' "));
    EXPECT_EQ(MetinSifrele(b, key, false), QStringLiteral(" gizli 'şifre' "));

    const QString empty = MetinSifrele(QString(), key, true);
    EXPECT_EQ(empty.size(), 9);
    for (const QChar c : empty) EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 126);
    EXPECT_EQ(MetinSifrele(empty, key, false), QString());
}

TEST(MetinSifrele, DecryptingNineCharactersOrFewerGivesTheEmptyText) {
    for (const QString& t : {QString(), QStringLiteral("x"), QStringLiteral("123456789")})
        EXPECT_EQ(MetinSifrele(t, QStringLiteral("MELVI"), false), QString()) << t.toStdString();
}

TEST(RastgeleOnEk, IsNineDigitsPaddedOnTheRight) {
    for (int i = 0; i < 200; ++i) {
        const QString p = cipher::RastgeleOnEk();
        ASSERT_EQ(p.size(), 9);
        for (const QChar c : p) ASSERT_TRUE(c.isDigit());
        // Padding zeros follow the drawn number, so a leading zero only comes from a draw of 0.
        if (p.startsWith(u'0')) {
            EXPECT_EQ(p, QStringLiteral("000000000"));
        }
    }
}

TEST(Mod95, GivesTheNonNegativeRemainder) {
    const std::pair<int, int> cases[] = {{0, 0},   {94, 94},   {95, 0},   {-1, 94},
                                         {-94, 1}, {9499, 94}, {9500, 0}, {5651272, 5651272 % 95}};
    for (auto [v, r] : cases) EXPECT_EQ(cipher::Mod95(v), r) << v;
}

TEST(Anahtarlar, DefaultsAreOverriddenByTheFileBesideTheTool) {
    QTemporaryDir dir;
    const auto defaults = cipher::Anahtarlar::yukle(dir.path());
    EXPECT_EQ(defaults.ayarlar, QStringLiteral("93071"));
    EXPECT_EQ(defaults.veri, QStringLiteral("MELVI"));
    EXPECT_EQ(defaults.gtip, QStringLiteral("QNUM47"));
    EXPECT_EQ(defaults.mevzuat, QStringLiteral("QNUM81"));

    QFile f(QDir(dir.path()).filePath(QStringLiteral("anahtarlar.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# yerel anahtarlar\r\nveri=YENI=1\r\ngtip=Q9\r\n");
    f.close();
    const auto changed = cipher::Anahtarlar::yukle(dir.path());
    EXPECT_EQ(changed.veri, QStringLiteral("YENI=1"));
    EXPECT_EQ(changed.gtip, QStringLiteral("Q9"));
    EXPECT_EQ(changed.ayarlar, QStringLiteral("93071"));
}

// As in any ini file, blanks around "=" and the value are not part of it; a key left empty
// would read every file as junk, so it is an error naming the line.
TEST(Anahtarlar, BlanksAroundNameAndValueAreIgnoredAndAnEmptyKeyIsAnError) {
    QTemporaryDir dir;
    const QString yol = QDir(dir.path()).filePath(QStringLiteral("anahtarlar.ini"));
    auto yaz = [&](const QByteArray& bytes) {
        QFile f(yol);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    yaz("veri = MELVI2 \r\n\tgtip\t=\tQ9\t\r\n");
    const auto a = cipher::Anahtarlar::yukle(dir.path());
    EXPECT_EQ(a.veri, QStringLiteral("MELVI2"));
    EXPECT_EQ(a.gtip, QStringLiteral("Q9"));

    yaz("# yorum\r\nveri=MELVI\r\nmevzuat =   \r\n");
    try {
        cipher::Anahtarlar::yukle(dir.path());
        ADD_FAILURE() << "empty key accepted";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("3. satırında \"mevzuat\" anahtarı boş")))
            << e.message().toStdString();
    }
}

// The check every reader of a scrambled delivery relies on: the first nine decrypted
// characters of a line scrambled with the key are digits, for any other key or a plain text not.
TEST(OnEkliCoz, TellsTextsOfThisKeyFromOthers) {
    const QString duz = QStringLiteral("010100İstanbul Gümrük Müdürlüğü");
    for (int i = 0; i < 50; ++i) {
        const QString sifreli = cipher::MetinSifrele(duz, QStringLiteral("MELVI"), true);
        EXPECT_EQ(cipher::OnEkliCoz(sifreli, QStringLiteral("MELVI")), duz);
        EXPECT_EQ(cipher::OnEkliCoz(sifreli, QStringLiteral("QNUM47")), std::nullopt);
    }
    EXPECT_EQ(cipher::OnEkliCoz(duz, QStringLiteral("MELVI")), std::nullopt);
    EXPECT_EQ(cipher::OnEkliCoz(QStringLiteral("12345678"), QStringLiteral("MELVI")), std::nullopt);
    EXPECT_EQ(
        cipher::OnEkliCoz(cipher::MetinSifrele(QString(), QStringLiteral("MELVI"), true), QStringLiteral("MELVI")),
        QString());
}

namespace {
// The step as the algorithm states it, with the subtraction-loop remainder: the fast
// remainder in the cipher must agree with it for every state the transform can reach.
QString literalTransform(const QString& text, const QString& key) {
    auto mod95 = [](qint64 v) {
        while (v >= 9500) v -= 9500;
        while (v >= 950) v -= 950;
        while (v >= 95) v -= 95;
        while (v < 0) v += 95;
        return v;
    };
    qint64 s = 0, n = 0;
    auto step = [&](int c) {
        s = (s & 0x1FFFFFFF) ^ ((s >> 29) & 0x31);
        const qint64 o = mod95(s / 95 - (c - 32)) + 32;
        if (++n >= 20857) n = 0;
        s = (o ^ c) + s + s + n;
        return QChar(char16_t(o));
    };
    for (QChar k : key)
        if (k.unicode() >= 32 && k.unicode() <= 126) step(k.unicode());
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 32 && c.unicode() <= 126) c = step(c.unicode());
    return out;
}
}  // namespace

TEST(MetinDonustur, AgreesWithTheLiteralStepOnRandomTexts) {
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        QString text, key;
        for (int i = 0, n = int(next() % 3000); i < n; ++i) text += QChar(char16_t(30 + next() % 100));
        for (int i = 0, n = int(next() % 8); i < n; ++i) key += QChar(char16_t(32 + next() % 95));
        ASSERT_EQ(MetinDonustur(text, key), literalTransform(text, key)) << round;
    }
}

// Side-by-side transforms must give what one text at a time gives, whatever mix of lengths
// (empty, shorter than the others, not a multiple of the lane count) arrives.
TEST(MetinleriDonustur, GivesTheSameAsOneTextAtATime) {
    quint32 seed = 777;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int count : {0, 1, 3, 4, 5, 9, 17}) {
        QStringList texts;
        for (int t = 0; t < count; ++t) {
            QString text;
            for (int i = 0, n = int(next() % 200); i < n; ++i) text += QChar(char16_t(30 + next() % 100));
            texts << text;
        }
        QStringList together = texts;
        cipher::MetinleriDonustur(together, QStringLiteral("MELVI"));
        QStringList lines = together;
        cipher::SatirlariCoz(lines, QStringLiteral("MELVI"));
        for (int t = 0; t < count; ++t) {
            ASSERT_EQ(together[t], MetinDonustur(texts[t], QStringLiteral("MELVI"))) << count << '/' << t;
            ASSERT_EQ(lines[t], MetinSifrele(together[t], QStringLiteral("MELVI"), false)) << count << '/' << t;
        }
    }
}
