// The update commands through the built kavandb-cli on a database made from the sample delivery:
// the dry run (what it reports equals what the real run that follows does, and the database's
// files keep every byte) and the counts the kept log gets.
#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "tests/support/TestSunucusu.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One CLI run's result. kod stays -1 when the process did not end normally (crash or kill), so a
// test expecting exit code 0, 1 or 2 fails then.
struct Cikis {
    int kod = -1;
    QString out;
    QString err;
};

// Lines read, added, updated, newly cancelled.
using Sayilar = QList<qint64>;

// Each test gets its own temporary folder holding a copy of the sample delivery under Tablolar, a
// test server started on that folder, and a database made by olustur. calistir needs the server
// running; veriDosyalari stops it and starts it again around its reads.
class GuncellemeCli : public ::testing::Test {
protected:
    QTemporaryDir arac;
    testortam::TestSunucusu sunucu;

    // The copy must finish before olustur runs. --evet is passed so that no question blocks a run
    // whose standard input is closed. A failed ASSERT here means the test body is not run.
    void SetUp() override {
        ASSERT_TRUE(arac.isValid());
        const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
        ASSERT_TRUE(QDir(arac.path()).mkpath(QStringLiteral("Tablolar")));
        for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, arac.filePath(QStringLiteral("Tablolar/") + ad)));
        sunucuyuAc();
        const Cikis c = calistir({"--evet", "olustur"});
        ASSERT_EQ(c.kod, 0) << c.err.toStdString();
    }

    // An empty string back from aracIcinBaslat counts as success; any other text is shown as the
    // failure.
    void sunucuyuAc() { ASSERT_EQ(sunucu.aracIcinBaslat(arac.path(), QStringLiteral("Dene.123")), QString()); }

    // Puts --klasor and this folder before the given words. Standard input is closed at once, so a
    // command that reads an answer sees end of input instead of waiting. A run may take up to
    // 300000 ms (five minutes), and both streams are decoded as UTF-8.
    Cikis calistir(const QStringList& komut) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), QStringList{"--klasor", arac.path()} + komut);
        EXPECT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Every file of the server's folder with its hash, read while no server holds them.
    QMap<QString, QByteArray> veriDosyalari() {
        // The server is stopped so that no file is being written while it is hashed. It is started
        // again before returning so that later calistir calls find it.
        sunucu.durdur();
        QMap<QString, QByteArray> dosyalar;
        // Only the files directly inside data are listed; subfolders are not walked.
        const QDir data(arac.filePath(QStringLiteral("data")));
        for (const QString& ad : data.entryList(QDir::Files)) {
            QFile f(data.filePath(ad));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ad.toStdString();
            // The snapshot is keyed by file name, so an added or removed file also makes two
            // snapshots differ, not only a changed byte.
            dosyalar.insert(ad, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
        }
        sunucuyuAc();
        return dosyalar;
    }

    QString kalanGunluk() {
        // The name carries the current local date as yyyy-MM-dd, and the whole file comes back
        // with every run of that day in it; gunlukSayilari picks out one run.
        QFile f(arac.filePath(QStringLiteral("log/kavandb-%1.log").arg(QDate::currentDate().toString("yyyy-MM-dd"))));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    // Returns the second output line. sorgu prints a header line (empty for an unnamed COUNT(*))
    // and then the value, so a one-value query comes back as its text; value(1) gives an empty
    // string if there is no such line.
    QString tekDeger(const QString& sorgu) {
        const Cikis c = calistir({"sorgu", sorgu});
        EXPECT_EQ(c.kod, 0) << c.err.toStdString();
        return c.out.split(u'\n').value(1);
    }

    // Replaces the delivered Gumrukler.txt with the given plain lines. Each line goes through
    // MetinSifrele with this key and true, the form that gumruklerDuz reads back with false.
    void gumruklerDosyasi(const QStringList& duz) {
        QStringList sifreli;
        for (const QString& s : duz) sifreli.append(cipher::MetinSifrele(s, QStringLiteral("MELVI"), true));
        common::writeLines(arac.filePath(QStringLiteral("Tablolar/Gumrukler.txt")), sifreli);
    }
    // Reads Gumrukler.txt and turns each stored line back with false, so a test can edit plain
    // lines and write them with gumruklerDosyasi.
    QStringList gumruklerDuz() {
        QStringList duz;
        for (const QString& s : common::readLines(arac.filePath(QStringLiteral("Tablolar/Gumrukler.txt"))))
            duz.append(cipher::MetinSifrele(s, QStringLiteral("MELVI"), false));
        return duz;
    }
};

// The dry run's per-table lines: file name to its four counts.
QMap<QString, Sayilar> denemeSayilari(const QString& out) {
    // ^ and $ with MultilineOption match whole output lines only. Capture 1 is the file name in
    // parentheses; captures 2 to 5 are the counts in Sayilar's order: read, added, updated, newly
    // cancelled.
    static const QRegularExpression satir(
        QStringLiteral(
            "^DENEME: \\S+ \\((.+)\\): (\\d+) satır okundu; (\\d+) satır eklenecek, (\\d+) satır güncellenecek, "
            "(\\d+) satır yeni iptal edilecek\\.$"),
        QRegularExpression::MultilineOption);
    QMap<QString, Sayilar> sayilar;
    for (auto it = satir.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // QMap::insert overwrites, so if a file name appears twice, the later line's counts are
        // kept.
        sayilar.insert(m.captured(1), {m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                                       m.captured(4).toLongLong(), m.captured(5).toLongLong()});
    }
    return sayilar;
}

// The kept log's notes of the last run that started with baslik.
QMap<QString, Sayilar> gunlukSayilari(const QString& gunluk, const QString& baslik) {
    // Starts at the last start line of exactly this command, so earlier runs of the same day are
    // left out. The \r right after baslik keeps "kavandb-cli tum" from matching the start line of
    // "kavandb-cli tum --dene".
    const QString calisma = gunluk.mid(gunluk.lastIndexOf(QStringLiteral("==== Başladı: ") + baslik + u'\r'));
    // The dry-run prefix is optional and not captured, so dry and real notes give the same
    // file-name key. The name runs up to the first [ or colon.
    static const QRegularExpression not_(
        QStringLiteral("\\[(?:Deneme, geri alınacak: )?([^\\[:]+): (\\d+) satır okundu, (\\d+) satır eklendi, (\\d+) "
                       "satır güncellendi, (\\d+) satır yeni "
                       "iptal edildi"));
    QMap<QString, Sayilar> sayilar;
    for (auto it = not_.globalMatch(calisma); it.hasNext();) {
        const auto m = it.next();
        sayilar.insert(m.captured(1), {m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                                       m.captured(4).toLongLong(), m.captured(5).toLongLong()});
    }
    return sayilar;
}

TEST_F(GuncellemeCli, DryRunCountsEqualTheRealRunThatFollowsAndTheFilesKeepEveryByte) {
    // Three offices gone from the delivery, two new ones.
    QStringList duz = gumruklerDuz();
    ASSERT_GT(duz.size(), 20);
    // Cuts the last three offices and appends two codes starting with 99. Against the database
    // made in SetUp, this should mean 2 additions and 3 new cancellations. More than 20 lines are
    // needed because three are cut and the first ten are checked in the update list.
    const QStringList gidenler = duz.mid(duz.size() - 3);
    duz = duz.mid(0, duz.size() - 3);
    duz << QStringLiteral("990200Deneme İkinci Gümrük Müdürlüğü") << QStringLiteral("990100Deneme Gümrük Müdürlüğü");
    gumruklerDosyasi(duz);
    QStringList iptaller;
    // The first six characters of a line are its code, as the added lines show. The expected
    // cancellation line is in ascending order, while the expected addition line keeps file order
    // (990200 before 990100).
    for (const QString& s : gidenler) iptaller.append(s.left(6));
    iptaller.sort();

    // Hashes are taken with the server stopped before the dry run and again after it; equal maps
    // mean no data file changed by a single byte.
    const auto once = veriDosyalari();
    const Cikis deneme = calistir({"tum", "--dene"});
    ASSERT_EQ(deneme.kod, 0) << deneme.err.toStdString();
    EXPECT_EQ(veriDosyalari(), once) << "a dry run writes nothing";

    const QMap<QString, Sayilar> denenen = denemeSayilari(deneme.out);
    // Every remaining line is read, two are added, all others count as updated and three are newly
    // cancelled; for example, 150 lines left give 150, 2, 148, 3.
    EXPECT_EQ(denenen.value(QStringLiteral("Gumrukler.txt")),
              (Sayilar{qint64(duz.size()), 2, qint64(duz.size()) - 2, 3}))
        << deneme.out.toStdString();
    const QStringList satirlar = deneme.out.split(u'\n');
    EXPECT_TRUE(satirlar.contains(QStringLiteral("DENEME:   eklenecek: 990200, 990100"))) << deneme.out.toStdString();
    EXPECT_TRUE(
        satirlar.contains(QStringLiteral("DENEME:   yeni iptal edilecek: ") + iptaller.join(QStringLiteral(", "))))
        << deneme.out.toStdString();
    // Only the first ten updated codes are listed. The expected text keeps the six leading digits
    // of each of the first ten plain lines.
    EXPECT_TRUE(satirlar.contains(
        QStringLiteral("DENEME:   güncellenecek (ilk 10): ") +
        QStringList(duz.mid(0, 10)).replaceInStrings(QRegularExpression("^(\\d{6}).*"), "\\1").join(", ")))
        << deneme.out.toStdString();
    // The output ends with a newline, so split leaves an empty last element; the summary must be
    // the element before it, at size-2.
    EXPECT_EQ(satirlar.value(satirlar.size() - 2),
              QStringLiteral("DENEME: Veritabanına hiçbir şey yazılmadı; yapılanların tümü geri alındı."));
    const QString gunluk = kalanGunluk();
    EXPECT_TRUE(gunluk.contains(QStringLiteral("==== Başladı: kavandb-cli tum --dene\r\n"))) << "the kept log says so";
    EXPECT_TRUE(gunluk.contains(QStringLiteral("[Deneme çalışması: ")));
    // The dry run logs one note per table under its own start line, so the note count must equal
    // the number of DENEME table lines.
    EXPECT_EQ(gunlukSayilari(gunluk, QStringLiteral("kavandb-cli tum --dene")).size(), denenen.size());

    // The real run starts from the same unchanged database, so its logged counts must equal the
    // dry run's, table by table.
    const Cikis gercek = calistir({"tum"});
    ASSERT_EQ(gercek.kod, 0) << gercek.err.toStdString();
    // Keeps the equality below from passing on two empty or nearly empty maps.
    EXPECT_GT(denenen.size(), 30);
    EXPECT_EQ(gunlukSayilari(kalanGunluk(), QStringLiteral("kavandb-cli tum")), denenen);
    // The real run does change the data files, which shows the snapshot comparison can see writes.
    EXPECT_NE(veriDosyalari(), once);
}

// Each update command takes --dene, before the command word or after it, answers its own
// question (nothing is written) and exits as its real run would: a file the real run refuses
// makes it 1.
TEST_F(GuncellemeCli, EveryUpdateCommandRunsDryAndARefusedFileExitsOne) {
    const auto once = veriDosyalari();
    // --dene is given both before and after the command word.
    const QList<QStringList> komutlar = {{"--dene", "tablo", "Gümrükler Tablosu"},
                                         {"tablo", "--dene", "Limanlar Tablosu"},
                                         {"degisen", "--dene"},
                                         {"--dene", "aktar"}};
    for (const QStringList& k : komutlar) {
        const Cikis c = calistir(k);
        EXPECT_EQ(c.kod, 0) << k.join(' ').toStdString() << ": " << c.err.toStdString();
        // The leading \n requires the summary to start its own line.
        EXPECT_TRUE(c.out.contains(QStringLiteral("\nDENEME: Veritabanına hiçbir şey yazılmadı")))
            << k.join(' ').toStdString() << ": " << c.out.toStdString();
    }
    EXPECT_EQ(veriDosyalari(), once);

    // A file cut in the middle of its last line.
    QFile f(arac.filePath(QStringLiteral("Tablolar/Gumrukler.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Removing 7 bytes leaves the last line partial. The table update must refuse that with exit 1
    // even in a dry run.
    ASSERT_TRUE(f.resize(f.size() - 7));
    f.close();
    const Cikis c = calistir({"--dene", "tablo", "Gümrükler Tablosu"});
    EXPECT_EQ(c.kod, 1) << c.err.toStdString();
    EXPECT_TRUE(c.err.startsWith(QStringLiteral("HATA: "))) << c.err.toStdString();
    // Compared with the first snapshot: neither the dry runs nor the refusal wrote anything.
    EXPECT_EQ(veriDosyalari(), once);

    // kontrol does not accept --dene. That usage error exits 2, distinct from the refusal's 1.
    const Cikis yanlis = calistir({"--dene", "kontrol"});
    EXPECT_EQ(yanlis.kod, 2);
    EXPECT_TRUE(yanlis.err.startsWith(QStringLiteral("HATA: --dene yalnız tablo, tum, degisen ve aktar")))
        << yanlis.err.toStdString();
}

// The creation's tariff refill and its legislation documents count what they wrote in the kept
// log, as the reference tables do.
TEST_F(GuncellemeCli, TariffRefillCountsCodesPermitsAndDocumentsInTheKeptLog) {
    const QString gunluk = kalanGunluk();
    static const QRegularExpression tarife(
        QStringLiteral("\\[GTIPDATA\\.mdb: GTIP2002 tablosuna (\\d+) kod, bunlarla (\\d+) özel izin satırı yazıldı"));
    const auto m = tarife.match(gunluk);
    ASSERT_TRUE(m.hasMatch()) << gunluk.toStdString();
    // Compared as text with the query's printed value, so the logged count must equal the table's
    // row count.
    EXPECT_EQ(m.captured(1), tekDeger(QStringLiteral("SELECT COUNT(*) FROM GTIP2002")));
    EXPECT_EQ(m.captured(2), QStringLiteral("25000")) << "the sample delivery's permit rows";
    EXPECT_EQ(tekDeger(QStringLiteral("SELECT COUNT(*) FROM RESMIGAZETE")), QStringLiteral("16"));
    EXPECT_TRUE(gunluk.contains(QStringLiteral("[Mevzuat belgeleri: RESMIGAZETE tablosuna 16 belge yazıldı")))
        << gunluk.toStdString();
}

// libmdb prints its complaints about a damaged tariff file on standard error itself; they are
// caught, and the refusal comes first and says in one Turkish line how many there were.
TEST_F(GuncellemeCli, AccessLibraryWarningsAreSummarisedAfterTheRefusal) {
    QFile mdb(arac.filePath(QStringLiteral("Tablolar/GTIPDATA.mdb")));
    ASSERT_TRUE(mdb.open(QIODevice::ReadWrite));
    QByteArray bytes = mdb.readAll();
    const qsizetype n = bytes.size();
    // Overwrites 300 bytes in the last tenth of the file, starting at n*9/10, at offsets spread by
    // a multiply-and-modulo over n/10, with values (i*37)&0xFF. The size stays n, which the write
    // check below relies on.
    for (qsizetype i = 0; i < 300; ++i) bytes[n * 9 / 10 + (i * 7919 * 104729) % (n / 10)] = char((i * 37) & 0xFF);
    // Writing the same length back from offset 0 replaces the content without truncating the file.
    ASSERT_TRUE(mdb.seek(0));
    ASSERT_EQ(mdb.write(bytes), n);
    mdb.close();

    const Cikis c = calistir({"--evet", "gtip"});
    EXPECT_EQ(c.kod, 1);
    // Empty lines are skipped, so satirlar[0] is the first text printed.
    const QStringList satirlar = c.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(satirlar.isEmpty());
    EXPECT_TRUE(satirlar[0].startsWith(QStringLiteral("HATA: 'GTIPDATA.mdb' Access veri dosyasındaki")))
        << c.err.toStdString();
    // None of the lines starting "warning:", "error:" or "offset " may pass through; only the
    // Turkish summary checked next may remain.
    for (const QString& s : satirlar)
        EXPECT_FALSE(s.startsWith(QStringLiteral("warning:")) || s.startsWith(QStringLiteral("error:")) ||
                     s.startsWith(QStringLiteral("offset ")))
            << c.err.toStdString();
    EXPECT_TRUE(c.err.contains(QStringLiteral("Access kitaplığı (libmdb) dosyayı okurken "))) << c.err.toStdString();
}

// A refusal that the command also showed as a message box is said once, on the HATA line.
TEST_F(GuncellemeCli, ARefusalShownAsAMessageIsNotSaidTwice) {
    // With this one delivery file gone, the gtip update refuses because required files are
    // missing.
    ASSERT_TRUE(QFile::remove(arac.filePath(QStringLiteral("Tablolar/DOC_2026_EK_2_Listesi.htm"))));
    const Cikis c = calistir({"--evet", "gtip"});
    EXPECT_EQ(c.kod, 1);
    const QString metin = QStringLiteral("GTIP2026 tablosu gerekli dosyalar bulunamadığı için güncellenemedi!");
    EXPECT_TRUE(c.err.startsWith(QStringLiteral("HATA: ") + metin + u'\n')) << c.err.toStdString();
    // Counted over all of standard error: the message must appear exactly once, on the HATA line.
    EXPECT_EQ(c.err.count(metin), 1) << c.err.toStdString();
}

}  // namespace
