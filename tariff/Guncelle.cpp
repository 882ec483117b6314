// The tariff update in the order the delivery expects: schema, Access connection, required
// files, the copy, the documents, the version record. Both refills run inside a transaction
// so that the person keeps a whole tariff (and a whole set of documents) whatever happens;
// the window is repainted at most every 30 ms, enough for the eye, while the progress bar
// and the status panel are still given every code.
#include "tariff/Guncelle.h"

#include "tariff/Aktarim.h"
#include "tariff/Mevzuat.h"
#include "tariff/Sema.h"

#include "core/Durdurma.h"
#include "core/Modul.h"
#include "db/Transaction.h"
#include "provisioning/Kolonlar.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

namespace tariff {
namespace {

constexpr int kTazelemeAraligiMs = 30;
constexpr int kTarifeSurumu = 2026;
constexpr int kEnAzDerleme = 508;

const QString kGtipKapat = QStringLiteral("GTIPKAPAT");

// The nine command buttons are given back whatever ends the copy.
class DugmeKilidi {
public:
    explicit DugmeKilidi(Pencere& p) : p_(p) { p_.setCommandsEnabled(false); }
    ~DugmeKilidi() { p_.setCommandsEnabled(true); }
    DugmeKilidi(const DugmeKilidi&) = delete;
    DugmeKilidi& operator=(const DugmeKilidi&) = delete;

private:
    Pencere& p_;
};

// Repaint and input handling no more often than a person can follow.
class Tazeleyici {
public:
    explicit Tazeleyici(Pencere& p) : p_(p) { saat_.start(); }
    void belki() {
        if (saat_.elapsed() < kTazelemeAraligiMs) return;
        p_.repaint();
        p_.processEvents();
        saat_.restart();
    }

private:
    Pencere& p_;
    QElapsedTimer saat_;
};

bool baglan(Modul& modul) {
    modul.ADOCon_GTIPDATA.close();
    modul.ADOCon_GTIPDATA.setConnectionString(jetBaglantiMetni(modul.tablolarDosyasi(QStringLiteral("GTIPDATA.mdb"))));
    try {
        modul.ADOCon_GTIPDATA.open();
        return true;
    } catch (const std::exception&) {
        modul.pencere.appendLog(QStringLiteral("HATA: GTIPDATA.mdb tablo bağlantısı kurulamadı!"));
        return false;
    }
}

bool dosyalarTamam(Modul& modul) {
    for (const QString& ad : gerekliDosyalar()) {
        if (QFileInfo::exists(modul.tablolarDosyasi(ad))) continue;
        const QString neden = QStringLiteral("GTIP2026 tablosu gerekli dosyalar bulunamadığı için güncellenemedi!");
        const QString metin = QStringLiteral("HATA: ") + neden;
        modul.pencere.message(metin);
        modul.pencere.appendLog(metin);
        modul.ADOCon_GTIPDATA.close();
        // The front adds its own "HATA: " to the reason.
        modul.sonuc.hata(neden);
        return false;
    }
    return true;
}

QList<OzelIzin> ozelIzinler(Modul& modul, const QVariant& gtip) {
    db::Query& q = modul.AQOZELIZINLER;
    q.close();
    q.setParameter(QStringLiteral(":GTIP"), gtip);
    q.open();
    QList<OzelIzin> izinler;
    for (; !q.eof(); q.next()) izinler.append({q.value(QStringLiteral("OIZNO")), q.value(QStringLiteral("OIZBOY"))});
    q.close();
    return izinler;
}

// Input handled during the copy (saving the settings) may close the connection and roll its
// transaction back; writing on would put rows outside the refill, beside the old tariff.
void halaIslemde(Modul& modul) {
    if (!modul.KavanDB.inTransaction())
        throw TarifeHatasi(
            QStringLiteral("Veritabanı bağlantısı GTIP aktarımı sırasında kapandı; "
                           "GTIP2002 tablosu önceki haliyle korundu."));
}

// The truncation and every row in one transaction: committed only after the last row.
void kopyala(Modul& modul) {
    Pencere& p = modul.pencere;
    db::Query& kaynak = modul.AQGTIP;
    p.appendLog(QStringLiteral("GTIP2026 tablosu aktarılıyor. Lütfen bekleyiniz..."));
    QElapsedTimer sure;
    sure.start();
    TarifeYazici yazici(modul);
    db::Transaction islem(modul.KavanDB);
    modul.ImCommand.setText(QStringLiteral("TRUNCATE TABLE GTIP2002"));
    modul.ImCommand.execute();
    modul.IBQuery1.close();
    DugmeKilidi kilit(p);
    Tazeleyici tazele(p);
    const KaynakAlan alan = [&](const QString& ad) { return kaynak.asString(ad); };
    for (int n = 0; !kaynak.eof(); ++n, kaynak.next()) {
        p.setProgress(n);
        p.setStatus(kirp(kaynak.asString(QStringLiteral("GTIP"))));
        halaIslemde(modul);
        yazici.yaz(alan, ozelIzinler(modul, kaynak.value(QStringLiteral("GTIP"))));
        tazele.belki();
        // Inside the refill's transaction: a stop gives the old tariff back whole.
        durmaNoktasi(p);
    }
    halaIslemde(modul);
    islem.commit();
    modul.IBQuery1.close();
    modul.gunluk().dosyaNotu(QStringLiteral("GTIPDATA.mdb: GTIP2002 tablosuna %1 kod, bunlarla %2 özel izin satırı "
                                            "yazıldı, süre %3 sn")
                                 .arg(yazici.kodSayisi())
                                 .arg(yazici.izinSayisi())
                                 .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
}

void belgeleriYukle(Modul& modul) {
    QElapsedTimer sure;
    sure.start();
    db::Transaction islem(modul.KavanDB);
    modul.ImCommand.setText(QStringLiteral("TRUNCATE TABLE RESMIGAZETE"));
    modul.ImCommand.execute();
    qint64 bayt = 0;
    for (const Belge& b : belgeler()) {
        MevzuatYukle(modul, b.mesaj, b.baslik, b.dosya, b.sira, b.sifreCoz);
        bayt += QFileInfo(modul.tablolarDosyasi(b.dosya)).size();
        modul.pencere.processEvents();
        durmaNoktasi(modul.pencere);
    }
    islem.commit();
    modul.gunluk().dosyaNotu(QStringLiteral("Mevzuat belgeleri: RESMIGAZETE tablosuna %1 belge yazıldı (dosyaları "
                                            "%2 bayt), süre %3 sn")
                                 .arg(belgeler().size())
                                 .arg(bayt)
                                 .arg(QLocale().toString(double(sure.elapsed()) / 1000.0, 'f', 2)));
}

}  // namespace

void TarifeSurumunuKaydet(Modul& modul) {
    Pencere& p = modul.pencere;
    provisioning::KolonEkle(modul, QStringLiteral("SABITLER"), QStringLiteral("ICGTIPVERSION"), QStringLiteral("int"),
                            QStringLiteral("null"));
    db::Query& q = modul.IBQuery1;
    q.close();
    q.setSql(QStringLiteral("SELECT SABITID,ICGTIPVERSION,DBVERSION FROM SABITLER"));
    q.open();
    if (q.recordCount() > 0) {
        q.first();
        q.edit();
        q.setInteger(QStringLiteral("ICGTIPVERSION"), kTarifeSurumu);
        q.post();
        if (q.asInteger(QStringLiteral("DBVERSION")) < kEnAzDerleme) {
            p.appendLog(QStringLiteral("UYARI!: Kavan derleme numaranız 508'den küçüktür."));
            p.appendLog(QStringLiteral("Eğer Kavan Derleme 508 yada daha üzeri derlemeye geçmezseniz"));
            p.appendLog(QStringLiteral("Kavan içerisinde GTIP bilgileriniz hatalı görüntülenecektir!"));
        }
    }
    q.close();
}

QStringList gerekliDosyalar() {
    return {
        QStringLiteral("GTIPDATA.mdb"),
        QStringLiteral("2026_Fasillar_Final.txt"),
        QStringLiteral("2026_ITH_Tebligler.pdf"),
        QStringLiteral("2026_UGD_Tebligler.pdf"),
        QStringLiteral("2026_IGU_Tebligler.pdf"),
        QStringLiteral("2026_Diger_Tebligler_Kararlar.pdf"),
        QStringLiteral("DOC_2026_EK_2_Listesi.htm"),
        QStringLiteral("DOC_2026_EK_3_Listesi.htm"),
        QStringLiteral("DOC_2026_EK_4_Listesi.htm"),
        QStringLiteral("DOC_2026_I_Sayili_Liste_Dokuman.htm"),
        QStringLiteral("DOC_2026_II_Sayili_Liste_Bolum_1_Dokuman.htm"),
        QStringLiteral("DOC_2026_II_Sayili_Liste_Bolum_2_Dokuman.htm"),
        QStringLiteral("DOC_2026_III_Sayili_Liste_Dokuman.htm"),
        QStringLiteral("DOC_2026_IV_Sayili_Liste_Dokuman.htm"),
        QStringLiteral("DOC_2026_V_Sayili_Liste_Dokuman.htm"),
        QStringLiteral("DOC_2026_VI_Sayili_Liste_Dokuman.htm"),
        QStringLiteral("DOC_2026_VII_Sayili_Liste_Dokuman.htm"),
    };
}

QList<Belge> belgeler() {
    // clang-format off
    return {
        {QStringLiteral("2026 Fasıllar metni yükleniyor..."),                  QStringLiteral("2026_Fasillar_Final"),           QStringLiteral("2026_Fasillar_Final.txt"),                       1, true},
        {QStringLiteral("2026 ITH Tebliğler metni yükleniyor..."),             QStringLiteral("2026_ITH_Tebligler"),            QStringLiteral("2026_ITH_Tebligler.pdf"),                        2, false},
        {QStringLiteral("2026 ÜGD Tebliğler metni yükleniyor..."),             QStringLiteral("2026_UGD_Tebligler"),            QStringLiteral("2026_UGD_Tebligler.pdf"),                        3, false},
        {QStringLiteral("2026 İGU Tebliğler metni yükleniyor..."),             QStringLiteral("2026_IGU_Tebligler"),            QStringLiteral("2026_IGU_Tebligler.pdf"),                        4, false},
        {QStringLiteral("2026 Diğer Tebliğler Kararlar metni yükleniyor..."),  QStringLiteral("2026_DIGER_Tebligler_Kararlar"), QStringLiteral("2026_Diger_Tebligler_Kararlar.pdf"),             5, false},
        {QStringLiteral("I Sayılı Liste metni yükleniyor..."),                 QStringLiteral("2026_I_Sayili_Liste"),           QStringLiteral("DOC_2026_I_Sayili_Liste_Dokuman.htm"),           6, false},
        {QStringLiteral("II Sayılı Liste Bölüm 1 metni yükleniyor..."),        QStringLiteral("2026_II_Sayili_Liste_Bolum_1"),  QStringLiteral("DOC_2026_II_Sayili_Liste_Bolum_1_Dokuman.htm"),  7, false},
        {QStringLiteral("II Sayılı Liste Bölüm 2 metni yükleniyor..."),        QStringLiteral("2026_II_Sayili_Liste_Bolum_2"),  QStringLiteral("DOC_2026_II_Sayili_Liste_Bolum_2_Dokuman.htm"),  8, false},
        {QStringLiteral("III Sayılı Liste metni yükleniyor..."),               QStringLiteral("2026_III_Sayili_Liste"),         QStringLiteral("DOC_2026_III_Sayili_Liste_Dokuman.htm"),         9, false},
        {QStringLiteral("IV Sayılı Liste metni yükleniyor..."),                QStringLiteral("2026_IV_Sayili_Liste"),          QStringLiteral("DOC_2026_IV_Sayili_Liste_Dokuman.htm"),         10, false},
        {QStringLiteral("V Sayılı Liste metni yükleniyor..."),                 QStringLiteral("2026_V_Sayili_Liste"),           QStringLiteral("DOC_2026_V_Sayili_Liste_Dokuman.htm"),          11, false},
        {QStringLiteral("VI Sayılı Liste metni yükleniyor..."),                QStringLiteral("2026_VI_Sayili_Liste"),          QStringLiteral("DOC_2026_VI_Sayili_Liste_Dokuman.htm"),         12, false},
        {QStringLiteral("VII Sayılı Liste metni yükleniyor..."),               QStringLiteral("2026_VII_Sayili_Liste"),         QStringLiteral("DOC_2026_VII_Sayili_Liste_Dokuman.htm"),        13, false},
        {QStringLiteral("EK-2 Liste metni yükleniyor..."),                     QStringLiteral("2026_EK2_Liste"),                QStringLiteral("DOC_2026_EK_2_Listesi.htm"),                    14, false},
        {QStringLiteral("EK-3 Liste metni yükleniyor..."),                     QStringLiteral("2026_EK3_Liste"),                QStringLiteral("DOC_2026_EK_3_Listesi.htm"),                    15, false},
        {QStringLiteral("EK-4 Liste metni yükleniyor..."),                     QStringLiteral("2026_EK4_Liste"),                QStringLiteral("DOC_2026_EK_4_Listesi.htm"),                    16, false},
    };
    // clang-format on
}

QString jetBaglantiMetni(const QString& dosya) {
    // A path holding ";" or a quote must be quoted to stay one value of the string.
    QString kaynak = dosya;
    if (kaynak.contains(u';') || kaynak.contains(u'"'))
        kaynak = u'"' + kaynak.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + kaynak +
           QStringLiteral(";Persist Security Info=False;");
}

void GTIP2002Guncelle(Modul& modul) {
    Pencere& p = modul.pencere;
    if (modul.PARAMETRE != kGtipKapat &&
        !p.confirm(QStringLiteral("GTIP2026 Tablosunu güncellemek istiyor musunuz?"))) {
        modul.sonuc.iptal();
        return;
    }
    GTIP2002Olustur(modul);
    baglan(modul);
    if (!dosyalarTamam(modul)) return;

    // One row at a time: neither the tariff nor what is written of it is ever held whole.
    modul.AQGTIP.close();
    modul.AQGTIP.setUnidirectional(true);
    modul.AQGTIP.setRequiredFields(kaynakAlanlari());
    modul.AQOZELIZINLER.setRequiredFields(ozelIzinAlanlari());
    modul.AQGTIP.open();
    p.setProgressRange(0, modul.AQGTIP.recordCount());
    p.setProgress(0);
    p.repaint();
    if (!modul.AQGTIP.eof()) kopyala(modul);

    modul.AQGTIP.close();
    p.setStatus(QStringLiteral("......"));
    p.setProgressRange(0, 16);
    belgeleriYukle(modul);

    modul.IBQuery1.close();
    p.appendLog(QString());
    p.appendLog(QStringLiteral("GTIP2026 tablosu başarılı bir şekilde yüklenmiştir..."));
    p.appendLog(QString());
    TarifeSurumunuKaydet(modul);
    modul.ADOCon_GTIPDATA.close();
}

void GtipTablosuAktarimi(Modul& modul) {
    modul.pencere.appendLog(QStringLiteral("GTIP tablosu verileri işleniyor (2002 Öncesi) ..."));
}

}  // namespace tariff
