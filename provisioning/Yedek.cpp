// Backup, restore and the automatic backup before an update. The file name goes to the server
// as a parameter and the database name bracketed, so neither is ever pasted into the text.
#include "provisioning/Yedek.h"

#include "core/Ayarlar.h"
#include "core/HataMesaji.h"
#include "core/Modul.h"
#include "db/DbError.h"
#include "db/SqlText.h"
#include "provisioning/Veritabani.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace provisioning {
namespace {

const QString kEmbeddedSource = QStringLiteral("(gömülü)");

bool gomulu(const Modul& modul) { return modul.Edit1.trimmed().compare(kEmbeddedSource, Qt::CaseInsensitive) == 0; }

// The name BACKUP and RESTORE get: the embedded engine takes a name inside its own backup
// folder; a real server takes it inside yedek_klasoru, or its default folder when that is empty.
QString sunucudakiAd(const Modul& modul, const QString& dosya) {
    if (gomulu(modul)) return dosya;
    const QString klasor = yedekAyarlari(modul.klasor()).klasor;
    if (klasor.isEmpty() || QDir::isAbsolutePath(dosya) || dosya.contains(u'\\') || dosya.startsWith(u'/'))
        return dosya;
    const QChar ayrac = klasor.contains(u'\\') ? u'\\' : u'/';
    return klasor.endsWith(ayrac) ? klasor + dosya : klasor + ayrac + dosya;
}

void iletileriYaz(Modul& modul) {
    for (const db::Message& m : modul.DBMaster.messages()) modul.pencere.appendLog(m.text);
}

QString yedekAl(Modul& modul, const QString& dosya, const QString& ad) {
    const QString hedef = sunucudakiAd(modul, dosya);
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    modul.DBMaster.execute(QStringLiteral("BACKUP DATABASE %1 TO DISK = ? WITH INIT, CHECKSUM, NAME = ?")
                               .arg(db::bracketed(modul.ActiveDatabaseName)),
                           {hedef, ad});
    iletileriYaz(modul);
    modul.DBMaster.close();
    return hedef;
}

// The rotating file to write next: the first that holds no backup yet, else the one written
// longest ago, as the server's own header says (on a real server the files are on its machine).
QString siradakiYuva(Modul& modul, const QString& ad, int sayi) {
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    QString enEskiDosya;
    QDateTime enEski;
    for (int n = 1; n <= sayi; ++n) {
        const QString dosya = QStringLiteral("%1_oto_%2.bak").arg(ad).arg(n);
        QDateTime bitis;
        try {
            const QList<db::ResultSet> baslik =
                modul.DBMaster.execute(QStringLiteral("RESTORE HEADERONLY FROM DISK = ?"), {sunucudakiAd(modul, dosya)});
            if (!baslik.isEmpty() && !baslik.first().rows.isEmpty()) {
                const db::ResultSet& rs = baslik.first();
                for (qsizetype k = 0; k < rs.columns.size(); ++k)
                    if (rs.columns[k].name.compare(QStringLiteral("BackupFinishDate"), Qt::CaseInsensitive) == 0)
                        bitis = rs.rows.last().at(k).toDateTime();
            }
        } catch (const db::DbError&) {
            return dosya;  // not there (or not a backup): free to write
        }
        if (!bitis.isValid()) return dosya;
        if (enEskiDosya.isEmpty() || bitis < enEski) {
            enEski = bitis;
            enEskiDosya = dosya;
        }
    }
    return enEskiDosya;
}

}  // namespace

YedekAyarlari yedekAyarlari(const QString& toolFolder) {
    YedekAyarlari a;
    QFile ini(QDir(toolFolder).filePath(QStringLiteral("yedek.ini")));
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text)) return a;
    const QStringList satirlar = QString::fromUtf8(ini.readAll()).split(u'\n');
    for (qsizetype i = 0; i < satirlar.size(); ++i) {
        const QString satir = satirlar[i].trimmed();
        if (satir.isEmpty() || satir.startsWith(u'#') || satir.startsWith(u';')) continue;
        const qsizetype eq = satir.indexOf(u'=');
        const QString anahtar = satir.left(eq).trimmed().toLower();
        const QString deger = eq < 0 ? QString() : satir.mid(eq + 1).trimmed();
        const auto hata = [&] {
            return std::runtime_error(QStringLiteral("%1 dosyasının %2. satırı okunamadı: \"%3\"")
                                          .arg(ini.fileName())
                                          .arg(i + 1)
                                          .arg(satir)
                                          .toStdString());
        };
        if (eq < 0) throw hata();
        if (anahtar == u"yedek") {
            if (deger == u"guncellemeden-once")
                a.guncellemedenOnce = true;
            else if (deger.isEmpty() || deger == u"yok")
                a.guncellemedenOnce = false;
            else
                throw hata();
        } else if (anahtar == u"yedek_sayisi") {
            bool ok = false;
            a.sayi = deger.toInt(&ok);
            if (!ok || a.sayi < 1 || a.sayi > 1000) throw hata();
        } else if (anahtar == u"yedek_klasoru") {
            a.klasor = deger;
        } else {
            throw hata();
        }
    }
    return a;
}

