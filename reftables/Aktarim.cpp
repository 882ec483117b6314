// The import engine. The file is streamed: read, decoded and descrambled a block of lines at
// a time, so memory does not grow with it. The data phase runs inside one transaction, so
// that a failure part-way (a bad value, a refused row) cannot leave current codes marked
// cancelled: the table goes back to its state before this file, and the error still reaches
// the caller.
#include "reftables/Aktarim.h"

#include "core/Durdurma.h"
#include "core/Modul.h"
#include "db/Transaction.h"
#include "common/Alinti.h"
#include "common/Paths.h"
#include "common/SatirAkisi.h"
#include "common/TextFile.h"
#include "db/FieldValue.h"
#include "db/SqlText.h"
#include "reftables/Metin.h"
#include "reftables/Semalar.h"
#include "reftables/VeriDosyasi.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QHash>

#include <algorithm>
#include <optional>

namespace reftables {

namespace {

db::ErrorRecord kayit(const QString& aciklama, const QString& sqlState = QStringLiteral("HY000"), int numara = 0) {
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

// SQL Server's "Violation of PRIMARY KEY constraint".
constexpr int kAnahtarCakismasi = 2627;

// A damaged page of the database file (the server's I/O errors, the embedded server's own) is
// met at whatever line reaches it: the delivery is not the cause.
bool veritabaniDosyasiBozuk(const db::DbError& e) {
    for (const db::ErrorRecord& r : e.errors())
        if (r.number == 823 || r.number == 824 || r.number == 825 || r.number == 50002) return true;
    return false;
}

QString bozukDosyaNotu(const QString& dosyaAdi, const QString& tablo) {
    return QStringLiteral("Sorun %1 dosyasında değil, veritabanının kendi dosyasında: dosya bozuk. %2 tablosu "
                          "aktarımdan önceki haliyle bırakıldı; veritabanı dosyası onarılmadan aktarım yinelenmemeli.")
        .arg(dosyaAdi, tablo);
}

DenemeGozlemcisi* etkinGozlemci = nullptr;

// What one file changed, for the kept log (and the first keys, for a dry run).
struct Sayaclar {
    AktarimOzeti ozet;
    bool anahtarTopla = false;
    // Only where IPTAL cannot hold NULL: the keys current before the file (folded, to the key as
    // stored); what stays here was newly cancelled.
    bool anahtarlarlaSay = false;
    QHash<QString, QString> gecerliAnahtarlar;

    void topla(QStringList& liste, const QString& anahtar) const {
        if (anahtarTopla && liste.size() < DenemeGozlemcisi::kIlkAnahtarlar) liste.append(anahtar.trimmed());
    }
};

// Keys compare as the server compares them, near enough for counting: case and trailing
// spaces aside.
QString sayacAnahtari(const QString& anahtar) {
    QString k = anahtar;
    while (k.endsWith(u' ')) k.chop(1);
    return k.toCaseFolded();
}

// One file's rows, written one at a time. The general path reads each key with a query and
// posts the row as the old dataset did. Where the table's key is the key slot's column alone,
// the same outcome costs one statement per row: an UPDATE by key, and an INSERT only when it
// changed nothing. Values go through the same column conversion either way.
struct Aktarim {
    Modul& modul;
    Sayaclar* sayac;
    const QString& dosyaAdi;
    const AlanDilimleri& alanlar;
    const QString& trkAlani;
    bool buyut;
    bool ekKodlar;
    bool kkdf;

    // Set up by hizliYolHazirla(): the columns the fast path writes, in statement order.
    struct Yazilan {
        int dilim;  // slot index, or -1 for the TRK column, -2 for IPTAL
        db::FieldInfo kolon;
    };
    QList<Yazilan> yazilanlar{};
    int trkSira = -1;  // position in yazilanlar of the column the TRK key is made from
    db::FieldInfo anahtarKolonu{};
    QString guncelleMetni{}, ekleMetni{};
    // The same UPDATE without the key among its assignments: assigning the key makes the
    // database maintain its index for every row. Used only where the row it finds already
    // holds the file's key exactly (see anahtarAynen), so the result does not change.
    QString anahtarsizGuncelleMetni{};
    int anahtarSira = -1;   // position in yazilanlar of the key column
    bool bosTablo = false;  // the table held no row before this file

    QString metinDegeri(const AlanDilimi& a, const QString& satir, const db::FieldInfo& kolon) const {
        QString v = db::textOf(db::toColumnValue(kolon, Bilgi(a.Bas, a.Boy, satir)));
        return buyut ? BuyuKHarf(v) : v;
    }

    bool mantiksalAlan(const AlanDilimi& a, const QString& satir, int satirNo) const {
        const QString deger = Bilgi(a.Bas, a.Boy, satir);
        if (const auto b = mantiksal(deger)) return *b;
        throw db::DbError({kayit(QStringLiteral("%1 dosyasının %2. satırı: '%3' değeri %4 alanı için "
                                                "mantıksal değere dönüştürülemiyor.")
                                     .arg(dosyaAdi)
                                     .arg(satirNo)
                                     .arg(common::alinti(deger), a.FieldName),
                                 QStringLiteral("22018"), 245)});
    }

    // The fast path needs: a one-column key that is the key slot's column, every written
    // column present once, and the TRK source among the columns this row writes.
    bool hizliYolHazirla(const QString& tablo) {
        const std::optional<db::TableDef> t = modul.KavanDB.describeTable(tablo);
        if (!t || t->primaryKey.size() != 1 ||
            t->primaryKey.first().compare(alanlar[0].FieldName, Qt::CaseInsensitive) != 0)
            return false;
        auto kolon = [&](const QString& ad) -> std::optional<db::FieldInfo> {
            for (const db::FieldInfo& c : t->columns)
                if (c.name.compare(ad, Qt::CaseInsensitive) == 0) return c;
            return std::nullopt;
        };
        QStringList adlar;
        auto ekle = [&](int dilim, const QString& ad) {
            const auto c = kolon(ad);
            if (!c || adlar.contains(ad, Qt::CaseInsensitive)) return false;
            adlar.append(ad);
            yazilanlar.append({dilim, *c});
            return true;
        };
        anahtarKolonu = *kolon(alanlar[0].FieldName);
        for (int i = 0; i < 5; ++i)
            if (alanlar[i].Alan && !ekle(i, alanlar[i].FieldName)) return false;
        if (!trkAlani.isEmpty()) {
            for (int i = 0; i < adlar.size(); ++i)
                if (adlar[i].compare(trkAlani, Qt::CaseInsensitive) == 0) trkSira = i;
            if (trkSira < 0 || !ekle(-1, trkAlani + QStringLiteral("TRK"))) return false;
        }
        if (!ekKodlar && !ekle(-2, QStringLiteral("IPTAL"))) return false;

        QStringList atamalar, isimler, isaretler;
        for (const QString& ad : adlar) {
            atamalar.append(db::bracketed(ad) + QStringLiteral(" = ?"));
            isimler.append(db::bracketed(ad));
            isaretler.append(QStringLiteral("?"));
        }
        if (adlar.isEmpty()) return false;
        QStringList anahtarsizAtamalar;
        for (int i = 0; i < adlar.size(); ++i) {
            if (yazilanlar[i].dilim == 0)
                anahtarSira = i;
            else
                anahtarsizAtamalar.append(atamalar[i]);
        }
        const bool metinAnahtar = anahtarKolonu.type == db::FieldType::VarChar ||
                                  anahtarKolonu.type == db::FieldType::Char ||
                                  anahtarKolonu.type == db::FieldType::NVarChar;
        const bool tamsayiAnahtar =
            anahtarKolonu.type == db::FieldType::Int || anahtarKolonu.type == db::FieldType::SmallInt;
        if (anahtarSira >= 0 && !anahtarsizAtamalar.isEmpty() && (metinAnahtar || tamsayiAnahtar)) {
            const QString k = db::bracketed(anahtarKolonu.name);
            anahtarsizGuncelleMetni =
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(db::bracketed(t->name), anahtarsizAtamalar.join(QStringLiteral(", ")), k);
            if (metinAnahtar) anahtarsizGuncelleMetni += QStringLiteral(" AND DATALENGTH(%1) = ?").arg(k);
        }
        guncelleMetni =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                .arg(db::bracketed(t->name), atamalar.join(QStringLiteral(", ")), db::bracketed(anahtarKolonu.name));
        ekleMetni =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(db::bracketed(t->name), isimler.join(QStringLiteral(", ")), isaretler.join(QStringLiteral(", ")));
        return true;
    }

    void hizliYaz(const QString& satir, int satirNo) const {
        const QString anahtar = Bilgi(alanlar[0].Bas, alanlar[0].Boy, satir);
        QList<QVariant> degerler;
        degerler.reserve(yazilanlar.size() + 1);
        for (const Yazilan& y : yazilanlar) {
            if (y.dilim == 0) {
                degerler.append(db::toColumnValue(y.kolon, anahtar));
            } else if (y.dilim == 1 && kkdf) {
                degerler.append(mantiksalAlan(alanlar[1], satir, satirNo));
            } else if (y.dilim > 0) {
                degerler.append(metinDegeri(alanlar[y.dilim], satir, y.kolon));
            } else if (y.dilim == -1) {
                degerler.append(db::toColumnValue(y.kolon, TurkceSiraAnahtari(db::textOf(degerler[trkSira]))));
            } else {
                degerler.append(false);
            }
        }
        // Into a table that was empty, a key is new unless the file repeats it: the INSERT
        // goes first, and only a refused duplicate key falls back to the UPDATE.
        std::optional<db::DbError> cakisma;
        if (bosTablo) {
            try {
                ekle(degerler, anahtar);
                return;
            } catch (const db::DbError& e) {
                if (e.errors().isEmpty() || e.errors().first().number != kAnahtarCakismasi) throw;
                cakisma = e;
            }
        }
        if (const std::optional<qlonglong> uzunluk = anahtarAynen(anahtar)) {
            QList<QVariant> anahtarsiz;
            anahtarsiz.reserve(degerler.size() + 1);
            for (qsizetype i = 0; i < degerler.size(); ++i)
                if (i != anahtarSira) anahtarsiz.append(degerler[i]);
            anahtarsiz.append(anahtar);
            if (*uzunluk >= 0) anahtarsiz.append(*uzunluk);
            modul.IBUpdateSQL1.setText(anahtarsizGuncelleMetni);
            modul.IBUpdateSQL1.execute(anahtarsiz);
            if (modul.KavanDB.rowsAffected() > 0) {
                guncellendi(anahtar);
                return;
            }
        }
        modul.IBUpdateSQL1.setText(guncelleMetni);
        degerler.append(anahtar);
        modul.IBUpdateSQL1.execute(degerler);
        if (modul.KavanDB.rowsAffected() > 0) {
            guncellendi(anahtar);
            return;
        }
        if (cakisma) throw *cakisma;  // the clash was not the key's own
        degerler.removeLast();
        ekle(degerler, anahtar);
    }

    void guncellendi(const QString& anahtar) const {
        ++sayac->ozet.guncellenen;
        sayac->topla(sayac->ozet.guncellenenler, anahtar);
        if (sayac->anahtarlarlaSay) sayac->gecerliAnahtarlar.remove(sayacAnahtari(anahtar));
    }

    // A row the key finds holds this very key when nothing but the same bytes can compare
    // equal to it: an integer, or text of ASCII characters other than letters and blanks
    // (a code), with the stored length checked so that trailing blanks still differ. Returns
    // the length to check (-1: none), or nothing when the key does not qualify.
    std::optional<qlonglong> anahtarAynen(const QString& anahtar) const {
        if (anahtarsizGuncelleMetni.isEmpty() || anahtar.isEmpty()) return std::nullopt;
        if (anahtarKolonu.type == db::FieldType::Int || anahtarKolonu.type == db::FieldType::SmallInt) return -1;
        for (const QChar c : anahtar) {
            const char16_t u = c.unicode();
            if (u <= u' ' || u >= 0x7F || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) return std::nullopt;
        }
        switch (anahtarKolonu.type) {
        case db::FieldType::VarChar: return anahtar.size();
        case db::FieldType::Char: return std::max<qlonglong>(anahtar.size(), anahtarKolonu.size);
        case db::FieldType::NVarChar: return 2 * anahtar.size();
        default: return std::nullopt;
        }
    }

    void ekle(const QList<QVariant>& degerler, const QString& anahtar) const {
        modul.IBUpdateSQL1.setText(ekleMetni);
        modul.IBUpdateSQL1.execute(degerler);
        ++sayac->ozet.eklenen;
        sayac->topla(sayac->ozet.eklenenler, anahtar);
    }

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
            ++sayac->ozet.guncellenen;
            sayac->topla(sayac->ozet.guncellenenler, anahtar);
            if (sayac->anahtarlarlaSay)
                sayac->gecerliAnahtarlar.remove(sayacAnahtari(q.asString(alanlar[0].FieldName)));
        } else {
            q.append();
            ++sayac->ozet.eklenen;
            sayac->topla(sayac->ozet.eklenenler, anahtar);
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

    // Every row is cancelled unless the file names it again. Where IPTAL may be NULL, the rows
    // current before the file wait as NULL until the end: what is NULL then was current and
    // is missing from the file, and the closing UPDATE's row count is the newly cancelled
    // count, without holding a key in memory. The table ends as a blanket IPTAL = 1 before
    // the rows would leave it.
    void iptalleriIsaretle(const QString& tablo) {
        bool bosOlabilir = false;
        if (const auto t = modul.KavanDB.describeTable(tablo))
            for (const db::FieldInfo& c : t->columns)
                if (c.name.compare(QLatin1String("IPTAL"), Qt::CaseInsensitive) == 0) bosOlabilir = c.nullable;
        sayac->anahtarlarlaSay = !bosOlabilir;
        if (bosOlabilir) {
            modul.IBUpdateSQL1.setText(QStringLiteral("UPDATE ") + tablo +
                                       QStringLiteral(" SET IPTAL = NULL WHERE IPTAL = 0"));
            modul.IBUpdateSQL1.execute();
            return;
        }
        for (const db::ResultSet& rs : modul.KavanDB.execute(QStringLiteral("SELECT ") + alanlar[0].FieldName +
                                                             QStringLiteral(", IPTAL FROM ") + tablo))
            for (const auto& row : rs.rows)
                if (row.value(1).isNull() || !row.value(1).toBool())
                    sayac->gecerliAnahtarlar.insert(sayacAnahtari(row.value(0).toString()), row.value(0).toString());
        modul.IBUpdateSQL1.setText(QStringLiteral("UPDATE ") + tablo + QStringLiteral(" SET IPTAL = 1"));
        modul.IBUpdateSQL1.execute();
    }

    void iptalleriBitir(const QString& tablo) {
        if (sayac->anahtarlarlaSay) {
            sayac->ozet.yeniIptal = sayac->gecerliAnahtarlar.size();
            if (sayac->anahtarTopla) {
                QStringList hepsi = sayac->gecerliAnahtarlar.values();
                std::sort(hepsi.begin(), hepsi.end());
                for (const QString& k : hepsi) sayac->topla(sayac->ozet.iptaller, k);
            }
            return;
        }
        if (sayac->anahtarTopla)
            for (const db::ResultSet& rs :
                 modul.KavanDB.execute(QStringLiteral("SELECT TOP %1 %2 FROM %3 WHERE IPTAL IS NULL ORDER BY %2")
                                           .arg(DenemeGozlemcisi::kIlkAnahtarlar)
                                           .arg(alanlar[0].FieldName, tablo)))
                for (const auto& row : rs.rows) sayac->topla(sayac->ozet.iptaller, row.value(0).toString());
        modul.IBUpdateSQL1.setText(QStringLiteral("UPDATE ") + tablo +
                                   QStringLiteral(" SET IPTAL = 1 WHERE IPTAL IS NULL"));
        modul.IBUpdateSQL1.execute();
        sayac->ozet.yeniIptal = modul.KavanDB.rowsAffected();
    }

    // Runs inside the transaction: the cancel marks, then every non-blank line, read from the
    // file and descrambled a block of lines at a time.
    void veriler(const QString& tablo, const QString& yol) {
        if (!ekKodlar) iptalleriIsaretle(tablo);
        const bool hizli = hizliYolHazirla(tablo);
        if (hizli) {
            const QList<db::ResultSet> n = modul.KavanDB.execute(QStringLiteral("SELECT COUNT(*) FROM ") + tablo);
            bosTablo = !n.isEmpty() && !n.first().rows.isEmpty() && n.first().rows.first().value(0).toLongLong() == 0;
        }
        db::Query& q = modul.IBQuery2;
        q.close();
        q.setSql(QStringLiteral("SELECT * FROM ") + tablo + QStringLiteral(" WHERE ") + alanlar[0].FieldName +
                 QStringLiteral(" = :KEY"));

        constexpr int kBlok = 256;
        common::SatirAkisi akis(yol);
        QStringList blok;
        QList<int> numaralar;
        blok.reserve(kBlok);
        numaralar.reserve(kBlok);
        bool bitti = false;
        while (!bitti) {
            blok.clear();
            numaralar.clear();
            QString satir;
            while (blok.size() < kBlok && !(bitti = !akis.next(satir))) {
                blok.append(satir);
                numaralar.append(akis.lineNumber());
            }
            sayac->ozet.okunan = akis.lineNumber();
            VeriSatirlariniCoz(blok, numaralar, modul.anahtarlar.veri, dosyaAdi);
            for (qsizetype i = 0; i < blok.size(); ++i) {
                if (blok[i].isEmpty() || kirp(blok[i]).isEmpty()) continue;
                try {
                    if (hizli)
                        hizliYaz(blok[i], numaralar[i]);
                    else
                        satirYaz(q, blok[i], numaralar[i]);
                } catch (const db::DbError& e) {
                    q.close();
                    QList<db::ErrorRecord> liste = e.errors();
                    if (veritabaniDosyasiBozuk(e))
                        liste.append(kayit(bozukDosyaNotu(dosyaAdi, tablo)));
                    else
                        liste.append(kayit(QStringLiteral("%1 dosyasının %2. satırı aktarılamadı; %3 tablosu "
                                                          "aktarımdan önceki haliyle bırakıldı.")
                                               .arg(dosyaAdi)
                                               .arg(numaralar[i])
                                               .arg(tablo)));
                    throw db::DbError(liste);
                }
            }
            // Still inside the file's transaction: a stop takes the table back to before the file.
            durmaNoktasi(modul.pencere);
        }
        if (!ekKodlar) iptalleriBitir(tablo);
    }
};

}  // namespace

void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName, const AlanDilimleri& alanlar,
                const QString& TrklanacakAlanAdi, bool Buyut) {
    // A file that is there is read and checked line by line before any database work, so a
    // file scrambled with another key (or not at all) leaves the table as it was. A missing
    // file still fails after the schema step, as it always did.
    QElapsedTimer sure;
    sure.start();
    const QString yol = modul.tablolarDosyasi(DosyaAdi);
    const bool varmis = QFileInfo::exists(yol);
    bool dolu = varmis && VeriDosyasiniDenetle(yol, modul.anahtarlar.veri, DosyaAdi);
    SemaAdimi(modul, DosyaAdi);
    if (!varmis) dolu = VeriDosyasiniDenetle(yol, modul.anahtarlar.veri, DosyaAdi);
    modul.pencere.appendLog(TableName + QStringLiteral(" tablosu verileri işleniyor..."));
    const DenemeGozlemcisi* gozlemci = DenemeGozlemcisi::etkin();
    const QString notOnEki = gozlemci ? QStringLiteral("Deneme, geri alınacak: ") : QString();
    Sayaclar sayac;
    sayac.ozet.dosya = DosyaAdi;
    sayac.ozet.tablo = TableName;
    sayac.anahtarTopla = gozlemci != nullptr;
    if (!dolu) {
        modul.gunluk().dosyaNotu(notOnEki + DosyaAdi + QStringLiteral(": dosya boş, tablo değişmedi"));
        sayac.ozet.dosyaBos = true;
        if (gozlemci) gozlemci->bildir(sayac.ozet);
        return;
    }

    Aktarim aktarim{modul,
                    &sayac,
                    DosyaAdi,
                    alanlar,
                    TrklanacakAlanAdi,
                    Buyut,
                    common::asciiUpper(TableName) == QLatin1String("EKKODLAR"),
                    common::asciiUpper(DosyaAdi) == QLatin1String("KKDFMUAFIYETLISTESI.TXT")};
    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    try {
        db::Transaction islem(modul.KavanDB);
        aktarim.veriler(TableName, yol);
        islem.commit();
    } catch (const db::DbError& e) {
        // Met before or after the lines (the cancel marks, the count): said once, here.
        if (!veritabaniDosyasiBozuk(e) || e.errors().last().source == kayit(QString()).source) throw;
        QList<db::ErrorRecord> liste = e.errors();
        liste.append(kayit(bozukDosyaNotu(DosyaAdi, TableName)));
        throw db::DbError(liste);
    }
    modul.KavanDB.close();
    modul.gunluk().dosyaNotu(notOnEki + QStringLiteral("%1: %2 satır okundu, %3 satır eklendi, %4 satır güncellendi, "
                                                       "%5 satır yeni iptal edildi, süre %6 sn")
                                            .arg(DosyaAdi)
                                            .arg(sayac.ozet.okunan)
                                            .arg(sayac.ozet.eklenen)
                                            .arg(sayac.ozet.guncellenen)
                                            .arg(sayac.ozet.yeniIptal)
                                            .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
    if (gozlemci) gozlemci->bildir(sayac.ozet);
}

DenemeGozlemcisi::DenemeGozlemcisi(std::function<void(const AktarimOzeti&)> bildir)
    : bildir_(std::move(bildir)), onceki_(etkinGozlemci) {
    etkinGozlemci = this;
}

DenemeGozlemcisi::~DenemeGozlemcisi() { etkinGozlemci = onceki_; }

DenemeGozlemcisi* DenemeGozlemcisi::etkin() { return etkinGozlemci; }

void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName, bool Alan1, const QString& FieldName1,
                int Bas1, int Boy1, bool Alan2, const QString& FieldName2, int Bas2, int Boy2, bool Alan3,
                const QString& FieldName3, int Bas3, int Boy3, bool Alan4, const QString& FieldName4, int Bas4,
                int Boy4, bool Alan5, const QString& FieldName5, int Bas5, int Boy5, const QString& TrklanacakAlanAdi,
                bool Buyut) {
    const AlanDilimleri alanlar{{{Alan1, FieldName1, Bas1, Boy1},
                                 {Alan2, FieldName2, Bas2, Boy2},
                                 {Alan3, FieldName3, Bas3, Boy3},
                                 {Alan4, FieldName4, Bas4, Boy4},
                                 {Alan5, FieldName5, Bas5, Boy5}}};
    DosyaAktar(modul, DosyaAdi, TableName, alanlar, TrklanacakAlanAdi, Buyut);
}

}  // namespace reftables
