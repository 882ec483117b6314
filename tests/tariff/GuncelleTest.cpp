// The tariff update as a person meets it: the question, the schema step, the required files,
// a refused Access file, the version record; with an Access file made by the test writer, the
// copy, its progress and buttons, the documents, and a failure that keeps the old tariff.
#include "TarifeOrtami.h"

#include "core/CalismaKipi.h"
#include "tariff/Guncelle.h"
#include "tariff/Mevzuat.h"
#include "tariff/Sema.h"

#include "tariff/Aktarim.h"
#include "tests/support/GtipDosyasi.h"

#include "cipher/Sifre.h"
#include "common/TextFile.h"
#include "core/Ayarlar.h"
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
                common::writeLines(
                    klasor.filePath(QStringLiteral("Tablolar/") + b.dosya),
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
        sql(
            QStringLiteral("create table [dbo].[SABITLER] (SABITID int identity(1,1) not null, DBVERSION int null, "
                           "constraint PK_SABITLER primary key (SABITID))"));
        if (!dbversion.isNull()) sql(QStringLiteral("INSERT INTO SABITLER (DBVERSION) VALUES (%1)").arg(dbversion));
    }
    // GTIPDATA.mdb with the given codes and permit rows.
    using Kod = QHash<QString, QVariant>;
    struct Izin {
        QString gtip;
        QVariant no, boy;
    };
    void tarifeDosyasi(const QList<Kod>& kodlar, const QList<Izin>& izinler = {}, const QStringList& eksik = {}) {
        gtipdosyasi::GtipDosyasi d(klasor.filePath(QStringLiteral("Tablolar/GTIPDATA.mdb")), eksik);
        for (const Kod& k : kodlar) d.kod(k);
        for (const Izin& i : izinler) d.izin(i.gtip, i.no, i.boy);
        d.bitir();
    }
    QString sifreli(const QString& s) { return cipher::MetinSifrele(s, modul->anahtarlar.gtip, true); }
    // The delivery complete but for GTIPDATA.mdb, the old data in place, SABITLER at build 510.
    void hazirla() {
        oncekiVeriler();
        belgeleriYaz();
        sabitler(QStringLiteral("510"));
        pencere.answers = {true};
    }
    QStringList belgeSatirlari() {
        QStringList out;
        for (const Belge& b : belgeler()) out.append(b.mesaj);
        return out;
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
    EXPECT_EQ(
        jetBaglantiMetni(QStringLiteral("/a/Tablolar/GTIPDATA.mdb")),
        QStringLiteral(
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/Tablolar/GTIPDATA.mdb;Persist Security Info=False;"));
    EXPECT_EQ(jetBaglantiMetni(QStringLiteral("/a;b/\"x\".mdb")),
              QStringLiteral(
                  "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/a;b/\"\"x\"\".mdb\";Persist Security Info=False;"));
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
        sql(QStringLiteral(
            "if exists (select 1 from sysobjects where id = object_id('SABITLER')) drop table SABITLER"));
        sabitler(d.dbversion);
        pencere.log.clear();
        TarifeSurumunuKaydet(*modul);
        EXPECT_EQ(pencere.log, d.log);
        EXPECT_EQ(satirlar(QStringLiteral("SELECT ICGTIPVERSION, DBVERSION FROM SABITLER")), d.satirlar);
    }
}

TEST(KaynakAlanlari, AreTheFieldsOfTheDeliveredFile) {
    QStringList dosyada;
    for (const jet::ColumnSpec& c : gtipdosyasi::gtipAlanlari()) dosyada.append(c.name);
    EXPECT_EQ(kaynakAlanlari(), dosyada);
    EXPECT_EQ(kaynakAlanlari().size(), 103);
}

TEST_F(Guncelle, RefillsTheTariffStoresTheDocumentsAndRecordsTheVersion) {
    hazirla();
    tarifeDosyasi({{{"GTIP", " 0101.10.00 "},
                    {"BILGI", sifreli(QStringLiteral("Safkan damızlık atlar"))},
                    {"GV_EFTA", "0"},
                    {"LISTE5BOY", qlonglong(12)},
                    {"EK5STAT", "E5"}},
                   {{"GTIP", "0101.90"}, {"BILGI", sifreli(QStringLiteral("Diğerleri"))}, {"OLCUBIRIMI", " Adet "}},
                   {{"GTIP", "0102.21"}}},
                  {{" 0101.10.00 ", qlonglong(4), qlonglong(2)},
                   {"0102.21", qlonglong(7), QVariant()},
                   {" 0101.10.00 ", qlonglong(4), qlonglong(6)},
                   {"0101.10.00", qlonglong(9), qlonglong(1)}});  // not the code as read: not its permit
    GTIP2002Guncelle(*modul);

    QStringList log{"GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz..."};
    log << belgeSatirlari() << ""
        << "GTIP2026 tablosu başarılı bir şekilde yüklenmiştir..."
        << "";
    EXPECT_EQ(pencere.log, log);
    EXPECT_EQ(pencere.questions, QStringList{kSoru});
    EXPECT_TRUE(pencere.messages.isEmpty());
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Tamam);

    EXPECT_EQ(
        satirlar(QStringLiteral("SELECT GTIP, BILGI, GV_EFTA, GV_AB, OLCUBIRIMI, LISTE5BOY, EK5STAT, "
                                "OZELIZINVAR, OIZ4, OIZ4BOY, OIZ7, OIZ7BOY, OIZ9 FROM GTIP2002 ORDER BY GTIP")),
        (QList<QStringList>{{"0101.10.00", "Safkan damızlık atlar", "0", "", "", "12", "E5", "1", "1", "6", "", "", ""},
                            {"0101.90", "Diğerleri", "", "", "Adet", "", "", "", "", "", "", "", ""},
                            {"0102.21", "", "", "", "", "", "", "1", "", "", "1", "0", ""}}));
    EXPECT_EQ(deger(QStringLiteral("SELECT COUNT(*) FROM GTIP2002 WHERE GV_AB IS NULL")).toInt(), 0);
    EXPECT_EQ(
        deger(QStringLiteral("SELECT COUNT(*) FROM GTIP2002 WHERE GV_EST IS NULL AND OZELIZINVAR IS NULL")).toInt(), 1);

    // Progress: one step per code, then one per document; the panel shows every code.
    EXPECT_EQ(pencere.progressRanges, (QList<QPair<int, int>>{{0, 3}, {0, 16}}));
    QList<int> adimlar{0, 0, 1, 2};
    for (int i = 1; i <= 16; ++i) adimlar.append(i);
    EXPECT_EQ(pencere.progressPositions, adimlar);
    EXPECT_EQ(pencere.statuses, (QStringList{"0101.10.00", "0101.90", "0102.21", "......"}));
    EXPECT_EQ(pencere.commandsEnabledCalls, (QList<bool>{false, true}));

    const auto belgeSirasi =
        satirlar(QStringLiteral("SELECT RESMIGAZETEID, ADI FROM RESMIGAZETE ORDER BY RESMIGAZETEID"));
    ASSERT_EQ(belgeSirasi.size(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(belgeSirasi[i].at(1), belgeler()[i].baslik);
    EXPECT_EQ(deger(QStringLiteral("SELECT GAZETE FROM RESMIGAZETE WHERE ADI = '2026_Fasillar_Final'")).toString(),
              QStringLiteral("Fasıl 1 Canlı hayvanlar\r\n"));
    EXPECT_EQ(deger(QStringLiteral("SELECT GAZETE FROM RESMIGAZETE WHERE ADI = '2026_ITH_Tebligler'")).toString(),
              QString::fromLatin1(Base64Yap(QByteArray("%PDF-1.4\n%2026_ITH_Tebligler\n%%EOF\n"))));
    EXPECT_EQ(satirlar(QStringLiteral("SELECT ICGTIPVERSION, DBVERSION FROM SABITLER")),
              (QList<QStringList>{{"2026", "510"}}));
    EXPECT_FALSE(modul->ADOCon_GTIPDATA.isOpen());
}

TEST_F(Guncelle, EmptySourceKeepsTheTariffButReloadsTheDocuments) {
    hazirla();
    tarifeDosyasi({});
    GTIP2002Guncelle(*modul);
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
    EXPECT_EQ(deger(QStringLiteral("SELECT COUNT(*) FROM RESMIGAZETE")).toInt(), 16);
    EXPECT_FALSE(pencere.log.contains(QStringLiteral("GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz...")));
    EXPECT_TRUE(pencere.log.contains(QStringLiteral("GTIP2026 tablosu başarılı bir şekilde yüklenmiştir...")));
    EXPECT_TRUE(pencere.commandsEnabledCalls.isEmpty());
    EXPECT_EQ(deger(QStringLiteral("SELECT ICGTIPVERSION FROM SABITLER")).toInt(), 2026);
}

TEST_F(Guncelle, FailedRowMidCopyLeavesThePreviousTariffAndGivesTheButtonsBack) {
    struct Durum {
        const char* ad;
        QList<Kod> kodlar;
        QList<Izin> izinler;
        QString hata;  // part of the message
    };
    const Durum durumlar[] = {
        {"izin numarası 86",
         {{{"GTIP", "01"}}, {{"GTIP", "02"}}, {{"GTIP", "03"}}},
         {{"02", qlonglong(86), qlonglong(1)}},
         QStringLiteral("02 kodunun özel izin numarası (86)")},
        {"izin numarası boş",
         {{{"GTIP", "01"}}, {{"GTIP", "02"}}},
         {{"02", QVariant(), qlonglong(1)}},
         QStringLiteral("02 kodunun özel izin numarası (boş)")},
        {"eş sayı aralık dışı",
         {{{"GTIP", "01"}}, {{"GTIP", "02"}, {"LISTEEK4BOY", qlonglong(70000)}}, {{"GTIP", "03"}}},
         {},
         QStringLiteral("02 kodunun LISTEEK4BOY değeri (70000)")},
    };
    bool hazir = false;
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        pencere = TestPenceresi();
        pencere.answers = {true};
        if (!hazir) hazirla();
        hazir = true;
        tarifeDosyasi(d.kodlar, d.izinler);
        try {
            GTIP2002Guncelle(*modul);
            ADD_FAILURE() << "hata yok";
        } catch (const TarifeHatasi& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(d.hata)) << e.what();
        }
        EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
        EXPECT_EQ(eskiBelgeler(), (QList<QStringList>{{"ESKI", "eski belge"}}));
        EXPECT_EQ(pencere.commandsEnabledCalls, (QList<bool>{false, true}));
        EXPECT_FALSE(pencere.log.contains(QStringLiteral("GTIP2026 tablosu başarılı bir şekilde yüklenmiştir...")));
    }
}

