// The system's keyed text cipher: printable ASCII (32..126) only, its own inverse, a random
// 9-digit prefix in front of every encrypted text. Output must be character-identical in
// every build, since files scrambled by one build are read by all others.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace cipher {

// Non-negative remainder of v modulo 95.
int Mod95(int v);
// A new 9-digit prefix: a uniform draw from 0..999 999 998 padded with "0" on the right.
QString RastgeleOnEk();
// The keyed transform; transforming its result again with the same key gives the text back.
QString MetinDonustur(const QString& text, const QString& key);
// encrypt: prefix + text, transformed. decrypt: transformed, first 9 characters dropped.
QString MetinSifrele(const QString& text, const QString& key, bool encrypt);
// MetinDonustur on every text in place; the same results, several texts at a time.
void MetinleriDonustur(QStringList& texts, const QString& key);
// MetinSifrele(line, key, false) on every line in place, several lines at a time.
void SatirlariCoz(QStringList& lines, const QString& key);

// Decrypts a text that must have been encrypted with this key: every encrypted text starts
// with 9 digits, so a text whose first nine decrypted characters are not all digits (another
// key, a plain text, random bytes) gives nullopt instead of meaningless text.
std::optional<QString> OnEkliCoz(const QString& text, const QString& key);

}  // namespace cipher
