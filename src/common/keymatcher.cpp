/*
 * Each option text has its hyphens removed and is split into distinct ASCII letter-and-digit
 * words, and each distinct word gets two numbers from two open-addressing tables: one as written
 * and one in any case. exactIds_ and lowerIds_ map each entry of words_ to those numbers. bestFor
 * splits a part the same way, marks which numbered words it holds, then walks the options in
 * order. It counts shared and common words through the id vectors and scores each option by
 * single-word equality and similarity, or by word overlap plus similarity. matchKeys runs bestFor
 * on each part of a split text and joins the keys taken.
 */
#include "common/keymatcher.h"

#include "common/fuzzy.h"
#include "common/text.h"

#include <algorithm>

namespace velmora {
namespace {

using Word = KeyMatcher::Word;

// Only ASCII letters and digits form words; any other unit, including non-ASCII letters, separates
// them.
bool isWordChar(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

char16_t lowerAscii(char16_t u) {
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The hash test comes first as a cheap reject; equal hashes still need the characters compared, so
// collisions never merge two words.
bool sameWord(QStringView a, const Word& wa, QStringView b, const Word& wb) {
    return wa.exact == wb.exact && a.mid(wa.start, wa.length) == b.mid(wb.start, wb.length);
}

bool sameWordAnyCase(QStringView a, const Word& wa, QStringView b, const Word& wb) {
    // Equal lower-case hashes and lengths are only a quick filter; the loop below decides by
    // folding A–Z on both sides.
    if (wa.lower != wb.lower || wa.length != wb.length) return false;
    for (qsizetype i = 0; i < wa.length; ++i)
        if (lowerAscii(a[wa.start + i].unicode()) != lowerAscii(b[wb.start + i].unicode())) return false;
    return true;
}

// Appends the distinct (case-sensitive) words of text to out.
void appendDistinctWords(QStringView text, std::vector<Word>& out) {
    // Duplicates are looked for only among the words this call appends; earlier entries of out
    // belong to other texts. Example: "Red red Red" gives "Red" at 0 and "red" at 4; the third
    // word equals the first as written and is dropped.
    const size_t first = out.size();
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i].unicode())) {
            ++i;
            continue;
        }
        Word word;
        word.start = i;
        // Each UTF-16 unit is mixed in whole; the lower hash differs only in that A–Z are folded
        // first.
        uint64_t exact = 14695981039346656037ull; // FNV-1a
        uint64_t lower = exact;
        while (i < text.size() && isWordChar(text[i].unicode())) {
            exact = (exact ^ text[i].unicode()) * 1099511628211ull;
            lower = (lower ^ lowerAscii(text[i].unicode())) * 1099511628211ull;
            ++i;
        }
        word.length = i - word.start;
        word.exact = exact;
        word.lower = lower;
        const bool seen = std::any_of(out.begin() + qsizetype(first), out.end(),
                                      [&](const Word& other) { return sameWord(text, other, text, word); });
        if (!seen) out.push_back(word);
    }
}

QString withoutHyphens(const QString& text) {
    // Hyphens vanish rather than split words, so "e-mail" is the single word "email".
    if (!text.contains(u'-')) return text;
    QString copy = text;
    return copy.remove(u'-');
}

} // namespace

void KeyMatcher::WordTable::reserve(size_t words) {
    // The size is the smallest power of two of at least 16 that holds twice the words, so at most
    // half the slots are used and every probe reaches an empty slot. Example: 20 words gives
    // 16→32→64 slots. The table only grows, and the mask below relies on the power of two.
    size_t size = 16;
    while (size < words * 2)
        size *= 2;
    if (size <= slots_.size()) return;
    std::vector<Slot> old(size, Slot());
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.id < 0) continue;
        // Existing entries are placed again by linear probing, because their positions depend on
        // the new mask.
        size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].id >= 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }
}

int KeyMatcher::WordTable::find(const KeyMatcher& owner, QStringView text, const Word& word,
                                bool anyCase) const {
    const uint64_t hash = anyCase ? word.lower : word.exact;
    // The constructor reserves both tables before any lookup, so slots_ is never empty here.
    // Probing stops at the first empty slot, which means the word is absent.
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (slot.id < 0) return -1;
        if (slot.hash != hash) continue;
        const WordRef& ref = refs_[size_t(slot.id)];
        // A colliding hash is checked against the text of the word's first occurrence, through its
        // WordRef.
        const QString& other = owner.options_[ref.option].text;
        const Word& otherWord = owner.words_[ref.word];
        if (anyCase ? sameWordAnyCase(text, word, other, otherWord) : sameWord(text, word, other, otherWord))
            return slot.id;
    }
}

int KeyMatcher::WordTable::add(const KeyMatcher& owner, size_t option, size_t word, bool anyCase) {
    const Word& w = owner.words_[word];
    // A word seen before in any option keeps its id. New ids are refs_.size(), so ids run densely
    // from 0 and count() can size the mark vectors in bestFor.
    const int found = find(owner, owner.options_[option].text, w, anyCase);
    if (found >= 0) return found;
    reserve(refs_.size() + 1);
    const uint64_t hash = anyCase ? w.lower : w.exact;
    size_t i = hash & (slots_.size() - 1);
    while (slots_[i].id >= 0)
        i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {hash, int(refs_.size())};
    refs_.push_back({option, word});
    return slots_[i].id;
}

