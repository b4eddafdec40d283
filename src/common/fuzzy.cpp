/*
 * Measures how alike two texts are. editDistance strips the shared head and tail, then runs a
 * bit-parallel Levenshtein distance over the rest, with DistancePattern holding match masks of the
 * shorter text. similarityPercent turns that distance into a rounded percent of the longer length.
 * matchScore combines a case-insensitive overlap of ASCII words with that percent into one score.
 * matchKeys hands the choice among options to a KeyMatcher built for each call.
 */
#include "common/fuzzy.h"

#include "common/keymatcher.h"
#include "common/text.h"

#include <QSet>

#include <algorithm>

namespace velmora {
namespace fuzzy {
namespace {

bool isWordChar(QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

size_t slotOf(char16_t ch, size_t tableSize) {
    // The product is cut to its low bits by the mask, which gives a valid slot only while
    // tableSize is a power of two.
    return (size_t(ch) * 40503u) & (tableSize - 1);
}

} // namespace

DistancePattern::DistancePattern(QStringView pattern)
    : length_(pattern.size()), blocks_((pattern.size() + 63) / 64) {
    ascii_.assign(size_t(blocks_) * 128, 0);
    qsizetype others = 0;
    for (const QChar ch : pattern)
        others += ch.unicode() >= 128;
    size_t tableSize = 4;
    // The table has at least twice as many slots as there are non-ASCII positions, so at most half
    // hold a key and every probe reaches a free slot; four such positions give 8 slots.
    while (tableSize < size_t(others) * 2)
        tableSize *= 2;
    otherKeys_.assign(others > 0 ? tableSize : 0, 0);
    otherMasks_.assign(otherKeys_.size() * size_t(blocks_), 0);

    for (qsizetype i = 0; i < length_; ++i) {
        const char16_t ch = pattern[i].unicode();
        // Position i sets bit i % 64 of block i / 64, so for "aba" the mask of 'a' is 0b101 and
        // that of 'b' is 0b010.
        const uint64_t bit = uint64_t(1) << (i % 64);
        const size_t block = size_t(i / 64);
        if (ch < 128) {
            ascii_[block * 128 + ch] |= bit;
            continue;
        }
        size_t slot = slotOf(ch, otherKeys_.size());
        // Linear probing: a repeated character finds its own slot again and adds its bit there.
        while (otherKeys_[slot] != 0 && otherKeys_[slot] != ch)
            slot = (slot + 1) & (otherKeys_.size() - 1);
        otherKeys_[slot] = ch;
        otherMasks_[slot * size_t(blocks_) + block] |= bit;
    }
}

uint64_t DistancePattern::mask(qsizetype block, char16_t ch) const {
    if (ch < 128) return ascii_[size_t(block) * 128 + ch];
    if (otherKeys_.empty()) return 0;
    size_t slot = slotOf(ch, otherKeys_.size());
    while (otherKeys_[slot] != 0) {
        if (otherKeys_[slot] == ch) return otherMasks_[slot * size_t(blocks_) + size_t(block)];
        slot = (slot + 1) & (otherKeys_.size() - 1);
    }
    return 0;
}

int DistancePattern::distanceTo(QStringView text) const {
    // An empty side costs one edit per character of the other.
    if (length_ == 0) return int(text.size());
    if (text.isEmpty()) return int(length_);
    return blocks_ == 1 ? distanceSingleWord(text) : distanceBlocks(text);
}

// Bits above the pattern's length carry garbage, but carries and shifts only
// move upward, so they never reach the bits that count.
int DistancePattern::distanceSingleWord(QStringView text) const {
    // last marks the pattern's final row. The distance starts at the pattern's length and moves by
    // that row's horizontal change for each text character.
    const uint64_t last = uint64_t(1) << (length_ - 1);
    uint64_t vp = ~uint64_t(0);
    uint64_t vn = 0;
    qint64 distance = length_;
    for (const QChar ch : text) {
        const uint64_t x = mask(0, ch.unicode()) | vn;
        const uint64_t d0 = (((x & vp) + vp) ^ vp) | x;
        uint64_t hp = vn | ~(d0 | vp);
        uint64_t hn = d0 & vp;
        distance += (hp & last) != 0;
        distance -= (hn & last) != 0;
        // The low bit is set because the top row of the table grows by one with each text
        // character.
        hp = (hp << 1) | 1;
        hn = hn << 1;
        vp = hn | ~(d0 | hp);
        vn = hp & d0;
    }
    return int(distance);
}

int DistancePattern::distanceBlocks(QStringView text) const {
    const uint64_t last = uint64_t(1) << ((length_ - 1) % 64);
    std::vector<uint64_t> vps(size_t(blocks_), ~uint64_t(0));
    std::vector<uint64_t> vns(size_t(blocks_), 0);
    qint64 distance = length_;
    for (const QChar ch : text) {
        // Carries link the blocks: each block's top hp and hn bits enter the bottom of the next,
        // and the first block takes in 1 for the top row's growth.
        uint64_t hpCarry = 1;
        uint64_t hnCarry = 0;
        for (qsizetype w = 0; w < blocks_; ++w) {
            const uint64_t vp = vps[size_t(w)];
            const uint64_t vn = vns[size_t(w)];
            const uint64_t x = mask(w, ch.unicode()) | hnCarry;
            const uint64_t d0 = (((x & vp) + vp) ^ vp) | x | vn;
            uint64_t hp = vn | ~(d0 | vp);
            uint64_t hn = d0 & vp;
            const uint64_t hpIn = hpCarry;
            const uint64_t hnIn = hnCarry;
            if (w < blocks_ - 1) {
                hpCarry = hp >> 63;
                hnCarry = hn >> 63;
            } else {
                // For the top block, the carry out is the change at the pattern's last row, which
                // is what moves the distance.
                hpCarry = (hp & last) != 0;
                hnCarry = (hn & last) != 0;
            }
            hp = (hp << 1) | hpIn;
            hn = (hn << 1) | hnIn;
            vps[size_t(w)] = hn | ~(d0 | hp);
            vns[size_t(w)] = hp & d0;
        }
        distance += qint64(hpCarry) - qint64(hnCarry);
    }
    return int(distance);
}

int roundHalfEven(qint64 numerator, qint64 denominator) {
    qint64 quotient = numerator / denominator;
    const qint64 twice = 2 * (numerator % denominator);
    // Ties go to the even quotient: 250/100 stays 2, and 350/100 becomes 4.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
    return int(quotient);
}

int percentFromDistance(qint64 distance, qint64 la, qint64 lb) {
    const qint64 longest = std::max(la, lb);
    // Two empty texts are the same text; without this the ratio is 0 / 0.
    if (longest == 0) return 100;
    // A distance of 3 between texts of 6 and 7 characters gives round(400 / 7) = 57.
    return roundHalfEven(100 * (longest - distance), longest);
}

QStringList distinctWords(QStringView text) {
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isWordChar(text[end]))
            ++end;
        const QString word = text.mid(i, end - i).toString();
        if (!words.contains(word)) words.append(word);
        i = end;
    }
    return words;
}

} // namespace fuzzy

