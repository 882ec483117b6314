// Byte layouts are those of the TDS protocol as SQL Server speaks it. Fields are little-endian
// unless a comment says otherwise; character data travels as UTF-16LE, varchar data in
// the code page of the collation the server announces (1254 for Turkish_CI_AS).
#include "sunucu/Tds.h"

#include "common/Cp1254.h"
#include "embedded/Engine.h"

#include <QDateTime>
#include <cstring>

namespace sunucu::tds {

namespace {

// Turkish_CI_AS: LCID 0x041F with ignore-case, ignore-width and ignore-kana set, accents
// significant, collation version 0, sort id 0 (a Windows collation).
const char kCollation[5] = {'\x1F', '\x04', '\xD0', '\x00', '\x00'};

// The product version the engine answers as (a release that speaks TDS 7.4).
constexpr uint8_t kVersionMajor = embedded::ProductVersion::major;
constexpr uint8_t kVersionMinor = embedded::ProductVersion::minor;
constexpr uint16_t kVersionBuild = embedded::ProductVersion::build;

// Data type bytes of TYPE_INFO.
enum : uint8_t {
    tNull = 0x1F,
    tInt1 = 0x30,
    tBit = 0x32,
    tInt2 = 0x34,
    tInt4 = 0x38,
    tDateTim4 = 0x3A,
    tFlt4 = 0x3B,
    tMoney = 0x3C,
    tDateTime = 0x3D,
    tFlt8 = 0x3E,
    tMoney4 = 0x7A,
    tInt8 = 0x7F,
    tGuid = 0x24,
    tIntN = 0x26,
    tBitN = 0x68,
    tDecimalN = 0x6A,
    tNumericN = 0x6C,
    tFltN = 0x6D,
    tMoneyN = 0x6E,
    tDateTimeN = 0x6F,
    tDateN = 0x28,
    tTimeN = 0x29,
    tDateTime2N = 0x2A,
    tDateTimeOffsetN = 0x2B,
    tBigVarBin = 0xA5,
    tBigVarChar = 0xA7,
    tBigBinary = 0xAD,
    tBigChar = 0xAF,
    tNVarChar = 0xE7,
    tNChar = 0xEF,
    tImage = 0x22,
    tText = 0x23,
    tNText = 0x63,
};

const QDate kDay1900(1900, 1, 1);
const QDate kDay0001(1, 1, 1);

QString decodeUcs2(const QByteArray& bytes) {
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

QByteArray encodeUcs2(const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); }

// A type of parameter the engine has no variable for: the call is refused, the connection kept.
struct UnsupportedParameter {
    QString what;
};

QVariant fromDateTime(qint32 days, quint32 ticks) {
    const QDate date = kDay1900.addDays(days);
    const qint64 ms = (qint64(ticks) * 1000 + 150) / 300;
    return QDateTime(date, QTime(0, 0)).addMSecs(ms);
}

quint64 readLittle(Reader& in, int n) {
    quint64 v = 0;
    const QByteArray b = in.bytes(n);
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[i]);
    return v;
}

QString decimalText(bool positive, unsigned __int128 magnitude, int scale) {
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    while (digits.size() <= scale) digits.prepend(u'0');
    if (scale > 0) digits.insert(digits.size() - scale, u'.');
    return positive ? digits : u'-' + digits;
}

QString guidText(const QByteArray& b) {
    auto hex = [&](int from, int count, bool reversed) {
        QByteArray part = b.mid(from, count);
        if (reversed) std::reverse(part.begin(), part.end());
        return QString::fromLatin1(part.toHex().toUpper());
    };
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex(0, 4, true), hex(4, 2, true), hex(6, 2, true), hex(8, 2, false), hex(10, 6, false));
}

