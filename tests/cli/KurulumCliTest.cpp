// The built kavandb-cli on real files: an unfinished set-up is reported and finished from its
// step, a database file that cannot be used is named with its cause and advice that fits it,
// a question nobody can answer refuses before any change, and kill -9 at several moments of
// olustur and tum leaves a state that kontrol reports truly and that one more run repairs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <iterator>

namespace {

struct Sonuc {
    int kod = -1;
    QString out;
    QString err;
};

class KurulumCliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ornekTeslimat(dir.path());
    }

    static void ornekTeslimat(const QString& klasor) {
        const QString kaynak = QStringLiteral(KAVANDB_SAMPLE);
        ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        for (const QString& ad : QDir(kaynak).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kaynak + u'/' + ad, klasor + QStringLiteral("/Tablolar/") + ad));
        QFile::copy(QStringLiteral(KAVANDB_EXE), klasor + QStringLiteral("/Kavan.Exe"));
    }

    Sonuc calistir(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), QStringList{QStringLiteral("--klasor"), dir.path()} + arguments);
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        Sonuc s;
        s.kod = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.out = QString::fromUtf8(p.readAllStandardOutput());
        s.err = QString::fromUtf8(p.readAllStandardError());
        return s;
    }

    QString sorgu(const QString& sql, bool master = false) {
        const Sonuc s = master ? calistir({"sorgu", "--master", sql}) : calistir({"sorgu", sql});
        EXPECT_EQ(s.kod, 0) << sql.toStdString() << ": " << s.err.toStdString();
        return s.out;
    }

    void olustur() {
        const Sonuc s = calistir({"--evet", "olustur"});
        ASSERT_EQ(s.kod, 0) << s.err.toStdString();
    }

    QString veriDosyasi() const { return dir.filePath(QStringLiteral("data/KavanDB_Dat.mdf")); }

    // Every user table but the set-up record, each as its sorted rows (one batch, one process).
    // Without kimlikler the identity columns are left out: a step that deletes and reloads a
    // table numbers its rows anew on every run, interrupted or not.
    QMap<QString, QStringList> dokum(bool kimlikler = true) {
        const QString kosul = kimlikler ? QString() : QStringLiteral(" AND c.is_identity = 0");
        QMap<QString, QStringList> kolonlar;
        QStringList satirlar =
            sorgu(QStringLiteral("SELECT OBJECT_NAME(c.object_id), c.name FROM sys.columns c JOIN sys.tables t ON "
                                 "t.object_id = c.object_id WHERE t.name <> 'KAVANDB_KURULUM'") +
                  kosul + QStringLiteral(" ORDER BY 1, c.column_id"))
                .split(u'\n', Qt::SkipEmptyParts);
        if (!satirlar.isEmpty()) satirlar.removeFirst();
        for (const QString& satir : satirlar)
            kolonlar[satir.section(u'\t', 0, 0)].append(u'[' + satir.section(u'\t', 1) + u']');
        QString batch;
        for (auto it = kolonlar.begin(); it != kolonlar.end(); ++it)
            batch += QStringLiteral("PRINT '#### %1'; SELECT %2 FROM [%1];\n").arg(it.key(), it.value().join(u','));
        QMap<QString, QStringList> tablolar;
        if (batch.isEmpty()) return tablolar;
        QString tablo;
        for (const QString& satir : sorgu(batch).split(u'\n')) {
            if (satir.startsWith(QStringLiteral("#### ")))
                tablo = satir.mid(5);
            else
                tablolar[tablo].append(satir);
        }
        for (QStringList& t : tablolar) std::sort(t.begin(), t.end());
        return tablolar;
    }

    static void ayniMi(const QMap<QString, QStringList>& beklenen, const QMap<QString, QStringList>& bulunan,
                       const QString& durum) {
        EXPECT_EQ(beklenen.keys(), bulunan.keys()) << durum.toStdString();
        for (auto it = beklenen.begin(); it != beklenen.end(); ++it)
            EXPECT_TRUE(bulunan.value(it.key()) == it.value())
                << durum.toStdString() << ": " << it.key().toStdString() << " " << it.value().size() << " / "
                << bulunan.value(it.key()).size() << " satır";
    }
};

