// The fixture's database: created with CREATE DATABASE on the master connection of the real
// settings code, then reached through the target connection like every command does.
#include "tests/support/Ortam.h"

#include "core/Ayarlar.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include <QDir>

// ASSERT_TRUE returns from SetUp when the temporary folder could not be made. Tablolar is created
// before anything else, because veriDosyasi and duzDosya write into it. The module is set up
// first, then the target connection, then the empty REFTEST database is made through it.
void ReftablesOrtami::SetUp() {
    ASSERT_TRUE(klasor.isValid());
    QDir(klasor.path()).mkpath(QStringLiteral("Tablolar"));
    modulKur(klasor.path(), QStringLiteral("REFTEST"));
    hedefBaglantisiniKur(*modul);
    bosVeritabani(QStringLiteral("REFTEST"));
}

int ReftablesOrtami::kolonBoyu(const QString& tablo, const QString& kolon) {
    const QVariant v = deger(QStringLiteral("select length from syscolumns where name = '%1' and id = "
                                            "object_id('%2')")
                                 .arg(kolon, tablo));
    // When the query yields no value, the result is an invalid QVariant, which is reported as 0.
    return v.isValid() ? v.toInt() : 0;
}

bool ReftablesOrtami::anahtarVar(const QString& anahtarAdi) {
    // True when the query yields any value, that is, when a sysobjects row of that name has xtype
    // 'PK'.
    return deger(QStringLiteral("select 1 from sysobjects where name = '%1' and xtype = 'PK'").arg(anahtarAdi))
        .isValid();
}

void ReftablesOrtami::veriDosyasi(const QString& ad, const QStringList& duzSatirlar) {
    QStringList sifreli;
    // Each line is scrambled on its own with the module's data key, so the file keeps one line per
    // given line.
    for (const QString& s : duzSatirlar) sifreli.append(cipher::MetinSifrele(s, modul->anahtarlar.veri, true));
    duzDosya(ad, sifreli);
}

void ReftablesOrtami::duzDosya(const QString& ad, const QStringList& satirlar) {
    // The name is taken relative to the Tablolar folder made in SetUp.
    common::writeLines(klasor.filePath(QStringLiteral("Tablolar/") + ad), satirlar);
}