// Values of the fixed-length types (no length in front), in the engine's API form.
QVariant readFixed(Reader& in, uint8_t type) {
    switch (type) {
    case tNull: return {};
    case tInt1: return qlonglong(in.u8());
    case tBit: return in.u8() != 0;
    case tInt2: return qlonglong(int16_t(in.u16()));
    case tInt4: return qlonglong(int32_t(in.u32()));
    case tInt8: return qlonglong(in.u64());
    case tFlt4: {
        const uint32_t raw = in.u32();
        float f;
        std::memcpy(&f, &raw, 4);
        return double(f);
    }
    case tFlt8: {
        const uint64_t raw = in.u64();
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    case tMoney: {
        // Ten-thousandths as an integer, the high half first: exact, never through a double.
        const qint64 high = int32_t(in.u32());
        const qint64 low = in.u32();
        const qint64 scaled = qint64(quint64(high) << 32 | quint64(low));
        return decimalText(scaled >= 0, scaled >= 0 ? quint64(scaled) : 0 - quint64(scaled), 4);
    }
    case tMoney4: {
        const qint64 scaled = int32_t(in.u32());
        return decimalText(scaled >= 0, scaled >= 0 ? quint64(scaled) : 0 - quint64(scaled), 4);
    }
    case tDateTime: {
        const qint32 days = int32_t(in.u32());
        return fromDateTime(days, in.u32());
    }
    case tDateTim4: {
        const int days = in.u16();
        const int minutes = in.u16();
        return QDateTime(kDay1900.addDays(days), QTime(0, 0)).addSecs(minutes * 60);
    }
    }
    throw ProtocolError("tanınmayan sabit uzunluklu veri türü");
}

int fixedSize(uint8_t type) {
    switch (type) {
    case tNull: return 0;
    case tInt1:
    case tBit: return 1;
    case tInt2: return 2;
    case tInt4:
    case tFlt4:
    case tMoney4:
    case tDateTim4: return 4;
    case tInt8:
    case tFlt8:
    case tMoney:
    case tDateTime: return 8;
    }
    return -1;
}

// The engine's type of a fixed-length type byte, or of a nullable one of `length` bytes.
embedded::SqlType typeOfFixed(uint8_t type) {
    using embedded::SqlType;
    switch (type) {
    case tInt1: return SqlType::TinyInt;
    case tBit: return SqlType::Bit;
    case tInt2: return SqlType::SmallInt;
    case tInt8: return SqlType::BigInt;
    case tFlt4: return SqlType::Real;
    case tFlt8: return SqlType::Float;
    case tMoney: return SqlType::Money;
    case tMoney4: return SqlType::SmallMoney;
    case tDateTime: return SqlType::DateTime;
    case tDateTim4: return SqlType::SmallDateTime;
    default: return SqlType::Int;
    }
}

uint8_t fixedOfNullable(uint8_t type, int length) {
    switch (type) {
    case tIntN: return length == 1 ? tInt1 : length == 2 ? tInt2 : length == 4 ? tInt4 : length == 8 ? tInt8 : 0;
    case tBitN: return length == 1 ? tBit : 0;
    case tFltN: return length == 4 ? tFlt4 : length == 8 ? tFlt8 : 0;
    case tMoneyN: return length == 4 ? tMoney4 : length == 8 ? tMoney : 0;
    case tDateTimeN: return length == 4 ? tDateTim4 : length == 8 ? tDateTime : 0;
    }
    return 0;
}

QVariant readCharacters(const QByteArray& bytes, bool unicode) {
    return unicode ? QVariant(decodeUcs2(bytes)) : QVariant(common::fromCp1254(bytes));
}

// Seven fraction digits of a time read in units of 10^-scale s: "hh:mm:ss.fffffff".
QString timeText(quint64 units, int scale) {
    for (int i = scale; i < 7; ++i) units *= 10;
    const quint64 seconds = units / 10000000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600 % 24, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'))
        .arg(units % 10000000, 7, 10, QChar(u'0'));
}

// A parameter's TYPE_INFO (into `info`) and value (TYPE_VARBYTE) in the engine's API form.
// A TYPE_INFO as read: the type byte, what it declares, and the engine's type for it.
struct TypeInfo {
    uint8_t type = 0;
    int max = 0;  // declared length (bytes), 0xFFFF for a (max) type
    embedded::ColumnInfo info;
};

TypeInfo readTypeInfo(Reader& in, uint8_t type) {
    using embedded::SqlType;
    TypeInfo t;
    t.type = type;
    if (fixedSize(type) >= 0) {
        t.info.type = type == tNull ? SqlType::Int : typeOfFixed(type);
        return t;
    }
    switch (type) {
    case tIntN:
    case tBitN:
    case tFltN:
    case tMoneyN:
    case tDateTimeN:
    case tGuid: {
        t.max = in.u8();
        const uint8_t declared = type == tGuid ? 0 : fixedOfNullable(type, t.max);
        if (type != tGuid && declared == 0) throw ProtocolError("parametre uzunluğu türüne uymuyor");
        t.info.type = type == tGuid ? SqlType::UniqueIdentifier : typeOfFixed(declared);
        return t;
    }
    case tDecimalN:
    case tNumericN:
        in.u8();  // declared size
        t.info.type = SqlType::Decimal;
        t.info.precision = in.u8();
        t.info.scale = in.u8();
        if (t.info.precision < 1 || t.info.precision > 38 || t.info.scale > t.info.precision)
            throw ProtocolError("ondalık parametre bozuk");
        return t;
    case tDateN: t.info.type = SqlType::Date; return t;
    case tTimeN:
    case tDateTime2N:
    case tDateTimeOffsetN:
        t.info.scale = in.u8();
        if (t.info.scale > 7) throw ProtocolError("zaman ölçeği bozuk");
        t.info.type = type == tTimeN ? SqlType::Time : SqlType::DateTime2;
        return t;
    case tBigVarBin:
    case tBigBinary:
    case tBigVarChar:
    case tBigChar:
    case tNVarChar:
    case tNChar: {
        t.max = in.u16();
        const bool character = type == tBigVarChar || type == tBigChar || type == tNVarChar || type == tNChar;
        const bool unicode = type == tNVarChar || type == tNChar;
        t.info.type = type == tBigVarBin    ? SqlType::VarBinary
                      : type == tBigBinary  ? SqlType::Binary
                      : type == tBigVarChar ? SqlType::VarChar
                      : type == tBigChar    ? SqlType::Char
                                            : SqlType::NVarChar;
        t.info.size = t.max == 0xFFFF ? -1 : unicode ? t.max / 2 : t.max;
        if (character) in.skip(5);  // collation; the server announced 1254 and clients send in it
        return t;
    }
    case tImage:
    case tText:
    case tNText:
        // No variable is of these types; a value of one is held as the (max) type that took its place.
        t.info.type = type == tImage ? SqlType::VarBinary : type == tText ? SqlType::VarChar : SqlType::NVarChar;
        t.info.size = -1;
        in.u32();  // declared maximum
        if (type != tImage) in.skip(5);
        return t;
    }
    throw ProtocolError(
        QStringLiteral("desteklenmeyen parametre türü 0x%1").arg(type, 2, 16, QChar(u'0')).toStdString());
}

QVariant readValue(Reader& in, const TypeInfo& t) {
    const uint8_t type = t.type;
    if (fixedSize(type) >= 0) return readFixed(in, type);
    switch (type) {
    case tIntN:
    case tBitN:
    case tFltN:
    case tMoneyN:
    case tDateTimeN:
    case tGuid: {
        const int len = in.u8();
        if (len == 0) return {};
        if (len > t.max) throw ProtocolError("parametre uzunluğu bildirilen en büyük uzunluğu aşıyor");
        if (type == tGuid) {
            if (len != 16) throw ProtocolError("GUID parametresi 16 bayt değil");
            return guidText(in.bytes(16));
        }
        const uint8_t fixed = fixedOfNullable(type, len);
        if (fixed == 0) throw ProtocolError("parametre uzunluğu türüne uymuyor");
        return readFixed(in, fixed);
    }
    case tDecimalN:
    case tNumericN: {
        const int len = in.u8();
        if (len == 0) return {};
        if (len > 17) throw ProtocolError("ondalık parametre bozuk");
        const bool positive = in.u8() == 1;
        const QByteArray b = in.bytes(len - 1);
        unsigned __int128 magnitude = 0;
        for (int i = b.size() - 1; i >= 0; --i) magnitude = (magnitude << 8) | uint8_t(b[i]);
        return decimalText(positive, magnitude, t.info.scale);
    }
    case tDateN: {
        const int len = in.u8();
        if (len == 0) return {};
        if (len != 3) throw ProtocolError("tarih parametresi bozuk");
        return kDay0001.addDays(qint64(readLittle(in, 3)));
    }
    case tTimeN:
    case tDateTime2N:
    case tDateTimeOffsetN: {
        const int scale = t.info.scale;
        const int timeBytes = scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
        const int len = in.u8();
        if (len == 0) return {};
        const int expected = timeBytes + (type == tTimeN ? 0 : 3) + (type == tDateTimeOffsetN ? 2 : 0);
        if (len != expected) throw ProtocolError("zaman parametresi bozuk");
        // time and datetime2 keep all their digits as the engine's text; no QTime holds 100 ns.
        const QString time = timeText(readLittle(in, timeBytes), scale);
        if (type == tTimeN) return time;
        const QDate date = kDay0001.addDays(qint64(readLittle(in, 3)));
        if (type == tDateTimeOffsetN) {
            in.u16();
            throw UnsupportedParameter(QStringLiteral("datetimeoffset parametresi"));
        }
        return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time;
    }
    case tBigVarBin:
    case tBigBinary:
    case tBigVarChar:
    case tBigChar:
    case tNVarChar:
    case tNChar: {
        const bool character = type == tBigVarChar || type == tBigChar || type == tNVarChar || type == tNChar;
        const bool unicode = type == tNVarChar || type == tNChar;
        if (t.max == 0xFFFF) {
            // PLP: total length (or unknown), then chunks ending with an empty one.
            const uint64_t total = in.u64();
            if (total == ~uint64_t(0)) return {};
            QByteArray data;
            for (;;) {
                const uint32_t chunk = in.u32();
                if (chunk == 0) break;
                data.append(in.bytes(chunk));
            }
            return character ? readCharacters(data, unicode) : QVariant(data);
        }
        const int len = in.u16();
        if (len == 0xFFFF) return {};
        if (len > t.max) throw ProtocolError("parametre uzunluğu bildirilen en büyük uzunluğu aşıyor");
        const QByteArray data = in.bytes(len);
        return character ? readCharacters(data, unicode) : QVariant(data);
    }
    case tImage:
    case tText:
    case tNText: {
        const uint32_t len = in.u32();
        if (len == 0xFFFFFFFF) return {};
        const QByteArray data = in.bytes(len);
        return type == tImage ? QVariant(data) : readCharacters(data, type == tNText);
    }
    }
    throw ProtocolError(
        QStringLiteral("desteklenmeyen parametre türü 0x%1").arg(type, 2, 16, QChar(u'0')).toStdString());
}

QVariant readTypedValue(Reader& in, uint8_t type, embedded::ColumnInfo& info) {
    const TypeInfo t = readTypeInfo(in, type);
    info = t.info;
    return readValue(in, t);
}

QString procedureById(int id) {
    static const char* const names[] = {nullptr,
                                        "sp_cursor",
                                        "sp_cursoropen",
                                        "sp_cursorprepare",
                                        "sp_cursorexecute",
                                        "sp_cursorprepexec",
                                        "sp_cursorunprepare",
                                        "sp_cursorfetch",
                                        "sp_cursoroption",
                                        "sp_cursorclose",
                                        "sp_executesql",
                                        "sp_prepare",
                                        "sp_execute",
                                        "sp_prepexec",
                                        "sp_prepexecrpc",
                                        "sp_unprepare"};
    if (id <= 0 || id >= int(std::size(names))) return QStringLiteral("#%1").arg(id);
    return QString::fromLatin1(names[id]);
}

}  // namespace

