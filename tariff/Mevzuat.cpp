// Documents into RESMIGAZETE. Qt's encoder does the base64; only the MIME line layout is ours.
// The title reaches the query as a parameter, though every title is a fixed text of the tool.
#include "tariff/Mevzuat.h"

#include "core/Modul.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

namespace tariff {
namespace {

constexpr qsizetype kSatirBoyu = 76;

}  // namespace

QByteArray Base64Yap(QByteArrayView bytes) {
    const QByteArray duz = bytes.toByteArray().toBase64();
    QByteArray sonuc;
    sonuc.reserve(duz.size() + (duz.size() / kSatirBoyu + 1) * 2);
    for (qsizetype i = 0; i < duz.size(); i += kSatirBoyu) {
        const QByteArray satir = duz.mid(i, kSatirBoyu);
        sonuc += satir;
        if (satir.size() == kSatirBoyu) sonuc += "\r\n";
    }
    return sonuc;
}

QByteArray DosyaBase64(const QString& path) { return Base64Yap(common::readBytes(path)); }

void MevzuatYukle(Modul& modul, const QString& Mesaj, const QString& Baslik, const QString& Dosya, int ProgressBarPos,
                  bool SifreCoz) {
    Pencere& p = modul.pencere;
    p.appendLog(Mesaj);
    db::Query& q = modul.IBQuery1;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM RESMIGAZETE WHERE ADI = :ADI"));
    q.setParameter(QStringLiteral(":ADI"), Baslik);
    q.open();
    if (q.recordCount() == 0) {
        q.append();
        q.setString(QStringLiteral("ADI"), Baslik);
    } else {
        q.edit();
    }
    const QString yol = modul.tablolarDosyasi(Dosya);
    // Only the exact lower-case extension makes a PDF; ".PDF" is stored as text.
    const qsizetype nokta = Dosya.lastIndexOf(u'.');
    if (nokta >= 0 && Dosya.mid(nokta) == QLatin1String(".pdf")) {
        q.setString(QStringLiteral("GAZETE"), QString::fromLatin1(DosyaBase64(yol)));
    } else {
        QStringList satirlar = common::readLines(yol);
        if (SifreCoz) cipher::SatirlariCoz(satirlar, modul.anahtarlar.mevzuat);
        QString metin;
        for (const QString& s : satirlar) metin += s + QStringLiteral("\r\n");
        q.setString(QStringLiteral("GAZETE"), metin);
    }
    q.post();
    p.setProgress(ProgressBarPos);
    p.repaint();
}

}  // namespace tariff