// olustur without a terminal and without --evet would meet the tariff question halfway: it
// refuses before the database exists (exit 3). yazilar that would ask about an overwrite
// stores none of its files.
TEST_F(KurulumCliTest, AnUnanswerableQuestionRefusesBeforeAnyChange) {
    const Sonuc s = calistir({"olustur"});
    EXPECT_EQ(s.kod, 3) << s.err.toStdString();
    EXPECT_TRUE(s.err.contains(QStringLiteral("hiçbir şey yapılmadı"))) << s.err.toStdString();
    EXPECT_FALSE(QFile::exists(veriDosyasi()));
    EXPECT_EQ(sorgu(QStringLiteral("SELECT COUNT(*) FROM sysdatabases WHERE name = 'KavanDB'"), true),
              QStringLiteral("\n0\n"));

    olustur();
    const QString a = dir.filePath(QStringLiteral("Tablolar/Fatura Ornegi.rtf"));
    const QString b = dir.filePath(QStringLiteral("yeni.rtf"));
    QFile yeni(b);
    ASSERT_TRUE(yeni.open(QIODevice::WriteOnly));
    yeni.write("{\\rtf1 yeni}");
    yeni.close();
    const QString once = sorgu(QStringLiteral("SELECT YAZIID, ADI FROM YAZILAR ORDER BY YAZIID"));
    const Sonuc y = calistir({"yazilar", a, b});
    EXPECT_EQ(y.kod, 3) << y.err.toStdString();
    EXPECT_TRUE(y.err.contains(QStringLiteral("Fatura Ornegi.rtf"))) << y.err.toStdString();
    EXPECT_EQ(sorgu(QStringLiteral("SELECT YAZIID, ADI FROM YAZILAR ORDER BY YAZIID")), once);
}

// script(1) gives the command a terminal; `cevaplar` answers its questions.
Sonuc terminalde(const QStringList& arguments, const QByteArray& cevaplar) {
    QStringList parcalar{QStringLiteral("'") + QStringLiteral(KAVANDB_CLI) + u'\''};
    for (const QString& a : arguments) parcalar.append(u'\'' + a + u'\'');
    QProcess p;
    p.start(QStringLiteral("script"), {QStringLiteral("-qec"), parcalar.join(u' '), QStringLiteral("/dev/null")});
    EXPECT_TRUE(p.waitForStarted());
    p.write(cevaplar);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitCode(), QString::fromUtf8(p.readAll()), {}};
}

// A Cancel on a terminal after changes were stored is "partly done" (exit 4), naming what was
// done and what was skipped: the tariff question of olustur, an overwrite of yazilar.
TEST_F(KurulumCliTest, ACancelAfterChangesIsPartlyDone) {
    const Sonuc o = terminalde({"--klasor", dir.path(), "olustur"}, "h\n");
    EXPECT_EQ(o.kod, 4) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("Başvuru tablolarının toplu aktarımı"))) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("Atlananlar: GTIP tablosu güncellemesi"))) << o.out.toStdString();

    const QString a = dir.filePath(QStringLiteral("Tablolar/Fatura Ornegi.rtf"));
    const QString b = dir.filePath(QStringLiteral("yeni.rtf"));
    QFile yeni(b);
    ASSERT_TRUE(yeni.open(QIODevice::WriteOnly));
    yeni.write("{\\rtf1 yeni}");
    yeni.close();
    const Sonuc y = terminalde({"--klasor", dir.path(), "yazilar", b, a}, "h\n");
    EXPECT_EQ(y.kod, 4) << y.out.toStdString();
    EXPECT_TRUE(y.out.contains(QStringLiteral("Yapılanlar: yeni.rtf"))) << y.out.toStdString();
    EXPECT_TRUE(y.out.contains(QStringLiteral("Atlananlar: Fatura Ornegi.rtf"))) << y.out.toStdString();
    EXPECT_EQ(sorgu(QStringLiteral("SELECT COUNT(*) FROM YAZILAR WHERE ADI = 'yeni'")), QStringLiteral("\n1\n"));
}

