// The built kavandb-cli as a process: usage and exit codes, the settings written at start,
// "HATA: " on a failed start, and the cipher commands over standard input and output.
#include "cipher/Sifre.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"
#include "core/KlasorKilidi.h"
#include "reftables/Katalog.h"
#include "tests/support/GtipDosyasi.h"
#include "tests/support/TestSunucusu.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Outcome of one run of the program. kod keeps -1 when the process did not end normally, so a
// crash never matches an expected status of 0, 1, 2 or 3.
struct Sonuc {
    int kod = -1;
    QString out;
    QString err;
};

// Each test gets its own temporary folder, which klasorle passes as --klasor, and one TestSunucusu
// that sunucuKur can start for that folder. Tests that need a second tool folder make their own
// QTemporaryDir and server.
class CliTest : public ::testing::Test {
protected:
    // QTemporaryDir removes the folder and everything the runs wrote into it when the fixture is
    // destroyed, so each test starts from an empty folder.
    QTemporaryDir dir;
    testortam::TestSunucusu sunucu;

    // The database server of the folder (under KAVAN_TEST_SURUCU=odbc a kavandb-sunucu there,
    // with the settings pointing at it).
    void sunucuKur(const QString& klasor, testortam::TestSunucusu& s) {
        // aracIcinBaslat is expected to return an empty string. Any other text fails here and is
        // printed in the failure message. As with every ASSERT in a void helper, a failure returns
        // only from this helper, and the calling test goes on.
        ASSERT_EQ(s.aracIcinBaslat(klasor, QStringLiteral("Cli=Şifre}1")), QString());
    }

    // Every test writes into dir, so a folder that could not be created stops the test before its
    // body runs.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The prepared sample delivery in klasor/Tablolar.
    void ornekTeslimat(const QString& klasor) {
        // KAVANDB_SAMPLE is a build-time path to the prepared delivery. Only its top-level files
        // are copied, because entryList(QDir::Files) lists no subfolders.
        const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
        // mkpath also creates klasor itself, so a folder that does not exist yet (such as
        // dir/arac) can be given.
        ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, klasor + QStringLiteral("/Tablolar/") + ad));
    }

    // Runs the built program to completion. The input is written, then the write channel is
    // closed, so the program sees end of input instead of waiting until the timeout. The working
    // folder is given only by the relative --klasor test.
    Sonuc calistir(const QStringList& arguments, const QByteArray& input = {}, const QString& calismaKlasoru = {}) {
        QProcess p;
        // With an empty calismaKlasoru the child keeps the test process's working folder.
        if (!calismaKlasoru.isEmpty()) p.setWorkingDirectory(calismaKlasoru);
        p.start(QStringLiteral(KAVANDB_CLI), arguments);
        // EXPECT and not ASSERT: calistir returns a value, and gtest's ASSERT macros can only be
        // used in functions returning void.
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        // The whole sample tariff through the TDS front takes a minute on a loaded machine.
        EXPECT_TRUE(p.waitForFinished(300000));
        Sonuc s;
        // A crash or kill gives NormalExit false and so -1. Otherwise the program's own exit code
        // is kept.
        s.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Both streams are decoded as UTF-8, which is what lets the Turkish messages be compared
        // against QStringLiteral texts.
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    // Puts the test's folder option before the rest, e.g. {"kontrol"} becomes {"--klasor", <dir>,
    // "kontrol"}.
    QStringList klasorle(const QStringList& rest) const {
        return QStringList{QStringLiteral("--klasor"), dir.path()} + rest;
    }
};

// Every wrong usage exits 2. Standard error starts with one "HATA: " line naming the problem,
// followed by the usage text, and standard output stays empty.
TEST_F(CliTest, WrongUsageExitsTwoNamingTheProblemBeforeTheUsageText) {
    struct Durum {
        QStringList args;
        const char* sorun;
    };
    // The cases include an upper-case command (commands are matched exactly), --evet with no
    // command, and an option unknown to one command, whose message is prefixed with that command's
    // name.
    const Durum durumlar[] = {
        {{}, "komut eksik"},
        {{"bilinmeyen"}, "bilinmeyen komut \"bilinmeyen\""},
        {{"--bilinmez", "sifrele", "k"}, "bilinmeyen seçenek \"--bilinmez\""},
        {{"sifrele"}, "eksik argüman: \"sifrele\""},
        {{"sifrele", "a", "b"}, "fazla argüman: \"sifrele\""},
        {{"kontrol", "fazla"}, "fazla argüman: \"kontrol\" komutu argüman almaz, 1 verildi; fazlası: \"fazla\""},
        {{"--evet"}, "komut eksik"},
        {{"SIFRELE", "k"}, "bilinmeyen komut \"SIFRELE\""},
        {{"sorgu", "--mastr", "select 1"}, "sorgu: bilinmeyen seçenek \"--mastr\""},
    };
    for (const Durum& d : durumlar) {
        const Sonuc s = calistir(klasorle(d.args));
        EXPECT_EQ(s.kod, 2) << d.sorun;
        // An empty stderr still splits into one empty element, so satirlar[0] exists. value(1)
        // yields an empty string when there is no second line, so a missing usage text fails the
        // check instead of reading out of range.
        const QStringList satirlar = s.err.split(u'\n');
        EXPECT_TRUE(satirlar[0].startsWith(QStringLiteral("HATA: ") + QString::fromUtf8(d.sorun)))
            << d.sorun << " / " << satirlar[0].toStdString();
        EXPECT_TRUE(satirlar.value(1).startsWith(QStringLiteral("Kullanım: kavandb-cli"))) << d.sorun;
        // The usage must list the exit codes; the line for status 3 stands in for the whole list.
        EXPECT_TRUE(s.err.contains(QStringLiteral("  3  onay sorusu İptal"))) << "usage lists the exit codes";
        EXPECT_TRUE(s.out.isEmpty());
    }
    // --klasor as the last argument, with no folder after it, so the folder option is missing
    // rather than the command.
    const Sonuc eksikKlasor = calistir({QStringLiteral("--klasor")});
    EXPECT_EQ(eksikKlasor.kod, 2);
    EXPECT_TRUE(eksikKlasor.err.startsWith(QStringLiteral("HATA: --klasor seçeneğinin klasörü eksik")));
    // After all these runs the folder is still empty: no usage error got as far as writing the
    // settings file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "usage errors write no settings";
}

