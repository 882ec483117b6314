// GTIP2002Olustur on a fresh database, on a table an older release made, and run twice; and
// the layout lists themselves against the counts the tariff relies on.
#include "TarifeOrtami.h"

#include "tariff/Sema.h"

#include <QRegularExpression>
#include <QSet>

using namespace tariff;

namespace {

QStringList metinler(const QList<Kolon>& liste) {
    QStringList out;
    for (const Kolon& k : liste) out.append(k.ad + u' ' + k.tip);
    return out;
}

class Sema : public TarifeOrtami {};

}  // namespace

TEST(SemaListeleri, HoldTheCurrentLayout) {
    const QList<Kolon> bildirilen = bildirilenKolonlar();
    const QList<Kolon> eklenen = eklenenKolonlar();
    const QList<Kolon> guncel = guncelKolonlar();
    EXPECT_EQ(bildirilen.size(), 256);
    EXPECT_EQ(eklenen.size(), 187);
    ASSERT_EQ(guncel.size(), 273);
    QSet<QString> adlar;
    for (const Kolon& k : guncel) adlar.insert(k.ad);
    EXPECT_EQ(adlar.size(), 273) << "a column is listed twice";
    QSet<QString> eklenenAdlar;
    for (const Kolon& k : eklenen) eklenenAdlar.insert(k.ad);
    EXPECT_EQ(eklenenAdlar.size(), 187);

    // Families as the tariff counts them: coded columns and spares.
    int gv = 0, tf = 0, tkf = 0, oiz = 0;
    for (const Kolon& k : guncel) {
        gv += k.ad.startsWith(QLatin1String("GV_"));
        tf += k.ad.startsWith(QLatin1String("TF_"));
        tkf += k.ad.startsWith(QLatin1String("TKF_"));
        oiz += k.ad.startsWith(QLatin1String("OIZ"));
    }
    EXPECT_EQ(gv, 44);
    EXPECT_EQ(tf, 18);
    EXPECT_EQ(tkf, 15);
    EXPECT_EQ(oiz, 170);
    // Every suffix of TF_ and TKF_ is also a GV_ suffix.
    for (const Kolon& k : guncel) {
        if (!k.ad.startsWith(QLatin1String("TF_")) && !k.ad.startsWith(QLatin1String("TKF_"))) continue;
        const QString gvAdi = QStringLiteral("GV_") + k.ad.section(u'_', 1);
        EXPECT_TRUE(adlar.contains(gvAdi)) << k.ad.toStdString();
    }
    // A column added later has one type, whichever list brings it.
    for (const Kolon& e : eklenen)
        for (const Kolon& b : bildirilen) {
            if (e.ad == b.ad) {
                EXPECT_EQ(e.tip, b.tip) << e.ad.toStdString();
            }
        }
}

TEST_F(Sema, FreshDatabaseGetsDeclaredColumnsThenTheSeventeenMissing) {
    GTIP2002Olustur(*modul);
    const QStringList gercek = kolonlar(QStringLiteral("GTIP2002"));
    const QStringList beklenen = metinler(guncelKolonlar());
    EXPECT_EQ(gercek, beklenen);
    EXPECT_EQ(gercek.mid(256),
              (QStringList{"GV_KOS varchar(40)", "GV_GKORE varchar(40)", "GV_MLZ varchar(40)", "GV_SIN varchar(40)",
                           "GV_D8 varchar(40)", "GV_IRAN varchar(40)", "TF_GKORE varchar(40)", "TF_MLZ varchar(40)",
                           "TF_SIN varchar(40)", "TF_KOS varchar(40)", "TF_IRAN varchar(40)", "TKF_GKORE varchar(40)",
                           "TKF_MLZ varchar(40)", "TKF_KOS varchar(40)", "TKF_D8 varchar(40)", "LISTEEK5 varchar(1)",
                           "LISTEEK5BOY smallint"}));
    EXPECT_TRUE(anahtarVar(QStringLiteral("PK_GTIP2002")));
    EXPECT_EQ(kolonlar(QStringLiteral("RESMIGAZETE")),
              (QStringList{"RESMIGAZETEID int", "ADI varchar(30)", "GAZETE ntext"}));
    EXPECT_TRUE(anahtarVar(QStringLiteral("PK_RESMIGAZETE")));
    EXPECT_EQ(deger(QStringLiteral("SELECT COUNT(*) FROM RESMIGAZETE")).toInt(), 0);
    // GTIP is the only column that refuses NULL.
    EXPECT_THROW(sql(QStringLiteral("INSERT INTO GTIP2002 (BILGI) VALUES ('x')")), db::DbError);
    sql(QStringLiteral("INSERT INTO GTIP2002 (GTIP) VALUES ('0101')"));
}

