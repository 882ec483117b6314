// The file side of the data file encryption tool: which lines are scrambled and how, the bare
// file name rule, and the bytes written to each target, on real files in a temporary folder.
#include "cipher/Sifre.h"
#include "cipher/VeriDosyasi.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cipher;

namespace {

// The key used by every test in this file.
const QString kAnahtar = QStringLiteral("MELVI");

// Reads the raw bytes without decoding, so the byte order mark and the code page 1254 bytes can be
// checked directly.
QByteArray baytlar(const QString& yol) {
    QFile f(yol);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << yol.toStdString();
    return f.readAll();
}

// Writes the bytes as given and truncates any earlier content. The ASSERT only leaves this helper,
// not the calling test.
void yaz(const QString& yol, const QByteArray& icerik) {
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << yol.toStdString();
    f.write(icerik);
}

}  // namespace

TEST(VeriSatirlari, BlankLinesAreDroppedAndEveryOtherLineScrambledWhole) {
    // The line is 298 characters long (290 'a's plus 8 more), which checks that a line longer than
    // 255 characters is scrambled whole and not cut.
    const QString uzun = QString(290, u'a') + "İ ~ \"'\\ ";  // longer than 255
    // Lines made only of spaces, tabs or the control character count as blank. The kept lines keep
    // their leading and trailing spaces.
    const QStringList duz = {
        "", "010100İstanbul Havalimanı  ", "   ", "\t \x01", "  020100 Ankara", " ", "ÇĞİÖŞÜçğıöşü x", uzun};
    const QStringList sifreli = veriSatirlariSifrele(duz, kAnahtar);
    const QStringList beklenen = {"010100İstanbul Havalimanı  ", "  020100 Ankara", "ÇĞİÖŞÜçğıöşü x", uzun};
    ASSERT_EQ(sifreli.size(), beklenen.size());
    for (qsizetype i = 0; i < beklenen.size(); ++i) {
        const QString& s = sifreli[i];
        // The nine prefix characters come in front of each line, so each line grows by exactly 9.
        EXPECT_EQ(s.size(), beklenen[i].size() + 9) << i;
        EXPECT_EQ(MetinSifrele(s, kAnahtar, false), beklenen[i]) << i;
        // Turkish letters stay where they were, behind the 9 prefix characters.
        for (qsizetype k = 0; k < beklenen[i].size(); ++k)
            if (beklenen[i][k].unicode() > 126) {
                EXPECT_EQ(s[k + 9], beklenen[i][k]) << i << ':' << k;
            }
    }
    // The prefix is drawn anew on each call, so two runs over the same lines differ.
    EXPECT_NE(veriSatirlariSifrele(duz, kAnahtar), sifreli) << "a new prefix every time";
    // Input with only blank lines gives an empty list, not empty strings.
    EXPECT_TRUE(veriSatirlariSifrele({"", " ", "\t"}, kAnahtar).isEmpty());
}

TEST(VeriSatirlari, OnlyBareFileNamesAreAccepted) {
    struct Durum {
        const char16_t* ad;
        bool yalin;
    };
    // clang-format off
    const Durum durumlar[] = {
        {u"Gumrukler.txt", true},   {u"2047B_KDVIstisnalariListesi.txt", true},
        {u"a..b.txt", true},        {u"..txt", true},            {u"Ülkeler.txt", true},
        {u"", false},               {u".", false},               {u"..", false},
        {u"../Gumrukler.txt", false}, {u"Acik/Gumrukler.txt", false}, {u"/etc/passwd", false},
        {u"..\\Gumrukler.txt", false}, {u"C:Gumrukler.txt", false},  {u"a\nb", false},
    };
    // clang-format on
    for (const Durum& d : durumlar)
        EXPECT_EQ(yalinDosyaAdi(QString::fromUtf16(d.ad)), d.yalin) << QString::fromUtf16(d.ad).toStdString();
}

