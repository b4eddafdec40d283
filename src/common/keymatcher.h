#pragma once

#include "common/json.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

// matchKeys against one dictionary, many times: each option's words are
// found once, edit distances are bit-parallel, and an option is only scored
// in full when a cheap upper bound of its score could still beat the best so
// far. The results are those of scoring every option with matchScore.
class KeyMatcher {
public:
    explicit KeyMatcher(const Dict& options);

    qsizetype count() const { return qsizetype(keys_.size()); }

    // See matchKeys in text.h.
    QString matchKeys(const QString& text, int forceBest, int threshold, const QString& joiner,
                      const QString& splitter, bool wordsOnly) const;

    struct Best {
        qsizetype index = -1; // position of the taken key; -1 when none
        int score = 0;        // the best score seen
    };
    // The key one part of a text takes: the first with the highest score
    // above 0, or the first that scores as the same text.
    Best bestFor(const QString& part, bool wordsOnly) const;

    // A word of a text: where it is, and hashes of it as written and in
    // lower case (words are ASCII letters and digits only).
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        uint64_t exact = 0;
        uint64_t lower = 0;
    };

private:
    struct Option {
        QString text; // without "-"
        size_t firstWord = 0;
        size_t wordCount = 0; // distinct words (case-sensitive)
    };
    // Where a dictionary word was first seen, for telling hash collisions apart.
    struct WordRef {
        size_t option = 0;
        size_t word = 0;
    };
    struct Slot {
        uint64_t hash = 0;
        int id = -1;
    };
    // Numbers every distinct word, as written or in lower case.
    class WordTable {
    public:
        void reserve(size_t words);
        int find(const KeyMatcher& owner, QStringView text, const Word& word, bool anyCase) const;
        int add(const KeyMatcher& owner, size_t option, size_t word, bool anyCase);
        size_t count() const { return refs_.size(); }

    private:
        std::vector<Slot> slots_;
        std::vector<WordRef> refs_;
    };

    std::vector<QString> keys_;
    std::vector<Option> options_;
    std::vector<Word> words_;
    std::vector<int> exactIds_; // per entry of words_
    std::vector<int> lowerIds_;
    WordTable exactTable_;
    WordTable lowerTable_;
};

} // namespace velmora
