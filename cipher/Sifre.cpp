// The keyed text cipher. State is local to each call; only the prefix generator is shared.
#include "cipher/Sifre.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace cipher {
namespace {

constexpr std::uint32_t kStepWrap = 20857;

// One step on a printable code c (32..126); returns the output code and advances s and n.
// The output depends on c only through (c - 32), and the state moves by (o XOR c), which is
// symmetric in o and c: that is why the transform undoes itself.
inline char16_t step(std::uint32_t& s, std::uint32_t& n, char16_t c) {
    s = (s & 0x1FFFFFFFu) ^ ((s >> 29) & 0x31u);
    // Mod95(q - (c - 32)) with q = s / 95. (s / 95) mod 95 = (s mod 9025) / 95, and the
    // remainder by the multiply-high method keeps the serial chain short; both terms of the
    // difference are below 95, so one correction brings it back into range.
    constexpr std::uint64_t kM9025 = UINT64_C(0xFFFFFFFFFFFFFFFF) / 9025 + 1;
    const std::uint32_t u = std::uint32_t((static_cast<unsigned __int128>(kM9025 * s) * 9025) >> 64);
    int d = int((u * 5519u) >> 19) - int(c - 32);  // exact u / 95 for u < 9025
    d += (d >> 31) & 95;
    const std::uint32_t o = std::uint32_t(d) + 32;
    if (++n >= kStepWrap) n = 0;
    s = (o ^ c) + s + s + n;
    return static_cast<char16_t>(o);
}

inline bool printable(char16_t c) { return c >= 32 && c <= 126; }

struct Durum {
    std::uint32_t s = 0;
    std::uint32_t n = 0;
};

Durum anahtarDurumu(const QString& key) {
    Durum d;
    for (const QChar k : key)
        if (printable(k.unicode())) step(d.s, d.n, k.unicode());
    return d;
}

void donustur(Durum d, QChar* p, qsizetype len) {
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = p[i].unicode();
        if (printable(c)) p[i] = QChar(step(d.s, d.n, c));
    }
}

}  // namespace

int Mod95(int v) {
    const int r = v % 95;
    return r < 0 ? r + 95 : r;
}

QString RastgeleOnEk() {
    const quint32 r = QRandomGenerator::global()->bounded(999999999u);
    QString prefix = QString::number(r);
    // Padding goes on the right: a short draw is followed by zeros, never preceded by them.
    while (prefix.size() < 9) prefix += u'0';
    return prefix;
}

QString MetinDonustur(const QString& text, const QString& key) {
    QString out = text;
    donustur(anahtarDurumu(key), out.data(), out.size());  // detaches once: the only allocation
    return out;
}

void MetinleriDonustur(QStringList& texts, const QString& key) {
    const Durum baslangic = anahtarDurumu(key);
    // Each step waits on the previous one of its own text, so four texts side by side keep
    // the core busy where one chain alone leaves it idle.
    constexpr int kSerit = 4;
    qsizetype i = 0;
    for (; i + kSerit <= texts.size(); i += kSerit) {
        Durum d[kSerit];
        QChar* p[kSerit];
        qsizetype len[kSerit];
        qsizetype ortak = std::numeric_limits<qsizetype>::max();
        for (int k = 0; k < kSerit; ++k) {
            d[k] = baslangic;
            p[k] = texts[i + k].data();
            len[k] = texts[i + k].size();
            ortak = std::min(ortak, len[k]);
        }
        for (qsizetype j = 0; j < ortak; ++j) {
            for (int k = 0; k < kSerit; ++k) {
                const char16_t c = p[k][j].unicode();
                if (printable(c)) p[k][j] = QChar(step(d[k].s, d[k].n, c));
            }
        }
        for (int k = 0; k < kSerit; ++k) donustur(d[k], p[k] + ortak, len[k] - ortak);
    }
    for (; i < texts.size(); ++i) donustur(baslangic, texts[i].data(), texts[i].size());
}

QString MetinSifrele(const QString& text, const QString& key, bool encrypt) {
    if (encrypt) return MetinDonustur(RastgeleOnEk() + text, key);
    const QString u = MetinDonustur(text, key);
    return u.size() <= 9 ? QString() : u.mid(9);
}

void SatirlariCoz(QStringList& lines, const QString& key) {
    MetinleriDonustur(lines, key);
    for (QString& line : lines) line = line.size() <= 9 ? QString() : line.mid(9);
}

std::optional<QString> OnEkliCoz(const QString& text, const QString& key) {
    const QString u = MetinDonustur(text, key);
    if (u.size() < 9) return std::nullopt;
    for (qsizetype i = 0; i < 9; ++i)
        if (u[i] < u'0' || u[i] > u'9') return std::nullopt;
    return u.mid(9);
}

}  // namespace cipher