KeyMatcher::KeyMatcher(const Dict& options) {
    keys_.reserve(size_t(options.count()));
    options_.reserve(size_t(options.count()));
    words_.reserve(size_t(options.count()) * 8);
    for (qsizetype i = 0; i < options.count(); ++i) {
        keys_.push_back(options.keyAt(i));
        Option option;
        // Options are stored without hyphens, as bestFor treats parts, so the words and the edit
        // distances compare like with like.
        option.text = withoutHyphens(options.valueAt(i).toText());
        // Each option's words are the contiguous range [firstWord, firstWord + wordCount) of
        // words_.
        option.firstWord = words_.size();
        appendDistinctWords(option.text, words_);
        option.wordCount = words_.size() - option.firstWord;
        options_.push_back(std::move(option));
    }
    // Words repeat a lot across a category tree, so the tables start small.
    exactTable_.reserve(256);
    lowerTable_.reserve(256);
    exactIds_.resize(words_.size());
    lowerIds_.resize(words_.size());
    // Ids are given in option order, so each id refers to the word's first occurrence.
    for (size_t o = 0; o < options_.size(); ++o) {
        for (size_t w = options_[o].firstWord; w < options_[o].firstWord + options_[o].wordCount; ++w) {
            exactIds_[w] = exactTable_.add(*this, o, w, false);
            lowerIds_[w] = lowerTable_.add(*this, o, w, true);
        }
    }
}

KeyMatcher::Best KeyMatcher::bestFor(const QString& part, bool wordsOnly) const {
    const QString text = withoutHyphens(part);
    std::vector<Word> partWords;
    appendDistinctWords(text, partWords);
    // partCount counts distinct words as written.
    const auto partCount = qint64(partWords.size());

    // Which dictionary words the part holds, as written and in any case.
    std::vector<char> inPart(exactTable_.count(), 0);
    std::vector<char> inPartAnyCase(lowerTable_.count(), 0);
    for (const Word& word : partWords) {
        // Part words absent from every option have no id and add nothing.
        if (const int id = exactTable_.find(*this, text, word, false); id >= 0) inPart[size_t(id)] = 1;
        if (const int id = lowerTable_.find(*this, text, word, true); id >= 0) inPartAnyCase[size_t(id)] = 1;
    }
    QString lowerTrimmed;
    if (partCount == 1) lowerTrimmed = trimBlanks(text).toLower();

    const fuzzy::DistancePattern pattern(text);
    const qint64 length = text.size();
    auto similarity = [&](const Option& option) {
        return fuzzy::percentFromDistance(pattern.distanceTo(option.text), length, option.text.size());
    };
    // The edit distance is at least the difference in length.
    auto similarityBound = [&](const Option& option) {
        const qint64 other = option.text.size();
        return fuzzy::percentFromDistance(std::abs(length - other), length, other);
    };

    Best best;
    for (size_t i = 0; i < options_.size(); ++i) {
        const Option& option = options_[i];
        const auto optionCount = qint64(option.wordCount);
        qint64 shared = 0;
        qint64 common = 0;
        for (size_t w = option.firstWord; w < option.firstWord + option.wordCount; ++w) {
            shared += inPart[size_t(exactIds_[w])];
            common += inPartAnyCase[size_t(lowerIds_[w])];
        }
        // all is the size of the union of the two case-sensitive word sets, while common counts
        // matches in any case. Example: part "Red Car" and option "red car seat" share no word as
        // written, so all = 2 + 3 − 0 = 5 and common = 2.
        const qint64 all = partCount + optionCount - shared;
        if (all == 0) continue; // scores 0, never taken

        // Every score below is at most its bound; an option whose bound does
        // not exceed the best so far cannot be taken. The best is below the
        // same-text score here, so a skipped option cannot end the walk either.
        int score = 0;
        if (partCount == 1 && optionCount == 1) {
            // A match ignoring case and surrounding blanks ends the walk at once with the
            // same-text score.
            if (trimBlanks(option.text).toLower() == lowerTrimmed)
                return {qsizetype(i), fuzzy::sameTextScore};
            if (similarityBound(option) * 50 <= best.score) continue;
            score = similarity(option) * 50;
        } else {
            const int overlap = fuzzy::roundHalfEven(common * 100, all) * 100;
            if (wordsOnly) {
                // With wordsOnly the edit distance is never computed; the 100 added lifts it over
                // a bare overlap.
                score = overlap + 100;
            } else {
                if (overlap + similarityBound(option) <= best.score) continue;
                score = overlap + similarity(option);
            }
        }
        if (score == fuzzy::sameTextScore) return {qsizetype(i), score};
        // Only a strictly higher score replaces the best, so among equal scores the first option
        // wins.
        if (score > best.score) best = {qsizetype(i), score};
    }
    return best;
}

QString KeyMatcher::matchKeys(const QString& text, int forceBest, int threshold, const QString& joiner,
                              const QString& splitter, bool wordsOnly) const {
    // With no keys the text comes back unchanged, whatever the threshold.
    if (keys_.empty()) return text;
    // An empty text has no parts; an empty splitter keeps the text whole.
    QStringList parts;
    if (!text.isEmpty()) parts = splitter.isEmpty() ? QStringList{text} : text.split(splitter);

    QStringList taken;
    int best = 0;
    for (const QString& part : std::as_const(parts)) {
        const Best found = bestFor(part, wordsOnly);
        // A part on which no option scores above 0 adds no key, so taken may have fewer entries
        // than parts.
        if (found.index >= 0) taken.append(keys_[size_t(found.index)]);
        // The threshold is checked against the highest score of any part, so one strong part lets
        // the whole result through.
        best = std::max(best, found.score);
    }
    // forceBest 1 skips the threshold; otherwise a weak best gives the empty string.
    if (forceBest != 1 && best < threshold) return {};
    return taken.join(joiner);
}

} // namespace velmora
