// The encryption tool's command: folders, the name check and the log line.
#include "reftables/Sifreleme.h"

#include "core/Modul.h"
#include "cipher/VeriDosyasi.h"
#include "common/Paths.h"
#include "common/TextFile.h"

namespace reftables {

void DosyaSifrele(Modul& modul, const QString& DosyaAdi) {
    // The name is joined to three folders; with a folder part it could read or write anywhere.
    if (!cipher::yalinDosyaAdi(DosyaAdi))
        throw common::FileError(QStringLiteral("Geçersiz dosya adı: \"%1\". Yalnızca Tablolar/Acik "
                                               "klasöründeki bir dosyanın adı verilebilir (klasör "
                                               "adı, \"..\", \"/\", \"\\\" ya da \":\" olmadan).")
                                    .arg(DosyaAdi),
                                DosyaAdi);
    const QString kaynak = common::findFileIgnoringCase(modul.yol(QStringLiteral("Tablolar/Acik")), DosyaAdi);
    const QString veriKlasoru = modul.tablolarDosyasi(DosyaAdi);
    const QString istemciKopyasi =
        common::findFileIgnoringCase(modul.yol(QStringLiteral("Velkora.exe/Tablolar")), DosyaAdi);
    cipher::veriDosyasiSifrele(kaynak, {veriKlasoru, istemciKopyasi}, modul.anahtarlar.veri);
    modul.pencere.appendLog(DosyaAdi + QStringLiteral(" çevrimi tamamlandı"));
}

void VeriDosyalariniSifrele(Modul& modul) {
    modul.pencere.clearLog();
    DosyaSifrele(modul, QStringLiteral("BelgeKodlari.txt"));
    DosyaSifrele(modul, QStringLiteral("Gumrukler.txt"));
}

}  // namespace reftables