QString serverName() { return QStringLiteral("KAVANDB"); }

// ---- Reader ----------------------------------------------------------------------------

QByteArray Reader::bytes(qint64 n) {
    if (n < 0 || n > remaining()) throw ProtocolError("ileti beklenenden kısa");
    const QByteArray b = data_.mid(pos_, int(n));
    pos_ += int(n);
    return b;
}

uint8_t Reader::u8() { return uint8_t(bytes(1)[0]); }

uint16_t Reader::u16() {
    const QByteArray b = bytes(2);
    return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
}

uint16_t Reader::u16be() {
    const QByteArray b = bytes(2);
    return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1]));
}

uint32_t Reader::u32() {
    const uint32_t low = u16();
    return low | uint32_t(u16()) << 16;
}

uint64_t Reader::u64() {
    const uint64_t low = u32();
    return low | uint64_t(u32()) << 32;
}

QString Reader::ucs2(qint64 characters) { return decodeUcs2(bytes(characters * 2)); }

void Reader::seek(int position) {
    if (position < 0 || position > data_.size()) throw ProtocolError("ileti içinde geçersiz konum");
    pos_ = position;
}

// ---- Requests ----------------------------------------------------------------------------

Prelogin readPrelogin(const QByteArray& payload) {
    Prelogin result;
    Reader in(payload);
    for (int options = 0;; ++options) {
        if (options > 64) throw ProtocolError("PRELOGIN seçenek listesi bitmiyor");
        const uint8_t token = in.u8();
        if (token == 0xFF) break;
        const int offset = in.u16be();
        const int length = in.u16be();
        if (offset + length > payload.size()) throw ProtocolError("PRELOGIN seçeneği iletinin dışında");
        if (length >= 1 && token == 0x01) result.encryption = uint8_t(payload[offset]);
        if (length >= 1 && token == 0x04) result.mars = payload[offset] != 0;
    }
    return result;
}