// A set-up stopped after the reference tables: kontrol names the step (exit 1); olustur refuses
// without --devam, changing nothing; with it the remaining steps run, Kavan.Exe included, and
// the tables equal a clean run's. A database from before the record (no record, tables there)
// stays "created".
TEST_F(KurulumCliTest, AnUnfinishedSetUpIsReportedAndFinishedFromItsStep) {
    olustur();
    const QMap<QString, QStringList> temiz = dokum();
    const Sonuc tamam = calistir({"kontrol"});
    EXPECT_EQ(tamam.kod, 0) << tamam.err.toStdString();
    EXPECT_TRUE(tamam.out.contains(QStringLiteral("KavanDB daha önceden oluşturulmuş")));

    // As a kill in the middle of the templates leaves it, Kavan.Exe not stored yet.
    sorgu(QStringLiteral("UPDATE KAVANDB_KURULUM SET ADIM = 4, TAMAMLANDI = 0; UPDATE ACTIVKEY SET EXE = NULL, "
                         "EXESIZE = 0; DELETE FROM YAZILAR WHERE YAZIID > 5"));
    const Sonuc k = calistir({"kontrol"});
    EXPECT_EQ(k.kod, 1);
    EXPECT_TRUE(k.out.contains(QStringLiteral("oluşturulmuş ama kurulumu tamamlanmamış: \"Serbest format "
                                              "yazıları yüklemesi\" adımında kalmış")))
        << k.out.toStdString();
    EXPECT_TRUE(k.err.startsWith(QStringLiteral("HATA: "))) << k.err.toStdString();

    const Sonuc ret = calistir({"--evet", "olustur"});
    EXPECT_EQ(ret.kod, 3) << ret.err.toStdString();
    EXPECT_TRUE(ret.err.contains(QStringLiteral("--devam"))) << ret.err.toStdString();
    EXPECT_EQ(sorgu(QStringLiteral("SELECT COUNT(*) FROM YAZILAR")), QStringLiteral("\n5\n"));

    const Sonuc devam = calistir({"--evet", "olustur", "--devam"});
    ASSERT_EQ(devam.kod, 0) << devam.err.toStdString();
    EXPECT_FALSE(devam.out.contains(QStringLiteral("toplu aktarım"))) << "earlier steps are not run again";
    EXPECT_TRUE(devam.out.contains(QStringLiteral("Kavane.exe dosyası veritabanı üzerine yüklenmiştir...")));
    ayniMi(temiz, dokum(), QStringLiteral("--devam"));
    EXPECT_EQ(calistir({"kontrol"}).kod, 0);
    EXPECT_EQ(calistir({"--evet", "olustur", "--devam"}).kod, 1) << "a finished database is never made again";

    sorgu(QStringLiteral("DROP TABLE KAVANDB_KURULUM"));
    const Sonuc eski = calistir({"kontrol"});
    EXPECT_EQ(eski.kod, 0) << eski.err.toStdString();
    EXPECT_EQ(eski.out, QStringLiteral("KavanDB daha önceden oluşturulmuş\n"));
    QString gunluk;
    for (const QFileInfo& f : QDir(dir.filePath(QStringLiteral("log"))).entryInfoList(QDir::Files)) {
        QFile dosya(f.filePath());
        if (dosya.open(QIODevice::ReadOnly)) gunluk += QString::fromUtf8(dosya.readAll());
    }
    EXPECT_TRUE(gunluk.contains(QStringLiteral("Kurulum kaydı yok: bu sürümden önce oluşturulmuş"))) << "kept log";
}

