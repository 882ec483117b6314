// The sample delivery as the build writes it (scale 1) is created into a fresh folder by the
// built kavandb-cli without a single error, and rows of it arrive whole: countries,
// currencies and provinces with their Turkish names, every bank branch in its column and
// upper-cased, the special permits of tariff codes as the tariff file holds them.
#include "access/AccessFile.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"
#include "common/Turkce.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Cikti {
    int kod = -1;
    QString out;
    QString err;
};

Cikti calistir(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class OrnekTest : public ::testing::Test {
protected:
    // One creation for the whole suite: it is the slow part.
    static void SetUpTestSuite() {
        klasor_ = new QTemporaryDir;
        const QDir kaynak(QStringLiteral(KAVANDB_ARAC "/Tablolar"));
        const QDir hedef(klasor_->path());
        hedef.mkdir(QStringLiteral("Tablolar"));
        for (const QString& ad : kaynak.entryList(QDir::Files))
            QFile::copy(kaynak.filePath(ad), hedef.filePath(QStringLiteral("Tablolar/") + ad));
        QFile::copy(QStringLiteral(KAVANDB_ARAC "/Kavan.Exe"), hedef.filePath(QStringLiteral("Kavan.Exe")));
        for (const char* komut : {"olustur", "tum"})
            komutlar_.append(calistir(QStringLiteral(KAVANDB_CLI), {QStringLiteral("--klasor"), klasor_->path(),
                                                                    QStringLiteral("--evet"), QLatin1String(komut)}));
    }
    static void TearDownTestSuite() {
        komutlar_.clear();
        delete klasor_;
    }

    static QStringList sorgu(const QString& sql) {
        const Cikti c = calistir(QStringLiteral(KAVANDB_CLI),
                                 {QStringLiteral("--klasor"), klasor_->path(), QStringLiteral("sorgu"), sql});
        EXPECT_EQ(c.kod, 0) << c.err.toStdString();
        QStringList satirlar = c.out.split(u'\n');
        if (!satirlar.isEmpty() && satirlar.last().isEmpty()) satirlar.removeLast();
        return satirlar.mid(1);  // the column names first
    }

    static QTemporaryDir* klasor_;
    static QList<Cikti> komutlar_;  // olustur, then tum (the entries the creation leaves out)
};

QTemporaryDir* OrnekTest::klasor_ = nullptr;
QList<Cikti> OrnekTest::komutlar_;

TEST_F(OrnekTest, TheWholeDeliveryIsCreatedAndUpdatedWithoutASingleError) {
    ASSERT_EQ(komutlar_.size(), 2);
    for (const Cikti& c : komutlar_) {
        const QStringList satirlar = c.out.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(c.kod, 0) << c.err.toStdString();
        for (const QString& s : satirlar) EXPECT_FALSE(s.startsWith(QLatin1String("HATA"))) << s.toStdString();
        EXPECT_FALSE(c.err.contains(QLatin1String("HATA"))) << c.err.toStdString();
        EXPECT_GE(satirlar.size(), 40);
    }
    const QStringList olustur = komutlar_[0].out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(olustur.isEmpty());
    EXPECT_TRUE(olustur.last().startsWith(QStringLiteral("İŞLEM TAMAM: "))) << olustur.last().toStdString();
    EXPECT_TRUE(olustur.contains(QStringLiteral("Kavane.exe dosyası veritabanı üzerine yüklenmiştir...")));
    EXPECT_TRUE(komutlar_[1].out.contains(QStringLiteral("ILKODLARI tablosu verileri işleniyor...")));
}

TEST_F(OrnekTest, CountriesCurrenciesAndProvincesCarryTheirTurkishNames) {
    struct Durum {
        const char* sql;
        const char16_t* beklenen;
    };
    // clang-format off
    const Durum durumlar[] = {
        {"SELECT ADI, ISO_KOD_A3, KODU FROM ULKELER WHERE ISO_KOD_A2 = 'DE'", u"Almanya\tDEU\t276"},
        {"SELECT ADI, ISO_KOD_A3 FROM ULKELER WHERE ISO_KOD_A2 = 'GR'",        u"Yunanistan\tGRC"},
        {"SELECT ADI FROM ULKELER WHERE ISO_KOD_A2 = 'CH'",                     u"İsviçre"},
        {"SELECT ADI FROM DOVIZCINSLERI WHERE KODU = 'EUR'",                    u"Avro"},
        {"SELECT ADI FROM MARS_DOVIZCINSLERI WHERE KODU = 'JPY'",               u"Yen"},
        {"SELECT ADI FROM ILKODLARI WHERE KODU = '34'",                         u"İstanbul"},
        {"SELECT ADI FROM ILKODLARI WHERE KODU = '81'",                         u"Düzce"},
        {"SELECT KODU FROM STMILKODLARI WHERE ADI = 'Çanakkale'",               u"TR-17-CANAKKALE"},
    };
    // clang-format on
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.sql);
        EXPECT_EQ(sorgu(QString::fromUtf8(d.sql)), QStringList{QString::fromUtf16(d.beklenen)});
    }
    EXPECT_GE(sorgu(QStringLiteral("SELECT COUNT(*) FROM ULKELER WHERE IPTAL = 0")).value(0).toInt(), 240);
    EXPECT_EQ(sorgu(QStringLiteral("SELECT COUNT(*) FROM ILKODLARI")), QStringList{QStringLiteral("81")});
}