TEST(VeriDosyasi, WritesTheSameCp1254CrLfFileToEveryTargetWithoutAByteOrderMark) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("a");
    QDir(dir.path()).mkpath("b");
    const QString kaynak = dir.filePath("duz.txt");
    // A UTF-8 source with its mark, a lone LF, a lone CR and a blank line.
    yaz(kaynak,
        "\xEF\xBB\xBF"
        "01 \xC3\x87"
        "ay\r\n\r\n02 \xC4\x9F\n03 \xC5\x9F\r");
    // "b" already holds a file, so this checks that existing content is replaced.
    yaz(dir.filePath("b/hedef.txt"), "eski içerik\r\n");

    veriDosyasiSifrele(kaynak, {dir.filePath("a/hedef.txt"), dir.filePath("b/hedef.txt")}, kAnahtar);

    const QByteArray ilk = baytlar(dir.filePath("a/hedef.txt"));
    // Both targets get the same bytes, so the prefix is drawn once and not once per target.
    EXPECT_EQ(ilk, baytlar(dir.filePath("b/hedef.txt")));
    EXPECT_FALSE(ilk.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ilk.endsWith("\r\n"));
    // There are three kept lines, each ending in CR LF, and no stray CR or LF. The lone LF and the
    // lone CR in the source both ended lines, and the blank line was dropped.
    EXPECT_EQ(ilk.count("\r\n"), 3);
    EXPECT_EQ(ilk.count('\r'), 3);
    EXPECT_EQ(ilk.count('\n'), 3);
    // Ç, ğ and ş in code page 1254, where they stood.
    EXPECT_TRUE(ilk.contains('\xC7'));
    EXPECT_TRUE(ilk.contains('\xF0'));
    EXPECT_TRUE(ilk.contains('\xFE'));
    QStringList cozulmus;
    for (const QString& s : common::readLines(dir.filePath("a/hedef.txt")))
        cozulmus.append(MetinSifrele(s, kAnahtar, false));
    // After decoding, the lines match the source text without the byte order mark and without the
    // blank line.
    EXPECT_EQ(cozulmus, (QStringList{"01 Çay", "02 ğ", "03 ş"}));
}

TEST(VeriDosyasi, OnlyBlankLinesGiveAnEmptyFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    yaz(dir.filePath("duz.txt"), "\r\n   \r\n\t\r\n");
    veriDosyasiSifrele(dir.filePath("duz.txt"), {dir.filePath("hedef.txt")}, kAnahtar);
    // The target is still created, with zero bytes.
    EXPECT_TRUE(QFile::exists(dir.filePath("hedef.txt")));
    EXPECT_EQ(baytlar(dir.filePath("hedef.txt")), QByteArray());
}

TEST(VeriDosyasi, MissingSourceWritesNothingAndAMissingFolderStopsAtItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        veriDosyasiSifrele(dir.filePath("yok.txt"), {dir.filePath("hedef.txt")}, kAnahtar);
        FAIL() << "a missing source must fail";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().contains("yok.txt")) << e.message().toStdString();
    }
    // A missing source fails before any target is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("hedef.txt")));

    yaz(dir.filePath("duz.txt"), "01 Bir\r\n");
    const QString ucuncu = dir.filePath("ucuncu.txt");
    try {
        // Targets are written in list order. The second target's folder does not exist, so the
        // error names that folder.
        veriDosyasiSifrele(dir.filePath("duz.txt"),
                           {dir.filePath("ilk.txt"), dir.filePath("olmayan/ikinci.txt"), ucuncu}, kAnahtar);
        FAIL() << "a missing folder must fail";
    } catch (const common::FileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Klasör bulunamadı: ") + dir.filePath("olmayan"));
    }
    // The first target stays written, and the third is never reached.
    EXPECT_TRUE(QFile::exists(dir.filePath("ilk.txt")));
    EXPECT_FALSE(QFile::exists(ucuncu));
}
