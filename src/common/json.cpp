#include "common/json.h"

#include "common/number.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace velmora {

namespace {

// Dictionaries up to this size are searched linearly; a hash index costs
// more than it saves below it.
constexpr qsizetype linearSearchLimit = 8;

const Value& unsetValue() {
    static const Value unset;
    return unset;
}

size_t keyHash(QStringView key) {
    return qHash(key, 0);
}

// Keeps a dictionary's built index (open addressing, linear probing) in step
// before the key at position i is removed, so that removing keys one by one
// from a large dictionary does not rehash all of them each time.
void removeFromIndex(std::vector<qsizetype>& index, const std::vector<QString>& keys, qsizetype i) {
    const size_t mask = index.size() - 1;
    size_t hole = keyHash(keys[size_t(i)]) & mask;
    while (index[hole] != i)
        hole = (hole + 1) & mask;
    // Later keys of the same probe run move back into the hole when their
    // own slot lies at or before it, so every key stays reachable.
    for (size_t next = (hole + 1) & mask; index[next] >= 0; next = (next + 1) & mask) {
        const size_t home = keyHash(keys[size_t(index[next])]) & mask;
        const bool homeAfterHole = hole < next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (homeAfterHole) continue;
        index[hole] = index[next];
        hole = next;
    }
    index[hole] = -1;
    for (qsizetype& position : index) {
        if (position > i) --position;
    }
}

// Writes d into buffer in the given format; returns the length.
qsizetype formatInto(double d, char* buffer, qsizetype size, std::chars_format format, int precision) {
    const auto result = precision < 0 ? std::to_chars(buffer, buffer + size, d, format)
                                      : std::to_chars(buffer, buffer + size, d, format, precision);
    return result.ptr - buffer;
}

// True when the reader would take the text for a 32-bit integer, which it
// cannot hold: a whole number written without point or exponent.
bool readsAsIntegerOutOfRange(const char* text, qsizetype n) {
    if (std::find_if(text, text + n, [](char c) { return c == '.' || c == 'e'; }) != text + n) return false;
    long long number = 0;
    const auto [end, error] = std::from_chars(text, text + n, number);
    return error != std::errc() || end != text + n || number > std::numeric_limits<int>::max() ||
           number < std::numeric_limits<int>::min();
}

bool overflowsOnReading(const char* text, qsizetype n) {
    double back = 0;
    return std::from_chars(text, text + n, back).ec == std::errc::result_out_of_range;
}

// Shortest decimal form with at most 15 significant digits, "." as separator,
// always read back by the reader as the same kind of number: a whole number
// beyond the 32-bit range gets an exponent ("1e+11"), so that it is not taken
// for an integer, and a value that 15 digits would round past the largest
// double (DBL_MAX) is written with the digits it needs. Infinities and NaN
// have no JSON form and are written as null; negative zero is written as 0.
qsizetype formatDouble(double d, char* buffer, qsizetype size) {
    if (!std::isfinite(d)) {
        std::memcpy(buffer, "null", 4);
        return 4;
    }
    // "-0" would read back as the integer 0 and be written "0" the next time.
    if (d == 0) d = 0;
    qsizetype n = formatInto(d, buffer, size, std::chars_format::general, 15);
    if (readsAsIntegerOutOfRange(buffer, n)) {
        n = formatInto(d, buffer, size, std::chars_format::scientific, 14);
        // Trailing zeros of the mantissa say nothing: "1.00000000000000e+11" is "1e+11".
        char* exponent = std::find(buffer, buffer + n, 'e');
        char* digitsEnd = exponent;
        while (digitsEnd[-1] == '0')
            --digitsEnd;
        if (digitsEnd[-1] == '.') --digitsEnd;
        n = std::copy(exponent, buffer + n, digitsEnd) - buffer;
    }
    if (overflowsOnReading(buffer, n)) n = formatInto(d, buffer, size, std::chars_format::general, -1);
    return n;
}

// A double as a value's text: the 15-digit form without the adjustments
// that only the JSON reader needs.
QString doubleText(double d) {
    if (!std::isfinite(d)) return QStringLiteral("null");
    char buffer[40];
    return QString::fromLatin1(buffer, formatInto(d, buffer, sizeof buffer, std::chars_format::general, 15));
}

} // namespace

