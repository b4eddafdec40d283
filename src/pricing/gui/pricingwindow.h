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
// source currency, with the date each was set) and its rules by cost range,
// with a trial line that prices a cost as the rules shown would. "保存"
// writes them into the account's product file.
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

private:
    void fill(const PricingRules& rules);
    void addRate(const ExchangeRate& rate);
    void addRule(const PriceRule& rule);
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
    bool filling_ = false;
};

} // namespace velmora
