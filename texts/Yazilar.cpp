// The template loads. Nothing here is transactional, as each template is a row of its own:
// a failure stops the load and the templates stored before it stay.
#include "texts/Yazilar.h"

#include "core/Modul.h"
#include "common/TextFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace texts {
namespace {

const QString kYazilarTablosu =
    QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('YAZILAR') and   type = 'U')") +
    QStringLiteral(
        " create table [dbo].[YAZILAR] (YAZIID  int identity,ADI varchar(100) null,METIN ntext null,"
        "SONGUNCELLEME datetime null, constraint PK_YAZILAR primary key  (YAZIID))");

constexpr int kAdBoyu = 100;

// The day of the run at 00:00.
QDateTime bugun() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// A name the column cannot hold would be cut, and the cut name would never be found again
// for an overwrite: such a file is refused before anything of it is stored.
QString adiDenetle(const QString& path) {
    const QString ad = SablonAdi(path);
    if (ad.size() > kAdBoyu)
        throw common::FileError(QStringLiteral("Şablon adı %1 karakterden uzun (%2 karakter), yüklenmedi: %3")
                                    .arg(kAdBoyu)
                                    .arg(ad.size())
                                    .arg(path),
                                path);
    return ad;
}

// A folder named like a template, or a file that cannot be opened, fails with the file
// layer's message; the row being filled is dropped.
void metniYukle(db::Query& q, const QString& path) {
    if (QFileInfo(path).isDir())
        throw common::FileError(QStringLiteral("Bir klasör şablon olarak yüklenemez: %1").arg(path), path);
    q.loadFromFile(QStringLiteral("METIN"), path);
}

// The row being appended or edited: its text, its name (unless empty: an overwrite keeps it)
// and today's date, then posted. On a failure the row is dropped and the error goes on.
void satiriDoldur(db::Query& q, const QString& path, const QString& ad) {
    try {
        if (!ad.isEmpty()) q.setString(QStringLiteral("ADI"), ad);
        metniYukle(q, path);
        q.setDateTime(QStringLiteral("SONGUNCELLEME"), bugun());
        q.post();
    } catch (...) {
        q.cancel();
        q.close();
        throw;
    }
}

void sureNotu(Modul& modul, const QString& ne, int n, const QElapsedTimer& sure) {
    modul.gunluk().dosyaNotu(QStringLiteral("%1: %2 şablon yazıldı, süre %3 sn")
                                 .arg(ne)
                                 .arg(n)
                                 .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
}

// A file that would replace a stored template asks first; when nobody can answer, the whole
// load is refused before anything is stored, naming those files. True when refused.
bool varOlanAdlar(Modul& modul, const QStringList& dosyalar) {
    const QList<db::ResultSet> tablo = modul.KavanDB.execute(
        QStringLiteral("SELECT CASE WHEN OBJECT_ID('YAZILAR', 'U') IS NULL THEN 0 ELSE 1 END"));
    if (tablo.isEmpty() || tablo.last().rows.isEmpty() || tablo.last().rows.first().value(0).toInt() == 0) return false;
    // Compared as the load compares them: exactly, letter case included.
    QSet<QString> adlar;
    const QList<db::ResultSet> r = modul.KavanDB.execute(QStringLiteral("SELECT ADI FROM YAZILAR"));
    if (!r.isEmpty())
        for (const QVector<QVariant>& satir : r.last().rows) adlar.insert(satir.value(0).toString());
    QStringList soruluk;
    for (const QString& dosya : dosyalar)
        if (adlar.contains(SablonAdi(dosya))) soruluk.append(QFileInfo(dosya).fileName());
    if (soruluk.isEmpty()) return false;
    const QString neden = QStringLiteral("%1 için üzerine yazma sorusu sorulacak, ama yanıtlanamıyor (terminal yok); "
                                         "hiçbir dosya yüklenmedi. Onaylamak için --evet verin.")
                              .arg(soruluk.join(QStringLiteral(", ")));
    modul.pencere.appendLog(QStringLiteral("İPTAL: ") + neden);
    modul.sonuc.iptal(neden);
    return true;
}

}  // namespace

QString SablonAdi(const QString& path) {
    const QString ad = QFileInfo(path).fileName();
    const qsizetype nokta = ad.lastIndexOf(u'.');
    return nokta < 0 ? ad : ad.left(nokta);
}