// ---------------------------------------------------------------------------
// Dict

Dict::Dict() = default;
Dict::Dict(const Dict&) = default;
Dict::Dict(Dict&&) noexcept = default;
Dict& Dict::operator=(const Dict&) = default;
Dict& Dict::operator=(Dict&&) noexcept = default;
Dict::~Dict() = default;

Dict::Dict(std::initializer_list<std::pair<QString, Value>> pairs) {
    for (const auto& [key, value] : pairs)
        set(key, value);
}

qsizetype Dict::indexOf(QStringView key) const {
    const qsizetype n = count();
    if (n <= linearSearchLimit) {
        for (qsizetype i = 0; i < n; ++i) {
            if (keys_[size_t(i)] == key) return i;
        }
        return -1;
    }
    if (hashIndex_.empty()) rebuildIndex();
    const size_t mask = hashIndex_.size() - 1;
    for (size_t slot = keyHash(key) & mask;; slot = (slot + 1) & mask) {
        const qsizetype i = hashIndex_[slot];
        if (i < 0) return -1;
        if (keys_[size_t(i)] == key) return i;
    }
}

void Dict::rebuildIndex() const {
    size_t size = 16;
    while (size < keys_.size() * 2)
        size *= 2;
    hashIndex_.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t i = 0; i < keys_.size(); ++i) {
        size_t slot = keyHash(keys_[i]) & mask;
        while (hashIndex_[slot] >= 0)
            slot = (slot + 1) & mask;
        hashIndex_[slot] = qsizetype(i);
    }
}

// Keeps a built index in step after a key was appended.
void Dict::indexAppended() const {
    if (hashIndex_.empty()) return;
    if (keys_.size() * 2 > hashIndex_.size()) {
        rebuildIndex();
        return;
    }
    const size_t mask = hashIndex_.size() - 1;
    size_t slot = keyHash(keys_.back()) & mask;
    while (hashIndex_[slot] >= 0)
        slot = (slot + 1) & mask;
    hashIndex_[slot] = qsizetype(keys_.size() - 1);
}

bool Dict::contains(const QString& key) const {
    return indexOf(key) >= 0;
}

const Value& Dict::value(const QString& key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? unsetValue() : values_[size_t(i)];
}

QString Dict::text(const QString& key) const {
    return value(key).toText();
}

void Dict::set(const QString& key, Value value) {
    const qsizetype i = indexOf(key);
    if (i >= 0) {
        values_[size_t(i)] = std::move(value);
        return;
    }
    keys_.push_back(key);
    values_.push_back(std::move(value));
    indexAppended();
}

bool Dict::insert(QString key, Value value) {
    if (indexOf(key) >= 0) return false;
    keys_.push_back(std::move(key));
    values_.push_back(std::move(value));
    indexAppended();
    return true;
}

Value& Dict::slot(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i >= 0) return values_[size_t(i)];
    keys_.push_back(key);
    values_.emplace_back();
    indexAppended();
    return values_.back();
}

void Dict::remove(const QString& key) {
    const qsizetype i = indexOf(key);
    if (i < 0) return;
    if (!hashIndex_.empty()) removeFromIndex(hashIndex_, keys_, i);
    keys_.erase(keys_.begin() + i);
    values_.erase(values_.begin() + i);
}


void Dict::clear() {
    keys_.clear();
    values_.clear();
    hashIndex_.clear();
}

const Value& Dict::valueAt(qsizetype i) const {
    return values_[size_t(i)];
}

Value& Dict::valueAt(qsizetype i) {
    return values_[size_t(i)];
}

bool Dict::operator==(const Dict& other) const {
    return keys_ == other.keys_ && values_ == other.values_;
}

// ---------------------------------------------------------------------------
// List