QByteArray preloginResponse() {
    // Options: VERSION (6 bytes), ENCRYPTION (1: not supported), INSTOPT (1), MARS (1: off).
    const uint8_t tokens[] = {0x00, 0x01, 0x02, 0x04};
    const int lengths[] = {6, 1, 1, 1};
    QByteArray out;
    int offset = 4 * 5 + 1;
    for (int i = 0; i < 4; ++i) {
        out.append(char(tokens[i]));
        out.append(char(offset >> 8)).append(char(offset & 0xFF));
        out.append(char(0)).append(char(lengths[i]));
        offset += lengths[i];
    }
    out.append(char(0xFF));
    out.append(char(kVersionMajor)).append(char(kVersionMinor));
    out.append(char(kVersionBuild >> 8)).append(char(kVersionBuild & 0xFF));
    out.append(char(0)).append(char(0));
    out.append(char(2));  // ENCRYPT_NOT_SUP
    out.append(char(0));
    out.append(char(0));
    return out;
}

Login7 readLogin7(const QByteArray& payload) {
    Reader in(payload);
    const uint32_t length = in.u32();
    if (length > uint32_t(payload.size()) || length < 94) throw ProtocolError("LOGIN7 uzunluğu geçersiz");
    Login7 login;
    login.tdsVersion = in.u32();
    login.packetSize = in.u32();
    in.skip(12);  // client program version, process id, connection id
    in.u8();
    login.integratedSecurity = (in.u8() & 0x80) != 0;
    in.skip(10);  // type flags, option flags 3, time zone, LCID
    auto field = [&](int at) {
        Reader f(payload, at);
        const int offset = f.u16();
        const int characters = f.u16();
        if (characters == 0) return QByteArray();
        if (offset < 94 || qint64(offset) + 2 * characters > qint64(length))
            throw ProtocolError("LOGIN7 alanı iletinin dışında");
        return payload.mid(offset, 2 * characters);
    };
    login.hostName = decodeUcs2(field(36));
    login.userName = decodeUcs2(field(40));
    QByteArray password = field(44);
    for (char& c : password) {
        const uint8_t b = uint8_t(c) ^ 0xA5;
        c = char(uint8_t(b << 4 | b >> 4));
    }
    login.password = decodeUcs2(password);
    password.fill('\0');
    login.appName = decodeUcs2(field(48));
    login.database = decodeUcs2(field(68));
    return login;
}

void skipAllHeaders(Reader& in) {
    const int start = in.position();
    const uint32_t total = in.u32();
    if (total < 4 || total > uint32_t(in.remaining() + 4)) throw ProtocolError("ALL_HEADERS uzunluğu geçersiz");
    in.seek(start + int(total));
}

QList<RpcCall> readRpc(const QByteArray& payload) {
    Reader in(payload);
    skipAllHeaders(in);
    QList<RpcCall> calls;
    while (!in.atEnd()) {
        RpcCall call;
        const uint16_t nameLength = in.u16();
        if (nameLength == 0xFFFF) {
            call.procedure = procedureById(in.u16());
        } else {
            if (nameLength == 0 || nameLength > 1000) throw ProtocolError("RPC yordam adı geçersiz");
            call.written = in.ucs2(nameLength);
            // "sys.sp_executesql", "master..sp_prepare": only the last part names it.
            QString name = call.written.toLower();
            name.remove(u'[').remove(u']');
            const int dot = int(name.lastIndexOf(u'.'));
            call.procedure = dot >= 0 ? name.mid(dot + 1) : name;
        }
        in.u16();  // option flags
        while (!in.atEnd()) {
            const uint8_t next = uint8_t(payload[in.position()]);
            if (next == 0xFF || next == 0x80 || next == 0xFE) {
                in.u8();
                break;
            }
            RpcParameter p;
            p.name = in.bVarchar();
            p.output = (in.u8() & 0x01) != 0;
            const uint8_t type = in.u8();
            try {
                p.value = readTypedValue(in, type, p.type);
            } catch (const UnsupportedParameter& u) {
                // The rest of the value is where its length says; the call fails by name.
                p.refusal = u.what;
            }
            call.parameters.append(p);
            if (call.parameters.size() > 2100) throw ProtocolError("RPC parametre sayısı sınırı aştı");
        }
        calls.append(call);
    }
    if (calls.isEmpty()) throw ProtocolError("RPC isteği boş");
    return calls;
}

