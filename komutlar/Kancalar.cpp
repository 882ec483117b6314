// Each hook names the command it runs. The tariff update is not part of this build yet: its
// hook stays unset, and every caller then logs that it is not supported.
#include "komutlar/Kancalar.h"

#include "core/Modul.h"
#include "reftables/Komutlar.h"
#include "texts/Tamamlayici.h"
#include "texts/Yazilar.h"

namespace komutlar {

void kancalariKur(Modul& modul) {
    Kancalar& k = modul.kancalar;
    k.TopluAktar = reftables::TopluAktar;
    k.TumTablolariGuncelle = reftables::TumTablolariGuncelle;
    k.DegisenTablolariGuncelle = reftables::DegisenTablolariGuncelle;
    k.TamamlayiciBilgiYukle = texts::TamamlayiciBilgiYukle;
    k.SerbestYaziYukle = texts::SerbestYaziYukle;
    // k.GTIP2002Guncelle: set here once the tariff folder is built.
}

}  // namespace komutlar