TEST_F(Sema, SecondRunChangesNothing) {
    GTIP2002Olustur(*modul);
    sql(QStringLiteral("INSERT INTO GTIP2002 (GTIP, BILGI, OIZ85BOY) VALUES ('0101', 'at', 7)"));
    sql(QStringLiteral("INSERT INTO RESMIGAZETE (ADI, GAZETE) VALUES ('belge', 'metin')"));
    const QStringList once = kolonlar(QStringLiteral("GTIP2002"));
    GTIP2002Olustur(*modul);
    EXPECT_EQ(kolonlar(QStringLiteral("GTIP2002")), once);
    EXPECT_EQ(satirlar(QStringLiteral("SELECT GTIP, BILGI, OIZ85BOY FROM GTIP2002")),
              (QList<QStringList>{{"0101", "at", "7"}}));
    EXPECT_EQ(satirlar(QStringLiteral("SELECT RESMIGAZETEID, ADI FROM RESMIGAZETE")),
              (QList<QStringList>{{"1", "belge"}}));
}

TEST_F(Sema, OlderTableGainsMissingColumnsAtTheEndInCallOrder) {
    // An older release: permits 1 to 23 only, no EK5STAT, no LISTE6 onwards, GV_HIR narrower.
    QStringList eski;
    for (const Kolon& k : bildirilenKolonlar()) {
        static const QRegularExpression sonraki(QStringLiteral("^OIZ(2[4-9]|[3-8][0-9])(BOY)?$"));
        if (sonraki.match(k.ad).hasMatch() || k.ad.startsWith(QLatin1String("EK5STAT")) ||
            k.ad.startsWith(QLatin1String("LISTE6")) || k.ad.startsWith(QLatin1String("LISTE7")) ||
            k.ad.startsWith(QLatin1String("LISTEEK")))
            continue;
        eski.append(k.ad + u' ' + (k.ad == QLatin1String("GV_HIR") ? QStringLiteral("varchar(10)") : k.tip));
    }
    QString metin = QStringLiteral("create table [dbo].[GTIP2002] (");
    for (const QString& k : eski) metin += k + (k.startsWith(QLatin1String("GTIP ")) ? " not null," : " null,");
    sql(metin + QStringLiteral(" constraint PK_GTIP2002 primary key (GTIP))"));
    sql(QStringLiteral("INSERT INTO GTIP2002 (GTIP, GV_HIR, OIZ23BOY) VALUES ('0101', 'kısa', 3)"));

    GTIP2002Olustur(*modul);

    QStringList beklenen = eski;
    QSet<QString> var;
    for (const QString& k : eski) var.insert(k.section(u' ', 0, 0));
    for (const Kolon& k : eklenenKolonlar())
        if (!var.contains(k.ad)) beklenen.append(k.ad + u' ' + k.tip);
    const QStringList gercek = kolonlar(QStringLiteral("GTIP2002"));
    EXPECT_EQ(gercek, beklenen);
    EXPECT_EQ(gercek.size(), 273);
    // Marks before companions, not interleaved as in a fresh table.
    const qsizetype oiz24 = gercek.indexOf(QStringLiteral("OIZ24 smallint"));
    EXPECT_EQ(gercek.at(oiz24 + 61), QStringLiteral("OIZ85 smallint"));
    EXPECT_EQ(gercek.at(oiz24 + 62), QStringLiteral("OIZ24BOY smallint"));
    EXPECT_EQ(gercek.last(), QStringLiteral("OIZ85BOY smallint"));
    EXPECT_TRUE(gercek.contains(QStringLiteral("GV_HIR varchar(10)")));
    EXPECT_EQ(satirlar(QStringLiteral("SELECT GTIP, GV_HIR, OIZ23BOY, OIZ24 FROM GTIP2002")),
              (QList<QStringList>{{"0101", "kısa", "3", ""}}));
}