BulkRows readBulkLoad(const QByteArray& payload) {
    constexpr uint8_t kColMetadata = 0x81, kRow = 0xD1, kNbcRow = 0xD2;
    Reader in(payload);
    BulkRows bulk;
    QList<TypeInfo> types;
    if (in.atEnd() || in.u8() != kColMetadata) throw ProtocolError("toplu yükleme sütun bilgisiyle başlamıyor");
    const int count = in.u16();
    if (count == 0 || count == 0xFFFF || count > 4096) throw ProtocolError("toplu yükleme sütun sayısı geçersiz");
    for (int c = 0; c < count; ++c) {
        in.u32();  // user type
        in.u16();  // flags
        const uint8_t type = in.u8();
        if (type == tText || type == tNText || type == tImage) {
            bulk.refusal = QStringLiteral("toplu yüklemede text, ntext ya da image sütunu");
            return bulk;
        }
        const TypeInfo t = readTypeInfo(in, type);
        types.append(t);
        bulk.columns.append({in.bVarchar(), t.info});
    }
    try {
        while (!in.atEnd()) {
            const uint8_t token = in.u8();
            if (token == kTokenDone) break;
            if (token != kRow && token != kNbcRow) throw ProtocolError("toplu yüklemede beklenmeyen belirteç");
            QVector<QVariant> row(count);
            QByteArray nulls;
            if (token == kNbcRow) nulls = in.bytes((count + 7) / 8);
            for (int c = 0; c < count; ++c) {
                if (token == kNbcRow && (uint8_t(nulls[c / 8]) >> (c % 8)) & 1) continue;
                row[c] = readValue(in, types[c]);
            }
            bulk.rows.append(row);
        }
    } catch (const UnsupportedParameter& u) {
        bulk.rows.clear();
        bulk.refusal = u.what;
    }
    return bulk;
}

// ---- Writer ------------------------------------------------------------------------------

void Writer::u16(uint16_t v) { out_.append(char(v & 0xFF)).append(char(v >> 8)); }
void Writer::u32(uint32_t v) {
    u16(uint16_t(v & 0xFFFF));
    u16(uint16_t(v >> 16));
}
void Writer::u64(uint64_t v) {
    u32(uint32_t(v & 0xFFFFFFFF));
    u32(uint32_t(v >> 32));
}
void Writer::ucs2(const QString& s) { out_.append(encodeUcs2(s)); }
void Writer::bVarchar(const QString& s) {
    const QString t = s.left(255);
    u8(uint8_t(t.size()));
    ucs2(t);
}
void Writer::usVarchar(const QString& s) {
    const QString t = s.left(65535);
    u16(uint16_t(t.size()));
    ucs2(t);
}

void Writer::envChangeDatabase(const QString& newName, const QString& oldName) {
    u8(0xE3);
    u16(uint16_t(1 + 1 + 2 * newName.left(255).size() + 1 + 2 * oldName.left(255).size()));
    u8(1);
    bVarchar(newName);
    bVarchar(oldName);
}

void Writer::envChangeResetAck() {
    u8(0xE3);
    u16(3);
    u8(18);
    u8(0);  // no new value
    u8(0);  // no old value
}

void Writer::envChangePacketSize(int newSize, int oldSize) {
    const QString n = QString::number(newSize), o = QString::number(oldSize);
    u8(0xE3);
    u16(uint16_t(1 + 1 + 2 * n.size() + 1 + 2 * o.size()));
    u8(4);
    bVarchar(n);
    bVarchar(o);
}

void Writer::envChangeCollation() {
    u8(0xE3);
    u16(1 + 1 + 5 + 1);
    u8(7);
    u8(5);
    out_.append(kCollation, 5);
    u8(0);
}

void Writer::envChangeLanguage(const QString& language) {
    u8(0xE3);
    u16(uint16_t(1 + 1 + 2 * language.size() + 1));
    u8(2);
    bVarchar(language);
    bVarchar(QString());
}

void Writer::message(const embedded::ServerMessage& m, int line) {
    const QString text = m.text.left(4000);
    const QString server = serverName();
    const QString procedure = m.procedure.left(128);
    u8(m.severity > 10 ? 0xAA : 0xAB);
    u16(uint16_t(4 + 1 + 1 + 2 + 2 * text.size() + 1 + 2 * server.size() + 1 + 2 * procedure.size() + 4));
    u32(uint32_t(m.number));
    u8(uint8_t(m.state));
    u8(uint8_t(m.severity));
    usVarchar(text);
    bVarchar(server);
    bVarchar(procedure);
    u32(uint32_t(m.line > 0 ? m.line : line));
}

void Writer::loginAck(uint32_t tdsVersion) {
    const QString name = QStringLiteral("Microsoft SQL Server");
    u8(0xAD);
    u16(uint16_t(1 + 4 + 1 + 2 * name.size() + 4));
    u8(1);  // SQL_TSQL
    // The version goes out most significant byte first here, unlike in LOGIN7.
    u8(uint8_t(tdsVersion >> 24));
    u8(uint8_t(tdsVersion >> 16));
    u8(uint8_t(tdsVersion >> 8));
    u8(uint8_t(tdsVersion));
    bVarchar(name);
    u8(kVersionMajor);
    u8(kVersionMinor);
    u8(uint8_t(kVersionBuild >> 8));
    u8(uint8_t(kVersionBuild & 0xFF));
}

void Writer::done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount) {
    lastDoneAt_ = int(out_.size());
    u8(token);
    u16(status);
    u16(command);
    u64(rowCount);
}

void Writer::markLastDoneFinal() {
    if (lastDoneAt_ >= 0) out_[lastDoneAt_ + 1] = char(uint8_t(out_[lastDoneAt_ + 1]) & ~kDoneMore);
}

void Writer::envChangeTransaction(uint8_t type, uint64_t descriptor) {
    const bool begin = type == 8;
    u8(0xE3);
    u16(1 + 1 + (begin ? 8 : 0) + 1 + (begin ? 0 : 8));
    u8(type);
    u8(begin ? 8 : 0);
    if (begin) u64(descriptor);
    u8(begin ? 0 : 8);
    if (!begin) u64(descriptor);
}