TEST_F(Guncelle, UnreadableDocumentKeepsThePreviousDocumentsButNotTheOldTariff) {
    hazirla();
    tarifeDosyasi({{{"GTIP", "01"}}});
    const QString ek4 = klasor.filePath(QStringLiteral("Tablolar/DOC_2026_EK_4_Listesi.htm"));
    QFile::remove(ek4);
    ASSERT_TRUE(QDir().mkpath(ek4));  // there, but no file to read
    EXPECT_THROW(GTIP2002Guncelle(*modul), common::FileError);
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"01", ""}}));
    EXPECT_EQ(eskiBelgeler(), (QList<QStringList>{{"ESKI", "eski belge"}}));
    EXPECT_EQ(pencere.log.last(), QStringLiteral("EK-4 Liste metni yükleniyor..."));
    EXPECT_TRUE(modul->KavanDB.isOpen() && !modul->KavanDB.inTransaction());
}

TEST_F(Guncelle, SourceWithoutADeclaredFieldIsRefusedNamingIt) {
    hazirla();
    tarifeDosyasi({{{"GTIP", "01"}}}, {}, {QStringLiteral("TF_MLZ")});
    try {
        GTIP2002Guncelle(*modul);
        ADD_FAILURE() << "hata yok";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("TF_MLZ"))) << e.message().toStdString();
    }
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
    EXPECT_TRUE(pencere.commandsEnabledCalls.isEmpty());
}

