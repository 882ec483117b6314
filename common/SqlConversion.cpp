// Numbers are read with std::from_chars, never the C library's locale-dependent functions:
// on a Turkish desktop those take ',' as the decimal separator.
#include "common/SqlConversion.h"

#include <charconv>

namespace common {

IntegerText sqlInteger(const QString& text, qint64& out) {
    const QByteArray s = text.trimmed().toLatin1();
    if (s.isEmpty()) return IntegerText::NotANumber;
    const char* begin = s.constData();
    const char* const end = begin + s.size();
    if (*begin == '+') ++begin;
    const auto [stop, ec] = std::from_chars(begin, end, out);
    if (stop != end) return IntegerText::NotANumber;
    if (ec == std::errc::result_out_of_range) return IntegerText::OutOfRange;
    return ec == std::errc() ? IntegerText::Ok : IntegerText::NotANumber;
}

bool sqlBoolean(const QString& text, bool& out) {
    const QString s = text.trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        out = s.size() == 4;
        return true;
    }
    const QByteArray bytes = s.toLatin1();
    if (bytes.isEmpty()) return false;
    const char* begin = bytes.constData();
    if (*begin == '+') ++begin;
    double d = 0;
    const auto [stop, ec] = std::from_chars(begin, bytes.constData() + bytes.size(), d);
    if (ec != std::errc() || stop != bytes.constData() + bytes.size()) return false;
    out = d != 0.0;
    return true;
}

QDateTime sqlDateTime(const QString& text) {
    // clang-format off
    static const char* const formats[] = {
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
        "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
        "yyyyMMdd HH:mm:ss.zzz",   "yyyyMMdd HH:mm:ss",   "yyyyMMdd",
        "dd.MM.yyyy HH:mm:ss",     "d.M.yyyy H:mm:ss",    "dd.MM.yyyy HH:mm", "d.M.yyyy H:mm",
        "dd.MM.yyyy",              "d.M.yyyy",
    };
    // clang-format on
    const QString s = text.trimmed();
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

}  // namespace common