// kontrol opens the file: empty, cut short or scribbled over is exit 1 with the cause; the
// advice to drop comes only for a damaged file and after a backup; a missing file is to be put
// back, never dropped; a damaged server catalog is rebuilt, never "DROP on master".
TEST_F(KurulumCliTest, AFileThatCannotBeUsedIsNamedWithItsCause) {
    olustur();
    QFile f(veriDosyasi());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saglam = f.readAll();
    f.close();
    struct Durum {
        const char* ad;
        QByteArray icerik;
        const char* neden;
    };
    QByteArray karalanmis = saglam;
    for (qsizetype i = 8192; i < karalanmis.size(); i += 4096) karalanmis[i + 100] = char(0x5A);
    const Durum durumlar[] = {
        {"empty", QByteArray(), "dosya boş (0 bayt)"},
        {"cut short", saglam.left(saglam.size() / 2), "dosya kesik"},
        {"scribbled", karalanmis, "bütünlük denetimi geçmedi"},
    };
    for (const Durum& d : durumlar) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.icerik);
        f.close();
        const Sonuc s = calistir({"kontrol"});
        EXPECT_EQ(s.kod, 1) << d.ad;
        EXPECT_TRUE(s.err.contains(QString::fromUtf8(d.neden))) << d.ad << ": " << s.err.toStdString();
        EXPECT_TRUE(s.err.contains(QStringLiteral("yedeğini alın"))) << d.ad;
        EXPECT_LT(s.err.indexOf(QStringLiteral("yedeğini")), s.err.indexOf(QStringLiteral("DROP DATABASE [KavanDB]")))
            << d.ad;
    }
    ASSERT_TRUE(QFile::rename(veriDosyasi(), veriDosyasi() + QStringLiteral(".tasindi")));
    for (const QStringList& komut : {QStringList{"kontrol"}, QStringList{"sorgu", "SELECT 1"}}) {
        const Sonuc s = calistir(komut);
        EXPECT_EQ(s.kod, 1) << komut.join(u' ').toStdString();
        EXPECT_TRUE(s.err.contains(QStringLiteral("Veritabanı dosyası bulunamadı"))) << s.err.toStdString();
        EXPECT_FALSE(s.err.contains(QStringLiteral("DROP"))) << s.err.toStdString();
    }
    QFile master(dir.filePath(QStringLiteral("data/master.db")));
    ASSERT_TRUE(master.open(QIODevice::ReadWrite));
    master.seek(0);
    master.write(QByteArray(4096, 'x'));
    master.close();
    const Sonuc s = calistir({"kontrol"});
    EXPECT_EQ(s.kod, 1);
    EXPECT_TRUE(s.err.contains(QStringLiteral("Sunucu kataloğu"))) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains(QStringLiteral("DROP DATABASE ["))) << s.err.toStdString();
}

// kill -9 at several moments: kontrol tells the truth, one more run (olustur --devam after an
// olustur, tum after a tum) brings every table to a clean run's rows.
TEST_F(KurulumCliTest, KilledRunsAreReportedAndRepaired) {
    olustur();
    const QMap<QString, QStringList> temizOlustur = dokum(false);
    ASSERT_EQ(calistir({"tum"}).kod, 0);
    const QMap<QString, QStringList> temizTum = dokum(false);
    ASSERT_EQ(calistir({"sorgu", "--master", "DROP DATABASE [KavanDB]"}).kod, 0);

    const auto oldur = [&](const QStringList& komut, const QString& an) {
        QProcess p;
        p.start(QStringLiteral(KAVANDB_CLI), QStringList{QStringLiteral("--klasor"), dir.path()} + komut);
        EXPECT_TRUE(p.waitForStarted());
        p.closeWriteChannel();
        QByteArray cikti;
        while (!cikti.contains(an.toUtf8()) && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            cikti += p.readAllStandardOutput();
        }
        EXPECT_EQ(p.state(), QProcess::Running) << an.toStdString() << " never came";
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
    };
    // The log line after which the kill comes: in the schema script, the bulk import, the tariff.
    const char* const anlar[] = {"veritabanı oluşturuldu...", "GUMRUKLER tablosu verileri işleniyor...",
                                 "IV Sayılı Liste metni yükleniyor..."};
    for (const char* an : anlar) {
        const QString durum = QStringLiteral("olustur öldürüldü: ") + QString::fromUtf8(an);
        oldur({"--evet", "olustur"}, QString::fromUtf8(an));
        const Sonuc k = calistir({"kontrol"});
        EXPECT_EQ(k.kod, 1) << durum.toStdString() << " " << k.out.toStdString();
        EXPECT_TRUE(k.out.contains(QStringLiteral("kurulumu tamamlanmamış"))) << durum.toStdString();
        const Sonuc d = calistir({"--evet", "olustur", "--devam"});
        ASSERT_EQ(d.kod, 0) << durum.toStdString() << " " << d.err.toStdString();
        EXPECT_EQ(calistir({"kontrol"}).kod, 0) << durum.toStdString();
        ayniMi(temizOlustur, dokum(false), durum);
        // The last one stays for the kill of tum.
        if (an != anlar[std::size(anlar) - 1]) {
            ASSERT_EQ(calistir({"sorgu", "--master", "DROP DATABASE [KavanDB]"}).kod, 0);
        }
    }
    const QString durum = QStringLiteral("tum öldürüldü");
    oldur({"tum"}, QStringLiteral("Tamamlayıcı bilgi tabloları yükleniyor..."));
    EXPECT_EQ(calistir({"kontrol"}).kod, 0) << durum.toStdString();
    ASSERT_EQ(calistir({"tum"}).kod, 0) << durum.toStdString();
    ayniMi(temizTum, dokum(false), durum);
}

}  // namespace
