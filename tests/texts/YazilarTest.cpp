// The text templates on real files and the embedded engine: the load of every template, the
// question before it, and the chosen files with their overwrite question.
#include "texts/Yazilar.h"

#include "db/DbError.h"
#include "common/TextFile.h"
#include "tests/support/Fixture.h"

#include <QDate>
#include <QFile>

namespace {

const QString kYazilar = QStringLiteral(
    "create table [dbo].[YAZILAR] (YAZIID int identity(1,1) not null, ADI varchar(100) null, METIN ntext null, "
    "SONGUNCELLEME datetime null, constraint PK_YAZILAR primary key (YAZIID))");

class YazilarTest : public ProvisioningTest {
protected:
    void SetUp() override {
        ProvisioningTest::SetUp();
        bosVeritabani(QStringLiteral("KavanDB"));
        ASSERT_TRUE(QDir().mkpath(klasor + QStringLiteral("/Tablolar")));
        hedefBaglantisiniKur(*modul);
    }
    QString sablon(const QString& ad, const QByteArray& metin) {
        const QString yol = klasor + QStringLiteral("/Tablolar/") + ad;
        QFile f(yol);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(metin);
        return yol;
    }
    void tabloKur() {
        hedefeBaglan();
        calistir(kYazilar);
        modul->KavanDB.close();
    }
    QStringList yazilar() {
        hedefeBaglan();
        const QStringList s =
            sorgu(QStringLiteral("SELECT YAZIID, ADI, METIN, SONGUNCELLEME FROM YAZILAR ORDER BY YAZIID"));
        modul->KavanDB.close();
        return s;
    }
    static QString bugun() {
        return QDateTime(QDate::currentDate(), QTime(0, 0)).toString(QStringLiteral("dd.MM.yyyy"));
    }
};

TEST(SablonAdi, TheLastExtensionGoesWithItsDot) {
    EXPECT_EQ(texts::SablonAdi(QStringLiteral("/a/b/Fatura Örneği.rtf")), QStringLiteral("Fatura Örneği"));
    EXPECT_EQ(texts::SablonAdi(QStringLiteral("/a/iki.nokta.rtf")), QStringLiteral("iki.nokta"));
    EXPECT_EQ(texts::SablonAdi(QStringLiteral("/a.b/uzantisiz")), QStringLiteral("uzantisiz"));
}

TEST_F(YazilarTest, EveryTemplateOfTheFolderBecomesANewRowEachTime) {
    tabloKur();
    sablon(QStringLiteral("Fatura Örneği.rtf"), "{\\rtf1 fatura}");
    sablon(QStringLiteral("iki.nokta.RTF"), "{\\rtf1 iki}");
    sablon(QStringLiteral(".gizli.rtf"), "{\\rtf1 gizli}");
    sablon(QStringLiteral("not.txt"), "metin");
    texts::SerbestYaziYukle(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("Serbest format yazıları yüklendi...")});
    QStringList ilk = yazilar();
    ASSERT_EQ(ilk.size(), 3);
    QStringList adlar;
    for (const QString& s : ilk) {
        adlar.append(s.section(u'\t', 1, 1));
        EXPECT_TRUE(s.section(u'\t', 3).startsWith(bugun())) << s.toStdString();
        EXPECT_TRUE(s.section(u'\t', 3).contains(QStringLiteral("00:00"))) << "no time of day: " << s.toStdString();
    }
    adlar.sort();
    EXPECT_EQ(adlar, (QStringList{".gizli", "Fatura Örneği", "iki.nokta"}));
    EXPECT_TRUE(ilk.join(u'\n').contains(QStringLiteral("{\\rtf1 fatura}")));

    texts::SerbestYaziYukle(*modul);
    EXPECT_EQ(yazilar().size(), 6) << "a name already there gets a second row";
}

TEST_F(YazilarTest, AnEmptyFolderStillWritesTheClosingLineAndNoTableStopsBeforeAnything) {
    EXPECT_THROW(texts::SerbestYaziYukle(*modul), db::DbError) << "the load does not create YAZILAR";
    EXPECT_TRUE(pencere.allLog.isEmpty());
    tabloKur();
    texts::SerbestYaziYukle(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("Serbest format yazıları yüklendi...")});
    EXPECT_TRUE(yazilar().isEmpty());
}

