// The bank file normaliser. The window kept its working lists in two memos (the log and a
// hidden one); here they are plain lists and only the result reaches the log.
#include "reftables/Banka.h"

#include "core/Modul.h"
#include "common/Cp1254.h"
#include "common/Paths.h"
#include "common/TextFile.h"
#include "common/Turkce.h"
#include "reftables/Metin.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace reftables {

namespace {

constexpr int kKodBoyu = 12;

QString alan(const QString& ad) { return TurkceBuyukHarf(ad.left(kBankaAlanBoyu).leftJustified(kBankaAlanBoyu, u' ')); }

}  // namespace

QChar HarfBuyut(QChar c) { return common::turkceBuyukHarf(QString(c)).front(); }

QString TurkceBuyukHarf(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = HarfBuyut(c);
    return out;
}

QString bankaSatiri(const QString& satir) {
    const qsizetype tire = satir.indexOf(u'-') + 1;  // column of the first "-", 0 when none
    const QString banka = tire > kKodBoyu + 1 ? kirp(satir.mid(kKodBoyu, tire - 1 - kKodBoyu)) : QString();
    const QString sube = kirp(satir.mid(tire));
    // A line shorter than the code is padded too, so that the names stay in their columns.
    return satir.left(kKodBoyu).leftJustified(kKodBoyu, u' ') + alan(banka) + alan(sube);
}

QStringList bankaListesi(const QStringList& satirlar) {
    struct Sira {
        QByteArray kod;
        QString satir;
    };
    std::vector<Sira> liste;
    liste.reserve(satirlar.size());
    for (const QString& s : satirlar) {
        QString cikti = bankaSatiri(s);
        liste.push_back({common::toCp1254(cikti.left(kKodBoyu)), std::move(cikti)});
    }
    // Bytes compare unsigned, so Turkish letters sort by their code page 1254 codes.
    std::stable_sort(liste.begin(), liste.end(), [](const Sira& a, const Sira& b) { return a.kod < b.kod; });
    QStringList sirali;
    sirali.reserve(qsizetype(liste.size()));
    for (Sira& s : liste) sirali.append(std::move(s.satir));
    return sirali;
}

void BankaDosyasiDuzenle(Modul& modul) {
    Pencere& p = modul.pencere;
    p.clearLog();
    const QString klasor = QDir::currentPath();
    const QStringList sirali =
        bankaListesi(common::readLines(common::findFileIgnoringCase(klasor, QStringLiteral("Bankalar.txt"))));
    for (const QString& satir : sirali) p.appendLog(satir);
    common::writeLines(common::findFileIgnoringCase(klasor, QStringLiteral("Bankalar2.txt")), sirali);
}

}  // namespace reftables
