#pragma once

#include "common/json.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace velmora {

// A small editor for one product field, set up from a field definition: a
// title column, an editing part and a hint line. Containers use only init,
// showInfo, value/setValue, order and the two signals; geometry is in twips.
// Every kind shares one value type: text for the simple controls, a list of
// paths for the pictures, dictionaries for attributes, prices and custom pairs.
class FieldControl : public QWidget {
    Q_OBJECT

public:
    explicit FieldControl(QWidget* parent = nullptr);

    // Sets the control up from its definition and options; orderNum is its
    // position in the container's layout.
    virtual void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
                      bool showTips = true, int titleAlign = 1) = 0;

    virtual Value value() const = 0;
    virtual void setValue(const Value& value) = 0;

    // isErr: the hint line shows info in red; otherwise the definition's hint in dark grey.
    virtual void showInfo(bool isErr, const QString& info = QString());

    int order() const { return order_; }
    const Dict& definition() const { return d_; }
    QString fieldId() const;
    // Height and width of the whole control, in twips.
    int heightTwips() const { return heightTwips_; }
    int widthTwips() const { return widthTwips_; }

    QString titleText() const;
    QString tipText() const;
    bool tipShown() const;

Q_SIGNALS:
    void valueChange(const QString& newvalue, const QString& key);
    void heightChange(int changeH, int ord);

protected:
    // Stores the definition and lays out the title ("* " mark when required
    // and marked, then the caption and ":  ") and the hint line.
    void setUpCommon(const Dict& d, int orderNum, int titleWidth, bool showMark, int titleAlign);
    // Places a part of the control, all numbers in twips.
    static void place(QWidget* part, int left, int top, int width, int height);
    void placeTip(int left, int top, int width, bool visible);
    void setSizeTwips(int width, int height);

    QLabel* title_;
    QLabel* tip_;

private:
    Dict d_;
    int order_ = 0;
    int heightTwips_ = 0;
    int widthTwips_ = 0;
};

} // namespace velmora