TEST_F(Guncelle, GtipKapatSkipsTheQuestionRunsTheChangedTablesAndEnds) {
    hazirla();
    tarifeDosyasi({{{"GTIP", "01"}}});
    pencere.answers.clear();
    modul->PARAMETRE = QStringLiteral("GTIPKAPAT");
    int degisen = 0;
    modul->kancalar.GTIP2002Guncelle = GTIP2002Guncelle;
    modul->kancalar.DegisenTablolariGuncelle = [&](Modul&) { ++degisen; };
    TarifeKomutu(*modul);
    EXPECT_TRUE(pencere.questions.isEmpty());
    EXPECT_EQ(degisen, 1);
    EXPECT_TRUE(pencere.quitRequested);
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"01", ""}}));

    // From the button (or "GTIP") it asks, and stays open.
    pencere = TestPenceresi();
    modul->PARAMETRE = QStringLiteral("GTIP");
    TarifeKomutu(*modul);
    EXPECT_EQ(pencere.questions, QStringList{kSoru});
    EXPECT_EQ(degisen, 1);
    EXPECT_FALSE(pencere.quitRequested);
}

// Input handled during the copy may close the target connection (the settings page saves and
// reconnects); the refill stops there instead of writing beside the old tariff.
TEST_F(Guncelle, ConnectionClosedDuringTheCopyStopsItAndKeepsThePreviousTariff) {
    class KapatanPencere : public TestPenceresi {
    public:
        Modul* modul = nullptr;
        void setStatus(const QString& text) override {
            TestPenceresi::setStatus(text);
            if (text == QLatin1String("02")) modul->KavanDB.close();
        }
    } kapatan;
    hazirla();
    tarifeDosyasi({{{"GTIP", "01"}}, {{"GTIP", "02"}}, {{"GTIP", "03"}}});
    Modul m(klasor.path(), kapatan);
    m.Edit1 = modul->Edit1;
    m.Edit2 = modul->Edit2;
    m.Edit3 = modul->Edit3;
    m.Edit4 = modul->Edit4;
    hedefBaglantisiniKur(m);
    m.PARAMETRE = QStringLiteral("GTIPKAPAT");
    kapatan.modul = &m;
    EXPECT_THROW(GTIP2002Guncelle(m), TarifeHatasi);
    EXPECT_EQ(eskiTarife(), (QList<QStringList>{{"ESKI.01", "eski tarife"}}));
    EXPECT_EQ(kapatan.commandsEnabledCalls, (QList<bool>{false, true}));
}
