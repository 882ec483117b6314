// The population sequence and the executable upload.
#include "provisioning/Doldurma.h"

#include "core/Modul.h"
#include "provisioning/Kurulum.h"
#include "common/Paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace provisioning {
namespace {

// DOS date-time: even seconds, rounded down, no milliseconds.
QDateTime dosZamani(const QDateTime& zaman) {
    QDateTime yerel = zaman.toLocalTime();
    const QTime t = yerel.time();
    yerel.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
    return yerel;
}

}  // namespace

void VeritabaniniDoldur(Modul& modul, int ilkAdim) {
    Pencere& p = modul.pencere;
    p.appendLog(
        QStringLiteral("UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz..."));
    const Kancalar& k = modul.kancalar;
    // The set-up record's steps after the schema script, in the same order.
    const Kancalar::Komut* kancalar[] = {&k.TopluAktar, &k.GTIP2002Guncelle, &k.TamamlayiciBilgiYukle,
                                         &k.SerbestYaziYukle, nullptr};
    const QStringList adlar = kurulumAdimlari().mid(1);
    Gunluk::Sira sira(modul.gunluk(), QStringLiteral("Veritabanı doldurma"), adlar);
    int ilkHatali = -1;
    for (int i = std::max(0, ilkAdim - 1); i < int(std::size(kancalar)); ++i) {
        sira.adim(i);
        kurulumAdimi(modul, i + 1);
        const Sonuc::Durum once = modul.sonuc.durum();
        if (kancalar[i])
            kancayiCalistir(modul, *kancalar[i], adlar[i]);
        else
            ExeLoad(modul);
        const Sonuc::Durum sonra = modul.sonuc.durum();
        if (sonra == Sonuc::Durum::Hata && once != sonra && ilkHatali < 0) ilkHatali = i + 1;
        if (sonra == Sonuc::Durum::Iptal && once != sonra)
            modul.sonuc.atlandi(adlar[i]);
        else if (sonra != Sonuc::Durum::Hata || once == sonra)
            modul.sonuc.yapildi(adlar[i]);
    }
    // A step that reported a failure keeps the database unfinished at that step, so that
    // kontrol says so and a later run takes it up again.
    if (ilkHatali >= 0)
        kurulumAdimi(modul, ilkHatali);
    else
        kurulumTamamlandi(modul);
    p.appendLog(QStringLiteral("İŞLEM TAMAM: ") + modul.ActiveDatabaseName +
                QStringLiteral(" veritabanı kullanıma hazırlanmıştır. İyi günlerde kullanın..."));
}

void ExeLoad(Modul& modul) {
    const QString yol = common::findFileIgnoringCase(modul.klasor(), QStringLiteral("Kavan.Exe"));
    const QFileInfo bilgi(yol);
    if (!bilgi.isFile()) return;
    const QDateTime zaman = dosZamani(bilgi.lastModified());

    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    db::Query& q = modul.DsActiveKey;
    q.close();
    q.open();
    if (q.recordCount() > 0)
        q.edit();
    else
        q.append();
    try {
        q.loadFromFile(QStringLiteral("EXE"), yol);
        // The size of what was stored, so that EXESIZE and EXE always agree.
        q.setInteger(QStringLiteral("EXESIZE"), q.asBytes(QStringLiteral("EXE")).size());
        q.setDateTime(QStringLiteral("EXEDATETIME"), zaman);
        q.post();
    } catch (...) {
        q.cancel();
        q.close();
        throw;
    }
    q.close();
    modul.KavanDB.close();
    modul.pencere.appendLog(QStringLiteral("Kavane.exe dosyası veritabanı üzerine yüklenmiştir..."));
}

}  // namespace provisioning
