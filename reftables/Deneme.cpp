// The dry run. Every write of the update commands goes through the target connection, so one
// transaction held open on it (close() leaves it, see db::Connection::setTransactionHeld) takes
// in the schema steps, the column changes and each file's own transaction, which then only
// joins it.
#include "reftables/Deneme.h"

#include "core/Modul.h"
#include "provisioning/Veritabani.h"
#include "reftables/Aktarim.h"

namespace reftables {
namespace {

const QString kOnEk = QStringLiteral("DENEME: ");

// Rolls the held transaction back whatever ends the run, and closes the session.
class GeriAlinacakIslem {
public:
    explicit GeriAlinacakIslem(db::Connection& baglanti) : baglanti_(baglanti) {
        baglanti_.open();
        baglanti_.beginTransaction();
        baglanti_.setTransactionHeld(true);
    }
    ~GeriAlinacakIslem() {
        baglanti_.setTransactionHeld(false);
        try {
            if (baglanti_.inTransaction()) baglanti_.rollback();
        } catch (...) {
            // Closing the session below rolls back as well.
        }
        baglanti_.close();
    }
    GeriAlinacakIslem(const GeriAlinacakIslem&) = delete;
    GeriAlinacakIslem& operator=(const GeriAlinacakIslem&) = delete;

private:
    db::Connection& baglanti_;
};

void anahtarSatiri(Pencere& p, const QString& tur, const QStringList& anahtarlar, qint64 toplam) {
    if (anahtarlar.isEmpty()) return;
    const QString ilk = toplam > anahtarlar.size() ? QStringLiteral(" (ilk %1)").arg(anahtarlar.size()) : QString();
    p.appendLog(kOnEk + QStringLiteral("  ") + tur + ilk + QStringLiteral(": ") +
                anahtarlar.join(QStringLiteral(", ")));
}

void raporla(Pencere& p, const QList<AktarimOzeti>& ozetler) {
    for (const AktarimOzeti& o : ozetler) {
        const QString ad = QStringLiteral("%1 (%2): ").arg(o.tablo, o.dosya);
        if (o.dosyaBos) {
            p.appendLog(kOnEk + ad + QStringLiteral("dosya boş, tablo değişmeyecek."));
            continue;
        }
        p.appendLog(kOnEk + ad +
                    QStringLiteral("%1 satır okundu; %2 satır eklenecek, %3 satır güncellenecek, %4 satır yeni "
                                   "iptal edilecek.")
                        .arg(o.okunan)
                        .arg(o.eklenen)
                        .arg(o.guncellenen)
                        .arg(o.yeniIptal));
        anahtarSatiri(p, QStringLiteral("eklenecek"), o.eklenenler, o.eklenen);
        anahtarSatiri(p, QStringLiteral("güncellenecek"), o.guncellenenler, o.guncellenen);
        anahtarSatiri(p, QStringLiteral("yeni iptal edilecek"), o.iptaller, o.yeniIptal);
    }
    p.appendLog(kOnEk + QStringLiteral("Veritabanına hiçbir şey yazılmadı; yapılanların tümü geri alındı."));
}

}  // namespace

void DenemeCalistir(Modul& modul, const std::function<void()>& komut) {
    modul.gunluk().dosyaNotu(
        QStringLiteral("Deneme çalışması: bütün değişiklikler tek bir işlemde yapılıp sonunda "
                       "geri alınır; veritabanına hiçbir şey yazılmaz"));
    // Without the database there is nothing to write into: the command says so as in a real run.
    if (!provisioning::DbExists(modul, modul.ActiveDatabaseName)) {
        komut();
        return;
    }
    QList<AktarimOzeti> ozetler;
    try {
        const GeriAlinacakIslem islem(modul.KavanDB);
        const DenemeGozlemcisi gozlemci([&](const AktarimOzeti& o) { ozetler.append(o); });
        komut();
    } catch (...) {
        raporla(modul.pencere, ozetler);
        throw;
    }
    raporla(modul.pencere, ozetler);
}

}  // namespace reftables
