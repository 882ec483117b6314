// The population sequence and the executable upload.
#include "provisioning/Doldurma.h"

#include "core/Modul.h"
#include "common/Paths.h"

#include <QDateTime>
#include <QFileInfo>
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

void VeritabaniniDoldur(Modul& modul) {
    Pencere& p = modul.pencere;
    p.appendLog(
        QStringLiteral("UYARI: Tablo veri aktarım işlemleri uzun sürebilir.Lütfen İŞLEM TAMAM a kadar bekleyiniz..."));
    const Kancalar& k = modul.kancalar;
    // clang-format off
    const struct { QString ad; const Kancalar::Komut* kanca; } adimlar[] = {
        {QStringLiteral("Başvuru tablolarının toplu aktarımı"), &k.TopluAktar},
        {QStringLiteral("GTIP tablosu güncellemesi"),          &k.GTIP2002Guncelle},
        {QStringLiteral("Tamamlayıcı bilgi yüklemesi"),        &k.TamamlayiciBilgiYukle},
        {QStringLiteral("Serbest format yazıları yüklemesi"),  &k.SerbestYaziYukle},
        {QStringLiteral("Kavan.Exe yüklemesi"),                nullptr},
    };
    // clang-format on
    QStringList adlar;
    for (const auto& a : adimlar) adlar.append(a.ad);
    Gunluk::Sira sira(modul.gunluk(), QStringLiteral("Veritabanı doldurma"), adlar);
    for (int i = 0; i < int(std::size(adimlar)); ++i) {
        sira.adim(i);
        if (adimlar[i].kanca)
            kancayiCalistir(modul, *adimlar[i].kanca, adimlar[i].ad);
        else
            ExeLoad(modul);
    }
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