// Every branch of the plain bank file sits in its column under its code, in Turkish capitals.
TEST_F(OrnekTest, EveryBankBranchArrivesUnderItsCodeUpperCased) {
    QMap<QString, QString> beklenen;
    for (const QString& s : common::readLines(QStringLiteral(KAVANDB_ARAC "/Tablolar/Acik/Bankalar2.txt"))) {
        if (s.size() < 12 || s.startsWith(QLatin1String("999999999"))) continue;
        beklenen.insert(s.left(12), s.mid(47, 35).trimmed());
    }
    ASSERT_GE(beklenen.size(), 9000);
    QMap<QString, QString> gelen;
    for (const QString& s : sorgu(QStringLiteral("SELECT KODU, SUBE FROM BANKALAR WHERE IPTAL = 0"))) {
        const qsizetype sekme = s.indexOf(u'\t');
        if (s.left(sekme) != QLatin1String("999999999")) gelen.insert(s.left(sekme), s.mid(sekme + 1));
    }
    EXPECT_EQ(gelen, beklenen);
    int turkce = 0;
    for (const QString& sube : gelen) {
        EXPECT_EQ(sube, common::turkceBuyukHarf(sube));
        if (sube.contains(u'İ') || sube.contains(u'Ş') || sube.contains(u'Ğ')) ++turkce;
    }
    EXPECT_GT(turkce, gelen.size() / 2) << "most branches end in ŞUBESİ";
}

