#pragma once

#include <QString>

#include <variant>
#include <vector>

namespace velmora {

class Value;

// Dictionary keyed by text: case-sensitive keys, insertion order kept for
// iteration, counting and writing; a missing key reads as an empty value.
class Dict {
public:
    Dict();
    Dict(std::initializer_list<std::pair<QString, Value>> pairs);
    Dict(const Dict&);
    Dict(Dict&&) noexcept;
    Dict& operator=(const Dict&);
    Dict& operator=(Dict&&) noexcept;
    ~Dict();

    qsizetype count() const { return qsizetype(keys_.size()); }
    bool isEmpty() const { return keys_.empty(); }
    bool contains(const QString& key) const;

    // The value stored under key, or an unset value when there is none.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }
    // Text of the value under key (see Value::toText); empty when missing.
    QString text(const QString& key) const;

    // Sets key to value; a new key goes to the end, an existing one keeps its place.
    void set(const QString& key, Value value);
    // Adds the pair at the end when key is not there yet; returns false and
    // changes nothing when it is.
    bool insert(QString key, Value value);
    // Reference to the value under key, inserting an unset value at the end when missing.
    Value& slot(const QString& key);
    void remove(const QString& key);
    void clear();

    // Keys and values by position, 0-based, in insertion order.
    const std::vector<QString>& keys() const { return keys_; }
    const QString& keyAt(qsizetype i) const { return keys_[size_t(i)]; }
    const Value& valueAt(qsizetype i) const;
    Value& valueAt(qsizetype i);

    // Same keys in the same order, with equal values.
    bool operator==(const Dict& other) const;

private:
    qsizetype indexOf(QStringView key) const;
    void rebuildIndex() const;
    void indexAppended() const;

    std::vector<QString> keys_;
    std::vector<Value> values_;
    // Open-addressing table of positions in keys_ (-1 for a free slot), built
    // on the first lookup once the dictionary grows past a few keys; small
    // dictionaries are searched linearly. Empty means "not built". Since a
    // const lookup may build it, a dictionary read from several threads at
    // once needs outside locking.
    mutable std::vector<qsizetype> hashIndex_;
};

// Ordered list. at() is addressed from 1, as everywhere in the program;
// items() gives the plain 0-based vector.
class List {
public:
    List();
    List(std::initializer_list<Value> items);
    List(const List&);
    List(List&&) noexcept;
    List& operator=(const List&);
    List& operator=(List&&) noexcept;
    ~List();

    // Defined below Value: the vector's members need the complete type.
    qsizetype count() const;
    bool isEmpty() const;
    // Item n, counted from 1; an unset value when out of range.
    const Value& at(qsizetype n) const;
    // Item n, counted from 1; the list first grows with unset items up to n
    // when it is shorter. n below 1 is taken as 1.
    Value& at(qsizetype n);
    void append(Value value);
    void removeAt(qsizetype n); // n from 1
    void clear();

    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }

    bool operator==(const List& other) const;

private:
    std::vector<Value> items_;
};

// One JSON value: unset (nothing), null, boolean, 32-bit integer, double,
// text, dictionary or list.
class Value {
public:
    enum class Type { Unset, Null, Bool, Int, Double, Text, Dict, List };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };

    Value() = default;
    static Value null() { return Value(NullTag{}); }
    Value(NullTag) : data_(NullTag{}) {}
    Value(bool b) : data_(b) {}
    Value(int i) : data_(i) {}
    Value(double d) : data_(d) {}
    Value(const QString& s) : data_(s) {}
    Value(QString&& s) : data_(std::move(s)) {}
    Value(const char16_t* s) : data_(QString::fromUtf16(s)) {}
    Value(QLatin1StringView s) : data_(QString(s)) {}
    Value(const velmora::Dict& d) : data_(d) {}
    Value(velmora::Dict&& d) : data_(std::move(d)) {}
    Value(const velmora::List& l) : data_(l) {}
    Value(velmora::List&& l) : data_(std::move(l)) {}

    Type type() const { return Type(data_.index()); }
    bool isUnset() const { return type() == Type::Unset; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return type() == Type::Text; }
    bool isDict() const { return type() == Type::Dict; }
    bool isList() const { return type() == Type::List; }

    // Booleans as they are; numbers true when not 0; texts "true"/"false"
    // (any case), else their number; false for every other kind.
    bool toBool() const;
    // Numbers as they are; texts read the way the program reads numbers
    // (leading number, 0 when none); booleans as 1/0.
    double toNumber() const;
    // toNumber rounded to the nearest integer, halves to even, limited to
    // the 32-bit range.
    int toInt() const;
    // Text as it is; numbers in JSON form; booleans "true"/"false"; empty for
    // unset, null, dictionaries and lists.
    QString toText() const;
    // The text held, without a copy; empty for every other kind.
    QStringView textView() const;

    // The dictionary or list held; an empty one for any other kind.
    const velmora::Dict& toDict() const;
    const velmora::List& toList() const;
    // Mutable access; turns the value into an empty dictionary or list first
    // when it holds another kind.
    velmora::Dict& asDict();
    velmora::List& asList();

    bool operator==(const Value& other) const { return data_ == other.data_; }

private:
    std::variant<std::monostate, NullTag, bool, int, double, QString, velmora::Dict, velmora::List> data_;
};

// A number read from a page or a form as a value: a whole number an int
// holds becomes an integer (written without a fraction), any other number,
// however large, stays a double.
Value jsonNumber(double number);

inline qsizetype List::count() const {
    return qsizetype(items_.size());
}
inline bool List::isEmpty() const {
    return items_.empty();
}
inline void List::clear() {
    items_.clear();
}

namespace json {

// Reads the lenient JSON dialect of the program. The text must start (after
// blanks, parentheses and comments) with "{" or "["; otherwise the result is
// unset. A member or item that cannot be read (an integer beyond 32 bits, a
// misspelt word, a repeated key) is left out and reading goes on after it.
// Never fails and never recurses deeper than maxDepth. When whole is given,
// it tells whether the text was read to its end with nothing left out.
Value parse(QStringView text, bool* whole = nullptr);

// Parses and returns the dictionary; an empty one when the text holds no object.
Dict parseDict(QStringView text);

enum class TextMode {
    Escaped, // every character outside printable ASCII as \uXXXX
    Raw,     // every character outside printable ASCII (other than those with a
             // short escape such as \n) written as it is
};

// JSON text of a value; unset values write nothing.
QString toJson(const Value& value, TextMode mode = TextMode::Escaped);

inline constexpr int maxDepth = 1000;

} // namespace json
} // namespace velmora
