// The update commands. None of them catches an error: a failed import ends the command where
// it happened and the front shows the message; what earlier imports stored stays stored.
#include "reftables/Komutlar.h"

#include "core/Modul.h"
#include "provisioning/Kolonlar.h"
#include "provisioning/Veritabani.h"
#include "reftables/Metin.h"

#include <QFileInfo>

namespace reftables {

void GirisiCalistir(Modul& modul, const KatalogGirisi& giris) {
    for (const OnAdim& a : TabloKatalogu::onAdimlar(giris.TableName))
        provisioning::KolonDegistir(modul, QString::fromUtf16(a.tablo), QString::fromUtf16(a.kolon),
                                    a.eskiBoy, a.yeniBoy, QString::fromUtf16(a.bosluk),
                                    a.anahtariYenile, QString::fromUtf16(a.anahtarAdi));
    DosyaAktar(modul, giris.DosyaAdi, giris.TableName, giris.alanlar, QString(), giris.Buyut);
}

bool VarlikTesti(Modul& modul, const KatalogGirisi& giris) {
    return provisioning::TabloVar(modul, giris.TableName) &&
           QFileInfo::exists(modul.tablolarDosyasi(giris.DosyaAdi));
}

void TekTabloGuncelle(Modul& modul, const QString& caption, int position) {
    if (kirp(caption).isEmpty()) return;
    Pencere& p = modul.pencere;
    p.clearLog();
    if (!provisioning::DbExists(modul, modul.ActiveDatabaseName)) {
        p.appendLog(modul.ActiveDatabaseName +
                    QStringLiteral(" veritabanı oluşturulmamış! Tablo güncelleme yapılamaz..."));
        return;
    }
    if (!p.confirm(caption + QStringLiteral("' nu güncellemek istiyor musunuz?"))) return;

    if (const auto giris = TabloKatalogu::giris(position)) {
        switch (giris->tur) {
        case GirisTuru::Aktarim:
            GirisiCalistir(modul, *giris);
            break;
        case GirisTuru::Kosullu:
            if (VarlikTesti(modul, *giris))
                GirisiCalistir(modul, *giris);
            else
                p.appendLog(QStringLiteral("HATA: (") + giris->TableName +
                            QStringLiteral(") Bu tabloyu yükleyemezsiniz! Sadece Dorvel kullanıcıları içindir."));
            break;
        case GirisTuru::Tarife:
            if (modul.tarifeGuncelle) {
                modul.tarifeGuncelle(modul);
            } else {
                const QString neden = QStringLiteral("HATA: GTIP tablosu güncellemesi henüz desteklenmiyor.");
                p.appendLog(neden);
                modul.sonuc.hata(neden);
                return;  // nothing was done, so no completion line either
            }
            break;
        }
    }
    p.appendLog(QStringLiteral("Aktarım işlemi tamamlandı..."));
}

void TumTablolariGuncelle(Modul& modul) {
    for (const KatalogGirisi& giris : TabloKatalogu::dizi(KatalogKomutu::Hepsi)) {
        if (giris.tur == GirisTuru::Kosullu && !VarlikTesti(modul, giris)) continue;
        GirisiCalistir(modul, giris);
    }
    // Open seam: the supplementary information load (TamamlaycBilgiYkle1Click) runs here
    // once it exists.
    modul.pencere.appendLog(QStringLiteral("İşlem tamamlandı..."));
}

void DegisenTablolariGuncelle(Modul& modul) {
    for (const KatalogGirisi& giris : TabloKatalogu::dizi(KatalogKomutu::Degisen))
        GirisiCalistir(modul, giris);
    modul.pencere.appendLog(QStringLiteral("İşlem tamamlandı..."));
    if (modul.PARAMETRE == QLatin1String("DEGISENKAPAT")) modul.pencere.requestQuit();
}

void TopluAktar(Modul& modul) {
    Pencere& p = modul.pencere;
    p.setProgressRange(0, 39);
    p.setProgress(0);
    p.repaint();
    int yer = 0;
    for (const KatalogGirisi& giris : TabloKatalogu::dizi(KatalogKomutu::Yigin)) {
        GirisiCalistir(modul, giris);
        p.setProgress(++yer);
        p.repaint();
    }
}

}  // namespace reftables