void Writer::returnStatus(int32_t value) {
    u8(0x79);
    u32(uint32_t(value));
}

namespace {

// How one column travels: its type byte and declared length, chosen from the engine's
// column type and, where the engine gives no width, from the widest value.
struct WireColumn {
    uint8_t type = 0;
    int length = 0;
    bool nullable = true;
    int precision = 0, scale = 0;  // DECIMALN; TIMEN and DATETIME2N the scale
    bool asText = false;           // date, time or datetime2 sent as NVARCHAR
    bool plp = false;              // a (max) type: values partly length-prefixed, in chunks
};

// The bytes of a time of `scale` fraction digits.
int timeBytes(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

// A date or time value's day and 100 ns units since midnight; the engine gives date as QDate,
// time and datetime2 as their text, smalldatetime as QDateTime.
void momentOf(const QVariant& v, QDate& day, qint64& ticks) {
    day = QDate(1900, 1, 1);
    ticks = 0;
    if (v.typeId() == QMetaType::QDate) {
        day = v.toDate();
        return;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        day = v.toDateTime().date();
        ticks = qint64(v.toDateTime().time().msecsSinceStartOfDay()) * 10000;
        return;
    }
    const QString s = v.toString();
    qsizetype at = 0;
    if (s.size() >= 10 && s.at(2) != u':') {
        day = QDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
        at = 11;
    }
    if (s.size() < at + 8) return;
    ticks = ((s.mid(at, 2).toLongLong() * 60 + s.mid(at + 3, 2).toLongLong()) * 60 + s.mid(at + 6, 2).toLongLong()) *
            10000000;
    if (s.size() > at + 9) ticks += s.mid(at + 9).leftJustified(7, u'0').left(7).toLongLong();
}

QString dateValueText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// A decimal's API text ("-3.50") as its scaled integer at `scale` (up to 38 digits).
__int128 scaledDecimal(const QString& text, int scale) {
    QString t = text.trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+')) t.remove(0, 1);
    const qsizetype point = t.indexOf(u'.');
    int decimals = point < 0 ? 0 : int(t.size() - point - 1);
    t.remove(u'.');
    __int128 v = 0;
    for (const QChar c : t)
        if (c >= u'0' && c <= u'9') v = v * 10 + (c.unicode() - u'0');
    for (; decimals < scale; ++decimals) v *= 10;
    for (; decimals > scale; --decimals) v /= 10;
    return negative ? -v : v;
}

QByteArray varcharBytes(const QVariant& v) {
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return common::toCp1254(v.toString());
}

WireColumn wireColumn(const embedded::ResultSet& rs, int c, bool dateTypes) {
    const embedded::ColumnInfo& info = rs.columns.at(c);
    WireColumn w;
    bool anyNull = false;
    int widest = 0;
    for (const auto& row : rs.rows) {
        const QVariant& v = row.value(c);
        if (!v.isValid() || v.isNull()) {
            anyNull = true;
            continue;
        }
        if (info.type == embedded::SqlType::NVarChar || info.type == embedded::SqlType::NChar)
            widest = std::max(widest, int(v.toString().size() * 2));
        if (info.type == embedded::SqlType::VarChar || info.type == embedded::SqlType::Char)
            widest = std::max(widest, int(varcharBytes(v).size()));
    }
    w.nullable = info.nullable || anyNull;
    using embedded::SqlType;
    switch (info.type) {
    case SqlType::Int:
        w.type = w.nullable ? tIntN : tInt4;
        w.length = 4;
        break;
    case SqlType::SmallInt:
        w.type = w.nullable ? tIntN : tInt2;
        w.length = 2;
        break;
    case SqlType::Bit:
        w.type = w.nullable ? tBitN : tBit;
        w.length = 1;
        break;
    case SqlType::DateTime:
        w.type = w.nullable ? tDateTimeN : tDateTime;
        w.length = 8;
        break;
    case SqlType::SmallDateTime:
        w.type = w.nullable ? tDateTimeN : tDateTim4;
        w.length = 4;
        break;
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime2:
        w.nullable = true;
        w.scale = info.scale;
        if (!dateTypes) {
            // As SQL Server answers a client older than TDS 7.3: the value's text.
            w.type = tNVarChar;
            w.asText = true;
            w.length = 2 * (info.type == SqlType::Date ? 10 : std::max(info.precision, 8));
            break;
        }
        w.type = info.type == SqlType::Date ? tDateN : info.type == SqlType::Time ? tTimeN : tDateTime2N;
        w.length = info.type == SqlType::Date   ? 3
                   : info.type == SqlType::Time ? timeBytes(w.scale)
                                                : timeBytes(w.scale) + 3;
        break;
    case SqlType::VarChar:
    case SqlType::Char:
        w.length = std::max({info.size, widest, 1});
        w.type = info.type == SqlType::Char && info.size >= 0 ? tBigChar : tBigVarChar;
        w.plp = info.size < 0 || w.length > 8000;
        break;
    case SqlType::NVarChar:
    case SqlType::NChar:
        w.length = std::max({info.size * 2, widest, 2});
        w.type = info.type == SqlType::NChar && info.size >= 0 ? tNChar : tNVarChar;
        w.plp = info.size < 0 || w.length > 8000;
        break;
    case SqlType::NText: w.type = tNText; break;
    case SqlType::Text: w.type = tText; break;
    case SqlType::Image: w.type = tImage; break;
    case SqlType::TinyInt:
        w.type = w.nullable ? tIntN : tInt1;
        w.length = 1;
        break;
    case SqlType::BigInt:
        w.type = w.nullable ? tIntN : tInt8;
        w.length = 8;
        break;
    case SqlType::Float:
        w.type = w.nullable ? tFltN : tFlt8;
        w.length = 8;
        break;
    case SqlType::Real:
        w.type = w.nullable ? tFltN : tFlt4;
        w.length = 4;
        break;
    case SqlType::Money:
        w.type = w.nullable ? tMoneyN : tMoney;
        w.length = 8;
        break;
    case SqlType::SmallMoney:
        w.type = w.nullable ? tMoneyN : tMoney4;
        w.length = 4;
        break;
    case SqlType::Binary:
    case SqlType::VarBinary:
        for (const auto& row : rs.rows) widest = std::max(widest, int(row.value(c).toByteArray().size()));
        w.length = std::max({info.size, widest, 1});
        w.type = info.type == SqlType::Binary && info.size >= 0 ? tBigBinary : tBigVarBin;
        w.plp = info.size < 0 || w.length > 8000;
        break;
    case SqlType::UniqueIdentifier:
        w.type = tGuid;
        w.length = 16;
        break;
    case SqlType::Decimal:
        // DECIMALN's length: the sign byte and the bytes of the largest magnitude.
        w.type = tDecimalN;
        w.precision = std::max(info.precision, 1);
        w.scale = info.scale;
        w.length = w.precision <= 9 ? 5 : w.precision <= 19 ? 9 : w.precision <= 28 ? 13 : 17;
        break;
    }
    if (w.type == tText || w.type == tImage) w.length = 0x7FFFFFFF;
    if (w.type == tNText) w.length = 0x7FFFFFFE;
    if (w.plp) {
        // Every client this front speaks with (TDS 7.2 and later) reads the (max) types.
        if (w.type == tBigChar) w.type = tBigVarChar;
        if (w.type == tNChar) w.type = tNVarChar;
        if (w.type == tBigBinary) w.type = tBigVarBin;
        w.length = 0xFFFF;
    }
    return w;
}

bool isLong(uint8_t type) { return type == tText || type == tNText || type == tImage; }

qint32 dateTimeDays(const QDateTime& dt) { return qint32(kDay1900.daysTo(dt.date())); }

// A column's TYPE_INFO, as COLMETADATA and RETURNVALUE carry it.
void writeTypeInfo(Writer& out, const WireColumn& w) {
    out.u8(w.type);
    switch (w.type) {
    case tIntN:
    case tBitN:
    case tFltN:
    case tMoneyN:
    case tGuid:
    case tDateTimeN: out.u8(uint8_t(w.length)); break;
    case tBigVarBin:
    case tBigBinary: out.u16(uint16_t(w.length)); break;
    case tDecimalN:
        out.u8(uint8_t(w.length));
        out.u8(uint8_t(w.precision));
        out.u8(uint8_t(w.scale));
        break;
    case tTimeN:
    case tDateTime2N: out.u8(uint8_t(w.scale)); break;
    case tBigVarChar:
    case tBigChar:
    case tNVarChar:
    case tNChar:
        out.u16(uint16_t(w.length));
        out.raw(QByteArray(kCollation, 5));
        break;
    case tText:
    case tNText:
    case tImage:
        out.u32(uint32_t(w.length));
        if (w.type != tImage) out.raw(QByteArray(kCollation, 5));
        out.u8(0);  // no table name parts: the value is not reachable through a text pointer
        break;
    default: break;
    }
}

// A value of a column (TYPE_VARBYTE), as ROW and RETURNVALUE carry it.
void writeValue(Writer& out, const WireColumn& w, const QVariant& v) {
    const bool null = !v.isValid() || v.isNull();
    if (w.plp) {
        if (null) {
            out.u32(0xFFFFFFFF);
            out.u32(0xFFFFFFFF);
            return;
        }
        const QByteArray data = w.type == tBigVarBin ? v.toByteArray()
                                : w.type == tNVarChar ? encodeUcs2(v.toString())
                                                      : varcharBytes(v);
        out.u32(uint32_t(data.size()));
        out.u32(uint32_t(quint64(data.size()) >> 32));
        if (!data.isEmpty()) {
            out.u32(uint32_t(data.size()));
            out.raw(data);
        }
        out.u32(0);  // the chunk that ends the value
        return;
    }
    if (isLong(w.type)) {
        if (null) {
            out.u8(0);
            return;
        }
        const QByteArray data = w.type == tImage   ? v.toByteArray()
                                : w.type == tNText ? encodeUcs2(v.toString())
                                                   : varcharBytes(v);
        out.u8(16);
        out.raw(QByteArray(16, '\0'));  // text pointer
        out.raw(QByteArray(8, '\0'));   // timestamp
        out.u32(uint32_t(data.size()));
        out.raw(data);
        return;
    }
    switch (w.type) {
    case tIntN:
    case tBitN:
    case tFltN:
    case tMoneyN:
    case tDecimalN:
    case tGuid:
    case tDateTimeN:
    case tDateN:
    case tTimeN:
    case tDateTime2N:
        if (null) {
            out.u8(0);
            return;
        }
        out.u8(uint8_t(w.length));
        break;
    case tBigVarBin:
    case tBigBinary:
        if (null) {
            out.u16(0xFFFF);
            return;
        }
        break;
    case tBigVarChar:
    case tBigChar:
    case tNVarChar:
    case tNChar:
        if (null) {
            out.u16(0xFFFF);
            return;
        }
        break;
    default: break;
    }
    switch (w.type) {
    case tIntN:
    case tInt8:
    case tInt4:
    case tInt2:
    case tInt1:
        if (w.length == 1)
            out.u8(uint8_t(v.toLongLong()));
        else if (w.length == 2)
            out.u16(uint16_t(int16_t(v.toLongLong())));
        else if (w.length == 8) {
            const quint64 x = quint64(v.toLongLong());
            out.u32(uint32_t(x));
            out.u32(uint32_t(x >> 32));
        } else
            out.u32(uint32_t(int32_t(v.toLongLong())));
        break;
    case tFltN:
    case tFlt8:
    case tFlt4:
        if (w.length == 4) {
            const float f = v.toFloat();
            quint32 bits = 0;
            std::memcpy(&bits, &f, 4);
            out.u32(bits);
        } else {
            const double d = v.toDouble();
            quint64 bits = 0;
            std::memcpy(&bits, &d, 8);
            out.u32(uint32_t(bits));
            out.u32(uint32_t(bits >> 32));
        }
        break;
    case tMoneyN:
    case tMoney:
    case tMoney4: {
        // Money is its value times 10 000: eight bytes as the high half first.
        const qint64 x = qint64(scaledDecimal(v.toString(), 4));
        if (w.length == 4)
            out.u32(uint32_t(int32_t(x)));
        else {
            out.u32(uint32_t(quint64(x) >> 32));
            out.u32(uint32_t(quint64(x)));
        }
        break;
    }
    case tBigVarBin:
    case tBigBinary: {
        const QByteArray data = v.toByteArray();
        out.u16(uint16_t(data.size()));
        out.raw(data);
        break;
    }
    case tGuid: {
        // The first three groups travel little-endian, the rest as written.
        const QByteArray b = QByteArray::fromHex(v.toString().remove(u'-').toLatin1());
        for (int k : {3, 2, 1, 0, 5, 4, 7, 6}) out.u8(k < b.size() ? uint8_t(b.at(k)) : 0);
        out.raw(b.mid(8, 8));
        break;
    }
    case tDecimalN: {
        const __int128 x = scaledDecimal(v.toString(), w.scale);
        out.u8(x < 0 ? 0 : 1);
        unsigned __int128 magnitude =
            x < 0 ? 0 - static_cast<unsigned __int128>(x) : static_cast<unsigned __int128>(x);
        for (int k = 0; k < w.length - 1; ++k) {
            out.u8(uint8_t(magnitude & 0xFF));
            magnitude >>= 8;
        }
        break;
    }
    case tBitN:
    case tBit: out.u8(v.toBool() ? 1 : 0); break;
    case tDateN:
    case tTimeN:
    case tDateTime2N: {
        // The time in units of its scale, then the days since 0001-01-01, little-endian.
        QDate day;
        qint64 ticks = 0;
        momentOf(v, day, ticks);
        if (w.type != tDateN) {
            quint64 units = quint64(ticks);
            for (int k = w.scale; k < 7; ++k) units /= 10;
            for (int k = 0; k < timeBytes(w.scale); ++k) out.u8(uint8_t(units >> (8 * k)));
        }
        if (w.type != tTimeN) {
            const qint64 days = kDay0001.daysTo(day);
            for (int k = 0; k < 3; ++k) out.u8(uint8_t(days >> (8 * k)));
        }
        break;
    }
    case tDateTimeN:
    case tDateTim4:
    case tDateTime: {
        if (w.length == 4) {
            // smalldatetime: days since 1900 and minutes since midnight.
            const QDateTime dt = v.toDateTime();
            out.u16(uint16_t(dateTimeDays(dt)));
            out.u16(uint16_t(dt.time().hour() * 60 + dt.time().minute()));
            break;
        }
        const QDateTime dt = v.toDateTime();
        qint32 days = dateTimeDays(dt);
        qint64 ticks = (qint64(dt.time().msecsSinceStartOfDay()) * 300 + 500) / 1000;
        if (ticks >= qint64(300) * 86400) {
            ticks = 0;
            ++days;
        }
        out.u32(uint32_t(days));
        out.u32(uint32_t(ticks));
        break;
    }
    case tBigVarChar:
    case tBigChar: {
        const QByteArray data = varcharBytes(v);
        out.u16(uint16_t(data.size()));
        out.raw(data);
        break;
    }
    case tNVarChar:
    case tNChar: {
        const QString s = w.asText ? dateValueText(v) : v.toString();
        out.u16(uint16_t(s.size() * 2));
        out.ucs2(s);
        break;
    }
    default: break;
    }
}

}  // namespace

void Writer::resultSet(const embedded::ResultSet& rs, bool dateTypes) {
    QList<WireColumn> wire;
    for (int c = 0; c < rs.columns.size(); ++c) wire.append(wireColumn(rs, c, dateTypes));

    u8(0x81);
    u16(uint16_t(rs.columns.size()));
    for (int c = 0; c < rs.columns.size(); ++c) {
        const WireColumn& w = wire.at(c);
        u32(0);                   // user type
        uint16_t flags = 0x0008;  // updatability unknown
        if (w.nullable) flags |= 0x0001;
        if (rs.columns.at(c).identity) flags |= 0x0010;
        u16(flags);
        writeTypeInfo(*this, w);
        bVarchar(rs.columns.at(c).name);
    }

    for (const auto& row : rs.rows) {
        u8(0xD1);
        for (int c = 0; c < rs.columns.size(); ++c) writeValue(*this, wire.at(c), row.value(c));
    }
}

void Writer::returnValue(uint16_t ordinal, const QString& name, const embedded::ColumnInfo& type,
                         const QVariant& value, bool dateTypes) {
    embedded::ResultSet one;
    one.columns.append(type);
    one.rows.append({value});
    const WireColumn w = wireColumn(one, 0, dateTypes);
    u8(0xAC);
    u16(ordinal);
    bVarchar(name);
    u8(0x01);  // output parameter
    u32(0);    // user type
    u16(0x0001);
    writeTypeInfo(*this, w);
    writeValue(*this, w, value);
}

}  // namespace sunucu::tds