TEST_F(CliTest, CipherCommandsRoundTripEveryLineInUtf8) {
    // Covers an empty line, leading, trailing and doubled spaces, a tab, every Turkish special
    // letter in both cases, and ASCII punctuation including a quote.
    const QStringList lines = {"", "Merhaba Dünya", "  iki  boşluk ", "a\tb", "İĞÜŞÖÇığüşöç", "~!@#$%^&*()_+{}|:\"<>?"};
    // The trailing newline makes every line, including the last, end in \n. The decrypted output
    // is later compared against this exact text.
    const QByteArray input = lines.join('\n').toUtf8() + '\n';

    const Sonuc sifreli = calistir(klasorle({"sifrele", "QNUM47"}), input);
    ASSERT_EQ(sifreli.kod, 0) << sifreli.err.toStdString();
    // The output ends in a newline, so split leaves an empty last element. takeLast removes it and
    // checks that it was empty.
    QStringList encrypted = sifreli.out.split('\n');
    ASSERT_EQ(encrypted.takeLast(), QString());
    ASSERT_EQ(encrypted.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Each encrypted line is exactly nine characters longer than its plain line, counted in
        // QChar units: the empty line gives 9 and "a\tb" gives 12.
        EXPECT_EQ(encrypted[i].size(), lines[i].size() + 9) << i;
        // Blank lines are skipped because an empty or all-space text is trivially contained in any
        // output.
        if (!lines[i].trimmed().isEmpty() && i != 4) {
            EXPECT_FALSE(encrypted[i].contains(lines[i])) << i;  // Turkish letters pass unchanged
        }
    }

    // Decrypting the encrypted output with the same key must give back the input exactly, final
    // newline included.
    const Sonuc cozulmus = calistir(klasorle({"--evet", "coz", "QNUM47"}), sifreli.out.toUtf8());
    ASSERT_EQ(cozulmus.kod, 0) << cozulmus.err.toStdString();
    EXPECT_EQ(cozulmus.out, QString::fromUtf8(input));

    // A key differing by one character must not reproduce the input. Only the text is checked, not
    // the exit status.
    const Sonuc yanlisAnahtar = calistir(klasorle({"coz", "QNUM48"}), sifreli.out.toUtf8());
    EXPECT_NE(yanlisAnahtar.out, QString::fromUtf8(input));
}

// Even a reading command such as kontrol, run in an empty folder, writes imcconnect.fle with four
// lines. The first three are checked here; the fourth is not.
TEST_F(CliTest, AnyCommandInAnEmptyFolderWritesTheDefaultSettings) {
    const Sonuc s = calistir(klasorle({"kontrol"}));
    ASSERT_EQ(s.kod, 0) << s.err.toStdString();
    const QStringList ayar = common::readLines(dir.filePath(QStringLiteral("imcconnect.fle")));
    ASSERT_EQ(ayar.size(), 4);
    EXPECT_EQ(ayar.mid(0, 3), (QStringList{"(gömülü)", "KavanDB", "sa"}));
}

