// Each hook names the command it runs.
#include "komutlar/Kancalar.h"

#include "core/Modul.h"
#include "reftables/Komutlar.h"
#include "tariff/Guncelle.h"
#include "texts/Tamamlayici.h"
#include "texts/Yazilar.h"

namespace komutlar {

void kancalariKur(Modul& modul) {
    Kancalar& k = modul.kancalar;
    k.TopluAktar = reftables::TopluAktar;
    k.TumTablolariGuncelle = reftables::TumTablolariGuncelle;
    k.DegisenTablolariGuncelle = reftables::DegisenTablolariGuncelle;
    k.TamamlayiciBilgiYukle = texts::TamamlayiciBilgiYukle;
    k.SerbestYaziYukle = texts::SerbestYazilariYenile;
    k.GTIP2002Guncelle = tariff::GTIP2002Guncelle;
}

}  // namespace komutlar