// The permits of codes with none, one and several rows in the tariff file, as marks and
// companions of the refilled tariff.
TEST_F(OrnekTest, TariffCodesCarryThePermitsOfTheTariffFile) {
    const accessdb::AccessFile mdb(klasor_->filePath(QStringLiteral("Tablolar/GTIPDATA.mdb")));
    QMap<QString, QMap<qlonglong, qlonglong>> izinler;  // code -> permit number -> companion
    accessdb::TableCursor c = mdb.openTable(QStringLiteral("OZELIZINLER"));
    const int gtip = c.columnIndex(QStringLiteral("GTIP")), no = c.columnIndex(QStringLiteral("OIZNO")),
              boy = c.columnIndex(QStringLiteral("OIZBOY"));
    while (c.next()) izinler[c.values()[gtip].toString()][c.values()[no].toLongLong()] = c.values()[boy].toLongLong();
    EXPECT_GE(izinler.size(), 8000);
    accessdb::TableCursor kodlar = mdb.openTable(QStringLiteral("GTIP"));
    const qint64 kodSayisi = kodlar.rowCount();
    EXPECT_GE(kodSayisi, 19000);
    EXPECT_EQ(sorgu(QStringLiteral("SELECT COUNT(*) FROM GTIP2002")), QStringList{QString::number(kodSayisi)});

    QStringList secilen;  // one code of each permit count, 0 to 3
    const int g = kodlar.columnIndex(QStringLiteral("GTIP"));
    for (int n = 0; n <= 3; ++n) {
        kodlar = mdb.openTable(QStringLiteral("GTIP"));
        while (kodlar.next()) {
            const QString k = kodlar.values()[g].toString();
            if (izinler.value(k).size() == n) {
                secilen.append(k);
                break;
            }
        }
    }
    ASSERT_EQ(secilen.size(), 4);
    for (const QString& k : secilen) {
        SCOPED_TRACE(k.toStdString());
        const auto& beklenen = izinler.value(k);
        QStringList kolonlar{QStringLiteral("ISNULL(OZELIZINVAR, '')")};
        for (int i = 1; i <= 85; ++i) kolonlar << QStringLiteral("OIZ%1").arg(i) << QStringLiteral("OIZ%1BOY").arg(i);
        const QStringList satir =
            sorgu(QStringLiteral("SELECT %1 FROM GTIP2002 WHERE GTIP = '%2'").arg(kolonlar.join(u','), k));
        ASSERT_EQ(satir.size(), 1);
        const QStringList d = satir.first().split(u'\t');
        ASSERT_EQ(d.size(), 171);
        EXPECT_EQ(d[0], beklenen.isEmpty() ? QString() : QStringLiteral("1"));
        for (int i = 1; i <= 85; ++i) {
            const bool var = beklenen.contains(i);
            EXPECT_EQ(d[2 * i - 1] == QLatin1String("1"), var) << "OIZ" << i;
            if (var) {
                EXPECT_EQ(d[2 * i].toLongLong(), beklenen.value(i)) << "OIZ" << i << "BOY";
            }
        }
    }
}

// The same seed writes the same bytes, another seed other rows; a scale writes more rows.
TEST(OrnekUretTest, TheSameSeedWritesTheSameBytes) {
    const auto ozet = [](const QString& klasor) {
        QMap<QString, QByteArray> out;
        for (QDirIterator it(klasor, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString yol = it.next();
            out.insert(QDir(klasor).relativeFilePath(yol),
                       QCryptographicHash::hash(common::readBytes(yol), QCryptographicHash::Sha1));
        }
        return out;
    };
    QTemporaryDir d;
    const auto uret = [&](const QString& ad, const QStringList& ek) {
        const Cikti c =
            calistir(QStringLiteral(ORNEK_URET), QStringList{QStringLiteral(ORNEK_KAYNAK), d.filePath(ad)} + ek);
        EXPECT_EQ(c.kod, 0) << c.err.toStdString();
        return ozet(d.filePath(ad));
    };
    const auto a = uret(QStringLiteral("a"), {QStringLiteral("--olcek"), QStringLiteral("0.02")});
    const auto b = uret(QStringLiteral("b"), {QStringLiteral("--olcek"), QStringLiteral("0.02")});
    const auto c = uret(QStringLiteral("c"), {QStringLiteral("--olcek"), QStringLiteral("0.02"),
                                              QStringLiteral("--tohum"), QStringLiteral("7")});
    EXPECT_EQ(a, b);
    EXPECT_NE(a.value(QStringLiteral("Tablolar/Gumrukler.txt")), c.value(QStringLiteral("Tablolar/Gumrukler.txt")));
    EXPECT_GE(a.size(), 90);
    const auto satir = [&](const QString& ad) {
        return common::readLines(d.filePath(ad + QStringLiteral("/Tablolar/Acik/Bankalar2.txt"))).size();
    };
    EXPECT_EQ(satir(QStringLiteral("a")), 201);  // 200 branches and "other banks"

    const Cikti kotu =
        calistir(QStringLiteral(ORNEK_URET), {QStringLiteral(ORNEK_KAYNAK), d.filePath(QStringLiteral("x")),
                                              QStringLiteral("--olcek"), QStringLiteral("sıfır")});
    EXPECT_EQ(kotu.kod, 2);
    EXPECT_TRUE(kotu.err.startsWith(QStringLiteral("HATA: --olcek"))) << kotu.err.toStdString();
}

}  // namespace
