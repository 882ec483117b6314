// The supplementary information files. Unlike the reference data files they are plain text,
// and they replace their tables whole instead of marking rows cancelled.
#include "texts/Tamamlayici.h"

#include "core/Durdurma.h"
#include "core/Modul.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "common/TextFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

namespace texts {
namespace {

// clang-format off
const QString kIstenenTablosu =
    QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('TAMAMLAYICIBILGIISTENEN') and   type = 'U')") +
    QStringLiteral(" create table [dbo].[TAMAMLAYICIBILGIISTENEN] (TMISTENENID int identity,GTIP varchar(16) null,TAMAMLAYICIBILGIKODU varchar(4) null,") +
    QStringLiteral(" constraint PK_TAMAMLAYICIBILGIISTENEN primary key  (TMISTENENID))");
const QString kBilgiTablosu =
    QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('TAMAMLAYICIBILGI') and   type = 'U')") +
    QStringLiteral(" create table [dbo].[TAMAMLAYICIBILGI] (TAMAMLAYICIBILGIID int identity,TAMAMLAYICIBILGIKODU varchar(4) null,ACIKLAMA varchar(255) null, DEGER varchar(100) null,DEGERAKTARILSIN bit null,") +
    QStringLiteral(" constraint PK_TAMAMLAYICIBILGI primary key  (TAMAMLAYICIBILGIID))");
// clang-format on

// Blank: nothing but spaces and control characters.
bool bos(const QString& satir) {
    for (QChar c : satir)
        if (c.unicode() > 32) return false;
    return true;
}

// The dotted tariff code: positions 1-4, 5-6, 7-8, 9-10, 11-12; the four stops always there.
QString noktaliGtip(const QString& satir) {
    return satir.mid(0, 4) + u'.' + satir.mid(4, 2) + u'.' + satir.mid(6, 2) + u'.' + satir.mid(8, 2) + u'.' +
           satir.mid(10, 2);
}

// A value the column cannot hold is refused rather than cut: the file is then not loaded and
// the table keeps its rows.
void sigarMi(const QString& dosya, int satirNo, const QString& kolon, const QString& deger, int boy) {
    if (deger.size() <= boy) return;
    db::ErrorRecord r;
    r.source = QStringLiteral("KavanDB tamamlayıcı bilgi");
    r.sqlState = QStringLiteral("22001");
    r.number = 8152;
    r.severity = 16;
    r.description = QStringLiteral(
                        "%1 dosyasının %2. satırı: %3 değeri %4 karakter, kolon en çok %5 karakter alır; "
                        "tablo yüklemeden önceki haliyle bırakıldı.")
                        .arg(dosya)
                        .arg(satirNo)
                        .arg(kolon)
                        .arg(deger.size())
                        .arg(boy);
    throw db::DbError({r});
}

[[noreturn]] void dosyaReddi(const QString& yol, const QString& neden, const QString& tablo) {
    throw common::FileError(QStringLiteral("%1 %2; %3 tablosu olduğu gibi bırakıldı.")
                                .arg(QFileInfo(yol).fileName(), neden, tablo),
                            yol);
}

// A file that is there but gives no row (empty, NUL bytes, a wrong file) would empty its table
// without a word: it is a file lost on its way, refused before the table is touched. So is a
// NUL byte in any line, which no text file holds.
void dosyayiDenetle(const QString& yol, const QStringList& satirlar, const QString& tablo, int gecerli) {
    for (qsizetype i = 0; i < satirlar.size(); ++i)
        if (const qsizetype yer = satirlar[i].indexOf(QChar(u'\0')); yer >= 0)
            dosyaReddi(yol,
                       QStringLiteral("dosyasının %1. satırının %2. karakteri NUL (kod 0): dosya bozulmuş ya da "
                                      "yarım kopyalanmış olabilir")
                           .arg(i + 1)
                           .arg(yer + 1),
                       tablo);
    if (gecerli == 0)
        dosyaReddi(yol,
                   QStringLiteral("dosyasında yüklenecek geçerli satır yok (%1 satır okundu): dosya boş, bozuk ya da "
                                  "eksik gelmiş olabilir")
                       .arg(satirlar.size()),
                   tablo);
}

int satirSayisi(Modul& modul, const QString& tablo) {
    const auto sonuc = modul.KavanDB.execute(QStringLiteral("SELECT COUNT(*) FROM ") + tablo);
    return sonuc.isEmpty() || sonuc.first().rows.isEmpty() ? 0 : sonuc.first().rows.first().value(0).toInt();
}

