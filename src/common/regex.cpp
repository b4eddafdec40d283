#include "common/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QDebug>

#include <list>
#include <memory>
#include <unordered_map>

namespace velmora {
namespace {

// Patterns come from the configuration and are written for the JavaScript
// dialect: case-insensitive, "^"/"$" at the ends of the whole text only,
// "\uXXXX" escapes, "[^]" as any character, and a back-reference to a group
// that has not matched yet matching the empty text.
constexpr uint32_t compileOptions = PCRE2_CASELESS | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX |
                                    PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
// In UTF mode letter case is ignored for every script ("É" matches "é"), not
// just for ASCII. Without PCRE2_UCP, "\w", "\d" and "\b" keep their ASCII
// meaning, as in JavaScript. A pattern that is not valid UTF-16 (a "\uD800"
// escape) is compiled without UTF and then works on code units.
constexpr uint32_t unicodeOptions = PCRE2_UTF;

// A catastrophic pattern gives up after this much backtracking and counts as
// no match; ordinary patterns over large pages stay far below it.
constexpr uint32_t matchLimit = 5'000'000;
constexpr uint32_t depthLimit = 100'000;
constexpr size_t cacheCapacity = 256;
constexpr size_t jitStackSize = 4 * 1024 * 1024;

struct Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    bool utf = false;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

// Compiled patterns, most recently used first, plus the match settings. The
// configuration's patterns are applied thousands of times in a run, so they
// are compiled once. Everything runs on one thread, and this state is only
// an invisible cache, so it is kept per thread and private to this file.
class Engine {
public:
    Engine() {
        compileContext_ = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compileContext_, PCRE2_NEWLINE_ANYCRLF);
        matchContext_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(matchContext_, matchLimit);
        pcre2_set_depth_limit(matchContext_, depthLimit);
        jitStack_ = pcre2_jit_stack_create(32 * 1024, jitStackSize, nullptr);
        if (jitStack_) pcre2_jit_stack_assign(matchContext_, nullptr, jitStack_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() {
        lru_.clear();
        index_.clear();
        pcre2_jit_stack_free(jitStack_);
        pcre2_match_context_free(matchContext_);
        pcre2_compile_context_free(compileContext_);
    }

    // The compiled pattern, or null when it does not compile.
    std::shared_ptr<Compiled> get(const QString& pattern) {
        auto found = index_.find(pattern);
        if (found != index_.end()) {
            lru_.splice(lru_.begin(), lru_, found->second);
            return found->second->second;
        }
        auto compiled = compile(pattern);
        lru_.emplace_front(pattern, compiled);
        index_.emplace(pattern, lru_.begin());
        if (lru_.size() > cacheCapacity) {
            index_.erase(lru_.back().first);
            lru_.pop_back();
        }
        return compiled;
    }

    // Runs one match from offset; > 0 on a match, 0 on none (including a
    // pattern that ran into the match limit). For a UTF pattern the subject
    // must be valid UTF-16 and offset must not split a surrogate pair (see
    // Subject); it is not checked again on every call of a global search.
    int match(const Compiled& c, const QString& subjectText, qsizetype offset) {
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(subjectText.utf16());
        const auto length = PCRE2_SIZE(subjectText.size());
        const uint32_t options = c.utf ? PCRE2_NO_UTF_CHECK : 0;
        int rc =
            pcre2_match(c.code, subject, length, PCRE2_SIZE(offset), options, c.matchData, matchContext_);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(c.code, subject, length, PCRE2_SIZE(offset), options | PCRE2_NO_JIT, c.matchData,
                             matchContext_);
        if (rc >= 0)
            return rc == 0 ? 1 : rc; // 0 means the vector was too small; it is sized from the pattern
        if (rc != PCRE2_ERROR_NOMATCH)
            qWarning("Regular expression gave up (error %d); counted as no match", rc);
        return 0;
    }

private:
    std::shared_ptr<Compiled> compile(const QString& pattern) {
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        const auto* source = reinterpret_cast<PCRE2_SPTR>(pattern.utf16());
        bool utf = true;
        pcre2_code* code = pcre2_compile(source, PCRE2_SIZE(pattern.size()), compileOptions | unicodeOptions,
                                         &error, &errorOffset, compileContext_);
        if (!code) {
            utf = false;
            code = pcre2_compile(source, PCRE2_SIZE(pattern.size()), compileOptions, &error, &errorOffset,
                                 compileContext_);
        }
        if (!code) {
            char16_t message[256] = {};
            pcre2_get_error_message(error, reinterpret_cast<PCRE2_UCHAR*>(message), 256);
            qWarning().noquote() << "Invalid regular expression" << pattern << "at" << errorOffset << ":"
                                 << QString::fromUtf16(message);
            return nullptr;
        }
        auto compiled = std::make_shared<Compiled>();
        compiled->code = code;
        compiled->utf = utf;
        // Without JIT support the interpreter runs the same pattern.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        compiled->matchData = pcre2_match_data_create_from_pattern(code, nullptr);
        return compiled;
    }

    using Entry = std::pair<QString, std::shared_ptr<Compiled>>;
    std::list<Entry> lru_;
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
    pcre2_compile_context* compileContext_ = nullptr;
    pcre2_match_context* matchContext_ = nullptr;
    pcre2_jit_stack* jitStack_ = nullptr;
};

Engine& engine() {
    thread_local Engine instance;
    return instance;
}

int groupCount(const Compiled& c) {
    uint32_t count = 0;
    pcre2_pattern_info(c.code, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

// Text of group n of the last match; empty when the group took no part.
QString groupText(const Compiled& c, const QString& text, int n, int matched) {
    if (n >= matched) return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(c.matchData);
    if (ovector[2 * n] == PCRE2_UNSET) return {};
    return text.mid(qsizetype(ovector[2 * n]), qsizetype(ovector[2 * n + 1] - ovector[2 * n]));
}

// The text a pattern runs over. A UTF pattern needs valid UTF-16, so lone
// surrogates become U+FFFD in a copy of the same length: offsets stay those
// of the text, and the texts taken out of a match come from the text itself.
class Subject {
public:
    Subject(const Compiled& c, const QString& text) : text_(text), utf_(c.utf) {
        if (!utf_) return;
        for (qsizetype i = firstLoneSurrogate(text, 0); i >= 0; i = firstLoneSurrogate(text, i + 1)) {
            if (repaired_.isNull()) repaired_ = text;
            repaired_[i] = QChar::ReplacementCharacter;
        }
    }
    const QString& forMatching() const { return repaired_.isNull() ? text_ : repaired_; }

    // The offset one character after offset: a surrogate pair is one
    // character for a UTF pattern, else one code unit.
    qsizetype nextCharacter(qsizetype offset) const {
        const QString& units = forMatching();
        if (utf_ && offset + 1 < units.size() && units[offset].isHighSurrogate() &&
            units[offset + 1].isLowSurrogate())
            return offset + 2;
        return offset + 1;
    }

private:
    static qsizetype firstLoneSurrogate(const QString& text, qsizetype from) {
        for (qsizetype i = from; i < text.size(); ++i) {
            if (!text[i].isSurrogate()) continue;
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else
                return i;
        }
        return -1;
    }

    const QString& text_;
    QString repaired_;
    bool utf_ = false;
};

// Walks every match the way a global JavaScript search does: after an empty
// match the search goes on one character further, so loops always end.
template <typename OnMatch>
void forEachMatch(const Compiled& c, const QString& text, bool all, OnMatch onMatch) {
    Engine& e = engine();
    const Subject subject(c, text);
    qsizetype offset = 0;
    while (offset <= text.size()) {
        const int matched = e.match(c, subject.forMatching(), offset);
        if (matched == 0) return;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(c.matchData);
        const auto start = qsizetype(ovector[0]);
        const auto end = qsizetype(ovector[1]);
        onMatch(matched, start, end);
        if (!all) return;
        offset = end > start ? end : subject.nextCharacter(end);
    }
}

bool isDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

// Expands a replacement text: $1..$99 (two digits when that group exists),
// $& the match, $` and $' the text before and after it, $$ a dollar sign.
// Anything else after "$" stays as written.
void appendReplacement(QString& out, const QString& replacement, const Compiled& c, const QString& text,
                       int matched, int groups, qsizetype start, qsizetype end) {
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar ch = replacement[i];
        if (ch != u'$' || i + 1 >= replacement.size()) {
            out += ch;
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            out += QStringView(text).mid(start, end - start);
            ++i;
        } else if (next == u'`') {
            out += QStringView(text).left(start);
            ++i;
        } else if (next == u'\'') {
            out += QStringView(text).mid(end);
            ++i;
        } else if (isDigit(next)) {
            int n = next.unicode() - u'0';
            qsizetype used = 1;
            if (i + 2 < replacement.size() && isDigit(replacement[i + 2])) {
                const int two = n * 10 + (replacement[i + 2].unicode() - u'0');
                if (two >= 1 && two <= groups) {
                    n = two;
                    used = 2;
                }
            }
            if (n >= 1 && n <= groups) {
                out += groupText(c, text, n, matched);
                i += used;
            } else {
                out += ch;
            }
        } else {
            out += ch;
        }
    }
}

} // namespace

bool regexTest(const QString& text, const QString& pattern) {
    const auto c = engine().get(pattern);
    return c && engine().match(*c, Subject(*c, text).forMatching(), 0) > 0;
}

QString regexReplace(const QString& text, const QString& pattern, const QString& replacement) {
    const auto c = engine().get(pattern);
    if (!c) return text;
    const int groups = groupCount(*c);
    QString out;
    qsizetype copied = 0;
    bool any = false;
    forEachMatch(*c, text, true, [&](int matched, qsizetype start, qsizetype end) {
        out += QStringView(text).mid(copied, start - copied);
        appendReplacement(out, replacement, *c, text, matched, groups, start, end);
        copied = end;
        any = true;
    });
    if (!any) return text;
    out += QStringView(text).mid(copied);
    return out;
}

MatchTable regexMatches(const QString& text, const QString& pattern, bool all) {
    MatchTable table;
    if (const auto c = engine().get(pattern)) {
        const int groups = groupCount(*c);
        forEachMatch(*c, text, all, [&](int matched, qsizetype, qsizetype) {
            QStringList row;
            row.reserve(groups);
            for (int n = 1; n <= groups; ++n)
                row.append(groupText(*c, text, n, matched));
            table.append(row);
        });
    }
    if (table.isEmpty()) table.append(QStringList(4, QString()));
    return table;
}

bool regexValid(const QString& pattern) {
    return engine().get(pattern) != nullptr;
}

QString regexGroup(const QString& text, const QString& pattern, int n) {
    const QStringList row = regexMatches(text, pattern, false).constFirst();
    return n >= 1 && n <= row.size() ? row[n - 1] : QString();
}

} // namespace velmora