int editDistance(QStringView a, QStringView b) {
    // The shared head and tail cost nothing; what is left of the shorter text
    // becomes the bit pattern.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    a = a.mid(head);
    b = b.mid(head);
    qsizetype tail = 0;
    while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    a.chop(tail);
    b.chop(tail);
    // The shorter text becomes the pattern, which needs fewer 64-bit blocks. "kitten" and
    // "sitting" share no head or tail, so "kitten" is the pattern and the distance is 3.
    if (a.size() > b.size()) std::swap(a, b);
    return fuzzy::DistancePattern(a).distanceTo(b);
}

int similarityPercent(QStringView a, QStringView b) {
    return fuzzy::percentFromDistance(editDistance(a, b), a.size(), b.size());
}

int matchScore(const QString& a, const QString& b, bool wordsOnly) {
    QString textA = a;
    QString textB = b;
    // Hyphens go before splitting, so "T-shirt" is one word, "Tshirt".
    textA.remove(u'-');
    textB.remove(u'-');
    const QStringList wordsA = fuzzy::distinctWords(textA);
    const QStringList wordsB = fuzzy::distinctWords(textB);

    QSet<QString> all(wordsA.cbegin(), wordsA.cend());
    all.unite(QSet<QString>(wordsB.cbegin(), wordsB.cend()));
    // Neither text holds a word: nothing to compare, so a score that is never
    // taken (the ratio would be 0 / 0).
    if (all.isEmpty()) return 0;

    QSet<QString> lowerA;
    for (const QString& word : wordsA)
        lowerA.insert(word.toLower());
    const auto common = std::count_if(wordsB.cbegin(), wordsB.cend(),
                                      [&](const QString& word) { return lowerA.contains(word.toLower()); });
    // For "red cotton shirt" against "Red shirt", the union is red, cotton, shirt, Red (four,
    // since case counts here). Two of B's words match ignoring case, so overlap is round(200 / 4)
    // = 50.
    const int overlap = fuzzy::roundHalfEven(qint64(common) * 100, all.size());

    // With one word on each side, texts equal apart from case and surrounding blanks score
    // sameTextScore. Any other pair scores its similarity times 50, at most 5000.
    if (wordsA.size() == 1 && wordsB.size() == 1) {
        if (trimBlanks(textA).toLower() == trimBlanks(textB).toLower()) return fuzzy::sameTextScore;
        return similarityPercent(textA, textB) * 50;
    }
    // Overlap dominates: an overlap of 50 gives 5000 plus the similarity, or plus a flat 100 with
    // wordsOnly. Overlap cannot exceed 100, so the top score is 10100, the same as sameTextScore.
    return overlap * 100 + (wordsOnly ? 100 : similarityPercent(textA, textB));
}

QString matchKeys(const Dict& options, const QString& text, int forceBest, int threshold,
                  const QString& joiner, const QString& splitter, bool wordsOnly) {
    // A new KeyMatcher is built from options on every call.
    return KeyMatcher(options).matchKeys(text, forceBest, threshold, joiner, splitter, wordsOnly);
}

} // namespace velmora