List::List() = default;
List::List(std::initializer_list<Value> items) : items_(items) {}
List::List(const List&) = default;
List::List(List&&) noexcept = default;
List& List::operator=(const List&) = default;
List& List::operator=(List&&) noexcept = default;
List::~List() = default;

const Value& List::at(qsizetype n) const {
    if (n < 1 || n > count()) return unsetValue();
    return items_[size_t(n - 1)];
}

Value& List::at(qsizetype n) {
    n = std::max<qsizetype>(n, 1);
    if (n > count()) items_.resize(size_t(n));
    return items_[size_t(n - 1)];
}

void List::append(Value value) {
    items_.push_back(std::move(value));
}

void List::removeAt(qsizetype n) {
    if (n >= 1 && n <= count()) items_.erase(items_.begin() + (n - 1));
}

bool List::operator==(const List& other) const {
    return items_ == other.items_;
}

// ---------------------------------------------------------------------------
// Value

bool Value::toBool() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(data_);
    case Type::Int:
    case Type::Double:
        return toNumber() != 0;
    case Type::Text: {
        const QString& text = std::get<QString>(data_);
        if (text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0) return true;
        if (text.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0) return false;
        return readNumber(text) != 0;
    }
    default:
        return false;
    }
}

double Value::toNumber() const {
    switch (type()) {
    case Type::Int:
        return std::get<int>(data_);
    case Type::Double:
        return std::get<double>(data_);
    case Type::Bool:
        return std::get<bool>(data_) ? 1 : 0;
    case Type::Text:
        return readNumber(std::get<QString>(data_));
    default:
        return 0;
    }
}

int Value::toInt() const {
    if (isInt()) return std::get<int>(data_);
    const double number = toNumber();
    if (std::isnan(number)) return 0;
    // nearbyint follows the default rounding mode: halves go to the even neighbour.
    const double rounded = std::nearbyint(number);
    if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(rounded);
}

Value jsonNumber(double number) {
    // The range is checked before the cast: casting a double out of an int's
    // range is undefined.
    if (number >= double(std::numeric_limits<int>::min()) && number <= double(std::numeric_limits<int>::max()) &&
        number == std::floor(number))
        return Value(int(number));
    return Value(number);
}