void SerbestYaziYukle(Modul& modul) {
    QElapsedTimer sure;
    sure.start();
    db::Query& q = modul.DsYazilar;
    q.close();
    q.open();
    const QDir klasor(modul.yol(QStringLiteral("Tablolar")));
    const QFileInfoList girisler = klasor.entryInfoList(
        {QStringLiteral("*.rtf")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int n = 0;
    for (const QFileInfo& giris : girisler) {
        const QString ad = adiDenetle(giris.filePath());
        q.append();
        satiriDoldur(q, giris.filePath(), ad);
        ++n;
    }
    q.close();
    modul.KavanDB.close();
    sureNotu(modul, QStringLiteral("Tablolar/*.rtf"), n, sure);
    modul.pencere.appendLog(QStringLiteral("Serbest format yazıları yüklendi..."));
}

void SerbestYazilariYenile(Modul& modul) {
    const QDir klasor(modul.yol(QStringLiteral("Tablolar")));
    const QFileInfoList girisler = klasor.entryInfoList(
        {QStringLiteral("*.rtf")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const bool acikti = modul.KavanDB.isOpen();
    if (!acikti) modul.KavanDB.open();
    qint64 silinen = 0;
    for (const QFileInfo& giris : girisler) {
        modul.KavanDB.execute(QStringLiteral("DELETE FROM YAZILAR WHERE ADI = ?"), {SablonAdi(giris.filePath())});
        silinen += std::max<qint64>(0, modul.KavanDB.rowsAffected());
    }
    // Only a table that has held rows is reseeded: on a new one the next row would take the
    // reseed value itself instead of the one after it.
    if (silinen > 0) {
        const QList<db::ResultSet> r =
            modul.KavanDB.execute(QStringLiteral("SELECT ISNULL(MAX(YAZIID), 0) FROM YAZILAR"));
        const qlonglong enBuyuk = r.isEmpty() || r.last().rows.isEmpty() ? 0 : r.last().rows.first().value(0).toLongLong();
        modul.KavanDB.execute(QStringLiteral("DBCC CHECKIDENT ('YAZILAR', RESEED, %1)").arg(enBuyuk));
    }
    if (!acikti) modul.KavanDB.close();
    SerbestYaziYukle(modul);
}

void TumSerbestYazilariYukle(Modul& modul) {
    if (!modul.pencere.confirm(QStringLiteral("Tüm serbest yazılar veritabanına yüklenecektir. Onaylıyor musunuz?"))) {
        modul.sonuc.iptal();
        return;
    }
    SerbestYaziYukle(modul);
}

void SecilenSerbestYazilariYukle(Modul& modul) {
    Pencere& p = modul.pencere;
    const QStringList dosyalar = p.chooseFiles();
    if (dosyalar.isEmpty()) {
        modul.sonuc.iptal();
        return;
    }
    QElapsedTimer sure;
    sure.start();
    p.clearLog();
    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    if (!p.soruYanitlanabilir() && varOlanAdlar(modul, dosyalar)) return;
    modul.ImCommand.setText(kYazilarTablosu);
    modul.ImCommand.execute();
    db::Query& q = modul.DsYazilar;
    q.close();
    q.open();
    int n = 0;
    for (const QString& dosya : dosyalar) {
        const QString ad = adiDenetle(dosya);
        bool bulundu = false;
        for (q.first(); !q.eof(); q.next()) {
            if (q.asString(QStringLiteral("ADI")) != ad) continue;
            bulundu = true;
            if (p.confirm(ad + QStringLiteral(" isimli format zaten mevcut üzerine yazılsın mı?"))) {
                q.edit();
                satiriDoldur(q, dosya, QString());
                modul.sonuc.yapildi(QFileInfo(dosya).fileName());
                ++n;
            } else {
                modul.sonuc.iptal();
                modul.sonuc.atlandi(QFileInfo(dosya).fileName());
            }
            break;
        }
        if (bulundu) continue;
        q.append();
        satiriDoldur(q, dosya, ad);
        modul.sonuc.yapildi(QFileInfo(dosya).fileName());
        ++n;
    }
    q.close();
    modul.KavanDB.close();
    sureNotu(modul, QStringLiteral("seçilen dosyalar"), n, sure);
    if (n > 0) p.appendLog(QString::number(n) + QStringLiteral(" Adet serbest yazı format dosyası yüklendi!"));
}

}  // namespace texts