QString VeritabaniniYedekle(Modul& modul, const QString& dosya) {
    const QString ad = modul.ActiveDatabaseName;
    const QString secilen = dosya.isEmpty()
                                ? ad + QDateTime::currentDateTime().toString(QStringLiteral("'_'yyyyMMdd'_'HHmmss'.bak'"))
                                : dosya;
    modul.pencere.appendLog(QStringLiteral("%1 veritabanı yedekleniyor: %2").arg(ad, secilen));
    const QString hedef = yedekAl(modul, secilen, ad + QStringLiteral(" yedeği"));
    modul.pencere.appendLog(QStringLiteral("Yedek alındı: %1").arg(hedef));
    return hedef;
}

void VeritabaniniGeriYukle(Modul& modul, const QString& dosya) {
    const QString ad = modul.ActiveDatabaseName;
    const QString hedef = sunucudakiAd(modul, dosya);
    if (!modul.pencere.confirm(QStringLiteral("%1 veritabanı %2 yedeğinden geri yüklenecek; yedekten sonra yapılan "
                                              "bütün değişiklikler kaybolacak. Onaylıyor musunuz?")
                                   .arg(ad, hedef))) {
        modul.sonuc.iptal();
        return;
    }
    modul.pencere.appendLog(QStringLiteral("%1 veritabanı geri yükleniyor: %2").arg(ad, hedef));
    // The tool's own session would hold the database: a restore needs it alone.
    modul.KavanDB.close();
    const bool var = DbExists(modul, ad);
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    const QString adi = db::bracketed(ad);
    if (var) modul.DBMaster.execute(QStringLiteral("ALTER DATABASE %1 SET SINGLE_USER WITH ROLLBACK IMMEDIATE").arg(adi));
    try {
        modul.DBMaster.execute(QStringLiteral("RESTORE DATABASE %1 FROM DISK = ? WITH REPLACE, RECOVERY").arg(adi), {hedef});
    } catch (const db::DbError&) {
        if (var) {
            try {
                modul.DBMaster.execute(QStringLiteral("ALTER DATABASE %1 SET MULTI_USER").arg(adi));
            } catch (const db::DbError&) {
                // The restore's own error is the one to report.
            }
        }
        modul.DBMaster.close();
        throw;
    }
    iletileriYaz(modul);
    modul.DBMaster.execute(QStringLiteral("ALTER DATABASE %1 SET MULTI_USER").arg(adi));
    modul.DBMaster.close();
    modul.pencere.appendLog(QStringLiteral("Geri yüklendi: %1").arg(hedef));
}

void GuncellemedenOnceYedekle(Modul& modul, const QString& komut) {
    const YedekAyarlari ayar = yedekAyarlari(modul.klasor());
    if (!ayar.guncellemedenOnce) return;
    const QString ad = modul.ActiveDatabaseName;
    try {
        if (!DbExists(modul, ad)) return;
        const QString dosya = siradakiYuva(modul, ad, ayar.sayi);
        modul.pencere.appendLog(QStringLiteral("%1 öncesi yedek alınıyor: %2").arg(komut, dosya));
        const QString hedef = yedekAl(modul, dosya, QStringLiteral("%1 öncesi otomatik yedek").arg(komut));
        modul.pencere.appendLog(QStringLiteral("Yedek alındı: %1").arg(hedef));
    } catch (const std::exception& e) {
        modul.DBMaster.close();
        throw std::runtime_error(QStringLiteral("Güncelleme öncesi yedek alınamadı; %1 hiçbir şeye dokunmadan durdu: %2")
                                     .arg(komut, hataMesaji(e))
                                     .toStdString());
    }
}

}  // namespace provisioning
