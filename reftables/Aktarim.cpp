// The import engine. The whole file is read and decrypted before any database work; the data
// phase then runs inside one transaction, so that a failure part-way (a bad value, a refused
// row) cannot leave current codes marked cancelled: the table goes back to its state before
// this file, and the error still reaches the caller.
#include "reftables/Aktarim.h"

#include "core/Modul.h"
#include "db/Transaction.h"
#include "cipher/Sifre.h"
#include "common/Paths.h"
#include "common/TextFile.h"
#include "reftables/Metin.h"
#include "reftables/Semalar.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QSet>
#include <optional>

namespace reftables {

namespace {

db::ErrorRecord kayit(const QString& aciklama, const QString& sqlState = QStringLiteral("HY000"),
                      int numara = 0) {
    db::ErrorRecord r;
    r.source = QStringLiteral("KavanDB aktarım");
    r.sqlState = sqlState;
    r.description = aciklama;
    r.number = numara;
    r.severity = 16;
    return r;
}

// A number (either decimal mark) is false when zero; "true"/"false" in any case; else an error.
std::optional<bool> mantiksal(const QString& deger) {
    if (deger.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (deger.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    qsizetype i = (deger.startsWith(u'-') || deger.startsWith(u'+')) ? 1 : 0;
    bool rakamVar = false, sifirDisi = false, isaretVar = false;
    for (; i < deger.size(); ++i) {
        const QChar c = deger[i];
        if (c >= u'0' && c <= u'9') {
            rakamVar = true;
            sifirDisi = sifirDisi || c != u'0';
        } else if ((c == u',' || c == u'.') && !isaretVar) {
            isaretVar = true;
        } else {
            return std::nullopt;
        }
    }
    if (!rakamVar) return std::nullopt;
    return sifirDisi;
}

// What one file changed, for the kept log.
struct Sayaclar {
    int eklenen = 0;
    int guncellenen = 0;
    QSet<QString> gecerliAnahtarlar;  // current before the file; what stays here was newly cancelled
};

struct Aktarim {
    Modul& modul;
    Sayaclar* sayac;
    const QString& dosyaAdi;
    const AlanDilimleri& alanlar;
    const QString& trkAlani;
    bool buyut;
    bool ekKodlar;
    bool kkdf;

    void metinYaz(db::Query& q, const AlanDilimi& a, const QString& satir) const {
        q.setString(a.FieldName, Bilgi(a.Bas, a.Boy, satir));
        if (buyut) q.setString(a.FieldName, BuyuKHarf(q.asString(a.FieldName)));
    }

    void satirYaz(db::Query& q, const QString& satir, int satirNo) const {
        const QString anahtar = Bilgi(alanlar[0].Bas, alanlar[0].Boy, satir);
        q.close();
        q.setParameter(QStringLiteral("KEY"), anahtar);
        q.open();
        if (q.recordCount() > 0) {
            q.edit();
            ++sayac->guncellenen;
            sayac->gecerliAnahtarlar.remove(q.asString(alanlar[0].FieldName));
        } else {
            q.append();
            ++sayac->eklenen;
        }
        if (alanlar[0].Alan) q.setString(alanlar[0].FieldName, anahtar);
        if (alanlar[1].Alan) {
            if (kkdf)
                q.setBoolean(alanlar[1].FieldName, mantiksalAlan(alanlar[1], satir, satirNo));
            else
                metinYaz(q, alanlar[1], satir);
        }
        for (int i = 2; i < 5; ++i)
            if (alanlar[i].Alan) metinYaz(q, alanlar[i], satir);
        if (!trkAlani.isEmpty())
            q.setString(trkAlani + QStringLiteral("TRK"), TurkceSiraAnahtari(q.asString(trkAlani)));
        if (!ekKodlar) q.setBoolean(QStringLiteral("IPTAL"), false);
        q.post();
        q.close();
    }

    bool mantiksalAlan(const AlanDilimi& a, const QString& satir, int satirNo) const {
        const QString deger = Bilgi(a.Bas, a.Boy, satir);
        if (const auto b = mantiksal(deger)) return *b;
        throw db::DbError({kayit(QStringLiteral("%1 dosyasının %2. satırı: '%3' değeri %4 alanı için "
                                                "mantıksal değere dönüştürülemiyor.")
                                     .arg(dosyaAdi)
                                     .arg(satirNo)
                                     .arg(deger, a.FieldName),
                                 QStringLiteral("22018"), 245)});
    }

    // Runs inside the transaction: the cancel marks, then every non-blank line.
    void veriler(const QString& tablo, const QStringList& satirlar) const {
        if (!ekKodlar) {
            for (const db::ResultSet& rs : modul.KavanDB.execute(QStringLiteral("SELECT ") + alanlar[0].FieldName +
                                                                 QStringLiteral(", IPTAL FROM ") + tablo))
                for (const auto& row : rs.rows)
                    if (row.value(1).isNull() || !row.value(1).toBool()) sayac->gecerliAnahtarlar.insert(row.value(0).toString());
            modul.IBUpdateSQL1.setText(QStringLiteral("UPDATE ") + tablo + QStringLiteral(" SET IPTAL = 1"));
            modul.IBUpdateSQL1.execute();
        }
        db::Query& q = modul.IBQuery2;
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM ") + tablo + QStringLiteral(" WHERE ") +
                 alanlar[0].FieldName + QStringLiteral(" = :KEY"));
        for (int i = 0; i < satirlar.size(); ++i) {
            if (kirp(satirlar[i]).isEmpty()) continue;
            try {
                satirYaz(q, satirlar[i], i + 1);
            } catch (const db::DbError& e) {
                q.close();
                QList<db::ErrorRecord> liste = e.errors();
                liste.append(kayit(QStringLiteral("%1 dosyasının %2. satırı aktarılamadı; %3 tablosu "
                                                  "aktarımdan önceki haliyle bırakıldı.")
                                       .arg(dosyaAdi)
                                       .arg(i + 1)
                                       .arg(tablo)));
                throw db::DbError(liste);
            }
        }
    }
};

}  // namespace

void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName,
                const AlanDilimleri& alanlar, const QString& TrklanacakAlanAdi, bool Buyut) {
    QElapsedTimer sure;
    sure.start();
    SemaAdimi(modul, DosyaAdi);
    QStringList satirlar = common::readLines(modul.tablolarDosyasi(DosyaAdi));
    modul.pencere.appendLog(TableName + QStringLiteral(" tablosu verileri işleniyor..."));
    if (satirlar.isEmpty()) {
        modul.gunluk().dosyaNotu(DosyaAdi + QStringLiteral(": dosya boş, tablo değişmedi"));
        return;
    }
    for (QString& satir : satirlar) satir = cipher::MetinSifrele(satir, modul.anahtarlar.veri, false);

    Sayaclar sayac;
    const Aktarim aktarim{modul,
                          &sayac,
                          DosyaAdi,
                          alanlar,
                          TrklanacakAlanAdi,
                          Buyut,
                          common::asciiUpper(TableName) == QLatin1String("EKKODLAR"),
                          common::asciiUpper(DosyaAdi) == QLatin1String("KKDFMUAFIYETLISTESI.TXT")};
    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    {
        db::Transaction islem(modul.KavanDB);
        aktarim.veriler(TableName, satirlar);
        islem.commit();
    }
    modul.KavanDB.close();
    modul.gunluk().dosyaNotu(QStringLiteral("%1: %2 satır okundu, %3 satır eklendi, %4 satır güncellendi, "
                                            "%5 satır yeni iptal edildi, süre %6 sn")
                                 .arg(DosyaAdi)
                                 .arg(satirlar.size())
                                 .arg(sayac.eklenen)
                                 .arg(sayac.guncellenen)
                                 .arg(sayac.gecerliAnahtarlar.size())
                                 .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
}

void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName,
                bool Alan1, const QString& FieldName1, int Bas1, int Boy1,
                bool Alan2, const QString& FieldName2, int Bas2, int Boy2,
                bool Alan3, const QString& FieldName3, int Bas3, int Boy3,
                bool Alan4, const QString& FieldName4, int Bas4, int Boy4,
                bool Alan5, const QString& FieldName5, int Bas5, int Boy5,
                const QString& TrklanacakAlanAdi, bool Buyut) {
    const AlanDilimleri alanlar{{{Alan1, FieldName1, Bas1, Boy1},
                                 {Alan2, FieldName2, Bas2, Boy2},
                                 {Alan3, FieldName3, Bas3, Boy3},
                                 {Alan4, FieldName4, Bas4, Boy4},
                                 {Alan5, FieldName5, Bas5, Boy5}}};
    DosyaAktar(modul, DosyaAdi, TableName, alanlar, TrklanacakAlanAdi, Buyut);
}

}  // namespace reftables
