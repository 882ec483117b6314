// The update commands. None of them catches an error: a failed import ends the command where
// it happened and the front shows the message; what earlier imports stored stays stored.
#include "reftables/Komutlar.h"

#include "core/Durdurma.h"
#include "core/Modul.h"
#include "provisioning/Kolonlar.h"
#include "provisioning/Veritabani.h"
#include "reftables/Metin.h"

#include <QFileInfo>

namespace reftables {
namespace {

// Entries as the kept log names them when a run stops among them.
template <class Dizi>
QStringList girisAdlari(const Dizi& dizi) {
    QStringList adlar;
    for (const KatalogGirisi& giris : dizi)
        adlar.append(giris.TableName + QStringLiteral(" (") + giris.DosyaAdi + u')');
    return adlar;
}

}  // namespace

void GirisiCalistir(Modul& modul, const KatalogGirisi& giris) {
    // Between two tables nothing is held: the last one is whole, the next not begun.
    durmaNoktasi(modul.pencere);
    for (const OnAdim& a : TabloKatalogu::onAdimlar(giris.TableName))
        provisioning::KolonDegistir(modul, QString::fromUtf16(a.tablo), QString::fromUtf16(a.kolon), a.eskiBoy,
                                    a.yeniBoy, QString::fromUtf16(a.bosluk), a.anahtariYenile,
                                    QString::fromUtf16(a.anahtarAdi));
    DosyaAktar(modul, giris.DosyaAdi, giris.TableName, giris.alanlar, QString(), giris.Buyut);
}

bool VarlikTesti(Modul& modul, const KatalogGirisi& giris) {
    return provisioning::TabloVar(modul, giris.TableName) && QFileInfo::exists(modul.tablolarDosyasi(giris.DosyaAdi));
}

void TekTabloGuncelle(Modul& modul, const QString& caption, int position) {
    if (kirp(caption).isEmpty()) return;
    Pencere& p = modul.pencere;
    p.clearLog();
    if (!provisioning::DbExists(modul, modul.ActiveDatabaseName)) {
        const QString neden =
            modul.ActiveDatabaseName + QStringLiteral(" veritabanı oluşturulmamış! Tablo güncelleme yapılamaz...");
        p.appendLog(neden);
        modul.sonuc.hata(neden);
        return;
    }
    if (!p.confirm(caption + QStringLiteral("' nu güncellemek istiyor musunuz?"))) {
        modul.sonuc.iptal();
        return;
    }

    if (const auto giris = TabloKatalogu::giris(position)) {
        switch (giris->tur) {
        case GirisTuru::Aktarim: GirisiCalistir(modul, *giris); break;
        case GirisTuru::Kosullu:
            if (VarlikTesti(modul, *giris))
                GirisiCalistir(modul, *giris);
            else {
                const QString neden =
                    QStringLiteral("(") + giris->TableName +
                    QStringLiteral(") Bu tabloyu yükleyemezsiniz! Sadece Dorvel kullanıcıları içindir.");
                p.appendLog(QStringLiteral("HATA: ") + neden);
                modul.sonuc.hata(neden);
            }
            break;
        case GirisTuru::Tarife:
            kancayiCalistir(modul, modul.kancalar.GTIP2002Guncelle, QStringLiteral("GTIP tablosu güncellemesi"));
            // A step that did not run never ends with the completion line.
            if (!modul.kancalar.GTIP2002Guncelle) return;
            break;
        }
    }
    p.appendLog(QStringLiteral("Aktarım işlemi tamamlandı..."));
}

namespace {

// A run over many tables opens and closes the target database once per table. One more
// connection held open for the whole run keeps the engine's file open in between, so a close
// is never the last one and does not checkpoint and sync the database's log every time. A
// database that cannot be opened here is left to the first table, which reports it.
class DosyaTutucu {
public:
    explicit DosyaTutucu(Modul& modul) : baglanti_(modul.klasor()) {
        baglanti_.setConnectionString(modul.KavanDB.connectionString());
        try {
            baglanti_.open();
        } catch (const db::DbError&) {}
    }

private:
    db::Connection baglanti_;
};

}  // namespace

void TumTablolariGuncelle(Modul& modul) {
    const DosyaTutucu tutucu(modul);
    const auto dizi = TabloKatalogu::dizi(KatalogKomutu::Hepsi);
    QStringList adlar = girisAdlari(dizi);
    adlar.append(QStringLiteral("Tamamlayıcı bilgi yüklemesi"));
    Gunluk::Sira sira(modul.gunluk(), QStringLiteral("Tüm tablolar"), adlar);
    Pencere& p = modul.pencere;
    p.setProgressRange(0, int(adlar.size()));
    p.setProgress(0);
    int yer = 0;
    for (const KatalogGirisi& giris : dizi) {
        sira.adim(yer++);
        if (giris.tur != GirisTuru::Kosullu || VarlikTesti(modul, giris)) GirisiCalistir(modul, giris);
        p.setProgress(yer);
    }
    sira.adim(yer);
    durmaNoktasi(p);
    kancayiCalistir(modul, modul.kancalar.TamamlayiciBilgiYukle, QStringLiteral("Tamamlayıcı bilgi yüklemesi"));
    p.setProgress(yer + 1);
    p.appendLog(QStringLiteral("İşlem tamamlandı..."));
}

void DegisenTablolariGuncelle(Modul& modul) {
    const DosyaTutucu tutucu(modul);
    const auto dizi = TabloKatalogu::dizi(KatalogKomutu::Degisen);
    Gunluk::Sira sira(modul.gunluk(), QStringLiteral("En son değişen tablolar"), girisAdlari(dizi));
    modul.pencere.setProgressRange(0, int(dizi.size()));
    modul.pencere.setProgress(0);
    int yer = 0;
    for (const KatalogGirisi& giris : dizi) {
        sira.adim(yer++);
        GirisiCalistir(modul, giris);
        modul.pencere.setProgress(yer);
    }
    modul.pencere.appendLog(QStringLiteral("İşlem tamamlandı..."));
    if (modul.PARAMETRE == QLatin1String("DEGISENKAPAT")) modul.pencere.requestQuit();
}

void TopluAktar(Modul& modul) {
    const DosyaTutucu tutucu(modul);
    Pencere& p = modul.pencere;
    p.setProgressRange(0, 39);
    p.setProgress(0);
    p.repaint();
    const auto dizi = TabloKatalogu::dizi(KatalogKomutu::Yigin);
    Gunluk::Sira sira(modul.gunluk(), QStringLiteral("Toplu aktarım"), girisAdlari(dizi));
    int yer = 0;
    for (const KatalogGirisi& giris : dizi) {
        sira.adim(yer);
        GirisiCalistir(modul, giris);
        p.setProgress(++yer);
        p.repaint();
    }
}

}  // namespace reftables