// One file: read and checked, then delete and reload in one transaction; gecerli(lines) counts
// the rows the file gives, fill(query, lines) appends them and returns their number.
template <class Gecerli, class Doldur>
int dosyaYukle(Modul& modul, const QString& yol, const QString& tablo, Gecerli gecerli, Doldur doldur) {
    QElapsedTimer sure;
    sure.start();
    const QStringList satirlar = common::readLines(yol);
    dosyayiDenetle(yol, satirlar, tablo, gecerli(satirlar));
    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    db::Query& q = modul.IBQuery1;
    int silinen = 0, n = 0;
    {
        db::Transaction islem(modul.KavanDB);
        silinen = satirSayisi(modul, tablo);
        modul.ImCommand.setText(QStringLiteral("DELETE FROM ") + tablo);
        modul.ImCommand.execute();
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM ") + tablo);
        q.open();
        try {
            // Every row written inside the transaction: a stop gives the table back as it was.
            n = doldur(q, satirlar, modul.pencere);
        } catch (...) {
            q.close();
            throw;
        }
        islem.commit();
    }
    modul.gunluk().dosyaNotu(QStringLiteral("%1: %2 satır okundu, %3 satır silindi, %4 satır eklendi, süre %5 sn")
                                 .arg(QFileInfo(yol).fileName())
                                 .arg(satirlar.size())
                                 .arg(silinen)
                                 .arg(n)
                                 .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
    return n;
}

// Calls yaz(code, line) for every tariff line that is stored under its header's code.
template <class Yaz>
void istenenleriGez(const QStringList& satirlar, Yaz yaz) {
    QString kod;
    for (const QString& satir : satirlar) {
        if (satir.startsWith(QLatin1String("KOD:")))
            kod = satir.mid(4, 4);
        else if (!kod.isEmpty() && !bos(satir))
            yaz(kod, satir);
    }
}

int istenenSayisi(const QStringList& satirlar) {
    int n = 0;
    istenenleriGez(satirlar, [&](const QString&, const QString&) { ++n; });
    return n;
}

int istenenleriDoldur(db::Query& q, const QStringList& satirlar, Pencere& p) {
    int n = 0;
    istenenleriGez(satirlar, [&](const QString& kod, const QString& satir) {
        durmaNoktasi(p);
        q.append();
        q.setString(QStringLiteral("TAMAMLAYICIBILGIKODU"), kod);
        q.setString(QStringLiteral("GTIP"), noktaliGtip(satir));
        q.post();
        ++n;
    });
    return n;
}

// A line without a single ";" has no column at all; stored as an empty row among good ones, it
// does not make a file worth loading alone.
int bilgiSayisi(const QStringList& satirlar) {
    int n = 0;
    for (const QString& satir : satirlar)
        if (!bos(satir) && satir.contains(u';')) ++n;
    return n;
}

int bilgileriDoldur(db::Query& q, const QStringList& satirlar, const QString& dosya, Pencere& p) {
    int n = 0;
    for (int i = 0; i < satirlar.size(); ++i) {
        const QString& satir = satirlar[i];
        if (bos(satir)) continue;
        durmaNoktasi(p);
        const QString kod = KolonGetir(satir, 1), aciklama = KolonGetir(satir, 2), deger = KolonGetir(satir, 3);
        sigarMi(dosya, i + 1, QStringLiteral("TAMAMLAYICIBILGIKODU"), kod, 4);
        sigarMi(dosya, i + 1, QStringLiteral("ACIKLAMA"), aciklama, 255);
        sigarMi(dosya, i + 1, QStringLiteral("DEGER"), deger, 100);
        q.append();
        q.setString(QStringLiteral("TAMAMLAYICIBILGIKODU"), kod);
        q.setString(QStringLiteral("ACIKLAMA"), aciklama);
        q.setString(QStringLiteral("DEGER"), deger);
        q.setBoolean(QStringLiteral("DEGERAKTARILSIN"), KolonGetir(satir, 4) != QLatin1String("0"));
        q.post();
        ++n;
    }
    return n;
}

}  // namespace

QString KolonGetir(const QString& Satir, int KolonNo) {
    if (KolonNo < 1) return {};
    qsizetype bas = 0;  // first character of the column
    for (int kolon = 1;; ++kolon) {
        const qsizetype son = Satir.indexOf(u';', bas);
        if (son < 0) return {};
        if (kolon == KolonNo) return Satir.mid(bas, son - bas);
        bas = son + 1;
    }
}

void TamamlayiciBilgiYukle(Modul& modul) {
    Pencere& p = modul.pencere;
    modul.ImCommand.setText(kIstenenTablosu);
    modul.ImCommand.execute();
    modul.ImCommand.setText(kBilgiTablosu);
    modul.ImCommand.execute();

    const QString istenen = modul.tablolarDosyasi(QStringLiteral("TamamlayiciBilgiIstenen.txt"));
    if (QFileInfo::exists(istenen)) {
        p.appendLog(QStringLiteral("Tamamlayıcı bilgi istenen GTIP ler yükleniyor..."));
        const int n = dosyaYukle(modul, istenen, QStringLiteral("TAMAMLAYICIBILGIISTENEN"), istenenSayisi,
                                 istenenleriDoldur);
        p.appendLog(QString::number(n) + QStringLiteral(" Adet tamamlayıcı bilgi istenen GTIP kodu yüklendi..."));
        modul.IBQuery1.close();
    }

    const QString bilgi = modul.tablolarDosyasi(QStringLiteral("TamamlayiciBilgi.txt"));
    if (QFileInfo::exists(bilgi)) {
        p.appendLog(QStringLiteral("Tamamlayıcı bilgi tabloları yükleniyor..."));
        const int n = dosyaYukle(
            modul, bilgi, QStringLiteral("TAMAMLAYICIBILGI"), bilgiSayisi,
            [&](db::Query& q, const QStringList& s, Pencere& pencere) {
                return bilgileriDoldur(q, s, QFileInfo(bilgi).fileName(), pencere);
            });
        p.appendLog(QString::number(n) + QStringLiteral(" Adet tamamlayıcı tablo bilgisi yüklendi..."));
        modul.IBQuery1.close();
    }
    modul.KavanDB.close();
}

}  // namespace texts
