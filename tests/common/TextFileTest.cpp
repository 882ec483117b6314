// Text files as deliveries and settings hold them: code page 1254, byte-order marks, all
// three line ends; delivered names found without regard to ASCII case; Turkish upper case.
#include "common/Alinti.h"
#include "common/Cp1254.h"
#include "common/Paths.h"
#include "common/SatirAkisi.h"
#include "common/TextFile.h"
#include "common/Turkce.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace common;

TEST(SplitLines, HonoursByteOrderMarksAndEveryLineEnd) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"cp1254", QByteArray("\xDD\x73tanbul\r\n\xFE\x65ker"), {QStringLiteral("İstanbul"), QStringLiteral("şeker")}},
        {"utf8 bom", QByteArray("\xEF\xBB\xBFİzmir\nçay\n"), {QStringLiteral("İzmir"), QStringLiteral("çay")}},
        {"utf16le bom", QByteArray("\xFF\xFE\x31\x01\x0D\x00\x0A\x00", 8), {QStringLiteral("ı")}},
        {"utf16be bom", QByteArray("\xFE\xFF\x01\x1F", 4), {QStringLiteral("ğ")}},
        {"lone cr",
         QByteArray("a\rb\r\rc"),
         {QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}},
        {"empty", QByteArray(), {}},
        {"only break", QByteArray("\r\n"), {QString()}},
        {"utf8 without bom",
         QByteArray("\xC4\xB0"
                    "stanbul\r\n\xC3\xA7"
                    "ay"),
         {QStringLiteral("İstanbul"), QStringLiteral("çay")}},
        {"cp1254 that is not utf8",
         QByteArray("\xC7"
                    "ay \xFE\x65ker"),
         {QStringLiteral("Çay şeker")}},
        {"ascii either way", QByteArray("Ankara\n"), {QStringLiteral("Ankara")}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.bytes), c.lines) << c.name;
}

TEST(TextFile, WritesCp1254WithCrLfAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.fle"));
    writeLines(path, {QStringLiteral("Gümrük İdaresi"), QString(), QStringLiteral("€")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("G\xFCmr\xFCk \xDD\x64\x61resi\r\n\r\n\x80\r\n"));
    EXPECT_EQ(readLines(path), (QStringList{QStringLiteral("Gümrük İdaresi"), QString(), QStringLiteral("€")}));
}

TEST(TextFile, MissingOrUnwritableFilesRaiseAFileErrorNamingThePath) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("yok.txt"));
    try {
        readLines(missing);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), missing);
        EXPECT_TRUE(e.message().contains(QStringLiteral("bulunamadı")));
    }
    EXPECT_THROW(writeLines(dir.filePath(QStringLiteral("yok/alt/a.txt")), {QStringLiteral("x")}), FileError);
}

TEST(Cp1254, EveryByteSurvivesARoundTripAndForeignCharactersBecomeQuestionMarks) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1254(fromCp1254(all)), all);
    EXPECT_EQ(roundTripCp1254(QStringLiteral("Ağ ж ı")), QStringLiteral("Ağ ? ı"));
}

TEST(Paths, DeliveredNamesMatchWithoutRegardToAsciiCase) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("Limanlar.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString found = findFileIgnoringCase(dir.path(), QStringLiteral("limanlar.TXT"));
    EXPECT_TRUE(found.endsWith(QStringLiteral("/Limanlar.txt")));
    EXPECT_TRUE(findFileIgnoringCase(dir.path(), QStringLiteral("yok.txt")).endsWith(QStringLiteral("/yok.txt")));
    EXPECT_EQ(asciiUpper(QStringLiteral("olcuBİrimleri.txt")), QStringLiteral("OLCUBİRIMLERI.TXT"));
}

TEST(Turkce, UpperCaseFollowsTurkishRulesOnly) {
    EXPECT_EQ(turkceBuyukHarf(QStringLiteral("istanbul ılıca çğöşü é 1-a")),
              QStringLiteral("İSTANBUL ILICA ÇĞÖŞÜ é 1-A"));
    EXPECT_EQ(turkceBuyukHarf(QString(300, u'i')), QString(300, u'İ'));
}

