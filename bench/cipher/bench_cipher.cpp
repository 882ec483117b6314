// Decryption speed of the text cipher against its floor: the same transform as a bare loop
// over a plain array, measured in the same run. Two shapes: delivered lines (about 90
// characters) and long lines. A character counts as one byte of delivered file (code page
// 1254 on disk). Every round checks the decrypted text, so no work can be skipped. CPU time of
// the thread, so that other work on a shared machine counts little; the ratio to the floor is
// taken per round.
#include "cipher/Sifre.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// The floor: the cipher's step written plainly, one line after the other, on raw arrays.
void bareLoop(std::vector<char16_t>& text, const char16_t* key, int keyLength) {
    std::uint32_t s = 0, n = 0;
    auto step = [&](char16_t c) {
        s = (s & 0x1FFFFFFFu) ^ ((s >> 29) & 0x31u);
        int d = int((s / 95) % 95) - int(c - 32);
        if (d < 0) d += 95;
        const std::uint32_t o = std::uint32_t(d) + 32;
        if (++n >= 20857) n = 0;
        s = (o ^ c) + s + s + n;
        return char16_t(o);
    };
    for (int i = 0; i < keyLength; ++i) step(key[i]);
    for (char16_t& c : text)
        if (c >= 32 && c <= 126) c = step(c);
}

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Olcum {
    std::vector<double> floor, single, batch, singleRatio, batchRatio;
};

void report(const char* name, std::vector<double>& v, double mb, std::vector<double>* ratio = nullptr) {
    std::sort(v.begin(), v.end());
    std::printf("  %-28s min %7.1f  median %7.1f  max %7.1f MB/s", name, mb / v.back(), mb / v[v.size() / 2],
                mb / v.front());
    if (ratio) {
        // Floor time over this time: above 1 is faster than the bare loop.
        std::sort(ratio->begin(), ratio->end());
        std::printf("   speed vs floor min %.2f median %.2f max %.2f", ratio->front(), (*ratio)[ratio->size() / 2],
                    ratio->back());
    }
    std::printf("\n");
}

int run(int lineLength, int lines, int rounds) {
    const QString key = QStringLiteral("MELVI");
    QStringList plain, scrambled;
    for (int l = 0; l < lines; ++l) {
        QString p;
        for (int i = 0; i < lineLength; ++i) p += QChar(char16_t(32 + (i * 7 + l * 13) % 95));
        plain << p;
        scrambled << cipher::MetinSifrele(p, key, true);
    }
    std::vector<std::vector<char16_t>> raw;
    for (const QString& s : scrambled) raw.emplace_back(s.utf16(), s.utf16() + s.size());
    const double mb = double(lineLength + 9) * lines / 1e6;

    Olcum o;
    for (int r = 0; r < rounds; ++r) {
        auto copy = raw;
        double t = cpuNow();
        for (auto& line : copy) bareLoop(line, reinterpret_cast<const char16_t*>(key.utf16()), int(key.size()));
        const double floor = cpuNow() - t;
        o.floor.push_back(floor);
        for (int l = 0; l < lines; l += 997)
            if (QString::fromUtf16(copy[l].data() + 9, qsizetype(copy[l].size() - 9)) != plain[l]) return 1;

        t = cpuNow();
        QStringList one;
        one.reserve(lines);
        for (const QString& s : scrambled) one << cipher::MetinSifrele(s, key, false);
        o.single.push_back(cpuNow() - t);
        o.singleRatio.push_back(floor / o.single.back());
        if (one != plain) return 1;

        QStringList many = scrambled;
        t = cpuNow();
        cipher::SatirlariCoz(many, key);
        o.batch.push_back(cpuNow() - t);
        o.batchRatio.push_back(floor / o.batch.back());
        if (many != plain) return 1;
    }
    std::printf("%d lines of %d characters, %d rounds:\n", lines, lineLength + 9, rounds);
    report("floor (bare loop)", o.floor, mb);
    report("MetinSifrele per line", o.single, mb, &o.singleRatio);
    report("SatirlariCoz (side by side)", o.batch, mb, &o.batchRatio);
    return 0;
}

}  // namespace

int main() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average at start: %.2f %.2f %.2f; thread CPU time\n", load[0], load[1], load[2]);
    if (run(90, 400000, 7) != 0 || run(4096, 8000, 7) != 0) {
        std::fprintf(stderr, "cipher bench: decrypted text differs\n");
        return 1;
    }
    return 0;
}