// A writing command waits for the one that holds the folder, then stops naming it, having
// changed nothing; a reading one runs beside it.
TEST_F(CliTest, ASecondWriterOnTheFolderStopsNamingTheFirst) {
    // The first run writes the settings file, so its bytes can serve as the baseline that the
    // blocked writer must leave untouched.
    ASSERT_EQ(calistir(klasorle({"kontrol"})).kod, 0);
    // Read at once into a const byte array. A file that cannot be opened reads as empty, and the
    // comparison at the end then fails.
    const QByteArray ayarlar = [&] {
        QFile f(dir.filePath(QStringLiteral("imcconnect.fle")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The lock lives until the end of the test, so every later run in this test meets a held
    // folder. The second argument is the text the blocked run reports as the holder.
    KlasorKilidi birinci(dir.path(), QStringLiteral("kavandb-cli olustur"), 0);
    const Sonuc yazan = calistir(klasorle({"--evet", "tablo", "Gümrükler Tablosu"}));
    EXPECT_EQ(yazan.kod, 1);
    EXPECT_TRUE(yazan.err.startsWith(QStringLiteral("HATA: Bu klasörde başka bir işlem sürüyor: kavandb-cli olustur")))
        << yazan.err.toStdString();
    // kontrol only reads, so it still exits 0 while the lock is held.
    EXPECT_EQ(calistir(klasorle({"kontrol"})).kod, 0);
    QFile f(dir.filePath(QStringLiteral("imcconnect.fle")));
    f.open(QIODevice::ReadOnly);
    // The settings file is byte for byte what it was before the blocked writer ran.
    EXPECT_EQ(f.readAll(), ayarlar);
}

// A tool folder that is missing or is a file is named, in Turkish, before anything is written.
TEST_F(CliTest, MissingOrFileToolFolderIsNamed) {
    // An empty file named "dosya", to be passed where a folder is expected.
    QFile dosya(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(dosya.open(QIODevice::WriteOnly));
    dosya.close();
    struct Durum {
        QString klasor;
        QString mesaj;
    };
    const Durum durumlar[] = {
        {dir.filePath(QStringLiteral("yok")),
         QStringLiteral("HATA: Aracın klasörü bulunamadı: ") + dir.filePath(QStringLiteral("yok"))},
        {dir.filePath(QStringLiteral("dosya")),
         QStringLiteral("HATA: Aracın klasörü olarak verilen yol bir dosya, klasör değil: ") +
             dir.filePath(QStringLiteral("dosya"))},
    };
    for (const Durum& d : durumlar) {
        // The path is passed directly, not through klasorle, so that the test folder itself is not
        // the tool folder.
        const Sonuc s = calistir({"--klasor", d.klasor, "kontrol"});
        EXPECT_EQ(s.kod, 1);
        // The whole of standard error is this one message and its newline. No usage text follows,
        // unlike the exit-2 errors.
        EXPECT_EQ(s.err, d.mesaj + u'\n');
        EXPECT_TRUE(s.out.isEmpty());
    }
    // The program must not create a tool folder that is missing.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("yok"))));
}

// A settings file that cannot be read: the reason in Turkish, not Qt's English.
TEST_F(CliTest, FileErrorsSpeakTurkish) {
    // A folder with the settings file's name, so reading that name as a file fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("imcconnect.fle")));
    const Sonuc s = calistir(klasorle({"kontrol"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: Dosya okunamadı: "))) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("bu bir klasör, dosya değil"))) << s.err.toStdString();
    // Each of these English fragments from system error texts would mean the Qt or
    // operating-system reason leaked through untranslated.
    for (const char* ingilizce : {"Permission denied", "directory", "No such file"})
        EXPECT_FALSE(s.err.contains(QLatin1String(ingilizce))) << s.err.toStdString();
}

// Neither cipher command touches the tool's folder; input in code page 1254 (every delivered
// file) is read as such, and a lone CR ends a line.
TEST_F(CliTest, CipherCommandsReadCodePage1254AndLoneCrWithoutTheSettings) {
    // Each line is six digits followed by a name with Turkish letters that code page 1254 can
    // hold.
    const QStringList duz = {"010100İstanbul Gümrük Müdürlüğü", "020100Çanakkale", "030100Iğdır"};
    QByteArray cp1254;
    // Each line is encrypted with the library's own cipher::MetinSifrele, converted to code page
    // 1254, and ended with a CR alone. The input therefore holds no LF at all.
    for (const QString& satir : duz) cp1254 += common::toCp1254(cipher::MetinSifrele(satir, "MELVI", true)) + "\r";
    const Sonuc s = calistir(klasorle({"coz", "MELVI"}), cp1254);
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    // Whatever the input encoding and line ends, the output is UTF-8 with an LF after every line.
    EXPECT_EQ(s.out, duz.join(u'\n') + u'\n');

    // A cipher command given a missing tool folder still succeeds, whereas kontrol with the same
    // kind of path exits 1.
    const Sonuc yok = calistir({"--klasor", dir.filePath(QStringLiteral("yok")), "sifrele", "k"}, "a\n");
    EXPECT_EQ(yok.kod, 0) << yok.err.toStdString();
    // The test folder stays empty, which also shows that "yok" was not created.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no settings file written";
}

TEST_F(CliTest, TableCaptionsAreListedAndAnUnknownOneNamesTheNearest) {
    const Sonuc liste = calistir(klasorle({"tablolar"}));
    EXPECT_EQ(liste.kod, 0);
    // SkipEmptyParts drops the empty element left by the final newline, so only captions are
    // counted.
    const QStringList basliklar = liste.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(basliklar.size(), 62);
    // Besides the count, the printed order must match TabloKatalogu::basliklar() element by
    // element.
    EXPECT_EQ(basliklar, reftables::TabloKatalogu::basliklar());

    struct Durum {
        const char* yazilan;
        const char* onerilen;
    };
    // The three unknown captions are missing their Turkish letters, in lower case, and missing the
    // last letter. Each must exit 1 and suggest the intended caption.
    const Durum durumlar[] = {
        {"Gumrukler Tablosu", "Gümrükler Tablosu"},
        {"gümrükler tablosu", "Gümrükler Tablosu"},
        {"Ulkeler Tablos", "Ülkeler Tablosu"},
    };
    for (const Durum& d : durumlar) {
        const Sonuc s = calistir(klasorle({"tablo", QString::fromUtf8(d.yazilan)}));
        EXPECT_EQ(s.kod, 1) << d.yazilan;
        EXPECT_TRUE(s.err.startsWith(
            QStringLiteral("HATA: Listede \"%1\" adlı bir tablo yok.").arg(QString::fromUtf8(d.yazilan))))
            << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QStringLiteral("En yakın başlıklar: \"%1\"").arg(QString::fromUtf8(d.onerilen))))
            << s.err.toStdString();
    }
}

}  // namespace

// A fresh folder holding only the prepared sample delivery: create, check, update one table,
// then read it back, all through the built program.
TEST_F(CliTest, CreatesChecksAndUpdatesOnTheSampleDelivery) {
    // Same delivery as ornekTeslimat, copied inline. The server is started after Tablolar exists
    // and before the files are copied into it.
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    sunucuKur(dir.path(), sunucu);
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));

    // Before creation, kontrol reports the absent database on standard output and still exits 0.
    Sonuc s = calistir(klasorle({QStringLiteral("kontrol")}));
    EXPECT_EQ(s.kod, 0);
    EXPECT_EQ(s.out, QStringLiteral("KavanDB daha önceden oluşturulmamış\n"));

    // Created and filled; a step that reported a failure (the tariff update where it is not
    // built in) makes the status 1, and only then.
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    QStringList satirlar = s.out.split(u'\n', Qt::SkipEmptyParts);
    // An empty output stops the test here, with standard error shown as the reason.
    ASSERT_FALSE(satirlar.isEmpty()) << s.err.toStdString();
    EXPECT_EQ(
        satirlar.mid(0, 3),
        (QStringList{"KavanDB veritabanı oluşturuldu...",
                     "KavanDB veritabanı tabloları başarılı bir şekilde oluşturuldu...",
                     "UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz..."}));
    EXPECT_EQ(satirlar.last(),
              QStringLiteral("İŞLEM TAMAM: KavanDB veritabanı kullanıma hazırlanmıştır. İyi günlerde kullanın..."));
    EXPECT_TRUE(satirlar.contains(QStringLiteral("Serbest format yazıları yüklendi...")));
    // The upload line appears only when that executable is in the folder, and this folder has
    // none.
    EXPECT_FALSE(s.out.contains(QStringLiteral("Kavane.exe"))) << "no Kavan.Exe in this folder: no upload line";
    // A HATA line after the first line marks a step that failed. Status 1 and a HATA on standard
    // error must then go together; otherwise the status is 0 and standard error has no HATA. This
    // lets the test hold both where the tariff update is built in and where it is not.
    const bool hataVar = s.out.contains(QStringLiteral("\nHATA"));
    EXPECT_EQ(s.kod, hataVar ? 1 : 0) << s.err.toStdString();
    EXPECT_EQ(s.err.contains(QStringLiteral("HATA: ")), hataVar);
    EXPECT_TRUE(QFile::exists(hedef.filePath(QStringLiteral("data/KavanDB_Dat.mdf"))));
    // Query output begins with an empty line and puts the value on the second line, which is why
    // later checks read value(1).
    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM YAZILAR")}));
    EXPECT_EQ(s.out, QStringLiteral("\n12\n"));

    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    // The refusal goes to standard output as the only line, and the exit status is 1.
    EXPECT_EQ(s.kod, 1) << "an existing database is refused";
    EXPECT_EQ(s.out, QStringLiteral("HATA: KavanDB veritabanı daha önceden oluşturulmuş! Tekrar oluşturulamaz...\n"));

    s = calistir(klasorle({QStringLiteral("kontrol")}));
    EXPECT_EQ(s.out, QStringLiteral("KavanDB daha önceden oluşturulmuş\n"));

    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("tablo"), QStringLiteral("Gümrükler Tablosu")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    // The caption is mapped to its table name GUMRUKLER in the progress line.
    EXPECT_EQ(s.out, QStringLiteral("GUMRUKLER tablosu verileri işleniyor...\nAktarım işlemi tamamlandı...\n"));

    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM GUMRUKLER WHERE IPTAL = 0")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    // value(1) is the count's line. toInt gives 0 for a missing or non-numeric line, so this also
    // fails on an error.
    EXPECT_NE(s.out.split(u'\n').value(1).toInt(), 0);

    // Without --evet and without a terminal the question is answered Cancel: nothing happens,
    // and the exit status says so.
    s = calistir(klasorle({QStringLiteral("tablo"), QStringLiteral("Gümrükler Tablosu")}));
    // Status 3 is the Cancel answer. Nothing is written to standard output, and the İPTAL line
    // goes to standard error.
    EXPECT_EQ(s.kod, 3);
    EXPECT_TRUE(s.out.isEmpty()) << s.out.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("İPTAL: "))) << s.err.toStdString();

    s = calistir(klasorle({QStringLiteral("tablo"), QStringLiteral("Olmayan Tablo")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: "))) << s.err.toStdString();
}

namespace {

// Counts the lines of a standard-error text that begin with "HATA:". For example, "HATA:
// x\nKullanım: ..." gives 1. Used to require exactly one such line on failure and none on success.
int hataSatirlari(const QString& err) {
    int n = 0;
    for (const QString& satir : err.split(u'\n'))
        if (satir.startsWith(QStringLiteral("HATA:"))) ++n;
    return n;
}

}  // namespace

// Every outcome that the log reports as a refusal or a failure exits 1 with one HATA line on
// standard error; the log lines on standard output stay as the window shows them.
TEST_F(CliTest, RefusalsAndFailuresExitOneWithOneHataLine) {
    const QString k = dir.path();
    ornekTeslimat(k);
    sunucuKur(k, sunucu);
    struct Durum {
        const char* ad;
        QStringList args;
        QString logSatiri;  // a line standard output must hold
        int kod;
    };
    // Before the database exists the server's refusal reaches the person after a Turkish line.
    const Sonuc tum = calistir(klasorle({"tum"}));
    EXPECT_EQ(tum.kod, 1);
    EXPECT_TRUE(tum.err.startsWith(QStringLiteral("HATA: ")) &&
                !tum.err.section(u'\n', 0, 0).contains(QStringLiteral("Cannot open database")))
        << tum.err.toStdString();
    EXPECT_EQ(hataSatirlari(tum.err), 1) << tum.err.toStdString();

    // In order: each row starts from what the rows before it left.
    const Durum durumlar[] = {
        {"update without the database",
         {"--evet", "tablo", "Gümrükler Tablosu"},
         "KavanDB veritabanı oluşturulmamış! Tablo güncelleme yapılamaz...",
         1},
        {"create", {"--evet", "olustur"}, "KavanDB veritabanı oluşturuldu...", 0},
        {"create again",
         {"--evet", "olustur"},
         "HATA: KavanDB veritabanı daha önceden oluşturulmuş! Tekrar oluşturulamaz...",
         1},
        {"refused conditional entry",
         {"--evet", "tablo", "DRV_Plant"},
         "HATA: (DRV_PLANT) Bu tabloyu yükleyemezsiniz! Sadece Dorvel kullanıcıları içindir.",
         1},
        {"good update", {"--evet", "tablo", "Gümrükler Tablosu"}, "Aktarım işlemi tamamlandı...", 0},
    };
    for (const Durum& d : durumlar) {
        const Sonuc s = calistir(klasorle(d.args));
        EXPECT_EQ(s.kod, d.kod) << d.ad << ": " << s.err.toStdString();
        // The expected log line must equal one whole line of standard output, not just appear
        // inside one.
        EXPECT_TRUE(s.out.split(u'\n').contains(d.logSatiri)) << d.ad << ": " << s.out.toStdString();
        // Success means no HATA line on standard error, and any failure means exactly one, even
        // when the log line itself does not start with HATA, as in the first row.
        EXPECT_EQ(hataSatirlari(s.err), d.kod == 0 ? 0 : 1) << d.ad << ": " << s.err.toStdString();
    }

    // A schema script with a failing batch: the run goes on, logs HATA VAR and exits 1.
    QTemporaryDir ikinci;
    testortam::TestSunucusu ikinciSunucu;
    ornekTeslimat(ikinci.path());
    sunucuKur(ikinci.path(), ikinciSunucu);
    QFile betik(ikinci.filePath(QStringLiteral("Tablolar/KavanDB.sql")));
    ASSERT_TRUE(betik.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // CRLF line ends with "go" separating batches. The second batch is not valid SQL, so only the
    // first batch can succeed.
    betik.write("create table A (X int)\r\ngo\r\ncreate tablo B\r\ngo\r\n");
    betik.close();
    const Sonuc s = calistir({"--klasor", ikinci.path(), "--evet", "olustur"});
    EXPECT_EQ(s.kod, 1) << s.err.toStdString();
    // The run continues past the failed batch and ends its log with the HATA VAR summary. Standard
    // error still holds only one HATA line.
    EXPECT_TRUE(s.out.endsWith(QStringLiteral("HATA VAR: Veritabanı oluşturulurken hatalar hatalar oluştu!\n")));
    EXPECT_EQ(hataSatirlari(s.err), 1) << s.err.toStdString();
}

// The README's own form: a relative --klasor. What it records must hold from any other folder.
TEST_F(CliTest, RelativeToolFolderIsRecordedAbsolute) {
    // The delivery and server go into dir/arac, and creation runs with "arac" resolved against dir
    // as the working folder.
    ornekTeslimat(dir.filePath(QStringLiteral("arac")));
    sunucuKur(dir.filePath(QStringLiteral("arac")), sunucu);
    Sonuc s = calistir({"--klasor", "arac", "--evet", "olustur"}, {}, dir.path());
    ASSERT_EQ(s.kod, 0) << s.err.toStdString();

    QTemporaryDir baska;
    // The same tool folder is then used from an unrelated working folder: first by its absolute
    // path, then by a path relative to that other folder.
    s = calistir({"--klasor", dir.filePath(QStringLiteral("arac")), "--evet", "tablo", "Gümrükler Tablosu"}, {},
                 baska.path());
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    s = calistir({"--klasor", QDir(baska.path()).relativeFilePath(dir.filePath(QStringLiteral("arac"))), "sorgu",
                  "--master", "SELECT filename FROM sysdatabases WHERE name = 'KavanDB'"},
                 {}, baska.path());
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    // The database file path in master must be the absolute path under arac, even though creation
    // was given a relative one.
    EXPECT_EQ(s.out.split(u'\n').value(1),
              QDir(dir.filePath(QStringLiteral("arac/data/KavanDB_Dat.mdf"))).absolutePath());
}

// Starting over: a damaged or deleted database file is reported (never an abort), and DROP
// DATABASE on master clears the way for a new creation.
TEST_F(CliTest, DamagedOrMissingDatabaseFileIsReportedAndDropDatabaseStartsOver) {
    ornekTeslimat(dir.path());
    sunucuKur(dir.path(), sunucu);
    // The remaining steps damage a database that was created successfully.
    ASSERT_EQ(calistir(klasorle({"--evet", "olustur"})).kod, 0);
    const QString mdf = dir.filePath(QStringLiteral("data/KavanDB_Dat.mdf"));
    const QString ldf = dir.filePath(QStringLiteral("data/KavanDB_Log.ldf"));

    // A SQLite file of some other program in place of the database.
    ASSERT_TRUE(QFile::remove(mdf));
    // SQLite's -wal and -shm side files are removed too, if present, so sqlite3 starts a fresh
    // file. Their results are not checked because they may not exist.
    QFile::remove(mdf + QStringLiteral("-wal"));
    QFile::remove(mdf + QStringLiteral("-shm"));
    QProcess sqlite;
    // Requires sqlite3 on PATH. waitForFinished uses its default timeout.
    sqlite.start(QStringLiteral("sqlite3"),
                 {mdf, QStringLiteral("CREATE TABLE baska (x int); INSERT INTO baska VALUES (1);")});
    ASSERT_TRUE(sqlite.waitForFinished()) << "sqlite3 (scripts/setup installs it)";
    ASSERT_EQ(sqlite.exitCode(), 0);
    Sonuc s = calistir(klasorle({"--evet", "tablo", "Gümrükler Tablosu"}));
    EXPECT_EQ(s.kod, 1) << s.err.toStdString();
    // The message must start with the server's header complaint naming this exact file path.
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: The header for file '") + mdf +
                                 QStringLiteral("' is not a valid database file header.")))
        << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("DROP DATABASE"))) << "says how to start over";

    // Random bytes, then no file at all.
    QFile bozuk(mdf);
    ASSERT_TRUE(bozuk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of a single repeated value, with no valid header of any kind.
    bozuk.write(QByteArray(4096, '\x5a'));
    bozuk.close();
    s = calistir(klasorle({"--evet", "tablo", "Gümrükler Tablosu"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("is not a valid database file header"))) << s.err.toStdString();

    ASSERT_TRUE(QFile::remove(mdf));
    s = calistir(klasorle({"--evet", "tablo", "Gümrükler Tablosu"}));
    EXPECT_EQ(s.kod, 1);
    // A file that is missing gets a different message from a damaged one: the physical-file error
    // plus the Turkish "not found" text.
    EXPECT_TRUE(s.err.contains(QStringLiteral("Unable to open the physical file"))) << s.err.toStdString();
    // A missing file is to be put back, never dropped.
    EXPECT_TRUE(s.err.contains(QStringLiteral("Veritabanı dosyası bulunamadı"))) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains(QStringLiteral("DROP DATABASE"))) << s.err.toStdString();
    // olustur also exits 1 with the missing-file message instead of creating over it.
    s = calistir(klasorle({"--evet", "olustur"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("Veritabanı dosyası bulunamadı"))) << s.err.toStdString();

    // Dropping a system database is refused with status 1 and the server's reason.
    s = calistir(klasorle({"sorgu", "--master", "DROP DATABASE [master]"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("Cannot drop the database 'master' because it is a system database.")))
        << s.err.toStdString();

    s = calistir(klasorle({"sorgu", "--master", "DROP DATABASE [KavanDB]"}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    // Dropping KavanDB deletes its log file. kontrol then reports it absent, and olustur can build
    // it again, recreating the data file.
    EXPECT_FALSE(QFile::exists(ldf));
    EXPECT_EQ(calistir(klasorle({"kontrol"})).out, QStringLiteral("KavanDB daha önceden oluşturulmamış\n"));
    s = calistir(klasorle({"--evet", "olustur"}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_TRUE(QFile::exists(mdf));
}

// The supplementary information and the templates through the built program, and a population
// that stops at a failed step.
TEST_F(CliTest, SupplementaryTemplatesAndAFailedPopulation) {
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    sunucuKur(dir.path(), sunucu);
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files)) {
        // BirlikKodlari.txt is left out of the delivery so that population fails at that step.
        if (ad == QLatin1String("BirlikKodlari.txt")) continue;
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));
    }

    // Creation exits 1, standard error names the missing file, and the final İŞLEM TAMAM line is
    // never printed.
    Sonuc s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("BirlikKodlari.txt"))) << s.err.toStdString();
    EXPECT_FALSE(s.out.contains(QStringLiteral("İŞLEM TAMAM: ")));

    // The supplementary load still works on the database left by the failed creation. The two
    // counts are what the sample delivery yields.
    s = calistir(klasorle({QStringLiteral("tamamlayici")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("Tamamlayıcı bilgi istenen GTIP ler yükleniyor...\n"
                                    "3878 Adet tamamlayıcı bilgi istenen GTIP kodu yüklendi...\n"
                                    "Tamamlayıcı bilgi tabloları yükleniyor...\n"
                                    "1500 Adet tamamlayıcı tablo bilgisi yüklendi...\n"));

    s = calistir(klasorle({QStringLiteral("yazilar")}));  // no terminal, no --evet: Cancel
    EXPECT_EQ(s.kod, 3);
    EXPECT_TRUE(s.out.isEmpty());
    // With --evet, yazilar reloads all free-format texts. Given one file path, it loads just that
    // file and reports one.
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("yazilar")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("Serbest format yazıları yüklendi...\n"));
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("yazilar"),
                           hedef.filePath(QStringLiteral("Tablolar/Vekaletname.rtf"))}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_EQ(s.out, QStringLiteral("1 Adet serbest yazı format dosyası yüklendi!\n"));
    s = calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM YAZILAR")}));
    // The count stays 12 after loading a single file, so that file replaced its existing row.
    EXPECT_EQ(s.out, QStringLiteral("\n12\n")) << "overwritten, not added";

    // Every run left its lines and outcome in the kept log beside the tool.
    const QDir log(hedef.filePath(QStringLiteral("log")));
    const QStringList dosyalar = log.entryList(QDir::Files);
    ASSERT_EQ(dosyalar.size(), 1);
    const QString kayit = common::readLines(log.filePath(dosyalar.first())).join(u'\n');
    EXPECT_TRUE(kayit.contains(QStringLiteral("==== Başladı: kavandb-cli olustur")));
    EXPECT_TRUE(kayit.contains(QStringLiteral("Durduğu yer: Toplu aktarım / BIRLIKKODLARI (BirlikKodlari.txt)")));
    EXPECT_TRUE(kayit.contains(QStringLiteral("==== Sonuç: iptal edildi")));
}

// The tariff refill of the sample delivery, and exit 1 for each way it can fail to happen; the
// refilled tariff stays whole through every failure.
TEST_F(CliTest, GtipRefillsTheSampleTariffAndExitsOneWhenItDidNotHappen) {
    const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
    QDir hedef(dir.path());
    ASSERT_TRUE(hedef.mkdir(QStringLiteral("Tablolar")));
    sunucuKur(dir.path(), sunucu);
    for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, hedef.filePath(QStringLiteral("Tablolar/") + ad)));
    ASSERT_EQ(calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("olustur")})).kod, 0);
    // Returns the GTIP2002 row count as the query's second output line, kept as text so that a
    // failed query also shows in the comparison.
    const auto kodSayisi = [&] {
        return calistir(klasorle({QStringLiteral("sorgu"), QStringLiteral("SELECT COUNT(*) FROM GTIP2002")}))
            .out.split(u'\n')
            .value(1);
    };

    Sonuc s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 0) << s.err.toStdString();
    EXPECT_TRUE(s.out.startsWith(QStringLiteral("GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz...\n")));
    EXPECT_TRUE(s.out.endsWith(QStringLiteral("\nGTIP2026 tablosu başarılı bir şekilde yüklenmiştir...\n\n")));
    const QString tamSayi = kodSayisi();
    // A full refill from the sample holds at least 200 codes. tamSayi is the count every later
    // failure must leave unchanged.
    EXPECT_GE(tamSayi.toInt(), 200);

    // A row the tariff cannot hold: the update stops, the refilled tariff stays.
    const QString mdb = hedef.filePath(QStringLiteral("Tablolar/GTIPDATA.mdb"));
    const QString yedek = hedef.filePath(QStringLiteral("GTIPDATA.yedek"));
    // The real GTIPDATA.mdb is moved aside, to be put back for the last case.
    ASSERT_TRUE(QFile::rename(mdb, yedek));
    {
        // Builds a small replacement file at the same path with codes 0101 and 0102 and one permit
        // row for 0102. The scope ends before the program runs, so the file is finished and closed
        // first.
        gtipdosyasi::GtipDosyasi d(mdb);
        d.kod({{QStringLiteral("GTIP"), QStringLiteral("0101")}});
        d.kod({{QStringLiteral("GTIP"), QStringLiteral("0102")}});
        d.izin(QStringLiteral("0102"), qlonglong(99), qlonglong(1));
        d.bitir();
    }
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    // The refusal names the file, the code and the permit number (99) that the tariff cannot take.
    EXPECT_TRUE(s.err.contains(QStringLiteral("HATA: GTIPDATA.mdb: 0102 kodunun özel izin numarası (99)")))
        << s.err.toStdString();
    EXPECT_EQ(kodSayisi(), tamSayi);

    // Not an Access file: refused before anything is deleted.
    QFile::remove(mdb);
    QFile bozuk(mdb);
    ASSERT_TRUE(bozuk.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' at the .mdb path: not an Access file, so the connection fails before any
    // row is deleted.
    bozuk.write(QByteArray(8192, 'x'));
    bozuk.close();
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.out, QStringLiteral("HATA: GTIPDATA.mdb tablo bağlantısı kurulamadı!\n"));
    EXPECT_EQ(kodSayisi(), tamSayi);

    // A missing document: the refusal is logged, the exit status says so.
    ASSERT_TRUE(QFile::remove(mdb) && QFile::rename(yedek, mdb));
    ASSERT_TRUE(QFile::remove(hedef.filePath(QStringLiteral("Tablolar/DOC_2026_EK_2_Listesi.htm"))));
    s = calistir(klasorle({QStringLiteral("--evet"), QStringLiteral("gtip")}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_EQ(s.out, QStringLiteral("HATA: GTIP2026 tablosu gerekli dosyalar bulunamadığı için güncellenemedi!\n"));
    EXPECT_EQ(kodSayisi(), tamSayi);
}

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray dosyaOku(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate replaces the whole file. A failed open ends only this helper, not the calling test.
void dosyaYaz(const QString& yol, const QByteArray& bayt) {
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << yol.toStdString();
    f.write(bayt);
}

}  // namespace

// Delivered files that hold nothing to load (blank lines, NUL bytes, a cut line) are refused
// with exit 1 and their tables keep every row as it was.
TEST_F(CliTest, DamagedDeliveryFilesAreRefusedAndChangeNothing) {
    ornekTeslimat(dir.path());
    sunucuKur(dir.path(), sunucu);
    ASSERT_EQ(calistir(klasorle({"--evet", "olustur"})).kod, 0);
    // Runs a query and returns its second output line, the count, as text.
    const auto sayi = [&](const char* sorgu) {
        return calistir(klasorle({"sorgu", QString::fromUtf8(sorgu)})).out.split(u'\n').value(1);
    };
    const char* gecerliGumruk = "SELECT COUNT(*) FROM GUMRUKLER WHERE IPTAL = 0";
    const QString gumrukOnce = sayi(gecerliGumruk);
    ASSERT_GT(gumrukOnce.toInt(), 0);

    const QString gumrukler = dir.filePath(QStringLiteral("Tablolar/Gumrukler.txt"));
    const QByteArray iyi = dosyaOku(gumrukler);
    struct Durum {
        const char* ad;
        QByteArray bayt;
        const char* hata;
    };
    // The cut case keeps the good file up to 5 bytes before the first CRLF at or after its
    // midpoint. For a 1000-byte file whose CRLF after byte 500 is at 520, 515 bytes remain, and
    // the last line has no line end.
    const Durum durumlar[] = {
        {"three blank lines", "\r\n\r\n\r\n", "HATA: Gumrukler.txt dosyasında hiç kayıt yok (3 satırın hepsi boş)"},
        {"4 KB of NUL bytes", QByteArray(4096, '\0'), "HATA: Gumrukler.txt dosyasının 1. satırının 1. karakteri"},
        {"cut in the middle of a line", iyi.left(iyi.indexOf("\r\n", iyi.size() / 2) - 5),
         "satır sonu olmadan bitiyor"},
    };
    for (const Durum& d : durumlar) {
        dosyaYaz(gumrukler, d.bayt);
        const Sonuc s = calistir(klasorle({"--evet", "tablo", "Gümrükler Tablosu"}));
        EXPECT_EQ(s.kod, 1) << d.ad;
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(d.hata))) << d.ad << ": " << s.err.toStdString();
        // After each refused file the count of valid customs rows equals the count before, so
        // nothing was deleted ahead of the refusal.
        EXPECT_EQ(sayi(gecerliGumruk), gumrukOnce) << d.ad;
    }

    // A supplementary file of NUL bytes is refused, and the 1500 rows loaded by olustur remain.
    dosyaYaz(dir.filePath(QStringLiteral("Tablolar/TamamlayiciBilgi.txt")), QByteArray(4096, '\0'));
    const Sonuc s = calistir(klasorle({"tamamlayici"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: TamamlayiciBilgi.txt dosyasının 1. satırının 1. karakteri NUL")))
        << s.err.toStdString();
    EXPECT_EQ(sayi("SELECT COUNT(*) FROM TAMAMLAYICIBILGI"), QStringLiteral("1500"));
}

// Nothing is created without the delivery, and nothing runs on a settings file without a
// database name: the commands would otherwise write into master.
TEST_F(CliTest, NoDeliveryOrNoDatabaseNameCreatesNothing) {
    // With no Tablolar folder, creation exits 1 and its reason goes to standard output, not
    // standard error. kontrol still reports no database.
    Sonuc s = calistir(klasorle({"--evet", "olustur"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.out.startsWith(QStringLiteral("HATA: Tablolar klasörü bulunamadı: "))) << s.out.toStdString();
    EXPECT_EQ(calistir(klasorle({"kontrol"})).out, QStringLiteral("KavanDB daha önceden oluşturulmamış\n"));

    // An empty Tablolar moves the refusal on to the missing schema script.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Tablolar")));
    s = calistir(klasorle({"--evet", "olustur"}));
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.out.startsWith(QStringLiteral("HATA: Şema betiği bulunamadı: "))) << s.out.toStdString();
    EXPECT_EQ(calistir(klasorle({"kontrol"})).out, QStringLiteral("KavanDB daha önceden oluşturulmamış\n"));

    QTemporaryDir ikinci;
    ornekTeslimat(ikinci.path());
    // Settings with the usual four-line layout but an empty second line, the database name.
    common::writeLines(QDir(ikinci.path()).filePath(QStringLiteral("imcconnect.fle")), {"(gömülü)", "", "sa", ""});
    for (const QStringList& args : {QStringList{"kontrol"}, QStringList{"--evet", "tablo", "Vergiler Tablosu"},
                                    QStringList{"sorgu", "CREATE TABLE VERGILER (KODU int)"}}) {
        s = calistir(QStringList{"--klasor", ikinci.path()} + args);
        EXPECT_EQ(s.kod, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(s.err.startsWith(QStringLiteral("HATA: Veritabanı adı boş: ayar dosyasının ("))) << s.err.toStdString();
        // Whether reading, updating or querying, none of the three commands creates master.db
        // under data.
        EXPECT_FALSE(QFileInfo::exists(QDir(ikinci.path()).filePath(QStringLiteral("data/master.db"))));
    }
}

// The embedded server records its files relative to its folder: a copied tool folder works on
// its own copy, a moved one goes on working, and so does a master written with full paths.
TEST_F(CliTest, CopiedAndMovedToolFoldersKeepTheirOwnDatabase) {
    // Skipped under ODBC, where the server does not live inside the copied folders.
    if (testortam::odbcUzerinden()) GTEST_SKIP() << "the folders' own embedded server is the subject";
    const QString a = dir.filePath(QStringLiteral("A"));
    ornekTeslimat(a);
    ASSERT_EQ(calistir({"--klasor", a, "--evet", "olustur"}).kod, 0);
    const auto sayi = [&](const QString& klasor) {
        const Sonuc s = calistir({"--klasor", klasor, "sorgu", "SELECT COUNT(*) FROM GUMRUKLER"});
        EXPECT_EQ(s.kod, 0) << klasor.toStdString() << ": " << s.err.toStdString();
        return s.out.split(u'\n').value(1).toInt();
    };
    const int n = sayi(a);
    ASSERT_GT(n, 0);
    // cp -r into a path that does not exist yet makes that path a full copy of the source folder.
    const auto kopyala = [](const QString& kaynak, const QString& hedef) {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), kaynak, hedef});
        return cp.waitForFinished() && cp.exitCode() == 0;
    };
    // A master as earlier versions wrote it: every file by its full path.
    const auto eskiMaster = [&](const QString& klasor) {
        // Prefixes every filename in sysdatabases and kv_files of that folder's own master.db with
        // its data path, e.g. KavanDB_Dat.mdf becomes <A2>/data/KavanDB_Dat.mdf.
        const QString veri = QDir(klasor).filePath(QStringLiteral("data"));
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QDir(veri).filePath(QStringLiteral("master.db")),
                      QStringLiteral("UPDATE sysdatabases SET filename = '%1/' || filename; "
                                     "UPDATE kv_files SET filename = '%1/' || filename;")
                          .arg(veri)});
        return sqlite.waitForFinished() && sqlite.exitCode() == 0;
    };

    const QString a2 = dir.filePath(QStringLiteral("A2"));
    ASSERT_TRUE(kopyala(a, a2));
    // A2 now has a master written with full paths pointing into its own data folder, and it must
    // still see all n rows.
    ASSERT_TRUE(eskiMaster(a2));
    ASSERT_EQ(sayi(a2), n);

    for (const QString& kaynak : {a, a2}) {
        SCOPED_TRACE(kaynak == a ? "master of this version" : "master with full paths");
        const QString b = kaynak + QStringLiteral("_kopya");
        // A copy of each source. Emptying the copy's table must leave the source's n rows alone,
        // and the copy's master must report the file path inside the copy.
        ASSERT_TRUE(kopyala(kaynak, b));
        Sonuc s = calistir({"--klasor", b, "sorgu", "DELETE FROM GUMRUKLER"});
        ASSERT_EQ(s.kod, 0) << s.err.toStdString();
        EXPECT_EQ(sayi(b), 0);
        EXPECT_EQ(sayi(kaynak), n) << "the copy emptied the original's table";
        s = calistir({"--klasor", b, "sorgu", "--master", "SELECT filename FROM sysdatabases WHERE name = 'KavanDB'"});
        EXPECT_EQ(s.out.split(u'\n').value(1), QDir(b).filePath(QStringLiteral("data/KavanDB_Dat.mdf")));

        const QString tasinan = kaynak + QStringLiteral("_tasindi");
        // The source folder is moved. Its database must still answer with n rows from the new
        // place, and dropping it must delete the log file there.
        ASSERT_TRUE(QDir().rename(kaynak, tasinan));
        EXPECT_EQ(sayi(tasinan), n);
        s = calistir({"--klasor", tasinan, "sorgu", "--master", "DROP DATABASE [KavanDB]"});
        EXPECT_EQ(s.kod, 0) << s.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(tasinan).filePath(QStringLiteral("data/KavanDB_Log.ldf"))))
            << "the log file goes with the moved database";
        // Dropping the moved database leaves the copy's database in place; its table is still
        // empty as the earlier DELETE left it.
        EXPECT_EQ(sayi(b), 0) << "the copy keeps its own";
    }
}