QString Value::toText() const {
    switch (type()) {
    case Type::Text:
        return std::get<QString>(data_);
    case Type::Int:
        return QString::number(std::get<int>(data_));
    case Type::Double:
        return doubleText(std::get<double>(data_));
    case Type::Bool:
        return std::get<bool>(data_) ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

QStringView Value::textView() const {
    const QString* text = std::get_if<QString>(&data_);
    return text ? QStringView(*text) : QStringView();
}

const Dict& Value::toDict() const {
    static const velmora::Dict empty;
    return isDict() ? std::get<velmora::Dict>(data_) : empty;
}

const List& Value::toList() const {
    static const velmora::List empty;
    return isList() ? std::get<velmora::List>(data_) : empty;
}

Dict& Value::asDict() {
    if (!isDict()) data_.emplace<velmora::Dict>();
    return std::get<velmora::Dict>(data_);
}

List& Value::asList() {
    if (!isList()) data_.emplace<velmora::List>();
    return std::get<velmora::List>(data_);
}

namespace json {

namespace {

// ---------------------------------------------------------------------------
// Reading

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int hexValue(char16_t c) {
    if (c <= u'9') return c - u'0';
    if (c <= u'F') return c - u'A' + 10;
    return c - u'a' + 10;
}

class Reader {
public:
    explicit Reader(QStringView text) : p_(text.utf16()), end_(text.utf16() + text.size()) {}

    bool atEnd() const { return p_ == end_; }
    char16_t current() const { return *p_; }
    void step() { ++p_; }

    // Steps over the rest of a value that could not be read, up to the next
    // separator, closing bracket or blank, which stay for the next round.
    void skipBadValue() {
        while (p_ < end_ && *p_ != u',' && *p_ != u'}' && *p_ != u']' && *p_ != u' ' && *p_ != u'\t' &&
               *p_ != u'\r' && *p_ != u'\n')
            ++p_;
    }

    // Blanks are white space, parentheses and comments; a "/" that starts no
    // comment is skipped as well.
    void skipBlanks() {
        while (p_ < end_) {
            const char16_t c = *p_;
            if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'(' || c == u')') {
                ++p_;
            } else if (c == u'/') {
                ++p_;
                if (p_ < end_ && *p_ == u'/') {
                    while (p_ < end_ && *p_ != u'\r' && *p_ != u'\n')
                        ++p_;
                } else if (p_ < end_ && *p_ == u'*') {
                    ++p_;
                    while (p_ < end_ && !(*p_ == u'*' && p_ + 1 < end_ && p_[1] == u'/'))
                        ++p_;
                    p_ = p_ < end_ ? p_ + 2 : end_;
                }
            } else {
                return;
            }
        }
    }

    // A key runs up to a ":" outside quotes. Outside quotes every character
    // but CR, LF and tab belongs to it; a quoted part keeps everything, and
    // after its closing quote only blanks may stand before the ":". Inside
    // one kind of quote the other kind is an ordinary character, so keys
    // such as "it's" read back as written. Escapes are kept as they are.
    bool readKey(QString& key) {
        const char16_t* start = p_;
        bool skipped = false;
        while (p_ < end_ && *p_ != u':' && *p_ != u'"' && *p_ != u'\'') {
            skipped = skipped || *p_ == u'\r' || *p_ == u'\n' || *p_ == u'\t';
            ++p_;
        }
        if (p_ == end_) return false;
        key = unquotedPart(start, p_, skipped);
        if (*p_ == u':') {
            ++p_;
            return true;
        }
        const char16_t quote = *p_++;
        const char16_t* quoted = p_;
        while (p_ < end_ && *p_ != quote)
            ++p_;
        if (p_ == end_) return false;
        key.append(reinterpret_cast<const QChar*>(quoted), p_ - quoted);
        ++p_;
        skipBlanks();
        if (p_ == end_ || *p_ != u':') return false;
        ++p_;
        return true;
    }

    // Reads a text, a boolean, null or a number; false when the value cannot be read.
    bool readScalar(Value& value) {
        const char16_t c = *p_;
        switch (c) {
        case u'"':
        case u'\'':
            value = readText(c);
            return true;
        case u't':
            return readWord(u"true", Value(true), value);
        case u'f':
            return readWord(u"false", Value(false), value);
        case u'n':
            return readWord(u"null", Value::null(), value);
        default:
            return readNumber(value);
        }
    }

private:
    static QString unquotedPart(const char16_t* start, const char16_t* end, bool skipped) {
        if (!skipped) return QString(reinterpret_cast<const QChar*>(start), end - start);
        QString part;
        part.reserve(end - start);
        for (const char16_t* p = start; p < end; ++p) {
            if (*p != u'\r' && *p != u'\n' && *p != u'\t') part.append(QChar(*p));
        }
        return part;
    }

    bool readWord(std::u16string_view word, Value&& wordValue, Value& value) {
        if (end_ - p_ < qsizetype(word.size()) || std::u16string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        value = std::move(wordValue);
        return true;
    }

    // Characters up to the next unescaped quote of the same kind; a text
    // that is not closed runs to the end of the input.
    QString readText(char16_t quote) {
        ++p_;
        const char16_t* start = p_;
        while (p_ < end_ && *p_ != quote && *p_ != u'\\')
            ++p_;
        if (p_ == end_ || *p_ == quote) {
            QString text(reinterpret_cast<const QChar*>(start), p_ - start);
            if (p_ < end_) ++p_;
            return text;
        }

        // Escapes only ever shorten the text, so the span up to the closing
        // quote bounds its length: one allocation, no appends.
        const char16_t* scan = p_;
        while (scan < end_ && *scan != quote) {
            if (*scan == u'\\' && scan + 1 < end_) ++scan;
            ++scan;
        }
        QString text(scan - start, Qt::Uninitialized);
        char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
        char16_t* out = std::copy(start, p_, begin);
        while (p_ < end_) {
            const char16_t c = *p_++;
            if (c == quote) break;
            if (c != u'\\') {
                *out++ = c;
            } else if (p_ < end_) {
                *out++ = unescaped();
            }
        }
        text.truncate(out - begin);
        return text;
    }

    // The character a backslash stands for; p_ stands after the backslash.
    char16_t unescaped() {
        const char16_t c = *p_++;
        switch (c) {
        case u'b':
            return u'\b';
        case u'f':
            return u'\f';
        case u'n':
            return u'\n';
        case u'r':
            return u'\r';
        case u't':
            return u'\t';
        case u'u':
            // Without four hexadecimal digits the "u" stands for itself.
            if (end_ - p_ >= 4 && isHexDigit(p_[0]) && isHexDigit(p_[1]) && isHexDigit(p_[2]) &&
                isHexDigit(p_[3])) {
                const int unit =
                    hexValue(p_[0]) << 12 | hexValue(p_[1]) << 8 | hexValue(p_[2]) << 4 | hexValue(p_[3]);
                p_ += 4;
                return char16_t(unit);
            }
            return u'u';
        default:
            // Quotes, backslash, slash and every other character stand for themselves.
            return c;
        }
    }

    // The characters of "+-0123456789.eE" make up a number: a double when
    // they hold ".", "e" or "E", else a 32-bit integer. Text that does not
    // convert as a whole is a failure.
    bool readNumber(Value& value) {
        const char16_t* start = p_;
        bool real = false;
        while (p_ < end_) {
            const char16_t c = *p_;
            if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+') {
                ++p_;
            } else if (c == u'.' || c == u'e' || c == u'E') {
                real = true;
                ++p_;
            } else {
                break;
            }
        }
        return real ? convertDouble(start, p_, value) : convertInt(start, p_, value);
    }

    static bool convertInt(const char16_t* p, const char16_t* end, Value& value) {
        bool negative = false;
        if (p < end && (*p == u'-' || *p == u'+')) {
            negative = *p == u'-';
            ++p;
        }
        if (p == end) return false;
        qint64 number = 0;
        for (; p < end; ++p) {
            if (*p < u'0' || *p > u'9') return false;
            number = number * 10 + (*p - u'0');
            if (number > qint64(std::numeric_limits<int>::max()) + 1) return false;
        }
        if (negative) number = -number;
        if (number > std::numeric_limits<int>::max()) return false;
        value = Value(int(number));
        return true;
    }

    static bool convertDouble(const char16_t* p, const char16_t* end, Value& value) {
        if (p < end && *p == u'+') {
            ++p;
            if (p < end && (*p == u'+' || *p == u'-')) return false;
        }
        // Only ASCII characters were collected, so a narrow copy feeds from_chars.
        std::string narrow(size_t(end - p), '\0');
        for (size_t i = 0; p < end; ++p, ++i)
            narrow[i] = char(*p);
        double number = 0;
        const char* first = narrow.data();
        const char* last = first + narrow.size();
        const auto [stop, error] = std::from_chars(first, last, number);
        if (error != std::errc() || stop != last || narrow.empty()) return false;
        value = Value(number);
        return true;
    }

    const char16_t* p_;
    const char16_t* end_;
};

// One open object or list while reading.
struct Frame {
    bool isDict = false;
    Dict dict;
    List list;
    QString key; // key of the value being read inside an object
};

// Hands a finished value to the enclosing object or list; false when the
// object already holds the key.
bool store(Frame& frame, Value&& value) {
    if (frame.isDict) return frame.dict.insert(std::move(frame.key), std::move(value));
    frame.list.append(std::move(value));
    return true;
}

Value finished(Frame& frame) {
    return frame.isDict ? Value(std::move(frame.dict)) : Value(std::move(frame.list));
}

// ---------------------------------------------------------------------------
// Writing

// ASCII characters written as they are, without and with raw text: printable
// ASCII but the quote, backslash and slash; raw text adds the control
// characters that have no short escape, and DEL.
constexpr std::array<std::array<bool, 128>, 2> plainAsciiTables = [] {
    std::array<std::array<bool, 128>, 2> tables{};
    for (char16_t c = 0; c < 128; ++c) {
        const bool printable = c >= 32 && c < 127 && c != u'"' && c != u'\\' && c != u'/';
        const bool shortEscape = c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t';
        tables[0][c] = printable;
        tables[1][c] = printable || (!shortEscape && (c < 32 || c == 127));
    }
    return tables;
}();

class Writer {
public:
    explicit Writer(TextMode mode)
        : raw_(mode == TextMode::Raw), plainAscii_(plainAsciiTables[raw_ ? 1 : 0].data()) {}

    void write(const Value& value) {
        switch (value.type()) {
        case Value::Type::Unset:
            break;
        case Value::Type::Null:
            putAscii("null", 4);
            break;
        case Value::Type::Bool:
            if (value.toBool())
                putAscii("true", 4);
            else
                putAscii("false", 5);
            break;
        case Value::Type::Int: {
            char buffer[16];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toInt());
            putAscii(buffer, result.ptr - buffer);
            break;
        }
        case Value::Type::Double: {
            char buffer[40];
            putAscii(buffer, formatDouble(value.toNumber(), buffer, sizeof buffer));
            break;
        }
        case Value::Type::Text:
            writeText(value.textView());
            break;
        case Value::Type::Dict:
            writeDict(value.toDict());
            break;
        case Value::Type::List:
            writeList(value.toList());
            break;
        }
    }

    QString take() {
        buffer_.resize(length_);
        return std::move(buffer_);
    }

private:
    void writeDict(const Dict& dict) {
        put(u'{');
        for (qsizetype i = 0; i < dict.count(); ++i) {
            if (i > 0) put(u',');
            // Keys are written as they are, without escaping; the reader
            // takes a key's quotes as they stand. A key holding a double
            // quote is put in single quotes (an option named 55" reads back
            // as written); one holding both kinds has its double quotes
            // written as the double prime, which looks the same.
            QString key = dict.keyAt(i);
            char16_t quote = u'"';
            if (key.contains(u'"')) {
                if (key.contains(u'\'')) key.replace(u'"', QChar(0x2033));
                else quote = u'\'';
            }
            reserve(key.size() + 3);
            put(quote);
            putRun(reinterpret_cast<const char16_t*>(key.constData()), key.size());
            put(quote);
            put(u':');
            write(dict.valueAt(i));
        }
        put(u'}');
    }

    void writeList(const List& list) {
        put(u'[');
        bool first = true;
        for (const Value& item : list.items()) {
            if (!first) put(u',');
            first = false;
            write(item);
        }
        put(u']');
    }

    bool isPlain(char16_t c) const { return c < 128 ? plainAscii_[c] : raw_; }

    void writeText(QStringView text) {
        reserve(text.size() + 2);
        put(u'"');
        const char16_t* p = text.utf16();
        const char16_t* end = p + text.size();
        while (p < end) {
            const char16_t* run = p;
            while (p < end && isPlain(*p))
                ++p;
            putRun(run, p - run);
            if (p == end) break;
            const char16_t c = *p++;
            switch (c) {
            case u'"':
            case u'\\':
            case u'/':
                putEscape(c);
                break;
            case u'\b':
                putEscape(u'b');
                break;
            case u'\f':
                putEscape(u'f');
                break;
            case u'\n':
                putEscape(u'n');
                break;
            case u'\r':
                putEscape(u'r');
                break;
            case u'\t':
                putEscape(u't');
                break;
            default: {
                static constexpr char16_t hex[] = u"0123456789ABCDEF";
                reserve(6);
                char16_t* out = data_ + length_;
                out[0] = u'\\';
                out[1] = u'u';
                out[2] = hex[(c >> 12) & 0xF];
                out[3] = hex[(c >> 8) & 0xF];
                out[4] = hex[(c >> 4) & 0xF];
                out[5] = hex[c & 0xF];
                length_ += 6;
                break;
            }
            }
        }
        put(u'"');
    }

    void putEscape(char16_t c) {
        reserve(2);
        data_[length_++] = u'\\';
        data_[length_++] = c;
    }

    void reserve(qsizetype extra) {
        if (length_ + extra > capacity_) grow(length_ + extra);
    }

    void grow(qsizetype needed) {
        capacity_ = std::max({needed, capacity_ * 2, qsizetype(256)});
        buffer_.resize(capacity_);
        data_ = reinterpret_cast<char16_t*>(buffer_.data());
    }

    void put(char16_t c) {
        reserve(1);
        data_[length_++] = c;
    }

    void putRun(const char16_t* run, qsizetype n) {
        if (n == 0) return;
        reserve(n);
        std::memcpy(data_ + length_, run, size_t(n) * sizeof(char16_t));
        length_ += n;
    }

    void putAscii(const char* text, qsizetype n) {
        reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            data_[length_++] = char16_t(text[i]);
    }

    bool raw_;
    const bool* plainAscii_;
    QString buffer_;
    char16_t* data_ = nullptr;
    qsizetype length_ = 0;
    qsizetype capacity_ = 0;
};

} // namespace

Value parse(QStringView text, bool* whole) {
    bool clean = true;
    Reader reader(text);
    reader.skipBlanks();
    if (whole) *whole = false;
    if (reader.atEnd() || (reader.current() != u'{' && reader.current() != u'[')) return {};

    // Nesting is kept on an explicit stack, so deep input cannot exhaust the call stack.
    std::vector<Frame> stack;
    stack.reserve(16);
    auto open = [&](bool isDict) {
        stack.emplace_back();
        stack.back().isDict = isDict;
        reader.step();
    };
    Value result;
    // Closes the innermost open value; false when its key was already taken.
    auto close = [&]() {
        Value done = finished(stack.back());
        stack.pop_back();
        if (stack.empty()) {
            result = std::move(done);
            return true;
        }
        return store(stack.back(), std::move(done));
    };

    open(reader.current() == u'{');
    // A member or item that cannot be read is left out and reading goes on
    // after it, so one bad value does not cost the values after it. Every
    // round consumes at least one character or stops before one that the
    // next round consumes, so reading always ends.
    while (!stack.empty()) {
        Frame& top = stack.back();
        reader.skipBlanks();
        if (reader.atEnd()) break;
        char16_t c = reader.current();
        if (c == u'}' || c == u']') {
            // A closing bracket of the other kind closes the open value too.
            // A value whose key the object already holds is left out.
            if ((c == u'}') != top.isDict) clean = false;
            reader.step();
            clean = close() && clean;
            continue;
        }
        if (c == u',') {
            reader.step();
            continue;
        }
        if (top.isDict) {
            if (!reader.readKey(top.key)) {
                clean = false;
                continue;
            }
            reader.skipBlanks();
            if (reader.atEnd()) break;
            c = reader.current();
        }
        if (c == u'{' || c == u'[') {
            if (qsizetype(stack.size()) >= maxDepth) {
                clean = false;
                break;
            }
            open(c == u'{');
            continue;
        }
        Value value;
        if (reader.readScalar(value)) {
            clean = store(top, std::move(value)) && clean;
        } else {
            reader.skipBadValue();
            clean = false;
        }
    }

    // Input ended inside open values, or too deep: keep what was built.
    if (!stack.empty()) clean = false;
    while (!stack.empty())
        close();
    if (whole) {
        reader.skipBlanks();
        *whole = clean && reader.atEnd();
    }
    return result;
}

Dict parseDict(QStringView text) {
    Value value = parse(text);
    if (!value.isDict()) return {};
    return std::move(value.asDict());
}

QString toJson(const Value& value, TextMode mode) {
    Writer writer(mode);
    writer.write(value);
    return writer.take();
}

} // namespace json
} // namespace velmora
