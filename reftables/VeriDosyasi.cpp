// The 9-digit prefix is the only thing every scrambled line shares; checking it is how a file
// scrambled with another key, or never scrambled, is told from a good one.
#include "reftables/VeriDosyasi.h"

#include "cipher/Sifre.h"
#include "common/SatirAkisi.h"
#include "common/TextFile.h"
#include "reftables/Metin.h"

namespace reftables {

namespace {

[[noreturn]] void sifreliDegil(const QString& dosyaAdi, int satirNo) {
    throw common::FileError(
        QStringLiteral("%1 dosyasının %2. satırı bu aracın veri anahtarıyla şifrelenmiş bir satır değil "
                       "(çözülen ilk dokuz karakteri rakam değil). Dosya başka bir anahtarla şifrelenmiş "
                       "ya da hiç şifrelenmemiş olabilir; tabloya dokunulmadı.")
            .arg(dosyaAdi)
            .arg(satirNo),
        dosyaAdi);
}

bool onEkRakam(const QString& cozulmus) {
    if (cozulmus.size() < 9) return false;
    for (qsizetype i = 0; i < 9; ++i)
        if (cozulmus[i] < u'0' || cozulmus[i] > u'9') return false;
    return true;
}

}  // namespace

QString VeriSatiriniCoz(const QString& satir, const QString& key, const QString& dosyaAdi, int satirNo) {
    if (kirp(satir).isEmpty()) return {};
    if (auto duz = cipher::OnEkliCoz(satir, key)) return *duz;
    sifreliDegil(dosyaAdi, satirNo);
}

QStringList VeriSatirlariniCoz(const QStringList& satirlar, const QString& key, const QString& dosyaAdi) {
    QStringList duz;
    duz.reserve(satirlar.size());
    for (qsizetype i = 0; i < satirlar.size(); ++i) duz.append(VeriSatiriniCoz(satirlar[i], key, dosyaAdi, int(i + 1)));
    return duz;
}

bool VeriDosyasiniDenetle(const QString& yol, const QString& key, const QString& dosyaAdi) {
    common::SatirAkisi akis(yol);
    QString satir;
    bool dolu = false;
    while (akis.next(satir)) {
        dolu = true;
        // The transform runs forwards only, so the first nine characters decrypt alone.
        if (!kirp(satir).isEmpty() && !onEkRakam(cipher::MetinDonustur(satir.left(9), key)))
            sifreliDegil(dosyaAdi, akis.lineNumber());
    }
    return dolu;
}

void VeriSatirlariniCoz(QStringList& satirlar, const QList<int>& numaralar, const QString& key,
                        const QString& dosyaAdi) {
    for (QString& satir : satirlar)
        if (kirp(satir).isEmpty()) satir.clear();
    cipher::MetinleriDonustur(satirlar, key);
    for (qsizetype i = 0; i < satirlar.size(); ++i) {
        if (satirlar[i].isEmpty()) continue;
        if (!onEkRakam(satirlar[i])) sifreliDegil(dosyaAdi, numaralar[i]);
        satirlar[i].remove(0, 9);
    }
}

}  // namespace reftables
