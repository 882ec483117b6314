// Decryption speed of the text cipher on long lines (characters of 2 bytes counted as one
// byte of delivered file, as the files are code page 1254 on disk).
#include "cipher/Sifre.h"

#include <QElapsedTimer>
#include <cstdio>

int main() {
    const int lineLength = 4096;
    const int lines = 20000;  // about 80 MB of text per round
    QString plain;
    for (int i = 0; i < lineLength; ++i) plain += QChar(char16_t(32 + (i * 7) % 95));
    const QString scrambled = cipher::MetinSifrele(plain, QStringLiteral("MELVI"), true);

    double best = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        qsizetype check = 0;
        for (int i = 0; i < lines; ++i)
            check += cipher::MetinSifrele(scrambled, QStringLiteral("MELVI"), false).size();
        const double seconds = t.nsecsElapsed() / 1e9;
        const double mb = double(scrambled.size()) * lines / 1e6;
        if (mb / seconds > best) best = mb / seconds;
        if (check != qsizetype(lineLength) * lines) return 1;
    }
    std::printf("cipher decrypt: %.1f MB/s (best of 5 rounds, %d lines of %d characters)\n", best, lines,
                lineLength + 9);
    return 0;
}
