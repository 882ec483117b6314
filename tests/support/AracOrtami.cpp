#include "tests/support/AracOrtami.h"

#include "core/Ayarlar.h"
#include "db/Command.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QDir>

void AracOrtami::modulKur(const QString& folder, const QString& ad) {
    // Another tool folder has a server of its own, as each embedded engine is its folder's.
    if (testortam::odbcUzerinden() && (!sunucu.calisiyor() || QDir(sunucu.klasor()) != QDir(folder))) {
        modul.reset();
        sunucu.durdur();
        const QString hata = sunucu.baslat(folder, kSunucuSifresi);
        ASSERT_TRUE(hata.isEmpty()) << hata.toStdString();
    }
    modul = std::make_unique<Modul>(folder, pencere);
    veritabaniSec(ad);
}

void AracOrtami::TearDown() {
    modul.reset();
    sunucu.durdur();
}

void AracOrtami::veritabaniSec(const QString& ad) {
    modul->Edit1 = sunucu.veriKaynagi();
    modul->Edit2 = ad;
    modul->Edit3 = QStringLiteral("sa");
    modul->Edit4 = sunucu.calisiyor() ? kSunucuSifresi : QString();
    modul->ActiveDatabaseName = ad;
}

void AracOrtami::bosVeritabani(const QString& ad) {
    masterBaglantisiniKur(*modul);
    db::Command create(modul->DBMaster);
    create.setText(QStringLiteral("CREATE DATABASE ") + db::bracketed(ad));
    create.execute();
    modul->DBMaster.close();
}

void AracOrtami::sql(const QString& batch) {
    db::Command komut(modul->KavanDB);
    komut.setText(batch);
    komut.execute();
}

QList<QStringList> AracOrtami::satirlar(const QString& select) {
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

QVariant AracOrtami::deger(const QString& select) {
    db::Query q(modul->KavanDB);
    q.setSql(select);
    q.open();
    if (q.recordCount() == 0) return {};
    return q.value(q.fieldNames().first());
}
