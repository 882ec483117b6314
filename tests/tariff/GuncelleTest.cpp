// The tariff update as a person meets it: the question, the schema step, the required files,
// a refused Access file, the version record; with an Access file made by the test writer, the
// copy, its progress and buttons, the documents, and a failure that keeps the old tariff.
#include "TarifeOrtami.h"

#include "tariff/Guncelle.h"
#include "tariff/Mevzuat.h"
#include "tariff/Sema.h"

#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "db/DbError.h"

using namespace tariff;

namespace {

const QString kEksikDosya = QStringLiteral("HATA: GTIP2026 tablosu gerekli dosyalar bulunamadığı için güncellenemedi!");
const QString kBaglantiHatasi = QStringLiteral("HATA: GTIPDATA.mdb tablo bağlantısı kurulamadı!");
const QString kSoru = QStringLiteral("GTIP2026 Tablosunu güncellemek istiyor musunuz?");

class Guncelle : public TarifeOrtami {
protected:
    // The sixteen documents: the chapter text scrambled, small PDFs, HTML lists.
    void belgeleriYaz() {
        for (const Belge& b : belgeler()) {
            if (b.sifreCoz) {
                common::writeLines(klasor.filePath(QStringLiteral("Tablolar/") + b.dosya),
                                   {cipher::MetinSifrele(QStringLiteral("Fasıl 1 Canlı hayvanlar"), modul->anahtarlar.mevzuat, true)});
            } else if (b.dosya.endsWith(QLatin1String(".pdf"))) {
                baytlar(b.dosya, QByteArray("%PDF-1.4\n%") + b.baslik.toLatin1() + "\n%%EOF\n");
            } else {
                baytlar(b.dosya, QByteArray("<html><body>") + b.baslik.toLatin1() + "</body></html>\r\n");
            }
        }
    }
    // A previous tariff and previous documents that a failed update must leave alone.
    void oncekiVeriler() {
        GTIP2002Olustur(*modul);
        sql(QStringLiteral("INSERT INTO GTIP2002 (GTIP, BILGI) VALUES ('ESKI.01', 'eski tarife')"));
        sql(QStringLiteral("INSERT INTO RESMIGAZETE (ADI, GAZETE) VALUES ('ESKI', 'eski belge')"));
    }
    void sabitler(const QString& dbversion) {
        sql(QStringLiteral("create table [dbo].[SABITLER] (SABITID int identity(1,1) not null, DBVERSION int null, "
                           "constraint PK_SABITLER primary key (SABITID))"));
        if (!dbversion.isNull()) sql(QStringLiteral("INSERT INTO SABITLER (DBVERSION) VALUES (%1)").arg(dbversion));
    }
    QList<QStringList> eskiTarife() { return satirlar(QStringLiteral("SELECT GTIP, BILGI FROM GTIP2002")); }
    QList<QStringList> eskiBelgeler() { return satirlar(QStringLiteral("SELECT ADI, GAZETE FROM RESMIGAZETE")); }
};

}  // namespace

TEST(GerekliDosyalar, SeventeenTestedEkListsFirstStoredNumberedListsFirst) {
    const QStringList dosyalar = gerekliDosyalar();
    ASSERT_EQ(dosyalar.size(), 17);
    EXPECT_EQ(dosyalar.first(), QStringLiteral("GTIPDATA.mdb"));
    const QList<Belge> b = belgeler();
    ASSERT_EQ(b.size(), 16);
    QStringList saklanan;
    for (qsizetype i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].sira, i + 1);
        EXPECT_LE(b[i].baslik.size(), 30);
        EXPECT_EQ(b[i].sifreCoz, i == 0);
        saklanan.append(b[i].dosya);
    }
    // The same sixteen files, in another order.
    QStringList a = dosyalar.mid(1), c = saklanan;
    a.sort();
    c.sort();
    EXPECT_EQ(a, c);
    EXPECT_LT(dosyalar.indexOf(QStringLiteral("DOC_2026_EK_2_Listesi.htm")),
              dosyalar.indexOf(QStringLiteral("DOC_2026_I_Sayili_Liste_Dokuman.htm")));
    EXPECT_GT(saklanan.indexOf(QStringLiteral("DOC_2026_EK_2_Listesi.htm")),
              saklanan.indexOf(QStringLiteral("DOC_2026_I_Sayili_Liste_Dokuman.htm")));
}

