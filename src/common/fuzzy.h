#pragma once

// Building blocks of the fuzzy matching in text.h, shared with KeyMatcher.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace velmora::fuzzy {

// Levenshtein distances from one fixed text to many others, bit-parallel
// (Myers, in Hyyrö's formulation; 64 characters per machine word, any length).
class DistancePattern {
public:
    explicit DistancePattern(QStringView pattern);

    qsizetype length() const { return length_; }
    int distanceTo(QStringView text) const;

private:
    uint64_t mask(qsizetype block, char16_t ch) const;
    int distanceSingleWord(QStringView text) const;
    int distanceBlocks(QStringView text) const;

    qsizetype length_ = 0;
    qsizetype blocks_ = 0;
    // Match masks: ASCII characters in a direct table, the rest in a small
    // open-addressed table (key 0 marks a free slot; 0 is ASCII).
    std::vector<uint64_t> ascii_;      // blocks_ * 128
    std::vector<char16_t> otherKeys_;  // power-of-two size
    std::vector<uint64_t> otherMasks_; // otherKeys_.size() * blocks_
};

// round(numerator / denominator), halves to even; denominator > 0.
int roundHalfEven(qint64 numerator, qint64 denominator);

// Similarity in percent of two texts of lengths la and lb at the given
// distance. Two empty texts are identical: 100.
int percentFromDistance(qint64 distance, qint64 la, qint64 lb);

// The distinct words of a text (maximal runs of ASCII letters and digits),
// in order of first appearance; distinct compares case-sensitively.
QStringList distinctWords(QStringView text);

inline constexpr int sameTextScore = 10100;

} // namespace velmora::fuzzy
