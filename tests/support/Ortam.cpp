// The fixture's database: created with CREATE DATABASE on the master connection of the real
// settings code, then reached through the target connection like every command does.
#include "tests/support/Ortam.h"

#include "core/Ayarlar.h"
#include "db/Command.h"
#include "db/Query.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include <QDir>

void ReftablesOrtami::SetUp() {
    ASSERT_TRUE(klasor.isValid());
    QDir(klasor.path()).mkpath(QStringLiteral("Tablolar"));
    modul = std::make_unique<Modul>(klasor.path(), pencere);
    modul->Edit1 = QStringLiteral("(gömülü)");
    modul->Edit2 = QStringLiteral("REFTEST");
    modul->Edit3 = QStringLiteral("sa");
    modul->Edit4 = QString();
    modul->ActiveDatabaseName = QStringLiteral("REFTEST");
    masterBaglantisiniKur(*modul);
    hedefBaglantisiniKur(*modul);
    db::Command olustur(modul->DBMaster);
    olustur.setText(QStringLiteral("CREATE DATABASE [REFTEST]"));
    olustur.execute();
    modul->DBMaster.close();
}

void ReftablesOrtami::sql(const QString& batch) {
    db::Command komut(modul->KavanDB);
    komut.setText(batch);
    komut.execute();
}

QList<QStringList> ReftablesOrtami::satirlar(const QString& select) {
    db::Query q(modul->KavanDB);
    q.setSql(select);
    q.open();
    QList<QStringList> out;
    const QStringList adlar = q.fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QStringList satir;
        for (const QString& ad : adlar) satir.append(q.isNull(ad) ? QString() : q.asString(ad));
        out.append(satir);
    }
    return out;
}

QVariant ReftablesOrtami::deger(const QString& select) {
    db::Query q(modul->KavanDB);
    q.setSql(select);
    q.open();
    if (q.recordCount() == 0) return {};
    return q.value(q.fieldNames().first());
}

int ReftablesOrtami::kolonBoyu(const QString& tablo, const QString& kolon) {
    const QVariant v = deger(QStringLiteral("select length from syscolumns where name = '%1' and id = "
                                            "object_id('%2')").arg(kolon, tablo));
    return v.isValid() ? v.toInt() : 0;
}

bool ReftablesOrtami::anahtarVar(const QString& anahtarAdi) {
    return deger(QStringLiteral("select 1 from sysobjects where name = '%1' and xtype = 'PK'")
                     .arg(anahtarAdi))
        .isValid();
}

void ReftablesOrtami::veriDosyasi(const QString& ad, const QStringList& duzSatirlar) {
    QStringList sifreli;
    for (const QString& s : duzSatirlar) sifreli.append(cipher::MetinSifrele(s, modul->anahtarlar.veri, true));
    duzDosya(ad, sifreli);
}

void ReftablesOrtami::duzDosya(const QString& ad, const QStringList& satirlar) {
    common::writeLines(klasor.filePath(QStringLiteral("Tablolar/") + ad), satirlar);
}