TEST_F(YazilarTest, AFolderNamedLikeATemplateStopsTheLoadAndKeepsEarlierRows) {
    tabloKur();
    sablon(QStringLiteral("a.rtf"), "{\\rtf1 a}");
    ASSERT_TRUE(QDir().mkdir(klasor + QStringLiteral("/Tablolar/x.rtf")));
    sablon(QStringLiteral("z.rtf"), "{\\rtf1 z}");
    try {
        texts::SerbestYaziYukle(*modul);
        FAIL() << "a folder cannot be loaded";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("x.rtf"))) << e.message().toStdString();
    }
    const QStringList satirlar = yazilar();
    ASSERT_EQ(satirlar.size(), 1);
    EXPECT_EQ(satirlar[0].section(u'\t', 1, 1), QStringLiteral("a"));
    EXPECT_TRUE(pencere.allLog.isEmpty());
}

TEST_F(YazilarTest, TheButtonAsksFirstAndCancelDoesNothing) {
    tabloKur();
    sablon(QStringLiteral("a.rtf"), "{\\rtf1 a}");
    texts::TumSerbestYazilariYukle(*modul);
    EXPECT_EQ(pencere.questions,
              QStringList{QStringLiteral("Tüm serbest yazılar veritabanına yüklenecektir. Onaylıyor musunuz?")});
    EXPECT_TRUE(pencere.allLog.isEmpty());
    EXPECT_TRUE(yazilar().isEmpty());
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Iptal);

    pencere.answers = {true};
    texts::TumSerbestYazilariYukle(*modul);
    EXPECT_EQ(yazilar().size(), 1);
}

TEST_F(YazilarTest, ChosenFilesAddOrOverwriteByExactName) {
    const QString fatura = sablon(QStringLiteral("FATURA.rtf"), "{\\rtf1 eski}");
    pencere.log = {QStringLiteral("önceki")};
    pencere.fileChoices = {{fatura}};
    texts::SecilenSerbestYazilariYukle(*modul);  // the table is created on the way
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("1 Adet serbest yazı format dosyası yüklendi!")});
    hedefeBaglan();
    calistir(QStringLiteral("UPDATE YAZILAR SET SONGUNCELLEME = '2001-02-03'"));
    modul->KavanDB.close();

    sablon(QStringLiteral("FATURA.rtf"), "{\\rtf1 yeni}");
    const QString kucuk = sablon(QStringLiteral("fatura.rtf"), "{\\rtf1 kucuk}");
    const QString diger = sablon(QStringLiteral("Diğer.rtf"), "{\\rtf1 diger}");
    pencere.fileChoices = {{fatura, kucuk, diger}};
    pencere.answers = {true};
    texts::SecilenSerbestYazilariYukle(*modul);
    EXPECT_EQ(pencere.questions, QStringList{QStringLiteral("FATURA isimli format zaten mevcut üzerine yazılsın mı?")})
        << "fatura is not FATURA";
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("3 Adet serbest yazı format dosyası yüklendi!")});
    const QStringList satirlar = yazilar();
    ASSERT_EQ(satirlar.size(), 3);
    EXPECT_TRUE(satirlar[0].startsWith(QStringLiteral("1\tFATURA\t{\\rtf1 yeni}\t") + bugun()))
        << satirlar[0].toStdString();
    EXPECT_EQ(satirlar[1].section(u'\t', 1, 2), QStringLiteral("fatura\t{\\rtf1 kucuk}"));
    EXPECT_EQ(satirlar[2].section(u'\t', 1, 1), QStringLiteral("Diğer"));

    // Cancel: the row stays, nothing is added, the log stays cleared.
    sablon(QStringLiteral("FATURA.rtf"), "{\\rtf1 iptal}");
    pencere.fileChoices = {{fatura}};
    texts::SecilenSerbestYazilariYukle(*modul);
    EXPECT_TRUE(pencere.log.isEmpty());
    EXPECT_EQ(yazilar(), satirlar);
    EXPECT_EQ(modul->sonuc.durum(), Sonuc::Durum::Iptal);
}

TEST_F(YazilarTest, ACancelledDialogTouchesNothingAndALongNameIsRefused) {
    pencere.log = {QStringLiteral("önceki")};
    texts::SecilenSerbestYazilariYukle(*modul);
    EXPECT_EQ(pencere.log, QStringList{QStringLiteral("önceki")});
    EXPECT_EQ(pencere.clearCount, 0);

    const QString uzun = sablon(QString(101, u'u') + QStringLiteral(".rtf"), "{\\rtf1}");
    pencere.fileChoices = {{uzun}};
    try {
        texts::SecilenSerbestYazilariYukle(*modul);
        FAIL() << "a name the column cannot hold";
    } catch (const common::FileError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Şablon adı 100 karakterden uzun")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(yazilar().isEmpty());
}

}  // namespace