// The streaming reader gives exactly what the whole-file reader gives, whichever block
// boundary splits a line break or a multi-byte character.
TEST(SatirAkisi, AgreesWithTheWholeFileReaderAtEveryBlockSize) {
    const QByteArray cases[] = {
        "",
        "tek",
        "a\r\nb\nc\rd",
        "a\r\n\r\nb\r\n",
        "sonda CR\r",
        "\r\n\r\n",
        "\xDD\xFEMN\xFD\xD0\r\n\xE7\xF6\xFC",       // code page 1254
        "\xEF\xBB\xBFİstanbul\r\nÇeşme\r\nğüşıöç",  // UTF-8 with its mark
        QByteArray("\xFF\xFE"
                   "a\0\r\0\n\0\x30\x01\r\0",
                   12),  // UTF-16LE
        QByteArray("\xFE\xFF"
                   "\0a\0\n\x01\x30",
                   8),  // UTF-16BE
        "\xC4\xB0stanbul\r\n\xC3\x87"
        "e\xC5\x9F"
        "me",                       // UTF-8 without a mark
        "\xC4\xB0stanbul\r\n\xDD",  // not valid UTF-8: 1254
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    for (const QByteArray& bytes : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const QStringList expected = common::splitLines(bytes);
        for (qint64 block : {1, 2, 3, 5, 1 << 20}) {
            common::SatirAkisi akis(path, block);
            QStringList got;
            QString line;
            while (akis.next(line)) got << line;
            EXPECT_EQ(got, expected) << bytes.toHex().constData() << " block " << block;
            EXPECT_EQ(akis.lineNumber(), expected.size());
        }
    }
    EXPECT_THROW(common::SatirAkisi(dir.filePath(QStringLiteral("yok.txt"))), common::FileError);
}

// Only what is used is read: the first lines of a huge file cost a block, not the file.
TEST(TextFile, FirstLinesReadsOnlyTheirStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imcconnect.fle"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("(g\xF6m\xFCl\xFC)\r\nKavanDB\r\nsa\r\nsifre\r\n");
    // 8 MB behind them, the last of it not even valid text: it must not be looked at.
    f.write(QByteArray(8 << 20, 'x'));
    f.write("\xC4\xB0\r\n");
    f.close();
    EXPECT_EQ(readFirstLines(path, 4), (QStringList{QStringLiteral("(gömülü)"), QStringLiteral("KavanDB"),
                                                    QStringLiteral("sa"), QStringLiteral("sifre")}));
    EXPECT_EQ(readFirstLines(path, 2), (QStringList{QStringLiteral("(gömülü)"), QStringLiteral("KavanDB")}));

    const QString kisa = dir.filePath(QStringLiteral("kisa.fle"));
    writeLines(kisa, {QStringLiteral("tek")});
    EXPECT_EQ(readFirstLines(kisa, 4), QStringList{QStringLiteral("tek")});
    EXPECT_THROW(readFirstLines(dir.filePath(QStringLiteral("yok")), 4), FileError);
}

TEST(TextFile, ErrorsNameTheCauseInTurkish) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("klasor")));
    QFile dosya(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.close();
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;
    };
    const Case cases[] = {
        {"read a folder", [&] { readLines(dir.filePath(QStringLiteral("klasor"))); },
         QStringLiteral("Dosya okunamadı: %1 (bu bir klasör, dosya değil)")
             .arg(dir.filePath(QStringLiteral("klasor")))},
        {"write over a folder", [&] { writeLines(dir.filePath(QStringLiteral("klasor")), {}); },
         QStringLiteral("Dosya yazılamadı: %1 (bu bir klasör, dosya değil)")
             .arg(dir.filePath(QStringLiteral("klasor")))},
        {"write into a missing folder", [&] { writeLines(dir.filePath(QStringLiteral("yok/a.fle")), {}); },
         QStringLiteral("Dosya yazılamadı: %1 (klasör bulunamadı: %2)")
             .arg(dir.filePath(QStringLiteral("yok/a.fle")), dir.filePath(QStringLiteral("yok")))},
        {"write under a file", [&] { writeLines(dir.filePath(QStringLiteral("dosya/a.fle")), {}); },
         QStringLiteral("Dosya yazılamadı: %1 (klasör sanılan yol bir dosya: %2)")
             .arg(dir.filePath(QStringLiteral("dosya/a.fle")), dir.filePath(QStringLiteral("dosya")))},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
}

TEST(Alinti, BoundsTheExcerptAndShowsControlCharacters) {
    EXPECT_EQ(alinti(QStringLiteral("a\tb\r\nc\x01 SUNUCU\\SQL")), QStringLiteral("a\\tb\\r\\nc\\x01 SUNUCU\\SQL"));
    const QString uzun(100000, u'x');
    const QString kisa = alinti(uzun);
    EXPECT_LE(kisa.size(), kAlintiSiniri + 40);
    EXPECT_TRUE(kisa.endsWith(QStringLiteral("… (100000 karakter)")));
}
