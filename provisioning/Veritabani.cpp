// Database check and creation on the master connection, and the schema script runner on the
// target connection. Errors the server raises here are not caught (the caller shows them),
// except inside one script batch, where KomutuCagir logs them and the run goes on.
#include "provisioning/Veritabani.h"

#include "db/SqlText.h"

#include "core/Ayarlar.h"
#include "core/Modul.h"
#include "common/TextFile.h"
#include "provisioning/Batches.h"
#include "provisioning/Doldurma.h"
#include "provisioning/Kurulum.h"
#include "core/HataMesaji.h"
#include "core/KlasorKilidi.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace provisioning {
namespace {

QString literal(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

// The server creates the files at exactly these paths, so they are spelt the way the
// platform spells them.
QString databaseFile(const Modul& modul, const QString& name, const QString& suffix) {
    return QDir::toNativeSeparators(modul.klasor() + QStringLiteral("data/") + name + suffix);
}

QString fileSpec(const Modul& modul, const QString& name, const QString& suffix, const QString& extension, int size) {
    return QStringLiteral("(NAME = %1, FILENAME = %2, SIZE = %3, MAXSIZE = UNLIMITED, FILEGROWTH = 5)")
        .arg(db::bracketed(name + suffix), literal(databaseFile(modul, name, suffix + extension)),
             QString::number(size));
}

// Sizes without a unit: the server reads megabytes.
QString createDatabaseStatement(const Modul& modul, const QString& name) {
    return QStringLiteral("CREATE DATABASE ") + db::bracketed(name) + QStringLiteral(" ON PRIMARY ") +
           fileSpec(modul, name, QStringLiteral("_Dat"), QStringLiteral(".mdf"), 25) + QStringLiteral(" LOG ON ") +
           fileSpec(modul, name, QStringLiteral("_Log"), QStringLiteral(".ldf"), 15);
}

// What the creation needs from the delivery, checked before the database is made: without it
// an empty database would stay behind, registered, and the run would fail on its first file.
// Returns what is missing, or an empty text.
QString teslimatEksigi(const Modul& modul) {
    const QString tablolar = modul.yol(QStringLiteral("Tablolar"));
    if (!QFileInfo(tablolar).isDir())
        return QStringLiteral("Tablolar klasörü bulunamadı: %1").arg(QDir::toNativeSeparators(tablolar));
    const QString betik = modul.tablolarDosyasi(QStringLiteral("KavanDB.sql"));
    if (!QFileInfo(betik).isFile())
        return QStringLiteral("Şema betiği bulunamadı: %1").arg(QDir::toNativeSeparators(betik));
    return {};
}

}  // namespace

bool DbExists(Modul& modul, const QString& DataBaseAdi) {
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    modul.MQuery.close();
    modul.MQuery.setSql(QStringLiteral("select name, filename from sysdatabases where name = :DataBaseAdi"));
    modul.MQuery.setParameter(QStringLiteral("DataBaseAdi"), DataBaseAdi);
    modul.MQuery.open();
    const bool var = modul.MQuery.recordCount() > 0;
    modul.MQuery.close();
    modul.DBMaster.close();
    return var;
}

namespace {

// The primary file of a database of the embedded server, absolute; empty for a real server,
// whose files are on its own machine.
QString gomuluDosya(Modul& modul, const QString& ad) {
    if (modul.Edit1 != QStringLiteral("(gömülü)")) return {};
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    modul.MQuery.close();
    modul.MQuery.setSql(QStringLiteral("select filename from sysdatabases where name = :DataBaseAdi"));
    modul.MQuery.setParameter(QStringLiteral("DataBaseAdi"), ad);
    modul.MQuery.open();
    QString dosya = modul.MQuery.recordCount() > 0 ? modul.MQuery.asString(QStringLiteral("filename")).trimmed() : QString();
    modul.MQuery.close();
    modul.DBMaster.close();
    if (!dosya.isEmpty() && QFileInfo(dosya).isRelative()) dosya = QDir(modul.yol(QStringLiteral("data"))).filePath(dosya);
    return dosya;
}

QString adimAdi(int adim) { return kurulumAdimlari().value(adim); }

void yarimKaldi(Modul& modul, const KurulumDurumu& d) {
    const QString neden = modul.ActiveDatabaseName +
                          QStringLiteral(" oluşturulmuş ama kurulumu tamamlanmamış: \"%1\" adımında kalmış (%2/%3).")
                              .arg(adimAdi(d.adim))
                              .arg(d.adim + 1)
                              .arg(kurulumAdimlari().size());
    modul.pencere.appendLog(neden);
    // A creation still running holds the folder's lock: then it has not stopped, it is at work.
    try {
        const KlasorKilidi bos(modul.klasor(), QStringLiteral("KavanDB Kontrol"), 0);
    } catch (const std::runtime_error& e) {
        const QString suruyor = QStringLiteral("Kurulum şu anda sürüyor olabilir: ") + QString::fromUtf8(e.what());
        modul.pencere.appendLog(suruyor);
        modul.sonuc.hata(neden + u' ' + suruyor);
        return;
    }
    modul.sonuc.hata(neden + QStringLiteral(" Kaldığı yerden tamamlamak için: kavandb-cli olustur --devam"));
}

// The tariff update asks its question unless the run is the unattended one; a question nobody
// can answer would stop the sequence halfway, so it is refused before anything changes.
bool soruSorulamaz(Modul& modul, int ilkAdim) {
    const int gtipAdimi = 2;
    if (ilkAdim > gtipAdimi || modul.PARAMETRE == QStringLiteral("GTIPKAPAT") || modul.pencere.soruYanitlanabilir())
        return false;
    const QString neden =
        QStringLiteral("Veritabanı doldurulurken GTIP tablosu için onay sorusu sorulacak, ama yanıtlanamıyor "
                       "(terminal yok); hiçbir şey yapılmadı. Onaylamak için --evet verin.");
    modul.pencere.appendLog(QStringLiteral("İPTAL: ") + neden);
    modul.sonuc.iptal(neden);
    return true;
}

// Creates the database with its set-up record, runs the schema script and the population.
void yeniVeritabani(Modul& modul) {
    const QString ad = modul.ActiveDatabaseName;
    masterBaglantisiniKur(modul);
    modul.DBMaster.open();
    // A folder that cannot be made is not reported here: CREATE DATABASE then fails with
    // the server's own message about the path.
    QDir().mkpath(modul.yol(QStringLiteral("data")));
    modul.MCommand.setText(createDatabaseStatement(modul, ad));
    modul.MCommand.execute();
    modul.DBMaster.close();
    modul.pencere.appendLog(ad + QStringLiteral(" veritabanı oluşturuldu..."));
    modul.sonuc.yapildi(QStringLiteral("Veritabanının oluşturulması"));

    if (!DbExists(modul, ad)) {
        modul.sonuc.hata(ad + QStringLiteral(" veritabanı oluşturuldu ama sunucuda bulunamadı."));
        return;
    }
    hedefBaglantisiniKur(modul);
    kurulumKaydiniBaslat(modul);
    if (!CreateTables(modul)) {
        modul.sonuc.hata(QStringLiteral("Şema betiğinin bazı parçaları çalıştırılamadı."));
        return;
    }
    modul.sonuc.yapildi(adimAdi(kSemaAdimi));
    VeritabaniniDoldur(modul, kSemaAdimi + 1);
}

// An unfinished database is finished from the step it stopped at. One that stopped in the
// schema script holds nothing but what the script made, so it is made again from the start.
void devamEt(Modul& modul, const KurulumDurumu& d) {
    const QString ad = modul.ActiveDatabaseName;
    if (d.adim == kSemaAdimi && !d.kayitVar) {
        // Made elsewhere (by hand, or killed before its record): its files and settings are
        // kept, and it is filled in place.
        modul.pencere.appendLog(ad + QStringLiteral(" içinde tablo yok: şema betiği çalıştırılıyor..."));
        hedefBaglantisiniKur(modul);
        kurulumKaydiniBaslat(modul);
        if (!CreateTables(modul)) {
            modul.sonuc.hata(QStringLiteral("Şema betiğinin bazı parçaları çalıştırılamadı."));
            return;
        }
        modul.sonuc.yapildi(adimAdi(kSemaAdimi));
        VeritabaniniDoldur(modul, kSemaAdimi + 1);
        return;
    }
    if (d.adim == kSemaAdimi) {
        modul.pencere.appendLog(ad + QStringLiteral(" şema betiği sırasında kalmıştı, içinde veri yok: kaldırılıp "
                                                     "yeniden oluşturuluyor..."));
        masterBaglantisiniKur(modul);
        modul.DBMaster.open();
        modul.MCommand.setText(QStringLiteral("DROP DATABASE ") + db::bracketed(ad));
        modul.MCommand.execute();
        modul.DBMaster.close();
        yeniVeritabani(modul);
        return;
    }
    modul.pencere.appendLog(ad + QStringLiteral(" kurulumu \"%1\" adımından tamamlanıyor...").arg(adimAdi(d.adim)));
    VeritabaniniDoldur(modul, d.adim);
}

// The existing database: refused when finished; else finished after the question.
void varOlan(Modul& modul, DevamOnayi devam) {
    const QString ad = modul.ActiveDatabaseName;
    hedefBaglantisiniKur(modul);
    const KurulumDurumu d = kurulumDurumu(modul);
    if (d.tur != KurulumDurumu::Tur::Yarim) {
        const QString neden = ad + QStringLiteral(" veritabanı daha önceden oluşturulmuş! Tekrar oluşturulamaz...");
        modul.pencere.appendLog(QStringLiteral("HATA: ") + neden);
        modul.sonuc.hata(neden + QStringLiteral(" Baştan başlamak için önce master'da DROP DATABASE ") +
                         db::bracketed(ad) + QStringLiteral(" çalıştırın."));
        return;
    }
    const QString durum = ad + QStringLiteral(" oluşturulmuş ama kurulumu tamamlanmamış: \"%1\" adımında kalmış.")
                                   .arg(adimAdi(d.adim));
    if (const QString eksik = teslimatEksigi(modul); !eksik.isEmpty()) {
        const QString neden = durum + u' ' + eksik + QStringLiteral(". Teslimatı aracın klasöründeki Tablolar "
                                                                      "klasörüne koyup yeniden deneyin.");
        modul.pencere.appendLog(QStringLiteral("HATA: ") + neden);
        modul.sonuc.hata(neden);
        return;
    }
    modul.pencere.appendLog(durum);
    if (soruSorulamaz(modul, d.adim)) return;
    const QString soru = durum + QStringLiteral(" Kaldığı yerden tamamlansın mı?");
    if (devam == DevamOnayi::Sorulamaz) {
        const QString neden = durum + QStringLiteral(" Kaldığı yerden tamamlamak için --devam verin; hiçbir şey "
                                                     "yapılmadı.");
        modul.pencere.appendLog(QStringLiteral("İPTAL: ") + neden);
        modul.sonuc.iptal(neden);
        return;
    }
    if (devam == DevamOnayi::Sor && !modul.pencere.confirm(soru)) {
        modul.sonuc.iptal();
        return;
    }
    devamEt(modul, d);
}

}  // namespace

void VeritabaniKontrol(Modul& modul) {
    modul.pencere.clearLog();
    const QString& ad = modul.ActiveDatabaseName;
    if (!DbExists(modul, ad)) {
        modul.pencere.appendLog(ad + QStringLiteral(" daha önceden oluşturulmamış"));
        return;
    }
    // The file first: a damaged one may still open, and only its check tells.
    if (const QString dosya = gomuluDosya(modul, ad); !dosya.isEmpty()) {
        if (const QString tani = dosyaTanisi(dosya, false); !tani.isEmpty()) {
            const QString neden = ad + QStringLiteral(" veritabanı kayıtlı ama dosyası kullanılamıyor.") + tani;
            modul.pencere.appendLog(QStringLiteral("HATA: ") + neden);
            modul.sonuc.hata(neden);
            return;
        }
    }
    hedefBaglantisiniKur(modul);
    const KurulumDurumu d = kurulumDurumu(modul);
    if (d.tur == KurulumDurumu::Tur::Yarim) {
        yarimKaldi(modul, d);
        return;
    }
    modul.pencere.appendLog(ad + QStringLiteral(" daha önceden oluşturulmuş"));
    if (d.tur == KurulumDurumu::Tur::KayitYok)
        modul.gunluk().dosyaNotu(
            QStringLiteral("Kurulum kaydı yok: bu sürümden önce oluşturulmuş, tamamlanmış sayıldı."));
}

void VeritabaniOlustur(Modul& modul, DevamOnayi devam) {
    const QString ad = modul.ActiveDatabaseName;
    if (DbExists(modul, ad)) {
        varOlan(modul, devam);
        return;
    }
    modul.pencere.clearLog();
    if (const QString eksik = teslimatEksigi(modul); !eksik.isEmpty()) {
        const QString neden = eksik + QStringLiteral(". ") + ad +
                              QStringLiteral(" veritabanı oluşturulmadı; teslimatı aracın klasöründeki Tablolar "
                                             "klasörüne koyup yeniden deneyin.");
        modul.pencere.appendLog(QStringLiteral("HATA: ") + neden);
        modul.sonuc.hata(neden);
        return;
    }
    if (soruSorulamaz(modul, kSemaAdimi)) return;
    yeniVeritabani(modul);
}

bool CreateTables(Modul& modul) {
    const QString betik = modul.tablolarDosyasi(QStringLiteral("KavanDB.sql"));
    if (!QFileInfo::exists(betik)) return true;
    // A script that is there but cannot be read is an error, never a script left out; it is
    // read before the connection opens, so nothing is half done when it fails.
    const QStringList satirlar = common::readLines(betik);

    hedefBaglantisiniKur(modul);
    modul.KavanDB.open();
    modul.ImCommand.setText(QStringLiteral("USE ") + db::bracketed(modul.ActiveDatabaseName));
    modul.ImCommand.execute();

    modul.ImCommand.setText({});
    bool hataVar = false;
    for (const QString& parca : scriptBatches(satirlar)) {
        modul.ImCommand.setText(parca);
        if (!KomutuCagir(modul)) hataVar = true;
    }

    if (hataVar) {
        modul.pencere.appendLog(QStringLiteral("HATA VAR: Veritabanı oluşturulurken hatalar hatalar oluştu!"));
        modul.sonuc.hata(
            QStringLiteral("Şema betiğinin (KavanDB.sql) bazı komut yığınları çalıştırılamadı; "
                           "ayrıntılar günlükte."));
    } else
        modul.pencere.appendLog(modul.ActiveDatabaseName +
                                QStringLiteral(" veritabanı tabloları başarılı bir şekilde oluşturuldu..."));
    modul.KavanDB.close();
    return !hataVar;
}

bool KomutuCagir(Modul& modul) {
    bool sonuc = true;
    try {
        modul.ImCommand.execute();
    } catch (const db::DbError&) {
        modul.pencere.appendLog(QStringLiteral("HATA..."));
        for (const db::ErrorRecord& hata : modul.KavanDB.errors()) {
            modul.pencere.appendLog(hata.source);
            modul.pencere.appendLog(hata.sqlState + u' ' + hata.description);
        }
        sonuc = false;
    }
    modul.ImCommand.setText({});
    return sonuc;
}

}  // namespace provisioning