TEST(JetBaglantiMetni, KeepsTheProviderTextAndQuotesAnAwkwardPath) {
    EXPECT_EQ(jetBaglantiMetni(QStringLiteral("/a/Tablolar/GTIPDATA.mdb")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/Tablolar/GTIPDATA.mdb;Persist Security Info=False;"));
    EXPECT_EQ(jetBaglantiMetni(QStringLiteral("/a;b/\"x\".mdb")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/a;b/\"\"x\"\".mdb\";Persist Security Info=False;"));
}

TEST_F(Guncelle, CancelDoesNothingAtAll) {
    pencere.answers = {false};
    GTIP2002Guncelle(*modul);
    EXPECT_EQ(pencere.questions, QStringList{kSoru});
    EXPECT_TRUE(pencere.log.isEmpty());
    EXPECT_TRUE(kolonlar(QStringLiteral("GTIP2002")).isEmpty()) << "the schema step ran";
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Iptal);
}

TEST_F(Guncelle, MissingFileShowsTheBoxLogsAndKeepsBothTables) {
    oncekiVeriler();
    belgeleriYaz();
    QFile::remove(klasor.filePath(QStringLiteral("Tablolar/DOC_2026_VII_Sayili_Liste_Dokuman.htm")));
    modul->PARAMETRE = QStringLiteral("GTIPKAPAT");  // no question, the box is still shown
    GTIP2002Guncelle(*modul);
    EXPECT_TRUE(pencere.questions.isEmpty());
    EXPECT_EQ(pencere.messages, QStringList{kEksikDosya});
    EXPECT_EQ(pencere.log, (QStringList{kBaglantiHatasi, kEksikDosya}));
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
    EXPECT_EQ(eskiBelgeler(), (QList<QStringList>{{"ESKI", "eski belge"}}));
    EXPECT_FALSE(modul->ADOCon_GTIPDATA.isOpen());
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Hata);
    EXPECT_TRUE(pencere.commandsEnabledCalls.isEmpty());
}

TEST_F(Guncelle, SchemaStepRunsBeforeTheFilesAreLookedFor) {
    pencere.answers = {true};
    GTIP2002Guncelle(*modul);
    EXPECT_EQ(kolonlar(QStringLiteral("GTIP2002")).size(), 273);
    EXPECT_EQ(pencere.messages, QStringList{kEksikDosya});
}

TEST_F(Guncelle, FileThatIsNoAccessFileEndsTheUpdateBeforeAnythingIsDeleted) {
    oncekiVeriler();
    belgeleriYaz();
    baytlar(QStringLiteral("GTIPDATA.mdb"), QByteArray("bu bir Access dosyası değil\n").repeated(200));
    pencere.answers = {true};
    EXPECT_THROW(GTIP2002Guncelle(*modul), std::exception);
    EXPECT_EQ(pencere.log, QStringList{kBaglantiHatasi});
    EXPECT_TRUE(pencere.messages.isEmpty());
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
    EXPECT_EQ(eskiBelgeler(), (QList<QStringList>{{"ESKI", "eski belge"}}));
    EXPECT_TRUE(pencere.commandsEnabledCalls.isEmpty());
}

TEST_F(Guncelle, VersionRecordAndBuildWarning) {
    const QStringList uyari{"UYARI!: Kavan derleme numaranız 508'den küçüktür.",
                            "Eğer Kavan Derleme 508 yada daha üzeri derlemeye geçmezseniz",
                            "Kavan içerisinde GTIP bilgileriniz hatalı görüntülenecektir!"};
    struct Durum {
        QString dbversion;  // null: SABITLER without rows
        QStringList log;
        QList<QStringList> satirlar;
    };
    const Durum durumlar[] = {
        {QStringLiteral("507"), uyari, {{"2026", "507"}}},
        {QStringLiteral("508"), {}, {{"2026", "508"}}},
        {QStringLiteral("NULL"), uyari, {{"2026", ""}}},
        {QString(), {}, {}},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.dbversion.toStdString());
        sql(QStringLiteral("if exists (select 1 from sysobjects where id = object_id('SABITLER')) drop table SABITLER"));
        sabitler(d.dbversion);
        pencere.log.clear();
        TarifeSurumunuKaydet(*modul);
        EXPECT_EQ(pencere.log, d.log);
        EXPECT_EQ(satirlar(QStringLiteral("SELECT ICGTIPVERSION, DBVERSION FROM SABITLER")), d.satirlar);
    }
}
