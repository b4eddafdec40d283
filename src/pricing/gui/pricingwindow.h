#pragma once

#include "pricing/pricingrules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace velmora {

class Session;

// "定价规则": the current account's exchange rates (dollars per unit of each
// source currency, with the date each was set), its rules by cost range and
// the rules of category paths, with a trial that prices a cost as the rules
// shown would, step by step. "保存" writes them into the account's product
// file.
class PricingWindow : public QWidget {
    Q_OBJECT
public:
    explicit PricingWindow(Session& session, QWidget* parent = nullptr);

    // Fills the window from the account's saved rules (or the defaults).
    void load();
    // The rules as the window shows them, unchecked.
    PricingRules rules() const;
    // Checks and saves the rules; false, with the reason shown, when they
    // cannot be saved.
    bool save();

    QTableWidget* rateTable() const { return rates_; }
    QTableWidget* ruleTable() const { return rules_; }
    QCheckBox* onCollectBox() const { return onCollect_; }
    QLineEdit* trialCost() const { return trialCost_; }
    QComboBox* trialCurrency() const { return trialCurrency_; }
    QLabel* trialResult() const { return trialResult_; }
    QLabel* trialSteps() const { return trialSteps_; }
    QLineEdit* trialFreight() const { return trialFreight_; }
    QLineEdit* trialCategory() const { return trialCategory_; }
    // The rule sets: the account's rules first, then one per category path;
    // "添加类目规则" adds one for the path start typed beside them, starting
    // from a copy of the rules shown.
    QComboBox* ruleSets() const { return ruleSets_; }
    QLineEdit* categoryPrefix() const { return categoryPrefix_; }

private:
    void fill(const PricingRules& rules);
    void addRate(const ExchangeRate& rate);
    void addRule(const PriceRule& rule);
    // The rules of a set into the rule table, and back.
    void showSet(int set);
    QList<PriceRule> tableRules() const;
    // "成本到" of every rule: the next rule's "成本从", "以上" for the last.
    void updateRanges();
    void updateTrial();

    Session& session_;
    QCheckBox* onCollect_;
    QTableWidget* rates_;
    QTableWidget* rules_;
    QLineEdit* trialCost_;
    QComboBox* trialCurrency_;
    QLabel* trialResult_;
    QLabel* trialSteps_;
    QLineEdit* trialFreight_;
    QLineEdit* trialCategory_;
    QComboBox* ruleSets_;
    QLineEdit* categoryPrefix_;
    // The category rules; the set shown in the table is kept there when
    // another set is chosen or the rules are read.
    QList<CategoryRules> categories_;
    QList<PriceRule> defaultRules_;
    int shownSet_ = 0; // 0: the account's rules, n: categories_[n - 1]
    bool filling_ = false;
};

} // namespace velmora
